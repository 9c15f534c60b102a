// The GUI layer's geometry without a toolkit: the stacking of aligned boxes with their margins,
// anchors, the auto-scroll rule, scaling by a ratio and the dialog enlarger's choice of ratio.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/Layout.h"
#include "ui/EnlargeScale.h"

// Lets gtest print a TRect in failure messages, in the order Bounds takes its arguments, so a
// printed value can be copied into a case.
std::ostream& operator<<(std::ostream& out, const TRect& r) {
    return out << "{" << r.Left << ", " << r.Top << ", " << r.Width() << " x " << r.Height() << "}";
}

namespace {

constexpr TMargins NoMargins{0, 0, 0, 0};
constexpr TMargins Margins3{3, 3, 3, 3};

// Turns width and height into TRect's far edges: Bounds(3, 103, 633, 94) runs from (3, 103) to
// (636, 197).
TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}

// Items' Bounds serve as both input and result, so expected lists a rect for every item, unaligned
// ones too.
struct AlignCase {
    const char* what;
    TRect area;
    std::vector<TAlignItem> items; // in creation order, at their design bounds
    std::vector<TRect> expected;   // in the same order
};

// Shows the case's description in failure output instead of a byte dump.
void PrintTo(const AlignCase& c, std::ostream* out) {
    *out << c.what;
}

class AlignItemsTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignItemsTest, PlacesEachItem) {
    const AlignCase& c = GetParam();
    // A copy: the parameter is const and AlignItems rewrites each Bounds in place.
    std::vector<TAlignItem> items = c.items;
    AlignItems(items, c.area);
    // Fatal, so the loop never reads expected past its end.
    ASSERT_EQ(items.size(), c.expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].Bounds, c.expected[i]);
    }
}

// The card-interface and loyalty-service forms' stacks, with the design bounds of their layout
// tables: created in another order than they stack, some with margins of 3.
const AlignCase AlignCases[] = {
    {"card-interface form: design tops come out again",
     Bounds(0, 0, 639, 752),
     {{alTop, Margins3, Bounds(3, 103, 633, 94)},
      {alTop, NoMargins, Bounds(0, 380, 639, 52)},
      {alTop, Margins3, Bounds(3, 3, 633, 94)},
      {alTop, NoMargins, Bounds(0, 200, 639, 180)}},
     {Bounds(3, 103, 633, 94), Bounds(0, 380, 639, 52), Bounds(3, 3, 633, 94), Bounds(0, 200, 639, 180)}},
    {"loyalty-service form with the proxy row, beside a scroll bar",
     Bounds(0, 0, 626, 752),
     {{alTop, Margins3, Bounds(3, 271, 620, 260)},
      {alTop, NoMargins, Bounds(0, 852, 626, 52)},
      {alTop, Margins3, Bounds(3, 3, 620, 262)},
      {alTop, Margins3, Bounds(3, 669, 620, 180)},
      {alTop, Margins3, Bounds(3, 537, 620, 126)}},
     {Bounds(3, 271, 620, 260), Bounds(0, 852, 626, 52), Bounds(3, 3, 620, 262), Bounds(3, 669, 620, 180),
      Bounds(3, 537, 620, 126)}},
    {"without the proxy row the API box is 34 lower and every box below moves up by as much",
     Bounds(0, 0, 626, 752),
     {{alTop, Margins3, Bounds(3, 271, 620, 260)},
      {alTop, NoMargins, Bounds(0, 852, 626, 52)},
      {alTop, Margins3, Bounds(3, 3, 620, 228)},
      {alTop, Margins3, Bounds(3, 669, 620, 180)},
      {alTop, Margins3, Bounds(3, 537, 620, 126)}},
     {Bounds(3, 237, 620, 260), Bounds(0, 818, 626, 52), Bounds(3, 3, 620, 228), Bounds(3, 635, 620, 180),
      Bounds(3, 503, 620, 126)}},
    {"equal tops keep the creation order",
     Bounds(0, 0, 100, 100),
     {{alTop, NoMargins, Bounds(0, 0, 10, 20)}, {alTop, NoMargins, Bounds(0, 0, 10, 30)}},
     {Bounds(0, 0, 100, 20), Bounds(0, 20, 100, 30)}},
    {"bottom, left and right take their sides of what the top ones leave; client fills the rest",
     Bounds(0, 0, 200, 100),
     {{alClient, NoMargins, Bounds(0, 0, 1, 1)},
      {alRight, NoMargins, Bounds(150, 0, 30, 10)},
      {alLeft, Margins3, Bounds(0, 0, 40, 10)},
      {alBottom, NoMargins, Bounds(0, 80, 10, 15)},
      {alTop, NoMargins, Bounds(0, 0, 10, 10)},
      {alNone, NoMargins, Bounds(5, 6, 7, 8)}},
     {Bounds(46, 10, 124, 75), Bounds(170, 10, 30, 75), Bounds(3, 13, 40, 69), Bounds(0, 85, 200, 15),
      Bounds(0, 0, 200, 10), Bounds(5, 6, 7, 8)}},
    {"stacking from an inset area, as in a group box below its caption",
     Bounds(2, 18, 598, 140),
     {{alTop, Margins3, Bounds(0, 0, 10, 40)}, {alBottom, Margins3, Bounds(0, 0, 10, 30)}},
     {Bounds(5, 21, 592, 40), Bounds(5, 125, 592, 30)}},
};

// Test names allow only letters, digits and underscores, so the names come from the index and the
// descriptions come through PrintTo. The cases pin down the stacking: top items go in order of
// design top, each at the running bottom plus its top margin, so a box at 3, 94 high with margins
// of 3, ends at 100 and the next starts at 103. In the fifth case the top item takes rows 0 to 10
// and the bottom one 85 to 100; left and right share the 75 rows between, and client gets x 46 to
// 170.
INSTANTIATE_TEST_SUITE_P(Layouts, AlignItemsTest, ::testing::ValuesIn(AlignCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The rects are the control's current and origin bounds, followed by the parent's origin size and
// new size. A right anchor adds the width change: 510 + (620 − 633) = 497 with a left anchor, and
// without one Left moves instead, 506 − 13 = 493. The bottom anchor does the same downwards, 20 +
// 50 = 70.
TEST(AnchorsTest, FarAnchorsMoveOrStretchWithTheParent) {
    struct Case {
        const char* what;
        TAnchors anchors;
        TRect origin;
        int originWidth, originHeight, width, height;
        TRect expected;
    };
    const Case cases[] = {
        // The loyalty-service form narrows its boxes from 633 to 620 and its panel from 639 to 626.
        {"URL edit, left and right: 510 becomes 497", akLeft | akTop | akRight, Bounds(101, 21, 510, 24), 633, 94, 620,
         262, Bounds(101, 21, 497, 24)},
        {"log level group: 596 becomes 577", akLeft | akTop | akRight, Bounds(16, 55, 596, 70), 639, 180, 620, 180,
         Bounds(16, 55, 577, 70)},
        {"password button, top and right: Left 506 becomes 493", akTop | akRight, Bounds(506, 6, 116, 25), 639, 52, 626,
         52, Bounds(493, 6, 116, 25)},
        {"left and top only: nothing moves", akLeft | akTop, Bounds(10, 20, 30, 40), 100, 100, 300, 300,
         Bounds(10, 20, 30, 40)},
        {"bottom only: moves down", akLeft | akBottom, Bounds(10, 20, 30, 40), 100, 100, 100, 150,
         Bounds(10, 70, 30, 40)},
        {"top and bottom: stretches", akLeft | akTop | akBottom, Bounds(10, 20, 30, 40), 100, 100, 100, 90,
         Bounds(10, 20, 30, 30)},
        {"all four: both", akLeft | akTop | akRight | akBottom, Bounds(10, 20, 30, 40), 100, 100, 120, 110,
         Bounds(10, 20, 50, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AnchoredBounds(c.anchors, c.origin, c.origin, c.originWidth, c.originHeight, c.width, c.height),
                  c.expected);
    }
}

// With top and right, Left follows the change from the origin, 10 + 10 = 20, and the top, without
// a bottom anchor, stays at the current 60.
TEST(AnchorsTest, AnAxisWithoutAFarAnchorKeepsWhereTheControlIsNow) {
    // Moved since its bounds were taken (by alignment, say): only the anchored axis follows.
    EXPECT_EQ(AnchoredBounds(akTop | akRight, Bounds(50, 60, 20, 10), Bounds(10, 20, 20, 10), 100, 100, 110, 130),
              Bounds(20, 60, 20, 10));
    // The width grows from the origin's 20 to 30, not from the current 25, and Left stays at the
    // current 50.
    EXPECT_EQ(AnchoredBounds(akLeft | akRight, Bounds(50, 60, 25, 10), Bounds(10, 20, 20, 10), 100, 100, 110, 130),
              Bounds(50, 60, 30, 10));
}

TEST(AutoScrollTest, AScrollBarOnlyWhenAutoScrollingControlsReachBelowTheClientArea) {
    // The loyalty-service stack is 904 high, the designed client area 752.
    const std::vector<TAlignItem> stack = {{alTop, Margins3, Bounds(3, 669, 620, 180)},
                                           {alTop, NoMargins, Bounds(0, 852, 626, 52)},
                                           {alTop, Margins3, Bounds(3, 3, 620, 262)}};
    // The lowest bottom edge plus its item's bottom margin: 669 + 180 + 3 = 852 for the first box,
    // and 852 + 52 = 904 with the panel.
    EXPECT_EQ(ScrollExtent(stack), 904);
    EXPECT_EQ(ScrollExtent({{alTop, Margins3, Bounds(3, 669, 620, 180)}}), 852);
    EXPECT_EQ(ScrollExtent({}), 0);
    struct Case {
        bool autoScroll;
        int extent, clientHeight;
        bool expected;
    };
    // A bar appears only with auto-scroll on and an extent above the client height: 904 in 904
    // fits, 905 does not.
    const Case cases[] = {{true, 904, 752, true},
                          {true, 904, 904, false},
                          {true, 905, 904, true},
                          {false, 904, 752, false},
                          {true, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoScroll << " " << c.extent << " in " << c.clientHeight);
        EXPECT_EQ(NeedsVerticalScrollBar(c.autoScroll, c.extent, c.clientHeight), c.expected);
    }
}

TEST(ScalingTest, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // 5 × 1 / 2 = 2.5 gives 3, and −2.5 gives −3 whichever operand is negative; 6 × 3 / 4 = 4.5
    // gives 5, and 5.25 gives 5. A product of 10^10 still yields 100000, and a zero divisor gives
    // −1.
    const Case cases[] = {
        {10, 13, 12, 11},   {5, 1, 2, 3},      {-5, 1, 2, -3}, {5, 1, -2, -3}, {-5, -1, 2, 3},
        {7, 3, 4, 5},       {6, 3, 4, 5},      {0, 7, 3, 0},   {1, 1, 0, -1},  {100000, 100000, 100000, 100000},
        {639, 16, 13, 786}, {94, 15, 13, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST(EnlargeScaleTest, TheLargerFactorDecidesAndEqualFactorsTakeTheWidth) {
    struct Case {
        const char* what;
        int oldHeight, oldWidth, newHeight, newWidth;
        TScaleRatio expected;
    };
    // The ratio is new over old of the side that grows more or shrinks less: 16/13 beats 16/14,
    // and 13/16 beats 13/18. A tie, no change included, takes the width; a zero old height gives
    // 1/1.
    const Case cases[] = {
        {"height grows more", 13, 14, 16, 16, {16, 13}},
        {"width grows more", 13, 14, 14, 18, {18, 14}},
        {"equal factors: the width", 13, 14, 26, 28, {28, 14}},
        {"no change", 13, 14, 13, 14, {14, 14}},
        {"shrinking: the smaller shrink", 16, 18, 13, 13, {13, 16}},
        {"a font that measures nothing leaves the size", 0, 14, 16, 16, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EnlargeScale(c.oldHeight, c.oldWidth, c.newHeight, c.newWidth), c.expected);
    }
}

TEST(RadioGroupTest, ItemsFillEqualRowsAndColumnsBelowTheCaption) {
    struct Case {
        const char* what;
        int count, columns, width, height, textHeight;
        std::vector<TRect> expected;
    };
    // Items fill a column before the next one starts. With text height 13 these cases use 8 to
    // width − 2 across and 14 to height − 4 down: in the second, 3 rows of 14 leave 2 of 44 pixels
    // spare, one goes above, and the first row starts at 15.
    const Case cases[] = {
        {"no items", 0, 1, 185, 105, 13, {}},
        {"one column shares the height", 3, 1, 185, 105, 13, {{8, 14, 183, 43}, {8, 43, 183, 72}, {8, 72, 183, 101}}},
        {"half the spare pixels go above", 3, 1, 100, 62, 13, {{8, 15, 98, 29}, {8, 29, 98, 43}, {8, 43, 98, 57}}},
        {"two columns: down first, then across",
         3,
         2,
         110,
         60,
         13,
         {{8, 14, 58, 35}, {8, 35, 58, 56}, {58, 14, 108, 35}}},
        {"too low for its items: rows of one pixel",
         4,
         1,
         50,
         10,
         13,
         {{8, 14, 48, 15}, {8, 15, 48, 16}, {8, 16, 48, 17}, {8, 17, 48, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RadioItemBounds(c.count, c.columns, c.width, c.height, c.textHeight), c.expected);
    }
}

} // namespace
