// The keyboard order of a form without a toolkit: the tab position of a control among its
// siblings, the chain that Tab walks, and which control gets the focus when a form is shown.
#pragma once

#include <algorithm>
#include <vector>

// One windowed control in its parent's tab list, with what the tab rules need to know of it.
struct TTabItem {
    int Id = -1;
    bool Visible = true, Enabled = true;
    // Takes the focus itself (a radio group does so through its checked button); otherwise the
    // focus passes on to its children.
    bool TabStop = false;
    std::vector<TTabItem> Children; // its windowed children, in their tab order
};

// Setting a control's TabOrder: the control moves to position (clamped to the list) and the
// siblings behind it move up by one, so the positions stay 0..n-1 without gaps.
template <class T> void MoveInTabOrder(std::vector<T>& list, const T& item, int position) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    position = std::clamp(position, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + position, item);
}

// The order in which Tab visits the tab stops: each control before its children, siblings in tab
// order, depth first. Hidden and disabled ones stay in the chain; Tab passes over them while they
// cannot take the focus.
std::vector<int> TabChain(const std::vector<TTabItem>& items);

// The first tab stop that can take the focus now: visible and enabled, itself and (as the
// descent goes) its parents; -1 when there is none.
int FirstTabStop(const std::vector<TTabItem>& items);

// The control focused when a form is shown: its ActiveControl when that can take the focus,
// otherwise the first tab stop, as the original library does; -1 for none.
int InitialFocus(int activeControl, bool activeCanFocus, const std::vector<TTabItem>& items);
