// Geometry of the GUI layer that no toolkit takes part in: rectangles, scaling by a ratio, the
// alignment of stacked controls with their margins, anchors and the auto-scroll rule. The controls
// keep their state here in these terms; a backend only shows the outcome.
#pragma once

#include <vector>

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// Windows MulDiv: a * b / c in 64 bits, rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned; // a set of TAnchorKind bits; the default is akLeft | akTop

struct TMargins {
    int Left = 3, Top = 3, Right = 3, Bottom = 3;
    bool operator==(const TMargins&) const = default;
};

// One visible aligned child of a container: how it is aligned, the margins it keeps (none unless
// AlignWithMargins) and its bounds, which AlignItems replaces.
struct TAlignItem {
    TAlign Align = alNone;
    TMargins Margins{0, 0, 0, 0};
    TRect Bounds;
};

// Places aligned children in area as the original library does: alTop ones stacked from the top
// in the order of their Top (alBottom from the bottom, alLeft and alRight likewise across what is
// left), each keeping its height (width) and spanning the rest less its margins; alClient fills
// what remains. Items with alNone are left as they are.
void AlignItems(std::vector<TAlignItem>& items, const TRect& area);

// Where an anchored control at current goes when its parent's client size differs from the one at
// which the control got its bounds (origin): anchored to the right (bottom) only it moves with that
// edge, anchored to both sides it stretches; along an axis without a far anchor nothing changes.
TRect AnchoredBounds(TAnchors anchors, const TRect& current, const TRect& origin, int originParentWidth,
                     int originParentHeight, int parentWidth, int parentHeight);

// The auto-scroll rule: the lowest bottom edge of the visible controls, margins included.
int ScrollExtent(const std::vector<TAlignItem>& visibleItems);
// A vertical scroll bar is shown when auto-scrolling and the controls reach below the client area.
bool NeedsVerticalScrollBar(bool autoScroll, int extent, int clientHeight);

// The buttons of a radio group of width x height with count items in columns, as the original
// library arranges them: equal columns, equal rows below the caption (a line of textHeight), the
// rest of the height shared out as margin above and below.
std::vector<TRect> RadioItemBounds(int count, int columns, int width, int height, int textHeight);
