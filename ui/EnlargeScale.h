// The dialog enlarger's size rule, apart from any measuring: by which ratio a dialog grows when its
// font's text height of "0" goes from oldHeight to newHeight and the width of "01" from oldWidth to
// newWidth.
#pragma once

struct TScaleRatio {
    int M = 1, D = 1;
    bool operator==(const TScaleRatio&) const = default;
};

// The larger factor decides; only a strictly larger height factor takes the height, so equal
// factors take the width. A font that measures nothing (a zero divisor) leaves the size alone.
constexpr TScaleRatio EnlargeScale(int oldHeight, int oldWidth, int newHeight, int newWidth) {
    if (oldHeight <= 0 || oldWidth <= 0)
        return TScaleRatio{};
    if (static_cast<long long>(newHeight) * oldWidth > static_cast<long long>(newWidth) * oldHeight)
        return TScaleRatio{newHeight, oldHeight};
    return TScaleRatio{newWidth, oldWidth};
}
