// Fonts, colours, pictures and text measurement with GDI.
#include <climits>
#include <map>
#include <tuple>

#include "platform/gui/win32/Win32Peers.h"

namespace {

// One handle per distinct font for the whole run: controls share them, and WM_SETFONT does not
// take ownership.
using TFontKey = std::tuple<std::string, int, unsigned>;

// Allocated once and never freed; the fonts it holds are never deleted.
std::map<TFontKey, HFONT>& Fonts() {
    static auto* fonts = new std::map<TFontKey, HFONT>;
    return *fonts;
}

// A screen DC with the font selected, for measuring.
class TMeasureDc {
public:
    // The font it replaces is kept so the destructor can select it back before the DC is released.
    explicit TMeasureDc(const TFont& font) : FDc(::GetDC(nullptr)) { FOld = ::SelectObject(FDc, FontHandle(font)); }
    ~TMeasureDc() {
        ::SelectObject(FDc, FOld);
        ::ReleaseDC(nullptr, FDc);
    }
    TMeasureDc(const TMeasureDc&) = delete;
    TMeasureDc& operator=(const TMeasureDc&) = delete;
    HDC Dc() const { return FDc; }

private:
    HDC FDc;
    HGDIOBJ FOld;
};

struct TSystemIcon {
    const char* Name;
    LPCWSTR Id;
};

} // namespace

HFONT FontHandle(const TFont& font) {
    // Fonts with the same name, height and style share one handle.
    const TFontKey key{font.Name(), font.Height(), font.Style()};
    auto& fonts = Fonts();
    if (const auto it = fonts.find(key); it != fonts.end())
        return it->second;
    LOGFONTW logFont{};
    logFont.lfHeight = font.Height();
    logFont.lfWeight = (font.Style() & fsBold) ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = (font.Style() & fsItalic) ? TRUE : FALSE;
    logFont.lfUnderline = (font.Style() & fsUnderline) ? TRUE : FALSE;
    logFont.lfStrikeOut = (font.Style() & fsStrikeOut) ? TRUE : FALSE;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = WideFromUtf8(font.Name());
    // At most LF_FACESIZE - 1 characters are copied, and the zeroed struct supplies the
    // terminator.
    face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    HFONT handle = ::CreateFontIndirectW(&logFont);
    // When creation fails the stock GUI font is used and cached under the key, so creation is not
    // tried again.
    if (!handle)
        handle = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    fonts.emplace(key, handle);
    return handle;
}

COLORREF ColorRefOf(TColor color) {
    // When the top byte is all ones the low byte is a system colour index; otherwise the low 24
    // bits are the colour itself.
    const auto value = static_cast<uint32_t>(color);
    if ((value & 0xFF000000u) == 0xFF000000u)
        return ::GetSysColor(static_cast<int>(value & 0xFFu));
    return static_cast<COLORREF>(value & 0xFFFFFFu);
}

COLORREF TextColorOf(const TFont& font) {
    // The default text colour gives CLR_INVALID, so the control keeps its usual colour.
    return font.Color() == clWindowText ? CLR_INVALID : ColorRefOf(font.Color());
}

HICON IconOfResource(const std::string& name, int size) {
    static const TSystemIcon SystemIcons[] = {
        {"system/question", IDI_QUESTION},
        {"system/warning", IDI_WARNING},
        {"system/error", IDI_ERROR},
        {"system/information", IDI_INFORMATION},
        // Windows has no settings picture of its own in user32; its application icon stands in.
        {"system/settings", IDI_APPLICATION},
    };
    // The system pictures ignore size and load at the system's default size.
    for (const TSystemIcon& icon : SystemIcons)
        if (name == icon.Name)
            return ::LoadIconW(nullptr, icon.Id);
    // The program's icon is resource 1 of the executable (cmake/windows/Program.rc.in).
    if (name == "krsettings")
        return static_cast<HICON>(
            ::LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
    return nullptr;
}

namespace Backend {

TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth) {
    const TMeasureDc measure(font);
    const std::wstring wide = WideFromUtf8(text);
    // A positive wrapWidth measures word-wrapped text with DrawTextW; the width stays within
    // wrapWidth unless a single word is wider.
    if (wrapWidth > 0) {
        RECT r{0, 0, wrapWidth, 0};
        ::DrawTextW(measure.Dc(), wide.c_str(), static_cast<int>(wide.size()), &r,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        return TSize{r.right - r.left, r.bottom - r.top};
    }
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(measure.Dc(), &metrics);
    TSize extent;
    size_t start = 0;
    // Otherwise each line between line feeds is measured: the widest sets the width, and every
    // line, empty or not, adds tmHeight, so "ab\n" counts two lines and "" counts one with width
    // 0.
    while (true) {
        const size_t end = wide.find(L'\n', start);
        const size_t length = (end == std::wstring::npos ? wide.size() : end) - start;
        SIZE line{0, 0};
        if (length > 0)
            ::GetTextExtentPoint32W(measure.Dc(), wide.c_str() + start, static_cast<int>(length), &line);
        extent.Width = std::max(extent.Width, static_cast<int>(line.cx));
        extent.Height += metrics.tmHeight;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return extent;
}

// The font's full character cell height, the same step TextExtent adds per line.
int LineHeight(const TFont& font) {
    const TMeasureDc measure(font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(measure.Dc(), &metrics);
    return metrics.tmHeight;
}

} // namespace Backend

// The window classes and objects go with the process; nothing needs ending before it.
void Backend::Shutdown() {}
