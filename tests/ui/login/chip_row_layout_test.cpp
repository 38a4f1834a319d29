// The sign-in chips' row: their own widths when they fit, a shared row when they do not, a
// second row only below the narrowest chip, mirrored for right to left.
#include "ui/login/chip_row_layout.h"

#include <gtest/gtest.h>
#include <QSpacerItem>
#include <QWidget>

namespace {

// Each case adds spacer items of the given widths to a row with 8-pixel gaps, then checks the
// height it asks for at that room and each item's rectangle. For example, 267+8+133=408 overflows
// 362, so 133 keeps its width and the first gets 362-8-133=221.
TEST(ChipRowLayout, KeepsOneRowAndSharesItWhenCrowded) {
    constexpr int kHeight = 48;
    struct Case {
        const char* name;
        QList<int> wanted;  // the chips' own widths
        int room;
        Qt::LayoutDirection direction;
        // Expected rectangles in the box's coordinates, in the order the items were added; right
        // to left places the first at 362-100=262 and the next at 262-8-60=194.
        QList<QRect> places;
        // One row is 48; two rows are 2*48+8=104.
        int height;
    };
    // Four chips share 362-3*8=338, which is 84.5 each, so they alternate 84 and 85. Five chips
    // split 346 as 115, 115, 116 on the first row and 177 each on the second.
    const Case cases[] = {
        {"they fit: their own widths from the start",
         {100, 60},
         362,
         Qt::LeftToRight,
         {{0, 0, 100, kHeight}, {108, 0, 60, kHeight}},
         kHeight},
        {"right to left starts at the right",
         {100, 60},
         362,
         Qt::RightToLeft,
         {{262, 0, 100, kHeight}, {194, 0, 60, kHeight}},
         kHeight},
        {"too wide: the short one keeps its width, the long one takes the rest",
         {267, 133},
         362,
         Qt::LeftToRight,
         {{0, 0, 221, kHeight}, {229, 0, 133, kHeight}},
         kHeight},
        {"four long ones share alike",
         {200, 210, 190, 220},
         362,
         Qt::LeftToRight,
         {{0, 0, 84, kHeight}, {92, 0, 85, kHeight}, {185, 0, 84, kHeight}, {277, 0, 85, kHeight}},
         kHeight},
        {"five cannot all be the narrowest: two rows, the first taking one more",
         {200, 200, 200, 200, 200},
         362,
         Qt::LeftToRight,
         {{0, 0, 115, kHeight},
          {123, 0, 115, kHeight},
          {246, 0, 116, kHeight},
          {0, 56, 177, kHeight},
          {185, 56, 177, kHeight}},
         2 * kHeight + 8},
        {"five short ones that fit stay on one row",
         {60, 60, 60, 60, 60},
         362,
         Qt::LeftToRight,
         {{0, 0, 60, kHeight},
          {68, 0, 60, kHeight},
          {136, 0, 60, kHeight},
          {204, 0, 60, kHeight},
          {272, 0, 60, kHeight}},
         kHeight},
    };
    for (const Case& c : cases) {
        QWidget box;
        box.setLayoutDirection(c.direction);
        // The 8 passed here is the gap used in every expected x and in the two-row height.
        auto* row = new ui::ChipRowLayout(&box, 8);
        QList<QSpacerItem*> chips;
        for (int w : c.wanted) {
            chips.append(new QSpacerItem(w, kHeight));
            row->addItem(chips.last());
        }
        // The height is asked before setGeometry, so it must follow from the widths and the room
        // alone.
        EXPECT_EQ(row->heightForWidth(c.room), c.height) << c.name;
        // Gives the layout exactly the room and expected height, so the rectangles read back below
        // are the ones it chose.
        row->setGeometry(QRect(0, 0, c.room, c.height));
        for (int i = 0; i < chips.size(); ++i)
            EXPECT_EQ(chips[i]->geometry(), c.places[i]) << c.name << " " << i;
    }
}

}  // namespace
