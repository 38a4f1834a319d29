// The engine table of the real program library, loaded the way the host loads it.
#include "host/engine_api.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class EngineApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The shop's data folder defaults to Documents under the home folder: a fresh one.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
        library = dlopen(TOVRA_APP_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<TovraEngineApiFunction>(dlsym(library, TOVRA_ENGINE_API_SYMBOL));
        ASSERT_NE(entry, nullptr);
    }
    // Not unloaded: Qt keeps objects of the library's runtime until the process ends.

    QTemporaryDir home;
    void* library = nullptr;
    TovraEngineApiFunction entry = nullptr;
};

TEST_F(EngineApiTest, AnswersOnlyItsOwnVersion) {
    const TovraEngineApi* api = entry(TOVRA_ENGINE_API_VERSION);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->version, TOVRA_ENGINE_API_VERSION);
    EXPECT_EQ(api->size, sizeof(TovraEngineApi));
    EXPECT_EQ(entry(TOVRA_ENGINE_API_VERSION + 1), nullptr);
    EXPECT_EQ(entry(0), nullptr);
}

TEST_F(EngineApiTest, AViewIsCreatedShownAtItsFirstFrameAndDestroyedTwice) {
    const TovraEngineApi* api = entry(TOVRA_ENGINE_API_VERSION);
    ASSERT_NE(api, nullptr);
    const char* args[] = {"--ignored", "x y"};
    const TovraProject project{"/nowhere/assets", "/nowhere/icudtl.dat", TOVRA_APP_SO, nullptr, 2, args};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TovraView* view = api->create_view(1280, 720, &project);
        ASSERT_NE(view, nullptr);
        // One view at a time: the engine has one application object.
        EXPECT_EQ(api->create_view(1280, 720, &project), nullptr);
        EXPECT_EQ(api->registrar_for_plugin(view, "nothing"), nullptr);
        EXPECT_EQ(api->register_printing_plugin(api->registrar_for_plugin(view, "printing")), 1);
        EXPECT_EQ(api->register_url_launcher_plugin(api->registrar_for_plugin(view, "url_launcher")), 1);
        // A registrar serves the plug-in of its own name only.
        EXPECT_EQ(api->register_printing_plugin(api->registrar_for_plugin(view, "url_launcher")), 0);
        EXPECT_EQ(api->register_printing_plugin(nullptr), 0);

        struct Seen {
            const TovraEngineApi* api;
            TovraView* view;
            int frames = 0;
        } seen{api, view};
        api->set_next_frame_callback(
            view,
            [](void* user) {
                auto* s = static_cast<Seen*>(user);
                ++s->frames;
                s->api->show_window(s->view);
                QCoreApplication::exit(0);
            },
            &seen);
        api->force_redraw(view);
        // A loop that never paints would hang the test: it gives up and fails instead.
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(3); });
        EXPECT_EQ(api->run_loop(view), 0);
        EXPECT_EQ(seen.frames, 1);
        EXPECT_GE(api->monitor_dpi(0), 1u);
        api->destroy_view(view);
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
    api->destroy_view(nullptr);
}

TEST_F(EngineApiTest, ARefusedSizeGivesNoView) {
    const TovraEngineApi* api = entry(TOVRA_ENGINE_API_VERSION);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->create_view(0, 720, nullptr), nullptr);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
