// The test driver over the Win32 backend, in the program's own thread. Keys are posted to the
// control's window as the keyboard's messages and run through the backend's own message loop, so
// that the dialog manager, the controls' key filters and the forms' Enter and Esc see them as a
// user's; X is never involved (typing beyond ASCII through X into Wine loses characters).
#include "platform/gui/TestDriver.h"

#include <map>
#include <memory>

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/win32/Win32Peers.h"

namespace TestDriver {

namespace {

TRect RectOf(const RECT& r) {
    return TRect{r.left, r.top, r.right, r.bottom};
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

bool IsClass(HWND window, const wchar_t* name) {
    return window && ::lstrcmpiW(ClassOf(window).c_str(), name) == 0;
}

LONG_PTR StyleOf(HWND window) {
    return ::GetWindowLongPtrW(window, GWL_STYLE);
}

LONG_PTR ButtonType(HWND window) {
    return IsClass(window, L"Button") ? StyleOf(window) & BS_TYPEMASK : -1;
}

bool IsCheckBox(HWND window) {
    const LONG_PTR type = ButtonType(window);
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool IsPushButton(HWND window) {
    const LONG_PTR type = ButtonType(window);
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The windows of a radio group's items, in the items' order.
std::vector<HWND> ItemWindowsOf(const TRadioGroup* group) {
    TWin32Holder* holder = group ? HolderOfPeer(group->Peer()) : nullptr;
    return holder ? holder->ItemWindows() : std::vector<HWND>{};
}

HWND ItemWindow(const TRadioGroup* group, int index) {
    const std::vector<HWND> items = ItemWindowsOf(group);
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : nullptr;
}

// The control of a window; a radio group's item button counts as its group.
TWinControl* WinControlOf(HWND window) {
    if (!window)
        return nullptr;
    if (TWin32Holder* holder = HolderOfWindow(window))
        return dynamic_cast<TWinControl*>(holder->OwnControl());
    if (TWin32Holder* parent = HolderOfWindow(::GetParent(window))) {
        const std::vector<HWND> items = parent->ItemWindows();
        if (std::find(items.begin(), items.end(), window) != items.end())
            return dynamic_cast<TWinControl*>(parent->OwnControl());
    }
    return nullptr;
}

TForm* FormOfWindow(HWND window) {
    TWin32Holder* holder = HolderOfWindow(window);
    return holder ? dynamic_cast<TForm*>(holder->OwnControl()) : nullptr;
}

// Where a control takes the keyboard focus: a radio group at its checked (or first) button.
HWND FocusWindowOf(const TControl* control) {
    TWin32Holder* holder = control ? HolderOfPeer(control->Peer()) : nullptr;
    if (!holder)
        return nullptr;
    if (dynamic_cast<const TRadioGroup*>(control)) {
        const std::vector<HWND> stops = holder->TabWindows();
        return stops.empty() ? nullptr : stops.front();
    }
    return holder->Window();
}

// The window whose font the control's text is drawn in: a form's is its content's.
HWND FontWindowOf(const TControl* control) {
    TWin32Holder* holder = control ? HolderOfPeer(control->Peer()) : nullptr;
    if (!holder)
        return nullptr;
    return dynamic_cast<const TForm*>(control) ? holder->ClientWindow() : holder->Window();
}

std::wstring WideTextOf(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(0, ::GetWindowTextW(window, text.data(), length + 1))));
    return text;
}

// What a control that marks its accelerator with "&" draws: "&&" as "&", a single "&" not at all.
std::wstring WithoutAccelerators(const std::wstring& text) {
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == L'&')
            continue;
        shown += text[i];
    }
    return shown;
}

// The text as the window draws it, accelerator marks processed.
std::wstring DrawnText(HWND window) {
    const std::wstring text = WideTextOf(window);
    if (IsClass(window, L"Static") && (StyleOf(window) & SS_NOPREFIX))
        return text;
    return WithoutAccelerators(text);
}

// A screen DC with the window's font selected, for measuring.
class TWindowDc {
public:
    explicit TWindowDc(HWND window) : FDc(::GetDC(nullptr)) {
        auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
        FOld = ::SelectObject(FDc, font ? font : ::GetStockObject(SYSTEM_FONT));
    }
    ~TWindowDc() {
        ::SelectObject(FDc, FOld);
        ::ReleaseDC(nullptr, FDc);
    }
    TWindowDc(const TWindowDc&) = delete;
    TWindowDc& operator=(const TWindowDc&) = delete;
    HDC Dc() const { return FDc; }

private:
    HDC FDc;
    HGDIOBJ FOld;
};

int WideTextWidth(HWND window, const std::wstring& text) {
    if (!window || text.empty())
        return 0;
    const TWindowDc dc(window);
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc.Dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// A check box's or radio button's indicator and the gap to its caption: the indicator is a menu
// check mark's size; the caption starts half an average digit after it.
int IndicatorRoom(HWND window) {
    const TWindowDc dc(window);
    SIZE digit{0, 0};
    ::GetTextExtentPoint32W(dc.Dc(), L"0", 1, &digit);
    return ::GetSystemMetrics(SM_CXMENUCHECK) + digit.cx / 2;
}

bool EnabledWithParents(HWND window) {
    for (HWND current = window; current; current = ::GetParent(current)) {
        if (!::IsWindowEnabled(current))
            return false;
        if (!(StyleOf(current) & WS_CHILD))
            break;
    }
    return window != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Timers: thread timers, which every message loop of the thread dispatches, modal ones too.

struct TTimer {
    std::shared_ptr<std::function<void()>> Call;
    bool Repeats;
};

std::map<UINT_PTR, TTimer>& Timers() {
    static auto* timers = new std::map<UINT_PTR, TTimer>;
    return *timers;
}

void CALLBACK TimerFired(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
    auto& timers = Timers();
    const auto it = timers.find(id);
    if (it == timers.end()) {
        ::KillTimer(nullptr, id);
        return;
    }
    // Kept alive by the copy: a repeating call may open a modal loop that fires it again.
    const std::shared_ptr<std::function<void()>> call = it->second.Call;
    if (!it->second.Repeats) {
        ::KillTimer(nullptr, id);
        timers.erase(it);
    }
    GuardedCall([&] { (*call)(); });
}

void StartTimer(int intervalMs, std::function<void()> call, bool repeats) {
    const UINT_PTR id =
        ::SetTimer(nullptr, 0, static_cast<UINT>(std::max<int>(USER_TIMER_MINIMUM, intervalMs)), TimerFired);
    if (id)
        Timers()[id] = TTimer{std::make_shared<std::function<void()>>(std::move(call)), repeats};
}

// ---------------------------------------------------------------------------------------------
// Keys

HWND KeyTarget(TWinControl* target) {
    if (target)
        return FocusWindowOf(target);
    if (HWND focus = ::GetFocus())
        return focus;
    return ::GetActiveWindow();
}

// Holds the shift keys down in the thread's keyboard state, which the dialog manager and the
// controls ask through GetKeyState; posted messages do not change it.
class THeldShift {
public:
    explicit THeldShift(TShift shift) {
        ::GetKeyboardState(FSaved);
        BYTE state[256];
        std::copy(std::begin(FSaved), std::end(FSaved), std::begin(state));
        const auto hold = [&state](bool down, std::initializer_list<int> keys) {
            for (const int key : keys)
                state[key] = down ? 0x80 : 0;
        };
        hold(shift & ssShift, {VK_SHIFT, VK_LSHIFT});
        hold(shift & ssCtrl, {VK_CONTROL, VK_LCONTROL});
        hold(shift & ssAlt, {VK_MENU, VK_LMENU});
        ::SetKeyboardState(state);
    }
    ~THeldShift() { ::SetKeyboardState(FSaved); }
    THeldShift(const THeldShift&) = delete;
    THeldShift& operator=(const THeldShift&) = delete;

private:
    BYTE FSaved[256] = {};
};

struct TVirtualKey {
    UINT Code;
    bool Extended;
};

TVirtualKey VirtualKeyOf(TKey key) {
    switch (key) {
    case TKey::Enter:
        return {VK_RETURN, false};
    case TKey::KeypadEnter:
        return {VK_RETURN, true};
    case TKey::Escape:
        return {VK_ESCAPE, false};
    case TKey::Tab:
        return {VK_TAB, false};
    case TKey::Backspace:
        return {VK_BACK, false};
    case TKey::Space:
        return {VK_SPACE, false};
    case TKey::Left:
        return {VK_LEFT, true};
    case TKey::Right:
        return {VK_RIGHT, true};
    case TKey::Up:
        return {VK_UP, true};
    case TKey::Down:
        return {VK_DOWN, true};
    case TKey::Home:
        return {VK_HOME, true};
    case TKey::End:
        return {VK_END, true};
    case TKey::A:
        return {'A', false};
    case TKey::C:
        return {'C', false};
    case TKey::V:
        return {'V', false};
    case TKey::X:
        return {'X', false};
    case TKey::Z:
        return {'Z', false};
    case TKey::F4:
        return {VK_F4, false};
    }
    return {0, false};
}

// Runs the key messages posted so far, and the characters they translate to, through the backend's
// loop, and nothing else: what they post (a button's click, a form's closing) comes later, from the
// loop, as after a key of the keyboard.
void RunPostedKeys() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        DispatchLoopMessage(msg);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start and event loop

void Initialize(int& /*argc*/, char** /*argv*/) {
    ApplicationObject().Initialize();
}

void Shutdown() {
    for (const auto& [id, timer] : Timers())
        ::KillTimer(nullptr, id);
    Timers().clear();
}

void ProcessEvents(int ms) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(std::max(0, ms));
    while (true) {
        Backend::ProcessMessages();
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            break;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(std::max(0, timeoutMs));
    while (!condition()) {
        if (::GetTickCount64() > deadline)
            return condition();
        ProcessEvents(5);
    }
    return true;
}

void Post(std::function<void()> action, int delayMs) {
    // At once: a posted message, which the loop takes before any timer that is due.
    if (delayMs <= 0)
        Backend::Post(std::move(action));
    else
        StartTimer(delayMs, std::move(action), false);
}

void StartTicker(int intervalMs, std::function<void()> tick) {
    StartTimer(intervalMs, std::move(tick), true);
}

// ---------------------------------------------------------------------------------------------
// Input as a user

bool PressKey(TWinControl* target, TKey key, TShift shift) {
    HWND window = KeyTarget(target);
    if (!window)
        return false;
    const TVirtualKey virtualKey = VirtualKeyOf(key);
    const THeldShift held(shift);
    const auto scan = static_cast<LPARAM>(::MapVirtualKeyW(virtualKey.Code, MAPVK_VK_TO_VSC));
    LPARAM data = 1 | (scan << 16);
    if (virtualKey.Extended)
        data |= LPARAM{1} << 24;
    if (shift & ssAlt)
        data |= LPARAM{1} << 29;
    const bool system = (shift & ssAlt) != 0;
    // The loop's TranslateMessage adds the key's character, as for a key from the keyboard.
    ::PostMessageW(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey.Code, data);
    ::PostMessageW(window, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey.Code,
                   data | (LPARAM{1} << 30) | (LPARAM{1} << 31));
    RunPostedKeys();
    return true;
}

bool TypeText(TWinControl* target, const std::string& utf8) {
    HWND window = KeyTarget(target);
    if (!window)
        return false;
    // One character at a time, each handled (and any window it opens closed) before the next, as a
    // typist's are.
    const std::wstring wide = WideFromUtf8(utf8);
    for (size_t i = 0; i < wide.size(); ++i) {
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size();
        ::PostMessageW(window, WM_CHAR, wide[i], 1);
        if (pair)
            ::PostMessageW(window, WM_CHAR, wide[++i], 1);
        RunPostedKeys();
    }
    return true;
}

void Click(TControl* control) {
    HWND window = Win32WindowOf(control);
    // A mouse cannot press what is shown disabled.
    if (!window || !EnabledWithParents(window))
        return;
    if (IsClass(window, L"Button")) {
        ::SendMessageW(window, BM_CLICK, 0, 0);
        return;
    }
    RECT client;
    ::GetClientRect(window, &client);
    const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(window, WM_LBUTTONUP, 0, at);
}

void ClickItem(TRadioGroup* group, int index) {
    HWND button = ItemWindow(group, index);
    if (button && EnabledWithParents(button))
        ::SendMessageW(button, BM_CLICK, 0, 0);
}

void Focus(TWinControl* control) {
    if (HWND window = FocusWindowOf(control))
        ::SetFocus(window);
}

// ---------------------------------------------------------------------------------------------
// Focus and tab order

TWinControl* FocusedControl() {
    return WinControlOf(::GetFocus());
}

int FocusedItem(const TRadioGroup* group) {
    const std::vector<HWND> items = ItemWindowsOf(group);
    const auto it = std::find(items.begin(), items.end(), ::GetFocus());
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

TWinControl* NextTabStop(const TWinControl* control) {
    HWND window = FocusWindowOf(control);
    if (!window)
        return nullptr;
    HWND next = ::GetNextDlgTabItem(::GetAncestor(window, GA_ROOT), window, FALSE);
    return next && next != window ? WinControlOf(next) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// What a control shows

std::string ShownText(const TControl* control) {
    HWND window = Win32WindowOf(control);
    if (!window)
        return std::string();
    std::wstring text = WideTextOf(window);
    if (IsClass(window, L"Edit")) {
        if (const auto mask = static_cast<wchar_t>(::SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0))) {
            // One mask per character: the second half of a surrogate pair adds none.
            const auto characters = static_cast<size_t>(
                std::count_if(text.begin(), text.end(), [](wchar_t c) { return c < 0xDC00 || c >= 0xE000; }));
            text.assign(characters, mask);
        } else {
            for (size_t pos = text.find(L"\r\n"); pos != std::wstring::npos; pos = text.find(L"\r\n", pos + 1))
                text.erase(pos, 1);
        }
    } else if (IsClass(window, L"Static")) {
        text = DrawnText(window);
    }
    return Utf8FromWide(text.data(), text.size());
}

bool ShownEnabled(const TControl* control) {
    return EnabledWithParents(Win32WindowOf(control));
}

bool ShownAsPlainText(const TControl* control) {
    // A message dialog shows its text in its "Message" label.
    if (const auto* form = dynamic_cast<const TForm*>(control))
        if (const auto* message = dynamic_cast<const TControl*>(form->FindComponent("Message")))
            control = message;
    // A static control draws its text as it is; there is no markup to read.
    return IsClass(Win32WindowOf(control), L"Static");
}

TShownFont ShownFont(const TControl* control) {
    TShownFont shown;
    HWND window = FontWindowOf(control);
    const auto font = window ? reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)) : nullptr;
    if (!font)
        return shown;
    LOGFONTW logFont{};
    ::GetObjectW(font, sizeof logFont, &logFont);
    shown.Family = Utf8FromWide(logFont.lfFaceName, ::wcsnlen(logFont.lfFaceName, LF_FACESIZE));
    if (logFont.lfHeight < 0) {
        shown.PixelHeight = -logFont.lfHeight;
    } else {
        // A cell height: the character's is without the internal leading.
        const TWindowDc dc(window);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc.Dc(), &metrics);
        shown.PixelHeight = metrics.tmHeight - metrics.tmInternalLeading;
    }
    shown.Bold = logFont.lfWeight >= FW_SEMIBOLD;
    shown.Italic = logFont.lfItalic != 0;
    TWin32Holder* holder = HolderOfPeer(control->Peer());
    const COLORREF color = holder ? holder->TextColor() : CLR_INVALID;
    shown.Color = static_cast<TColor>(color == CLR_INVALID ? ::GetSysColor(COLOR_WINDOWTEXT) : color);
    return shown;
}

std::string ResolvedFamily(const TFont& font) {
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, FontHandle(font));
    wchar_t face[LF_FACESIZE] = {};
    const int length = ::GetTextFaceW(dc, LF_FACESIZE, face);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return Utf8FromWide(face, static_cast<size_t>(std::max(0, length - 1)));
}

int TextWidth(const TControl* control, const std::string& text) {
    return WideTextWidth(FontWindowOf(control), WideFromUtf8(text));
}

int LineHeight(const TControl* control) {
    HWND window = FontWindowOf(control);
    if (!window)
        return 0;
    const TWindowDc dc(window);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc.Dc(), &metrics);
    return metrics.tmHeight;
}

int CaptionRoom(const TControl* control) {
    HWND window = Win32WindowOf(control);
    if (!window || dynamic_cast<const TImage*>(control))
        return -1;
    if (IsClass(window, L"Static"))
        return WideTextWidth(window, DrawnText(window));
    if (IsCheckBox(window))
        return IndicatorRoom(window) + WideTextWidth(window, DrawnText(window));
    if (IsPushButton(window)) {
        // The raised edge and the focus rectangle inside it, with a pixel between them, each side.
        const int margin = ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXFOCUSBORDER) + 1;
        return 2 * margin + WideTextWidth(window, DrawnText(window));
    }
    if (dynamic_cast<const TGroupBox*>(control)) {
        const std::wstring caption = DrawnText(window);
        return caption.empty() ? -1 : WideTextWidth(window, caption);
    }
    return -1;
}

std::string ShownItemText(const TRadioGroup* group, int index) {
    HWND button = ItemWindow(group, index);
    return button ? WindowTextUtf8(button) : std::string();
}

bool ShownItemChecked(const TRadioGroup* group, int index) {
    HWND button = ItemWindow(group, index);
    return button && ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int ItemWidth(const TRadioGroup* group, int index) {
    HWND button = ItemWindow(group, index);
    if (!button)
        return 0;
    RECT r;
    ::GetWindowRect(button, &r);
    return r.right - r.left;
}

int ItemCaptionRoom(const TRadioGroup* group, int index) {
    HWND button = ItemWindow(group, index);
    return button ? IndicatorRoom(button) + WideTextWidth(button, DrawnText(button)) : -1;
}

bool ShownDefault(const TButton* button) {
    HWND window = Win32WindowOf(button);
    return window && ButtonType(window) == BS_DEFPUSHBUTTON;
}

bool DefaultWhenFocused(const TButton* /*button*/) {
    // Windows never makes a button the default one by itself: Enter never reaches the dialog manager
    // (the backend gives it to the form through the controls), and the look of the default button
    // that a focused button takes is only the look of the one Enter presses (UpdateDefaultButtons).
    return false;
}

std::function<bool()> NativeExistsProbe(const TControl* control) {
    HWND window = Win32WindowOf(control);
    return [window] { return window && ::IsWindow(window); };
}

// ---------------------------------------------------------------------------------------------
// Windows

TForm* ActiveModalForm() {
    // The topmost shown modal form of the thread: EnumThreadWindows goes from the top of the z-order.
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    if (HWND active = ::GetActiveWindow())
        windows.insert(windows.begin(), active);
    for (HWND window : windows)
        if (TForm* form = FormOfWindow(window); form && form->Modal() && ::IsWindowVisible(window))
            return form;
    return nullptr;
}

TForm* ActiveWindowForm() {
    return FormOfWindow(::GetActiveWindow());
}

void Activate(TForm* form) {
    if (HWND window = Win32WindowOf(form)) {
        ::SetForegroundWindow(window);
        ::SetActiveWindow(window);
    }
}

void CloseByWindow(TForm* form) {
    if (HWND window = Win32WindowOf(form))
        ::SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DismissModal(TForm* form) {
    if (auto* peer = form ? dynamic_cast<TFormPeer*>(form->Peer()) : nullptr) {
        if (form->Modal())
            peer->EndModal();
        else
            peer->Hide();
    }
}

std::vector<std::pair<int, int>> WindowIconSizes(const TForm* form) {
    std::vector<std::pair<int, int>> sizes;
    HWND window = Win32WindowOf(form);
    if (!window)
        return sizes;
    for (const WPARAM kind : {WPARAM{ICON_BIG}, WPARAM{ICON_SMALL}}) {
        auto icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, kind, 0));
        if (!icon)
            icon = reinterpret_cast<HICON>(::GetClassLongPtrW(window, kind == ICON_BIG ? GCLP_HICON : GCLP_HICONSM));
        ICONINFO info{};
        if (!icon || !::GetIconInfo(icon, &info))
            continue;
        BITMAP bitmap{};
        ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        // A monochrome icon's mask holds the AND and the XOR picture one above the other.
        const std::pair<int, int> size{bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        if (info.hbmMask)
            ::DeleteObject(info.hbmMask);
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    }
    return sizes;
}

TRect ShownClientBounds(const TForm* form) {
    HWND window = Win32WindowOf(form);
    if (!window)
        return TRect{};
    RECT r;
    ::GetClientRect(window, &r);
    ::MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    return RectOf(r);
}

TRect ShownOuterBounds(const TForm* form) {
    HWND window = Win32WindowOf(form);
    RECT r{};
    if (window)
        ::GetWindowRect(window, &r);
    return RectOf(r);
}

TSizeConstraints ShownClientSizeLimits(const TForm* form) {
    TSizeConstraints limits;
    HWND window = Win32WindowOf(form);
    // Without a sizing frame the user can give the window no other size than its own.
    if (window && !(StyleOf(window) & WS_THICKFRAME)) {
        RECT r;
        ::GetClientRect(window, &r);
        limits.MinWidth = limits.MaxWidth = r.right - r.left;
        limits.MinHeight = limits.MaxHeight = r.bottom - r.top;
    }
    return limits;
}

bool HasWindowManager() {
    // Window frames, as a window manager's on X, come from Windows itself; the placement tests of a
    // window manager are X's.
    return false;
}

bool WindowFramed(const TForm* form) {
    HWND window = Win32WindowOf(form);
    return window && (StyleOf(window) & WS_CAPTION) == WS_CAPTION;
}

TRect ShownWorkArea() {
    RECT r{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return RectOf(r);
}

TShownScrollBar ShownVertScrollBar(const TForm* form) {
    TShownScrollBar shown;
    HWND window = Win32WindowOf(form);
    if (!window)
        return shown;
    shown.Width = ::GetSystemMetrics(SM_CXVSCROLL);
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsClass(child, L"ScrollBar") || !(StyleOf(child) & SBS_VERT))
            continue;
        shown.Visible = ::IsWindowVisible(child) != FALSE;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        if (::GetScrollInfo(child, SB_CTL, &info))
            shown.Maximum = std::max(0, info.nMax - info.nMin + 1 - static_cast<int>(info.nPage));
        break;
    }
    return shown;
}

} // namespace TestDriver
