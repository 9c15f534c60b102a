/*
 * Pure geometry functions that change only their arguments or return values. MulDiv is the
 * rounding ratio used for scaling. AlignItems and AnchoredBounds place controls inside a parent.
 * ScrollExtent and NeedsVerticalScrollBar decide auto-scrolling. RadioItemBounds lays out a radio
 * group's buttons.
 */
#include "platform/gui/Layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

int MulDiv(int a, int b, int c) {
    // A zero divisor returns -1 without dividing, as Windows MulDiv does.
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Adding half the divisor before the truncating division rounds halves away from zero. For
    // example, MulDiv(-13, 72, 96) computes (936 + 48) / 96 = 10, and the sign makes it -10.
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

void AlignItems(std::vector<TAlignItem>& items, const TRect& area) {
    TRect rest = area;
    auto with = [&items](TAlign align) {
        std::vector<TAlignItem*> list;
        for (TAlignItem& item : items)
            if (item.Align == align)
                list.push_back(&item);
        return list;
    };

    // In the order of the current positions, so the design decides and a resized control keeps
    // its place.
    std::vector<TAlignItem*> tops = with(alTop);
    std::stable_sort(tops.begin(), tops.end(),
                     [](const TAlignItem* a, const TAlignItem* b) { return a->Bounds.Top < b->Bounds.Top; });
    // Each alTop item is placed at the current top of rest and spans its width less the margins,
    // then rest shrinks below it. With area {0,0,200,100}, height 20 and margins 3, the item gets
    // {3,3,197,23} and rest.Top becomes 26.
    for (TAlignItem* item : tops) {
        const TMargins& m = item->Margins;
        const int h = item->Bounds.Height();
        const int left = rest.Left + m.Left, top = rest.Top + m.Top;
        item->Bounds = TRect{left, top, left + rest.Width() - m.Left - m.Right, top + h};
        rest.Top += m.Top + h + m.Bottom;
    }
    std::vector<TAlignItem*> bottoms = with(alBottom);
    // Sorting bottoms by descending Bottom puts the lowest control against the bottom edge first.
    // The top and bottom passes run before the left and right ones, so those items span the full
    // width and the side items only fill the height between them.
    std::stable_sort(bottoms.begin(), bottoms.end(),
                     [](const TAlignItem* a, const TAlignItem* b) { return a->Bounds.Bottom > b->Bounds.Bottom; });
    for (TAlignItem* item : bottoms) {
        const TMargins& m = item->Margins;
        const int h = item->Bounds.Height();
        const int left = rest.Left + m.Left, top = rest.Bottom - m.Bottom - h;
        item->Bounds = TRect{left, top, left + rest.Width() - m.Left - m.Right, top + h};
        rest.Bottom -= m.Top + h + m.Bottom;
    }
    std::vector<TAlignItem*> lefts = with(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(),
                     [](const TAlignItem* a, const TAlignItem* b) { return a->Bounds.Left < b->Bounds.Left; });
    for (TAlignItem* item : lefts) {
        const TMargins& m = item->Margins;
        const int w = item->Bounds.Width();
        const int left = rest.Left + m.Left, top = rest.Top + m.Top;
        item->Bounds = TRect{left, top, left + w, top + rest.Height() - m.Top - m.Bottom};
        rest.Left += m.Left + w + m.Right;
    }
    std::vector<TAlignItem*> rights = with(alRight);
    std::stable_sort(rights.begin(), rights.end(),
                     [](const TAlignItem* a, const TAlignItem* b) { return a->Bounds.Right > b->Bounds.Right; });
    for (TAlignItem* item : rights) {
        const TMargins& m = item->Margins;
        const int w = item->Bounds.Width();
        const int left = rest.Right - m.Right - w, top = rest.Top + m.Top;
        item->Bounds = TRect{left, top, left + w, top + rest.Height() - m.Top - m.Bottom};
        rest.Right -= m.Left + w + m.Right;
    }
    // Each alClient item receives the same remaining rectangle, since rest is not reduced here.
    for (TAlignItem* item : with(alClient)) {
        const TMargins& m = item->Margins;
        const int left = rest.Left + m.Left, top = rest.Top + m.Top;
        item->Bounds = TRect{left, top, left + rest.Width() - m.Left - m.Right, top + rest.Height() - m.Top - m.Bottom};
    }
}

TRect AnchoredBounds(TAnchors anchors, const TRect& current, const TRect& origin, int originParentWidth,
                     int originParentHeight, int parentWidth, int parentHeight) {
    // The sizes are computed from origin rather than current, so repeated resizes do not
    // accumulate. With akLeft|akRight, origin width 100 at parent width 300 and a new parent width
    // of 350, the width becomes 150 and left stays unchanged.
    int left = current.Left, top = current.Top, width = current.Width(), height = current.Height();
    const int dx = parentWidth - originParentWidth;
    const int dy = parentHeight - originParentHeight;
    if (anchors & akRight) {
        if (anchors & akLeft)
            width = origin.Width() + dx;
        else
            left = origin.Left + dx;
    }
    if (anchors & akBottom) {
        if (anchors & akTop)
            height = origin.Height() + dy;
        else
            top = origin.Top + dy;
    }
    return TRect{left, top, left + width, top + height};
}

int ScrollExtent(const std::vector<TAlignItem>& visibleItems) {
    // Starting at 0 makes an empty list give extent 0.
    int bottom = 0;
    for (const TAlignItem& item : visibleItems)
        bottom = std::max(bottom, item.Bounds.Bottom + item.Margins.Bottom);
    return bottom;
}

bool NeedsVerticalScrollBar(bool autoScroll, int extent, int clientHeight) {
    return autoScroll && extent > clientHeight;
}

std::vector<TRect> RadioItemBounds(int count, int columns, int width, int height, int textHeight) {
    std::vector<TRect> bounds;
    if (count <= 0)
        return bounds;
    // Clamping columns and buttonHeight to at least 1 keeps the divisions below from dividing by
    // zero.
    columns = std::max(1, columns);
    const int perColumn = (count + columns - 1) / columns;
    const int buttonWidth = std::max(0, (width - 10) / columns);
    const int space = height - textHeight - 5;
    const int buttonHeight = std::max(1, space / perColumn);
    // Take count 5, columns 2, width 210, height 100 and textHeight 13. Then perColumn is 3,
    // buttonWidth is 100, space is 82, buttonHeight is 27 and topMargin is 14. Item 3 starts
    // column 1 at {108,14} and item 2 ends at bottom 95.
    const int topMargin = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        const int left = (i / perColumn) * buttonWidth + 8;
        const int top = (i % perColumn) * buttonHeight + topMargin;
        bounds.push_back(TRect{left, top, left + buttonWidth, top + buttonHeight});
    }
    return bounds;
}
