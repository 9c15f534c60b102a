/*
 * Font setters store a value and raise OnChange only when it really differs. Size and Height
 * convert between points and pixels through MulDiv at PixelsPerInch. Captions lose their
 * accelerator marks, and the canvas measures text in its own font through the backend.
 */
#include "platform/gui/Graphics.h"

#include "platform/gui/Backend.h"

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
    // The equality check keeps a repeated assignment from raising OnChange and making the owner
    // re-apply an unchanged font.
    if (name == FName)
        return;
    FName = name;
    Changed();
}

void TFont::SetHeight(int height) {
    if (height == FHeight)
        return;
    FHeight = height;
    Changed();
}

int TFont::Size() const {
    // Height -13 gives MulDiv(-13, 72, 96) = -10 after rounding 9.75, so Size is 10.
    return -MulDiv(FHeight, 72, PixelsPerInch);
}

void TFont::SetSize(int points) {
    // Size 10 gives MulDiv(10, 96, 72) = 13 (13.33 rounded), stored as Height -13.
    SetHeight(-MulDiv(points, PixelsPerInch, 72));
}

void TFont::SetStyle(TFontStyles style) {
    if (style == FStyle)
        return;
    FStyle = style;
    Changed();
}

void TFont::SetColor(TColor color) {
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}

void TFont::Assign(const TFont& source) {
    if (&source == this)
        return;
    // The fields are written directly, not through the setters, so OnChange fires once for the
    // whole copy.
    FName = source.FName;
    FHeight = source.FHeight;
    FStyle = source.FStyle;
    FColor = source.FColor;
    Changed();
}

void TFont::Changed() {
    if (OnChange)
        OnChange();
}

std::string WithoutAccelerators(const std::string& caption) {
    std::string result;
    result.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        // An '&' with a following character is dropped and that character is kept, so "&&S"
        // becomes "&S". A lone '&' at the end is dropped.
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == '&')
            continue;
        result += caption[i];
    }
    return result;
}

int TCanvas::TextWidth(const std::string& text) const {
    return Backend::TextExtent(FFont, text).Width;
}

// Like GetTextExtentPoint32: the height of a line in the font, whatever the text.
int TCanvas::TextHeight(const std::string& /*text*/) const {
    return Backend::LineHeight(FFont);
}
