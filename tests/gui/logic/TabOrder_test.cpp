// The keyboard order without a toolkit: moving a control in its parent's tab list, the chain Tab
// walks through nested boxes, and the control that gets the focus when a form is shown.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/TabOrder.h"

namespace {

TTabItem Stop(int id, bool visible = true, bool enabled = true) {
    return TTabItem{id, visible, enabled, true, {}};
}

TTabItem Box(int id, std::vector<TTabItem> children, bool visible = true, bool enabled = true) {
    return TTabItem{id, visible, enabled, false, std::move(children)};
}

struct MoveCase {
    const char* what;
    std::vector<int> list;
    int item, position;
    std::vector<int> expected;
};

TEST(TabOrderTest, MovingAControlShiftsItsSiblings) {
    const MoveCase cases[] = {
        {"to the front", {10, 11, 12, 13}, 12, 0, {12, 10, 11, 13}},
        {"to the back", {10, 11, 12, 13}, 10, 3, {11, 12, 13, 10}},
        {"to its own place", {10, 11, 12}, 11, 1, {10, 11, 12}},
        {"beyond the end is the end", {10, 11, 12}, 10, 99, {11, 12, 10}},
        {"below zero is the front", {10, 11, 12}, 12, -5, {12, 10, 11}},
        {"a control not yet listed is inserted", {10, 11}, 12, 1, {10, 12, 11}},
        {"into an empty list", {}, 10, 3, {10}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> list = c.list;
        MoveInTabOrder(list, c.item, c.position);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(TabOrderTest, DesignedPositionsSetInAnyOrderGiveTheDesignedOrder) {
    // Controls created in one order and given their TabOrder afterwards, as a form's constructor
    // does: each position set from 0 upwards ends where it was designed.
    std::vector<int> list{1, 2, 3, 4};
    const int designed[] = {3, 1, 4, 2};
    for (int position = 0; position < 4; ++position)
        MoveInTabOrder(list, designed[position], position);
    EXPECT_EQ(list, (std::vector<int>{3, 1, 4, 2}));
}

// A settings window in miniature: two boxes, a proxy panel inside the first, a radio group (a tab
// stop of its own) and a button panel.
std::vector<TTabItem> SettingsWindow(bool proxyShown, bool boxEnabled = true) {
    return {
        Box(1, {Stop(11), Stop(12), Stop(13), Box(14, {Stop(141), Stop(142)}, proxyShown), Stop(15)}, true, boxEnabled),
        Box(2, {Stop(21), Stop(22, false), Stop(23)}),
        Box(3, {Stop(31), Stop(32)}),
        Box(4, {Stop(41)}),
    };
}

TEST(TabOrderTest, ChainVisitsStopsDepthFirstInTabOrder) {
    const std::vector<int> expected{11, 12, 13, 141, 142, 15, 21, 22, 23, 31, 32, 41};
    EXPECT_EQ(TabChain(SettingsWindow(true)), expected);
    // The chain is the design's; hidden controls are passed over while Tab walks it.
    EXPECT_EQ(TabChain(SettingsWindow(false)), expected);
    // A container that takes the focus itself comes before what it holds.
    EXPECT_EQ(TabChain({Stop(1), TTabItem{2, true, true, true, {Stop(21)}}, Stop(3)}), (std::vector<int>{1, 2, 21, 3}));
    EXPECT_EQ(TabChain({Box(1, {Box(2, {})})}), std::vector<int>{});
}

struct FocusCase {
    const char* what;
    std::vector<TTabItem> items;
    int activeControl;
    bool activeCanFocus;
    int expected;
};

TEST(TabOrderTest, ShownFormFocusesItsActiveControlOrItsFirstTabStop) {
    const FocusCase cases[] = {
        {"the active control when it can take the focus", SettingsWindow(true), 13, true, 13},
        {"the first stop when the active control cannot", SettingsWindow(true), 13, false, 11},
        {"the first stop without an active control", SettingsWindow(true), -1, false, 11},
        {"a disabled box is passed over with all it holds", SettingsWindow(true, false), -1, false, 21},
        {"a hidden stop is passed over", {Stop(1, false), Stop(2)}, -1, false, 2},
        {"a disabled stop is passed over", {Stop(1, true, false), Stop(2)}, -1, false, 2},
        {"a hidden box hides its stops", {Box(1, {Stop(11)}, false), Box(2, {Stop(21)})}, -1, false, 21},
        {"an empty box is passed over", {Box(1, {}), Stop(2)}, -1, false, 2},
        {"nested boxes are searched in depth", {Box(1, {Box(2, {Box(3, {Stop(4)})})}), Stop(5)}, -1, false, 4},
        {"nothing can take the focus", {Box(1, {Stop(11, false)}), Stop(2, true, false)}, -1, false, -1},
        {"an empty form", {}, -1, false, -1},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InitialFocus(c.activeControl, c.activeCanFocus, c.items), c.expected);
    }
}

} // namespace
