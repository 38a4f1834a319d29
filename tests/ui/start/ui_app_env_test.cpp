// One application object for every test of the shop face, created before the first test.
#include "ui_kit/theme.h"
#include "ui/start/tovra_application.h"

#include <gtest/gtest.h>

namespace {

class AppEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tovra_ui_tests";
        static char* argv[] = {name, nullptr};
        _app = std::make_unique<ui::TovraApplication>(argc, argv);
        ui::loadAppFonts();
    }
    void TearDown() override { _app.reset(); }

  private:
    std::unique_ptr<ui::TovraApplication> _app;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
