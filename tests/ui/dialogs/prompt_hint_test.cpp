// A number prompt whose field starts filled in ("0.00" for the opening cash) still says what
// it asks: the hint stands above the field, not only as its hidden placeholder.
#include "ui/dialogs/dialogs.h"
#include "../ui_fixture.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using uitest::child;
using uitest::topLevel;

class PromptHintTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _root.resize(800, 600);
        _root.show();
    }
    QWidget _root;
};

TEST_F(PromptHintTest, AFilledInFieldStillShowsWhatItAsks) {
    auto cash = ui::promptMoney(&_root, "فتح وردية جديدة",
                                {.hint = "رصيد الدرج الافتتاحي (جنيه)", .initial = 0, .ok = "افتح الوردية"});
    QWidget* d = topLevel("promptDialog");
    ASSERT_TRUE(d);
    auto* f = child<QLineEdit>(d, "promptField");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text(), "0.00");
    auto* hint = child<QLabel>(d, "promptHint");
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "رصيد الدرج الافتتاحي (جنيه)");
    QTest::keyClick(f, Qt::Key_Escape);
    uitest::answer(cash);
}

}  // namespace
