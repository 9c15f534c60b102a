// The Win32 peers of the controls, the window registry, the container window class and the
// keyboard subclass that every windowed control gets.
#include "platform/gui/win32/Win32Peers.h"

#include <unordered_map>

#include "platform/base/Cp1251.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

// ---------------------------------------------------------------------------------------------
// Registry, parking window, container class

namespace {

// Never destroyed: windows may still go away while the program's statics are being destroyed.
std::unordered_map<HWND, TWin32Holder*>& Registry() {
    // Maps each registered window to the peer that answers for it. Entries come from
    // RegisterWindow and leave through UnregisterWindow or the subclass's WM_NCDESTROY.
    static auto* registry = new std::unordered_map<HWND, TWin32Holder*>;
    return *registry;
}

constexpr wchar_t ContainerClass[] = L"KrSettingsContainer";
// Where a container keeps the font it was given: DefWindowProc keeps none, and WM_GETFONT should
// answer as it does for the system's controls.
constexpr wchar_t ContainerFontProperty[] = L"KrSettingsFont";
// The same id has to be given when the subclass is removed as when it was set.
constexpr UINT_PTR KeySubclassId = 1;

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterContainerClass() {
    // The class is registered once, when ContainerClassName or ParkingWindow first needs it.
    static const bool done = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // Frames, bevels and centred captions depend on the size: all of it is drawn again.
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = ContainerProc;
        windowClass.hInstance = ModuleInstance();
        windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // A system colour index plus one is how Win32 accepts a system colour as a class
        // background brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = ContainerClass;
        ::RegisterClassExW(&windowClass);
        return true;
    }();
    (void)done;
}

// The peer answering for a child's notifications: its own, or its parent's for windows a peer made
// for itself.
TWin32Holder* HolderForChild(HWND container, HWND child) {
    // A radio group's item buttons are not in the registry, so their notifications reach the
    // group's peer through the container they sit in.
    if (TWin32Holder* holder = child ? HolderOfWindow(child) : nullptr)
        return holder;
    return HolderOfWindow(container);
}

bool HandleContainerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_SETFONT:
        ::SetPropW(window, ContainerFontProperty, reinterpret_cast<HANDLE>(wParam));
        if (LOWORD(lParam))
            ::InvalidateRect(window, nullptr, TRUE);
        result = 0;
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(::GetPropW(window, ContainerFontProperty));
        return true;
    case WM_NCDESTROY:
        ::RemovePropW(window, ContainerFontProperty);
        return false;
    case WM_COMMAND: {
        const auto child = reinterpret_cast<HWND>(lParam);
        // A zero lParam means a menu or accelerator command, not a control's notification, and is
        // left to DefWindowProc.
        if (!child)
            return false;
        if (TWin32Holder* holder = HolderForChild(window, child))
            holder->Command(child, HIWORD(wParam));
        result = 0;
        return true;
    }
    case WM_NOTIFY:
        if (HWND parent = ::GetParent(window)) {
            // Passed on to the parent, so a container nested in another hands the notification
            // further up until some window handles it.
            result = ::SendMessageW(parent, message, wParam, lParam);
            return true;
        }
        return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
        TWin32Holder* holder = HolderForChild(window, reinterpret_cast<HWND>(lParam));
        // CLR_INVALID means the peer keeps the default colours, and the message goes to
        // DefWindowProc.
        const COLORREF color = holder ? holder->TextColor() : CLR_INVALID;
        if (color == CLR_INVALID)
            return false;
        const auto dc = reinterpret_cast<HDC>(wParam);
        // An edit's background is the window colour, every other control's the button face. The
        // brush is a system brush, which does not have to be deleted.
        const int background = message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE;
        ::SetTextColor(dc, color);
        ::SetBkColor(dc, ::GetSysColor(background));
        result = reinterpret_cast<LRESULT>(::GetSysColorBrush(background));
        return true;
    }
    case WM_ERASEBKGND: {
        // What the parent draws beneath its children (a group box's frame) shows through here too.
        const auto dc = reinterpret_cast<HDC>(wParam);
        RECT client;
        ::GetClientRect(window, &client);
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        HWND parent = ::GetParent(window);
        // The viewport is moved so that the parent's painting lands where this window lies in it.
        // A container at (10, 30) in the parent gets origin (-10, -30), and the parent's point
        // (10, 30) is drawn at (0, 0).
        if (TWin32Holder* holder = HolderOfWindow(parent); holder && holder->PaintsUnderChildren()) {
            POINT origin{0, 0};
            ::MapWindowPoints(window, parent, &origin, 1);
            RECT parentClient;
            ::GetClientRect(parent, &parentClient);
            POINT old;
            ::SetViewportOrgEx(dc, -origin.x, -origin.y, &old);
            holder->Paint(dc, parentClient);
            ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
        }
        // A nonzero result tells Windows the background has been erased.
        result = 1;
        return true;
    }
    case WM_PRINTCLIENT:
        // Themed buttons draw their parent's background through it.
        if (TWin32Holder* holder = HolderOfWindow(window)) {
            RECT client;
            ::GetClientRect(window, &client);
            holder->Paint(reinterpret_cast<HDC>(wParam), client);
        }
        result = 0;
        return true;
    case WM_PAINT: {
        TWin32Holder* holder = HolderOfWindow(window);
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint run even without a peer: they validate the update region, and
        // without them WM_PAINT would keep coming.
        HDC dc = ::BeginPaint(window, &paint);
        RECT client;
        ::GetClientRect(window, &client);
        if (holder)
            holder->Paint(dc, client);
        ::EndPaint(window, &paint);
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    bool handled = false;
    // A message the handler does not take goes to DefWindowProcW.
    GuardedCall([&] { handled = HandleContainerMessage(window, message, wParam, lParam, result); });
    return handled ? result : ::DefWindowProcW(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Keys

char CharOfCodePoint(char32_t codePoint) {
    // A negative result means the code point has no byte, and it becomes '?'.
    const int byte = CodePointToCp1251(codePoint);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

std::string TextOfChar(char key) {
    std::string text;
    AppendUtf8(text, Cp1251ToCodePoint(static_cast<unsigned char>(key)));
    return text;
}

TForm* FormOf(TControl* control) {
    // Gives nullptr for a null control, for a control with no form, and for a form that is being
    // destroyed.
    TForm* form = control ? control->ParentForm() : nullptr;
    return form && !form->Destroying() ? form : nullptr;
}

// The first half of a character beyond the 16 bits, waiting for its second.
wchar_t PendingHighSurrogate = 0;

// A typed character: through OnKeyPress when the control has one, then Enter and Esc to the form.
bool HandleChar(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    auto* control = dynamic_cast<TWinControl*>(ControlAtOrAbove(window));
    if (!control || control->Destroying())
        return false;
    auto unit = static_cast<wchar_t>(wParam);
    const bool filters = TPeerEvents::FiltersKeys(control);
    char32_t codePoint = unit;
    wchar_t high = 0;
    // A high surrogate lies in D800 to DBFF. It is kept back only when OnKeyPress is to see the
    // whole character.
    if (unit >= 0xD800 && unit < 0xDC00) {
        // Held back only for OnKeyPress, which sees the whole character; otherwise the edit has it.
        PendingHighSurrogate = filters ? unit : 0;
        result = 0;
        return filters;
    }
    if (unit >= 0xDC00 && unit < 0xE000 && PendingHighSurrogate) {
        high = PendingHighSurrogate;
        // U+1F600 arrives as D83D and then DE00: 0x10000 + (0x3D << 10) + 0x200 gives 0x1F600.
        codePoint = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00);
    }
    // Cleared in every case, so a low surrogate with no high one before it goes on alone.
    PendingHighSurrogate = 0;
    if (filters) {
        // Control codes below 32 (Backspace 8, Enter 13, Esc 27) pass as they are. Every other
        // character becomes its single Cp1251 byte, or '?' where it has none.
        const char code = unit < 32 ? static_cast<char>(unit) : CharOfCodePoint(codePoint);
        char key = code;
        // A handler that refuses the key, or sets it to 0, swallows it.
        if (!TPeerEvents::KeyPress(control, key) || key == 0) {
            result = 0;
            return true;
        }
        if (key != code) {
            // A printable replacement is inserted as text through Cp1251 and UTF-8. A control code
            // replaces the typed unit and goes on below, so a key changed to '\r' reaches the form
            // as Enter.
            if (static_cast<unsigned char>(key) >= 32) {
                TPeerEvents::InsertTypedText(control, TextOfChar(key));
                result = 0;
                return true;
            }
            unit = static_cast<wchar_t>(key);
            high = 0;
        }
    }
    TWin32Holder* holder = HolderOfWindow(window);
    // Enter goes to the form unless the peer takes it, as a multi-line edit does.
    if (unit == L'\r' && !(holder && holder->TakesEnter())) {
        if (TForm* form = FormOf(control))
            TPeerEvents::Enter(form);
        result = 0;
        return true;
    }
    if (unit == 27) {
        if (TForm* form = FormOf(control))
            TPeerEvents::Escape(form);
        result = 0;
        return true;
    }
    // The held-back high surrogate is passed first and then the unit, so the edit receives both
    // halves in order.
    if (high)
        ::DefSubclassProc(window, WM_CHAR, high, lParam);
    result = ::DefSubclassProc(window, WM_CHAR, unit, lParam);
    return true;
}

// The peer that moves by the arrow keys in window: its own, or a radio group for its buttons.
TWin32Holder* ArrowOwner(HWND window) {
    // The holder is found through the parent, as for notifications, so an item button of a radio
    // group finds the group.
    TWin32Holder* owner = HolderForChild(::GetParent(window), window);
    return owner && owner->MovesByArrows(window) ? owner : nullptr;
}

bool HandleControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_GETDLGCODE: {
        // Tab always walks the form, also out of a memo.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Taking out the want bits makes the dialog manager move the focus on Tab even from a
        // multi-line edit.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
            result = ::DefSubclassProc(window, message, wParam, lParam) &
                     ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
            return true;
        }
        // The arrows are the control's own where it moves by them (see WM_KEYDOWN); the dialog
        // manager's group walk does not stop at the windows of a container.
        if (ArrowOwner(window)) {
            // Keeps the arrows from the dialog manager, so WM_KEYDOWN below gets them.
            result = ::DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTARROWS;
            return true;
        }
        return false;
    }
    case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN)
            if (TWin32Holder* owner = ArrowOwner(window)) {
                // Left and Up move back; Right and Down move forward.
                owner->Arrow(window, wParam == VK_LEFT || wParam == VK_UP);
                result = 0;
                return true;
            }
        // Enter and Esc are the form's (through WM_CHAR); an edit would beep or close the window.
        if (wParam == VK_ESCAPE ||
            (wParam == VK_RETURN && !(HolderOfWindow(window) && HolderOfWindow(window)->TakesEnter()))) {
            // Only the key-down is swallowed. The WM_CHAR that TranslateMessage makes from it
            // still arrives and is handled in HandleChar.
            result = 0;
            return true;
        }
        return false;
    case WM_CHAR:
        return HandleChar(window, wParam, lParam, result);
    case WM_SETFOCUS: {
        // The default handling runs first, so the focus is in place before the view scrolls, the
        // default buttons are updated and the control hears of it.
        result = ::DefSubclassProc(window, message, wParam, lParam);
        ScrollFocusIntoView(window);
        UpdateDefaultButtons(::GetAncestor(window, GA_ROOT));
        if (auto* control = dynamic_cast<TWinControl*>(ControlAtOrAbove(window)); control && !control->Destroying())
            TPeerEvents::FocusEntered(control);
        return true;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK ControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                     DWORD_PTR /*data*/) {
    // WM_NCDESTROY is a window's last message, so the subclass and the registry entry go before
    // the default handling.
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, ControlSubclassProc, KeySubclassId);
        Registry().erase(window);
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    bool handled = false;
    GuardedCall([&] { handled = HandleControlMessage(window, message, wParam, lParam, result); });
    return handled ? result : ::DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void ReportGuardedException() noexcept {
    // An exception thrown by the handler itself is dropped: the function is noexcept, and a throw
    // would end the program.
    try {
        ApplicationObject().HandleException(nullptr);
    } catch (...) {
    }
}

TWin32Holder* HolderOfWindow(HWND window) {
    if (!window)
        return nullptr;
    const auto it = Registry().find(window);
    // An unknown window gives nullptr.
    return it == Registry().end() ? nullptr : it->second;
}

void RegisterWindow(HWND window, TWin32Holder* holder) {
    // A window registered again replaces the holder it had.
    Registry()[window] = holder;
}

void UnregisterWindow(HWND window) {
    Registry().erase(window);
}

TControl* ControlAtOrAbove(HWND window) {
    // Walks from the window up through its parents, and the first registered window gives the
    // control.
    for (HWND current = window; current; current = ::GetParent(current))
        if (TWin32Holder* holder = HolderOfWindow(current))
            return holder->OwnControl();
    return nullptr;
}

TWin32Holder* HolderOfPeer(TControlPeer* peer) {
    // Gives nullptr for a peer that is no TWin32Holder.
    return dynamic_cast<TWin32Holder*>(peer);
}

HINSTANCE ModuleInstance() {
    return ::GetModuleHandleW(nullptr);
}

const wchar_t* ContainerClassName() {
    RegisterContainerClass();
    return ContainerClass;
}

HWND ParkingWindow() {
    // A hidden, zero-sized popup made once. A window with WS_CHILD needs a parent when it is
    // created, so new control windows wait here until they are placed, and windows taken off a
    // parent are kept here.
    static HWND parking = [] {
        RegisterContainerClass();
        return ::CreateWindowExW(0, ContainerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, ModuleInstance(),
                                 nullptr);
    }();
    return parking;
}

void SubclassControlWindow(HWND window) {
    ::SetWindowSubclass(window, ControlSubclassProc, KeySubclassId, 0);
}

// Every control starts a group of its own: the arrows walk only a radio group's buttons, which the
// dialog manager would otherwise continue into the controls after the group's window.
HWND CreateChildWindow(const wchar_t* className, DWORD style, DWORD exStyle) {
    // Every window is created hidden and empty. Its parent, bounds and text come later through the
    // peer.
    return ::CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_GROUP | style, 0, 0, 0, 0,
                             ParkingWindow(), nullptr, ModuleInstance(), nullptr);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
    // No exception may pass back through the system's enumeration. A failed push_back stops the
    // walk with FALSE.
    try {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void FocusNextTabStop(HWND window, bool back) {
    HWND form = ::GetAncestor(window, GA_ROOT);
    // Searches the tab stops from the root window. When there is none, the focus stays where it
    // is.
    if (HWND next = ::GetNextDlgTabItem(form, window, back))
        ::SetFocus(next);
}

void ReleaseChildWindows(HWND window, const TWin32Holder* owner) {
    std::vector<HWND> others;
    ::EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&others));
    for (HWND child : others) {
        TWin32Holder* holder = HolderOfWindow(child);
        // Registered windows other than the owner's own are hidden and moved to the parking
        // window, so destroying window does not destroy them too. A window that has already left
        // along with an ancestor moved earlier is no longer a child and stays with that ancestor.
        if (holder && holder != owner && ::IsChild(window, child)) {
            ::ShowWindow(child, SW_HIDE);
            ::SetParent(child, ParkingWindow());
        }
    }
}

HWND Win32WindowOf(const TControl* control) {
    // A null control, or a peer that is no TWin32Holder, gives nullptr.
    TWin32Holder* holder = control ? HolderOfPeer(control->Peer()) : nullptr;
    return holder ? holder->Window() : nullptr;
}

std::string WindowTextUtf8(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0)
        return std::string();
    // The buffer has room for the terminator. Only the count of characters actually copied is
    // converted, since the length asked for beforehand can be larger.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    return Utf8FromWide(text.data(), static_cast<size_t>(std::max(0, copied)));
}

// ---------------------------------------------------------------------------------------------
// Peers

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so replacing "\n" with "\r\n" does not find its
    // own "\n" again.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// "\n" line ends as an edit control wants them: "\r\n".
std::string WithWindowsLineEnds(const std::string& text) {
    // Existing "\r\n" pairs are first reduced to "\n", so that they do not become "\r\r\n".
    // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    return Replaced(Replaced(text, "\r\n", "\n"), "\n", "\r\n");
}

class TWin32LabelPeer : public TWin32Peer<TLabelPeer> {
public:
    explicit TWin32LabelPeer(TControl* control)
        : TWin32Peer(control, CreateChildWindow(L"STATIC", SS_LEFTNOWORDWRAP)) {}
    void SetWordWrap(bool value) override {
        // The type bits are cleared before the new type is set. SS_LEFT wraps its text and
        // SS_LEFTNOWORDWRAP does not.
        const LONG_PTR style = ::GetWindowLongPtrW(Window(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
        ::SetWindowLongPtrW(Window(), GWL_STYLE, style | (value ? SS_LEFT : SS_LEFTNOWORDWRAP));
        ::InvalidateRect(Window(), nullptr, TRUE);
    }
};

class TWin32EditPeer : public TWin32Peer<TEditPeer> {
public:
    TWin32EditPeer(TCustomEdit* control, bool multiLine)
        : TWin32Peer(control, CreateEdit(multiLine, true)), FMultiLine(multiLine) {}

    std::string Text() const override {
        const std::string text = WindowTextUtf8(Window());
        // A multi-line edit hands its text back with "\n" line ends, the form SetText accepts.
        return FMultiLine ? Replaced(text, "\r\n", "\n") : text;
    }
    // The caret after the new text, where typing continues it (WM_SETTEXT leaves it at the start).
    void SetText(const std::string& text) override {
        ::SetWindowTextW(Window(), WideFromUtf8(FMultiLine ? WithWindowsLineEnds(text) : text).c_str());
        // Selecting from length to length puts an empty selection, and so the caret, at the end.
        const LRESULT length = ::GetWindowTextLengthW(Window());
        ::SendMessageW(Window(), EM_SETSEL, static_cast<WPARAM>(length), length);
    }
    void SetReadOnly(bool value) override {
        // Kept so that Recreate can apply it again.
        FReadOnly = value;
        ::SendMessageW(Window(), EM_SETREADONLY, value, 0);
    }
    void SetPasswordChar(char value) override {
        // A multi-line edit keeps its text readable and ignores the setting.
        if (FMultiLine)
            return;
        // The character is converted from its Cp1251 byte to a code point. A zero character ends
        // the masking.
        const auto character = value ? static_cast<wchar_t>(Cp1251ToCodePoint(static_cast<unsigned char>(value))) : 0;
        ::SendMessageW(Window(), EM_SETPASSWORDCHAR, character, 0);
        ::InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetMaxLength(int value) override {
        FMaxLength = value;
        ::SendMessageW(Window(), EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, value)), 0);
    }
    // A selection from 0 to -1 covers all the text.
    void SelectAll() override { ::SendMessageW(Window(), EM_SETSEL, 0, -1); }
    // An edit that the program focuses shows its text selected, as Tab leaves it.
    void SetFocus() override {
        ::SetFocus(Window());
        if (!FMultiLine)
            SelectAll();
    }
    void InsertText(const std::string& text) override {
        const std::wstring wide = WideFromUtf8(FMultiLine ? WithWindowsLineEnds(text) : text);
        ::SendMessageW(Window(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    bool WordWrap() const override { return FMultiLine && FWordWrap; }
    void SetWordWrap(bool value) override {
        // A single-line edit, or an unchanged value, needs no new window.
        if (!FMultiLine || value == FWordWrap)
            return;
        FWordWrap = value;
        Recreate();
    }

    void Command(HWND from, WORD code) override {
        // Only EN_CHANGE from the edit's own window is reported.
        if (from == Window() && code == EN_CHANGE)
            if (auto* edit = Control<TCustomEdit>())
                TPeerEvents::TextEdited(edit);
    }
    bool TakesEnter() const override { return FMultiLine; }

protected:
    // Kept so that Recreate can give the new window the same font.
    void FontChanged(const TFont& font) override { FFont = FontHandle(font); }

private:
    static HWND CreateEdit(bool multiLine, bool wordWrap) {
        DWORD style = WS_TABSTOP;
        // A multi-line edit without ES_AUTOHSCROLL wraps its lines, so the horizontal scrolling is
        // added only when wrapping is off.
        if (multiLine)
            style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL |
                     (wordWrap ? 0 : static_cast<DWORD>(ES_AUTOHSCROLL | WS_HSCROLL));
        else
            style |= ES_AUTOHSCROLL;
        return CreateChildWindow(L"EDIT", style, WS_EX_CLIENTEDGE);
    }

    // An edit control wraps or not from its creation on.
    void Recreate() {
        HWND old = Window();
        const std::string text = Text();
        RECT bounds;
        ::GetWindowRect(old, &bounds);
        HWND parent = ::GetParent(old);
        ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
        const LONG_PTR oldStyle = ::GetWindowLongPtrW(old, GWL_STYLE);
        const bool hadFocus = ::GetFocus() == old;
        // The new window is placed right after the old one in the z order, which is also the order
        // the dialog manager's Tab follows.
        HWND window = CreateEdit(true, FWordWrap);
        ::SetParent(window, parent);
        ::SetWindowPos(window, old, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                       SWP_NOACTIVATE);
        ReplaceWindow(window);
        // The tab stop and the disabled state carry over from the old window's style.
        SetStyleBits(window, WS_TABSTOP, (oldStyle & WS_TABSTOP) != 0);
        ::EnableWindow(window, (oldStyle & WS_DISABLED) == 0);
        if (FFont)
            ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
        // The read-only state, the length limit and the text are applied again from the stored
        // values.
        SetReadOnly(FReadOnly);
        SetMaxLength(FMaxLength);
        SetText(text);
        // SW_SHOWNA shows the window without activating it. The focus comes back only when the old
        // window had it.
        if (oldStyle & WS_VISIBLE)
            ::ShowWindow(window, SW_SHOWNA);
        if (hadFocus)
            ::SetFocus(window);
    }

    bool FMultiLine;
    // Starts true because the constructor creates the first window with wrapping on.
    bool FWordWrap = true;
    bool FReadOnly = false;
    int FMaxLength = 0;
    HFONT FFont = nullptr;
};

class TWin32ButtonPeer : public TWin32Peer<TButtonPeer> {
public:
    explicit TWin32ButtonPeer(TWinControl* control)
        : TWin32Peer(control, CreateChildWindow(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP)) {}
    // The whole form is updated after the change, because a focused button takes the default look
    // from the default one.
    void SetDefault(bool value) override {
        FDefault = value;
        ShowAsDefault(value);
        UpdateDefaultButtons(::GetAncestor(Window(), GA_ROOT));
    }
    bool Default() const { return FDefault; }
    void ShowAsDefault(bool value) {
        // BM_SETSTYLE is sent, with a redraw, only when the shown state has to change.
        const bool shown = (::GetWindowLongPtrW(Window(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        if (shown != value)
            ::SendMessageW(Window(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
    void Command(HWND from, WORD code) override {
        if (from == Window() && code == BN_CLICKED)
            if (TControl* button = Control())
                TPeerEvents::Clicked(button);
    }
    // The arrows on a button move the focus to the previous or next tab stop of the form.
    bool MovesByArrows(HWND window) const override { return window == Window(); }
    void Arrow(HWND window, bool back) override { FocusNextTabStop(window, back); }

private:
    bool FDefault = false;
};

} // namespace

// Enter clicks the focused button, or else the default one: that one is shown as the default. The
// dialog manager takes the default look from every button when the focus moves, as it would in a
// dialog, and Windows asks no form which one is the default.
void UpdateDefaultButtons(HWND form) {
    // While a button in the form has the focus, only that button looks like the default. Otherwise
    // each button shows its own setting. With OK as the default and Cancel focused, Cancel gets
    // the default look and OK loses it.
    if (!form)
        return;
    std::vector<HWND> windows;
    ::EnumChildWindows(form, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    HWND focus = ::GetFocus();
    // The focused window counts only when it is a button inside this form.
    const bool buttonFocused = dynamic_cast<TWin32ButtonPeer*>(HolderOfWindow(focus)) && ::IsChild(form, focus);
    for (HWND window : windows)
        if (auto* button = dynamic_cast<TWin32ButtonPeer*>(HolderOfWindow(window)))
            button->ShowAsDefault(buttonFocused ? window == focus : button->Default());
}

namespace {

class TWin32CheckBoxPeer : public TWin32Peer<TCheckBoxPeer> {
public:
    explicit TWin32CheckBoxPeer(TCheckBox* control)
        : TWin32Peer(control, CreateChildWindow(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP)) {}
    // Only BST_CHECKED counts as checked.
    bool Checked() const override { return ::SendMessageW(Window(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // BM_SETCHECK sends no BN_CLICKED: the program's change is no click.
    void SetChecked(bool value) override {
        ::SendMessageW(Window(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void Command(HWND from, WORD code) override {
        // An auto check box has already changed its state when BN_CLICKED arrives, so the handler
        // sees the new value.
        if (from == Window() && code == BN_CLICKED)
            if (auto* box = Control<TCheckBox>())
                TPeerEvents::Toggled(box);
    }
    bool MovesByArrows(HWND window) const override { return window == Window(); }
    void Arrow(HWND window, bool back) override { FocusNextTabStop(window, back); }
};

// A container window that draws the etched frame and caption of a group box itself: a BS_GROUPBOX
// is no container, and a panel lying over the frame draws its part of it (see WM_ERASEBKGND).
template <class Interface> class TWin32FramedPeer : public TWin32Peer<Interface> {
public:
    explicit TWin32FramedPeer(TControl* control)
        : TWin32Peer<Interface>(control,
                                CreateChildWindow(ContainerClassName(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT)) {}
    void SetText(const std::string& text) override {
        // Redrawn because Paint draws the caption, and greys it while the window is disabled.
        TWin32Peer<Interface>::SetText(text);
        ::InvalidateRect(this->Window(), nullptr, TRUE);
    }
    void SetEnabled(bool value) override {
        TWin32Peer<Interface>::SetEnabled(value);
        ::InvalidateRect(this->Window(), nullptr, TRUE);
    }
    // A container is never a tab stop itself: Tab goes into it.
    void SetTabStop(bool /*value*/) override {}
    std::vector<HWND> TabWindows() const override { return {}; }

    bool Paint(HDC dc, const RECT& client) override {
        // The given font, or the default GUI font when none was given. The old one is put back at
        // the end.
        HGDIOBJ oldFont = ::SelectObject(dc, FFont ? FFont : ::GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        RECT frame = client;
        // The top edge of the frame lies half a text line down, so it runs through the middle of
        // the caption.
        frame.top += metrics.tmHeight / 2;
        ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        const std::wstring caption = WideFromUtf8(WindowTextUtf8(this->Window()));
        if (!caption.empty()) {
            // The caption starts CaptionIndent in from the left and ends at most CaptionIndent
            // from the right, never left of its start. A client area 200 wide gives {8, 0, 192,
            // height}.
            RECT text{CaptionIndent, 0, std::max(CaptionIndent, static_cast<int>(client.right) - CaptionIndent),
                      metrics.tmHeight};
            const LONG right = text.right;
            ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_CALCRECT);
            // DT_CALCRECT shrinks the box to the text's own width. A longer caption stays cut at
            // the limit and ends in an ellipsis.
            text.right = std::min(text.right, right);
            // The button face behind the caption, 2 pixels wider on each side, covers the frame
            // line there.
            RECT back{text.left - 2, text.top, std::min(text.right + 2, right), text.bottom};
            ::FillRect(dc, &back, ::GetSysColorBrush(COLOR_BTNFACE));
            ::SetBkMode(dc, TRANSPARENT);
            const COLORREF color =
                this->TextColor() == CLR_INVALID ? ::GetSysColor(COLOR_WINDOWTEXT) : this->TextColor();
            ::SetTextColor(dc, ::IsWindowEnabled(this->Window()) ? color : ::GetSysColor(COLOR_GRAYTEXT));
            ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        ::SelectObject(dc, oldFont);
        return true;
    }
    // The children's backgrounds repaint this frame and caption beneath them in WM_ERASEBKGND.
    bool PaintsUnderChildren() const override { return true; }

protected:
    void FontChanged(const TFont& font) override {
        FFont = FontHandle(font);
        ::InvalidateRect(this->Window(), nullptr, TRUE);
    }
    HFONT FFont = nullptr;

private:
    static constexpr int CaptionIndent = 8;
};

class TWin32GroupBoxPeer : public TWin32FramedPeer<TControlPeer> {
public:
    using TWin32FramedPeer::TWin32FramedPeer;
};

class TWin32RadioGroupPeer : public TWin32FramedPeer<TRadioGroupPeer> {
public:
    using TWin32FramedPeer::TWin32FramedPeer;

    // The old buttons are destroyed and the index is reset, so nothing is checked. Only the first
    // new button has WS_GROUP, which starts the group. The buttons are children of the group's
    // window and are not registered, so their notifications reach this peer through
    // HolderForChild.
    void SetItems(const std::vector<std::string>& items) override {
        for (HWND button : FButtons)
            ::DestroyWindow(button);
        FButtons.clear();
        FIndex = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
            HWND button = ::CreateWindowExW(0, L"BUTTON", WideFromUtf8(items[i]).c_str(), style, 0, 0, 0, 0, Window(),
                                            nullptr, ModuleInstance(), nullptr);
            if (FFont)
                ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
            ::EnableWindow(button, ::IsWindowEnabled(Window()));
            SubclassControlWindow(button);
            FButtons.push_back(button);
        }
        // The first button becomes the tab stop, since none is checked yet.
        UpdateTabStop();
    }

    void SetItemIndex(int index) override {
        // The group's focus is restored onto the new tab stop, which may have moved to the newly
        // checked button.
        const bool hadFocus = HasFocus();
        for (size_t i = 0; i < FButtons.size(); ++i)
            ::SendMessageW(FButtons[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
        FIndex = index;
        UpdateTabStop();
        if (hadFocus)
            SetFocus();
    }

    void ArrangeItems(const std::vector<TRect>& bounds) override {
        // Only as many buttons are placed as there are both buttons and bounds.
        for (size_t i = 0; i < FButtons.size() && i < bounds.size(); ++i) {
            const TRect& r = bounds[i];
            ::SetWindowPos(FButtons[i], nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    void SetEnabled(bool value) override {
        TWin32FramedPeer::SetEnabled(value);
        for (HWND button : FButtons)
            ::EnableWindow(button, value);
    }
    void SetFocus() override {
        // The focus goes to the checked button, or to the first one when none is checked.
        if (HWND stop = TabButton())
            ::SetFocus(stop);
    }
    bool HasFocus() const override {
        HWND focus = ::GetFocus();
        // The group counts as focused when the focus is on any window inside it.
        return focus && ::IsChild(Window(), focus);
    }
    std::vector<HWND> TabWindows() const override {
        if (HWND stop = TabButton())
            return {stop};
        return {};
    }

    std::vector<HWND> ItemWindows() const override { return FButtons; }

    bool MovesByArrows(HWND window) const override {
        return std::find(FButtons.begin(), FButtons.end(), window) != FButtons.end();
    }
    // The arrows check the previous (next) item that can take the focus, round the end.
    void Arrow(HWND window, bool back) override {
        const auto count = static_cast<int>(FButtons.size());
        const int from = static_cast<int>(std::find(FButtons.begin(), FButtons.end(), window) - FButtons.begin());
        for (int step = 1; step < count; ++step) {
            // The index wraps in both directions. With 4 buttons, going back from button 0 gives
            // ((0 - 1) % 4 + 4) % 4 = 3.
            HWND next = FButtons[static_cast<size_t>(((from + (back ? -step : step)) % count + count) % count)];
            if (!::IsWindowVisible(next) || !::IsWindowEnabled(next))
                continue;
            ::SetFocus(next);
            // BM_CLICK sends BN_CLICKED, and so goes through Command, which reports the new item.
            if (::SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
                ::SendMessageW(next, BM_CLICK, 0, 0);
            return;
        }
    }

    void Command(HWND from, WORD code) override {
        // Only a click on one of the group's own buttons that is now checked counts. A click on
        // the item that is already checked reports nothing.
        if (code != BN_CLICKED)
            return;
        const auto it = std::find(FButtons.begin(), FButtons.end(), from);
        if (it == FButtons.end() || ::SendMessageW(from, BM_GETCHECK, 0, 0) != BST_CHECKED)
            return;
        const int index = static_cast<int>(it - FButtons.begin());
        if (index == FIndex)
            return;
        FIndex = index;
        UpdateTabStop();
        if (auto* group = Control<TRadioGroup>())
            TPeerEvents::ItemClicked(group, index);
    }

protected:
    void FontChanged(const TFont& font) override {
        TWin32FramedPeer::FontChanged(font);
        // The buttons get the same font handle, with a redraw.
        for (HWND button : FButtons)
            ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
    }

private:
    // The checked button is the group's tab stop; without one the first is.
    HWND TabButton() const {
        if (FButtons.empty())
            return nullptr;
        // An index that is out of range makes the first button the tab stop.
        return FButtons[static_cast<size_t>(FIndex >= 0 && FIndex < static_cast<int>(FButtons.size()) ? FIndex : 0)];
    }
    void UpdateTabStop() {
        HWND stop = TabButton();
        // Exactly one button keeps WS_TABSTOP, so Tab enters the group once and lands on that
        // button.
        for (HWND button : FButtons)
            SetStyleBits(button, WS_TABSTOP, button == stop);
    }

    // In the order of the items: index i is item i.
    std::vector<HWND> FButtons;
    int FIndex = -1;
};

class TWin32PanelPeer : public TWin32Peer<TPanelPeer> {
public:
    explicit TWin32PanelPeer(TWinControl* control)
        : TWin32Peer(control, CreateChildWindow(ContainerClassName(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT)) {}
    void SetText(const std::string& text) override {
        TWin32Peer::SetText(text);
        ::InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetBevel(TPanelBevel value) override {
        FBevel = value;
        ::InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetTabStop(bool /*value*/) override {}
    std::vector<HWND> TabWindows() const override { return {}; }

    bool Paint(HDC dc, const RECT& client) override {
        RECT r = client;
        // BF_ADJUST shrinks the rectangle inside the bevel, so the caption is centred in what is
        // left. Every bevel other than bvNone and bvLowered is drawn raised.
        if (FBevel != bvNone) {
            ::DrawEdge(dc, &r, FBevel == bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
        const std::wstring caption = WideFromUtf8(WindowTextUtf8(Window()));
        if (caption.empty())
            return true;
        // Without a font of its own, the caption keeps the font already in the DC, and there is
        // nothing to put back.
        HGDIOBJ oldFont = FFont ? ::SelectObject(dc, FFont) : nullptr;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, TextColor() == CLR_INVALID ? ::GetSysColor(COLOR_BTNTEXT) : TextColor());
        ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (oldFont)
            ::SelectObject(dc, oldFont);
        return true;
    }

protected:
    void FontChanged(const TFont& font) override {
        FFont = FontHandle(font);
        ::InvalidateRect(Window(), nullptr, TRUE);
    }

private:
    TPanelBevel FBevel = bvNone;
    HFONT FFont = nullptr;
};

class TWin32ImagePeer : public TWin32Peer<TImagePeer> {
public:
    explicit TWin32ImagePeer(TControl* control) : TWin32Peer(control, CreateChildWindow(ContainerClassName(), 0)) {}
    void SetText(const std::string& /*text*/) override {}
    void SetTabStop(bool /*value*/) override {}
    std::vector<HWND> TabWindows() const override { return {}; }

    bool SetPicture(const std::string& name, bool stretch, bool center) override {
        // An empty name clears the picture. The result tells whether an icon was found.
        FIcon = name.empty() ? nullptr : IconOfResource(name, ::GetSystemMetrics(SM_CXICON));
        FStretch = stretch;
        FCenter = center;
        ::InvalidateRect(Window(), nullptr, TRUE);
        return FIcon != nullptr;
    }

    bool Paint(HDC dc, const RECT& client) override {
        if (!FIcon)
            return true;
        const int iconSize = ::GetSystemMetrics(SM_CXICON);
        // A stretched icon fills the client area. Centring applies only to an icon that is not
        // stretched: a client area of 100 by 60 with an icon of 32 gives left 34 and top 14.
        const int width = FStretch ? client.right : iconSize, height = FStretch ? client.bottom : iconSize;
        const int left = FCenter && !FStretch ? (client.right - width) / 2 : 0;
        const int top = FCenter && !FStretch ? (client.bottom - height) / 2 : 0;
        ::DrawIconEx(dc, left, top, FIcon, width, height, 0, nullptr, DI_NORMAL);
        return true;
    }

private:
    HICON FIcon = nullptr;
    bool FStretch = false, FCenter = false;
};

} // namespace

// Each factory creates its peer, whose constructor creates the window, and hands it over as the
// interface the layer asks for.
std::unique_ptr<TLabelPeer> CreateLabelPeer(TControl* control) {
    return std::make_unique<TWin32LabelPeer>(control);
}

std::unique_ptr<TEditPeer> CreateEditPeer(TCustomEdit* control, bool multiLine) {
    return std::make_unique<TWin32EditPeer>(control, multiLine);
}

std::unique_ptr<TButtonPeer> CreateButtonPeer(TWinControl* control) {
    return std::make_unique<TWin32ButtonPeer>(control);
}

std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox* control) {
    return std::make_unique<TWin32CheckBoxPeer>(control);
}

std::unique_ptr<TControlPeer> CreateGroupBoxPeer(TWinControl* control) {
    return std::make_unique<TWin32GroupBoxPeer>(control);
}

std::unique_ptr<TRadioGroupPeer> CreateRadioGroupPeer(TRadioGroup* control) {
    return std::make_unique<TWin32RadioGroupPeer>(control);
}

std::unique_ptr<TPanelPeer> CreatePanelPeer(TWinControl* control) {
    return std::make_unique<TWin32PanelPeer>(control);
}

std::unique_ptr<TImagePeer> CreateImagePeer(TControl* control) {
    return std::make_unique<TWin32ImagePeer>(control);
}
