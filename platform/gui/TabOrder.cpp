/*
 * Computes the Tab chain and the first focusable tab stop by depth-first walks over the TTabItem
 * tree, visiting each item before its children.
 */
#include "platform/gui/TabOrder.h"

namespace {

void CollectChain(const std::vector<TTabItem>& items, std::vector<int>& chain) {
    for (const TTabItem& item : items) {
        if (item.TabStop)
            chain.push_back(item.Id);
        // Children are collected whatever the parent's TabStop, Visible or Enabled state.
        CollectChain(item.Children, chain);
    }
}

} // namespace

std::vector<int> TabChain(const std::vector<TTabItem>& items) {
    std::vector<int> chain;
    CollectChain(items, chain);
    return chain;
}

int FirstTabStop(const std::vector<TTabItem>& items) {
    for (const TTabItem& item : items) {
        // A hidden or disabled item skips its whole subtree, so no child of it is chosen.
        if (!item.Visible || !item.Enabled)
            continue;
        if (item.TabStop)
            return item.Id;
        if (const int inner = FirstTabStop(item.Children); inner >= 0)
            return inner;
    }
    return -1;
}

int InitialFocus(int activeControl, bool activeCanFocus, const std::vector<TTabItem>& items) {
    // A negative activeControl, or one that cannot take the focus, falls back to the first tab
    // stop.
    return activeControl >= 0 && activeCanFocus ? activeControl : FirstTabStop(items);
}
