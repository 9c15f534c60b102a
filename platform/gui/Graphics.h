// Fonts, colours, rectangles and text measurement in the terms of the Windows GUI library the
// forms were designed for; the backend measures text and resolves system colours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/Layout.h"

struct TSize {
    int Width = 0, Height = 0;
    bool operator==(const TSize&) const = default;
};

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPanelBevel { bvNone, bvLowered, bvRaised };

// Colours are 0x00BBGGRR like Windows COLORREF; values with the top byte 0xFF are system colours.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned; // a set of TFontStyle bits

// The screen resolution the forms are laid out for.
constexpr int PixelsPerInch = 96;

// A font description. Height < 0 is the character height in pixels (what the forms give, e.g. -13);
// Size is in points at PixelsPerInch, so Size 10 is Height -13. Setting either updates the other.
class TFont {
public:
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    int Height() const { return FHeight; }
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    // Copies every attribute and reports one change.
    void Assign(const TFont& source);

    // Called after every change; the owning control uses it to apply the font.
    std::function<void()> OnChange;

private:
    void Changed();

    std::string FName = "Tahoma";
    int FHeight = -11;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
};

// A caption as shown: "&x" marks x as the accelerator (shown underlined), "&&" is a "&".
std::string WithoutAccelerators(const std::string& caption);

// Drawing surface of a form; here only for measuring text in its font.
class TCanvas {
public:
    TFont* Font() { return &FFont; }
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;

private:
    TFont FFont;
};
