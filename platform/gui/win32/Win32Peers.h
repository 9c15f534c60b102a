// What the Win32 backend's units share: the peer base, the window registry, the
// container window class, fonts and the keyboard subclass. Nothing above the layer includes it;
// the backend's own tests do.
#pragma once

// Windows' MulDiv would clash with the layer's own (platform/gui/Layout.h).
#define MulDiv WindowsMulDiv
#include <windows.h>
// Needs windows.h before it.
#include <commctrl.h>
#undef MulDiv

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/win32/WinText.h"
#include "platform/gui/Backend.h"
#include "platform/gui/Controls.h"

// Runs body at a boundary with the window system: no C++ exception may unwind through user32.
void ReportGuardedException() noexcept;
template <class F> void GuardedCall(F&& body) noexcept {
    try {
        body();
    } catch (...) {
        ReportGuardedException();
    }
}

class TWin32Holder;

// Which peer a window belongs to; the windows a peer made for itself (a radio group's buttons) have
// none and answer through their parent.
TWin32Holder* HolderOfWindow(HWND window);
void RegisterWindow(HWND window, TWin32Holder* holder);
void UnregisterWindow(HWND window);
// The control of the window or of its nearest ancestor that has one.
TControl* ControlAtOrAbove(HWND window);
TWin32Holder* HolderOfPeer(TControlPeer* peer);

// Where windows without a parent wait: Windows wants every child window to have one.
HWND ParkingWindow();
HINSTANCE ModuleInstance();
// The window class of containers: group boxes, radio groups, panels, images and a form's content.
const wchar_t* ContainerClassName();
// Moves the windows of other peers out of window before it is destroyed with its children.
void ReleaseChildWindows(HWND window, const TWin32Holder* owner);
// Scrolls the form of a window that got the focus so that the window shows.
void ScrollFocusIntoView(HWND window);
// The focus to the next (previous) tab stop of window's form.
void FocusNextTabStop(HWND window, bool back);
// Shows the focused button as the default one, or else the form's default button.
void UpdateDefaultButtons(HWND form);
// Windows of this class and every subclassed control: typed keys to OnKeyPress, Enter and Esc to
// the form, focus to the form's ActiveControl.
void SubclassControlWindow(HWND window);

HFONT FontHandle(const TFont& font);
// CLR_INVALID for the default text colour.
COLORREF TextColorOf(const TFont& font);
COLORREF ColorRefOf(TColor color);
// A picture by resource name, nullptr for unknown names; shared handles, never destroyed.
HICON IconOfResource(const std::string& name, int size);

// The UTF-8 text of a window.
std::string WindowTextUtf8(HWND window);

// One message as the program's message loops handle it: Tab, Shift+Tab, the arrows and Alt+letter
// through the dialog manager on the active form, the others translated and dispatched.
void DispatchLoopMessage(MSG& msg);

// The window of a control's peer, nullptr without one; for the test driver, as QtWidgetOf is.
HWND Win32WindowOf(const TControl* control);

// What every Win32 peer is, whatever interface it implements.
class TWin32Holder {
public:
    virtual ~TWin32Holder() = default;
    virtual HWND Window() const = 0;
    // Where the children go.
    virtual HWND ClientWindow() const { return Window(); }
    // The windows Tab stops at for this control, in order.
    virtual std::vector<HWND> TabWindows() const { return {Window()}; }
    virtual TControl* OwnControl() const = 0;
    // A notification of one of its windows (WM_COMMAND's code); from a child the peer made itself
    // when from is not Window().
    virtual void Command(HWND /*from*/, WORD /*code*/) {}
    // Paints a container; false leaves it to the default.
    virtual bool Paint(HDC /*dc*/, const RECT& /*client*/) { return false; }
    // Paint draws what children lying over it must draw as their background (a group box's frame).
    virtual bool PaintsUnderChildren() const { return false; }
    virtual COLORREF TextColor() const { return CLR_INVALID; }
    // The arrow keys in window (its own or one it made) move: a radio group's check, a button's
    // focus to the next tab stop, as Tab does.
    virtual bool MovesByArrows(HWND /*window*/) const { return false; }
    virtual void Arrow(HWND /*window*/, bool /*back*/) {}
    // Enter in this control is its own (a multi-line memo).
    virtual bool TakesEnter() const { return false; }
    // The windows the peer made for its items (a radio group's buttons), in the items' order.
    virtual std::vector<HWND> ItemWindows() const { return {}; }
};

// Collects windows for EnumChildWindows and EnumThreadWindows; data is a std::vector<HWND>*.
BOOL CALLBACK CollectWindow(HWND window, LPARAM data);

// Creates a window of class with style as a parked child.
HWND CreateChildWindow(const wchar_t* className, DWORD style, DWORD exStyle = 0);

// The part of a peer that every kind shares: the window, registered for its control, destroyed
// with the peer.
template <class Interface> class TWin32Peer : public Interface, public TWin32Holder {
public:
    TWin32Peer(TControl* control, HWND window) : FControl(control), FWindow(window) { Attach(window); }
    ~TWin32Peer() override {
        FControl = nullptr;
        Detach();
    }

    HWND Window() const override { return FWindow; }
    TControl* OwnControl() const override { return Control(); }

    void SetParent(TControlPeer* parent) override {
        ::ShowWindow(FWindow, SW_HIDE);
        TWin32Holder* holder = parent ? HolderOfPeer(parent) : nullptr;
        ::SetParent(FWindow, holder ? holder->ClientWindow() : ParkingWindow());
    }
    void SetBounds(const TRect& r) override {
        ::SetWindowPos(FWindow, nullptr, r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetVisible(bool value) override { ::ShowWindow(FWindow, value ? SW_SHOWNA : SW_HIDE); }
    bool Showing() const override { return FWindow && ::IsWindowVisible(FWindow); }
    void SetEnabled(bool value) override { ::EnableWindow(FWindow, value); }
    void SetText(const std::string& text) override { ::SetWindowTextW(FWindow, WideFromUtf8(text).c_str()); }
    void SetFont(const TFont& font) override {
        FTextColor = TextColorOf(font);
        ::SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), TRUE);
        FontChanged(font);
    }
    void SetName(const std::string& /*name*/) override {}
    void SetTabStop(bool value) override { SetStyleBits(FWindow, WS_TABSTOP, value); }
    void SetFocus() override { ::SetFocus(FWindow); }
    bool HasFocus() const override { return FWindow && ::GetFocus() == FWindow; }
    COLORREF TextColor() const override { return FTextColor; }

    static void SetStyleBits(HWND window, DWORD bits, bool on) {
        const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
        const LONG_PTR changed = on ? style | static_cast<LONG_PTR>(bits) : style & ~static_cast<LONG_PTR>(bits);
        if (changed != style)
            ::SetWindowLongPtrW(window, GWL_STYLE, changed);
    }

protected:
    // The control while it is whole; nullptr once it is being destroyed, so that no event reaches it.
    template <class T = TControl> T* Control() const {
        return FControl && !FControl->Destroying() ? static_cast<T*>(FControl) : nullptr;
    }
    virtual void FontChanged(const TFont& /*font*/) {}
    // Puts another window in place of the current one (styles Windows cannot change later).
    void ReplaceWindow(HWND window) {
        Detach();
        FWindow = window;
        Attach(window);
    }

private:
    void Attach(HWND window) {
        RegisterWindow(window, this);
        SubclassControlWindow(window);
    }
    void Detach() {
        if (!FWindow)
            return;
        UnregisterWindow(FWindow);
        ReleaseChildWindows(FWindow, this);
        ::DestroyWindow(FWindow);
        FWindow = nullptr;
    }

    TControl* FControl;
    HWND FWindow;
    COLORREF FTextColor = CLR_INVALID;
};
