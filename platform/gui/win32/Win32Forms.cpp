// The Win32 peer of a form, and the window system's services: the message loop with the dialog
// keys, posted calls, the screens and the program's path.
#include "platform/gui/win32/Win32Peers.h"

#include <map>

#include "platform/gui/Forms.h"

namespace {

constexpr wchar_t FormClass[] = L"KrSettingsForm";
constexpr wchar_t PostClass[] = L"KrSettingsPost";
// A message number in the range Windows leaves to applications; its wParam carries the id of an
// entry in PostedCalls.
constexpr UINT PostedCallMessage = WM_APP + 1;
// Pixels per line of the form's own scroll bar and per notch of the mouse wheel.
constexpr int ScrollLine = 16;
// One notch of the wheel (WHEEL_DELTA) scrolls three lines: a delta of 120 moves the form 48
// pixels up, and -240 moves it 96 pixels down.
constexpr int WheelScroll = 3 * ScrollLine;

// Set once by Backend::Initialize and read by Backend::Exists; a second Initialize returns at
// once.
bool Initialized = false;

TRect RectOf(const RECT& r) {
    return TRect{r.left, r.top, r.right, r.bottom};
}

// Calls posted for after the current message, each for a window (or none); dropped when that
// window is gone by then.
struct TPostedCall {
    HWND Target;
    std::function<void()> Call;
};

// Allocated once and never freed, so the map stays usable even while static objects are being
// destroyed.
std::map<WPARAM, TPostedCall>& PostedCalls() {
    static auto* calls = new std::map<WPARAM, TPostedCall>;
    return *calls;
}

// Runs the call whose id arrived in wParam; an id missing from the map belongs to a call already
// dropped, and nothing happens.
LRESULT CALLBACK PostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != PostedCallMessage)
        return ::DefWindowProcW(window, message, wParam, lParam);
    GuardedCall([&] {
        auto& calls = PostedCalls();
        const auto it = calls.find(wParam);
        if (it == calls.end())
            return;
        // Moved out and erased before it runs, so a call that posts or drops calls itself cannot
        // disturb this entry or the iterator.
        TPostedCall posted = std::move(it->second);
        calls.erase(it);
        // A null target marks a call for no window, which always runs; otherwise the call runs
        // only while its window still exists.
        if (!posted.Target || ::IsWindow(posted.Target))
            posted.Call();
    });
    return 0;
}

// A message-only window (HWND_MESSAGE), created once on the first call and never shown; it only
// receives PostedCallMessage.
HWND PostWindow() {
    static HWND window = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = PostProc;
        windowClass.hInstance = ModuleInstance();
        windowClass.lpszClassName = PostClass;
        ::RegisterClassExW(&windowClass);
        return ::CreateWindowExW(0, PostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(), nullptr);
    }();
    return window;
}

// Ids count up from 1, one per call. The entry is stored before the message is posted, so PostProc
// always finds it.
void PostCall(HWND target, std::function<void()> call) {
    static WPARAM nextId = 0;
    const WPARAM id = ++nextId;
    PostedCalls().emplace(id, TPostedCall{target, std::move(call)});
    ::PostMessageW(PostWindow(), PostedCallMessage, id, 0);
}

// Erasing yields the next iterator, so all of target's calls go in one pass and the others keep
// their places.
void DropPostedCalls(HWND target) {
    auto& calls = PostedCalls();
    for (auto it = calls.begin(); it != calls.end();)
        it = it->second.Target == target ? calls.erase(it) : std::next(it);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The static local registers the class once, however many forms are created. The icon is resource
// 1, and the background uses the usual system-colour-plus-one brush value.
void RegisterFormClass() {
    static const bool done = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = FormProc;
        windowClass.hInstance = ModuleInstance();
        windowClass.hIcon = ::LoadIconW(ModuleInstance(), MAKEINTRESOURCEW(1));
        windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = FormClass;
        ::RegisterClassExW(&windowClass);
        return true;
    }();
    (void)done;
}

// WS_EX_CONTROLPARENT lets the dialog manager tab into the form's children. The size is only a
// start; the form sets its bounds later.
HWND CreateFormWindow() {
    RegisterFormClass();
    return ::CreateWindowExW(WS_EX_CONTROLPARENT, FormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 320, 240,
                             nullptr, nullptr, ModuleInstance(), nullptr);
}

// Enter and Esc go to the form (through the controls' WM_CHAR), never to the dialog manager, which
// would send IDOK and IDCANCEL.
bool IsFormKey(const MSG& msg) {
    // Both the key messages and the characters they produce are matched, so neither Enter nor Esc
    // reaches IsDialogMessageW.
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        return msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE;
    case WM_CHAR:
        return msg.wParam == L'\r' || msg.wParam == 27;
    default:
        return false;
    }
}

class TWin32FormPeer;

// The form window holds two children: FContent, which carries every control and moves up and down
// to scroll, and FScrollBar, which sits on the right above it.
class TWin32FormPeer : public TWin32Peer<TFormPeer> {
public:
    // FContent starts with no size; SetScrollBar places and sizes it to the content height.
    explicit TWin32FormPeer(TForm* form) : TWin32Peer(form, CreateFormWindow()) {
        FContent = ::CreateWindowExW(WS_EX_CONTROLPARENT, ContainerClassName(), L"",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, Window(),
                                     nullptr, ModuleInstance(), nullptr);
        SubclassControlWindow(FContent);
        FScrollBar = ::CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_CLIPSIBLINGS | SBS_VERT, 0, 0, 0, 0,
                                       Window(), nullptr, ModuleInstance(), nullptr);
        // A clicked scroll bar may take the focus; Enter and Esc still belong to the form.
        SubclassControlWindow(FScrollBar);
    }
    // Runs before the base destructor destroys the window, so Window() still names it while its
    // posted calls are dropped.
    ~TWin32FormPeer() override { DropPostedCalls(Window()); }

    // Child controls go into FContent, so they move with it when the form scrolls.
    HWND ClientWindow() const override { return FContent; }
    // The form itself is never a tab stop; only its controls are.
    std::vector<HWND> TabWindows() const override { return {}; }
    TForm* Form() const { return Control<TForm>(); }

    // A form stays a top-level window whatever the parent.
    void SetParent(TControlPeer* /*parent*/) override {}
    void SetVisible(bool value) override {
        if (value)
            Show();
        else
            Hide();
    }
    // The bounds are the outer frame in screen coordinates; a negative width or height becomes 0.
    void SetBounds(const TRect& r) override {
        ::SetWindowPos(Window(), nullptr, r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetTabStop(bool /*value*/) override {}
    void SetFont(const TFont& font) override {
        ::SendMessageW(FContent, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), FALSE);
    }

    // Screen coordinates, frame and caption included, matching what SetBounds takes.
    TRect OuterBounds() const override {
        RECT r;
        ::GetWindowRect(Window(), &r);
        return RectOf(r);
    }
    TSize ClientSize() const override {
        RECT r;
        ::GetClientRect(Window(), &r);
        return TSize{r.right - r.left, r.bottom - r.top};
    }
    // Windows knows the frame at once: the outer size for a client size is exact.
    void SetClientWidth(int width) override { SetClientSize(width, ClientSize().Height); }
    void SetClientHeight(int height) override { SetClientSize(ClientSize().Width, height); }

    // The client size is read first and set again at the end, because the new frame changes the
    // outer size that client area needs; WS_VISIBLE is carried over so the change neither shows
    // nor hides the form.
    void SetBorderStyle(TBorderStyle value) override {
        const TSize client = ClientSize();
        DWORD style = WS_CLIPCHILDREN, exStyle = WS_EX_CONTROLPARENT;
        switch (value) {
        case bsNone:
            style |= WS_POPUP;
            break;
        case bsSingle:
            style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
            break;
        case bsSizeable:
            style |= WS_OVERLAPPEDWINDOW;
            break;
        case bsDialog:
            style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
            exStyle |= WS_EX_DLGMODALFRAME;
            break;
        case bsToolWindow:
            style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
            exStyle |= WS_EX_TOOLWINDOW;
            break;
        case bsSizeToolWin:
            style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
            exStyle |= WS_EX_TOOLWINDOW;
            break;
        }
        // SWP_FRAMECHANGED makes Windows recompute the frame for the new styles before
        // SetClientSize measures it.
        const LONG_PTR visible = ::GetWindowLongPtrW(Window(), GWL_STYLE) & WS_VISIBLE;
        ::SetWindowLongPtrW(Window(), GWL_STYLE, static_cast<LONG_PTR>(style) | visible);
        ::SetWindowLongPtrW(Window(), GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
        ::SetWindowPos(Window(), nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        SetClientSize(client.Width, client.Height);
    }

    // Each size is loaded at its own system metric; an unknown name gives nullptr for both, and
    // that is sent as it is.
    void SetIcon(const std::string& name) override {
        HICON big = IconOfResource(name, ::GetSystemMetrics(SM_CXICON));
        HICON smallIcon = IconOfResource(name, ::GetSystemMetrics(SM_CXSMICON));
        ::SendMessageW(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        ::SendMessageW(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    }

    // Example: client height 300, content 500. The range is 0..499 with a page of 300, so the
    // position may reach 200; a saved position of 250 becomes 200, and FContent is placed at y =
    // -200, as wide as the client less the bar. A hidden bar resets the position to 0.
    void SetScrollBar(bool shown, int contentHeight) override {
        const TSize client = ClientSize();
        const int barWidth = shown ? ScrollBarWidth() : 0;
        FContentHeight = contentHeight;
        FScrollShown = shown;
        ::SetWindowPos(FScrollBar, nullptr, client.Width - barWidth, 0, barWidth, client.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(FScrollBar, shown ? SW_SHOWNA : SW_HIDE);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = std::max(0, contentHeight - 1);
        info.nPage = static_cast<UINT>(std::max(0, client.Height));
        FScrollPos = shown ? std::clamp(FScrollPos, 0, std::max(0, contentHeight - client.Height)) : 0;
        info.nPos = FScrollPos;
        ::SetScrollInfo(FScrollBar, SB_CTL, &info, TRUE);
        ::SetWindowPos(FContent, nullptr, 0, -FScrollPos, std::max(0, client.Width - barWidth), contentHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }

    int ScrollBarWidth() const override { return ::GetSystemMetrics(SM_CXVSCROLL); }

    bool Visible() const override { return ::IsWindowVisible(Window()) != FALSE; }
    // ShowingForms counts the shows in progress, nested ones included; activation changes reported
    // meanwhile wait until EndShowing. The catch keeps the count balanced when Shown throws. Shown
    // fires only when the form was hidden before.
    void Show() override {
        const bool wasVisible = Visible();
        ++ShowingForms;
        try {
            ::ShowWindow(Window(), SW_SHOW);
            BringToFront();
            if (!wasVisible)
                if (TForm* form = Form())
                    TPeerEvents::Shown(form);
        } catch (...) {
            EndShowing();
            throw;
        }
        EndShowing();
    }
    // Hidden fires only for a visible form, so a second Hide reports nothing.
    void Hide() override {
        if (!Visible())
            return;
        ::ShowWindow(Window(), SW_HIDE);
        if (TForm* form = Form())
            TPeerEvents::Hidden(form);
    }
    void BringToFront() override {
        ::SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetForegroundWindow(Window());
    }
    bool Active() const override { return ::GetActiveWindow() == Window(); }

    // Tab follows the z-order of each parent's children, into containers; the chain's windows go
    // first, in its order, each parent's placed where its first stop is.
    void SetTabChain(const std::vector<TControlPeer*>& chain) override {
        // Example: for a chain A (in panel P), B (in the content), C (in P), the content's order
        // is P, B and P's order is A, C; each is then stacked from HWND_TOP, leaving the windows
        // outside the chain below them.
        std::vector<HWND> windows;
        for (TControlPeer* peer : chain)
            if (TWin32Holder* holder = HolderOfPeer(peer))
                for (HWND window : holder->TabWindows())
                    windows.push_back(window);
        std::map<HWND, std::vector<HWND>> order;
        std::vector<HWND> parents;
        // Climbs from each window to the form's content, recording each window under its parent
        // once, in the order first seen.
        for (HWND window : windows)
            for (HWND current = window; current && current != Window() && current != FContent;
                 current = ::GetParent(current)) {
                HWND parent = ::GetParent(current);
                auto& siblings = order[parent];
                if (std::find(siblings.begin(), siblings.end(), current) == siblings.end())
                    siblings.push_back(current);
            }
        for (const auto& [parent, siblings] : order) {
            HWND after = HWND_TOP;
            for (HWND window : siblings) {
                ::SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                after = window;
            }
        }
    }

    // Every other enabled, visible window of the thread is disabled for the loop and enabled again
    // by EndModalState. FModalDone is saved and restored, so a nested RunModal on the same form
    // leaves the outer one's state as it was.
    void RunModal() override {
        HWND self = Window();
        HWND previous = ::GetActiveWindow();
        std::vector<HWND> disabled;
        ::EnumThreadWindows(::GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&disabled));
        disabled.erase(std::remove_if(disabled.begin(), disabled.end(),
                                      [self](HWND window) {
                                          return window == self || !::IsWindowEnabled(window) ||
                                                 !::IsWindowVisible(window);
                                      }),
                       disabled.end());
        for (HWND window : disabled)
            ::EnableWindow(window, FALSE);
        // Kept above the window it was opened from, without a task bar button of its own.
        if (previous && previous != self)
            ::SetWindowLongPtrW(self, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(previous));

        const bool outerDone = FModalDone;
        FModalDone = false;
        try {
            Show();
            MSG msg;
            // The loop ends when EndModal sets FModalDone or when the window is destroyed.
            while (!FModalDone && ::IsWindow(self)) {
                const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
                if (got == 0) {
                    // The application ends: the loop outside must see it too.
                    ::PostQuitMessage(static_cast<int>(msg.wParam));
                    break;
                }
                // GetMessageW returns -1 on failure; the loop ends there too.
                if (got < 0)
                    break;
                DispatchLoopMessage(msg);
            }
        } catch (...) {
            EndModalState(self, previous, disabled);
            FModalDone = outerDone;
            throw;
        }
        EndModalState(self, previous, disabled);
        FModalDone = outerDone;
    }

    // The WM_NULL wakes GetMessageW, so a waiting modal loop sees FModalDone without waiting for
    // other input.
    void EndModal() override {
        FModalDone = true;
        ::PostMessageW(Window(), WM_NULL, 0, 0);
    }

    // Tied to this window: the call is dropped when the form is destroyed and skipped if the
    // window is gone when it comes up.
    void Post(std::function<void()> call) override { PostCall(Window(), std::move(call)); }

    // The monitor nearest the form, even when the form lies off every screen.
    TRect MonitorBounds() const override { return RectOf(MonitorInfo().rcMonitor); }
    TRect MonitorWorkArea() const override { return RectOf(MonitorInfo().rcWork); }

    // The form window's own messages; false leaves one to DefWindowProc.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (message) {
        // Handled here so DefWindowProc does not destroy the window; the form decides what closing
        // means.
        case WM_CLOSE:
            if (TForm* form = Form())
                TPeerEvents::CloseRequested(form);
            result = 0;
            return true;
        // Returns false, so DefWindowProc still sees the message; minimizing is not reported,
        // since the client area is then empty.
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED)
                if (TForm* form = Form())
                    TPeerEvents::Resized(form);
            return false;
        case WM_ACTIVATE:
            return Activated(wParam, result);
        // A nonzero lParam means wParam is the window itself; otherwise a nonzero wParam asks for
        // the previous tab stop. Only the form's own descendants get the focus.
        case WM_NEXTDLGCTL: {
            // What the dialog manager asks of a dialog: the focus to a window, or to the next (previous)
            // tab stop.
            HWND next = lParam ? reinterpret_cast<HWND>(wParam)
                               : ::GetNextDlgTabItem(Window(), ::GetFocus(), static_cast<BOOL>(wParam != 0));
            if (next && ::IsChild(Window(), next))
                ::SetFocus(next);
            result = 0;
            return true;
        }
        // Only the form's own bar scrolls it; any other WM_VSCROLL is still consumed.
        case WM_VSCROLL:
            if (reinterpret_cast<HWND>(lParam) == FScrollBar)
                Scrolled(LOWORD(wParam));
            result = 0;
            return true;
        // With no scroll bar shown the wheel goes to DefWindowProc.
        case WM_MOUSEWHEEL:
            if (!FScrollShown)
                return false;
            ScrollTo(FScrollPos - GET_WHEEL_DELTA_WPARAM(wParam) * WheelScroll / WHEEL_DELTA);
            result = 0;
            return true;
        default:
            return false;
        }
    }

    // The rectangle is mapped into FContent, whose coordinates are those of the content, since
    // FContent sits at -FScrollPos. Example: view 300, position 100, window from 380 to 420; 420 >
    // 400, so the position becomes min(380, 120) = 120. The min keeps the top showing when the
    // window is taller than the view.
    void ScrollIntoView(HWND window) {
        if (!FScrollShown || !::IsChild(FContent, window))
            return;
        RECT r;
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(HWND_DESKTOP, FContent, reinterpret_cast<POINT*>(&r), 2);
        const int height = ClientSize().Height;
        if (r.top < FScrollPos)
            ScrollTo(r.top);
        else if (r.bottom > FScrollPos + height)
            ScrollTo(std::min<int>(r.top, r.bottom - height));
    }

private:
    // AdjustWindowRectEx turns the client rectangle into the outer size for the current styles,
    // with no menu; the position stays the same.
    void SetClientSize(int width, int height) {
        RECT r{0, 0, std::max(0, width), std::max(0, height)};
        ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(Window(), GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrW(Window(), GWL_EXSTYLE)));
        ::SetWindowPos(Window(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    MONITORINFO MonitorInfo() const {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ::GetMonitorInfoW(::MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &info);
        return info;
    }

    // Back to the window the form was opened from, enabled before the form hides so that Windows
    // does not activate another program's window.
    void EndModalState(HWND self, HWND previous, const std::vector<HWND>& disabled) {
        // Windows destroyed while the form was modal are skipped.
        for (HWND window : disabled)
            if (::IsWindow(window))
                ::EnableWindow(window, TRUE);
        if (::IsWindow(self)) {
            Hide();
            ::SetWindowLongPtrW(self, GWLP_HWNDPARENT, 0);
        }
        if (previous && previous != self && ::IsWindow(previous) && ::IsWindowVisible(previous))
            ::SetActiveWindow(previous);
    }

    // ShowWindow activates a window before it returns, but the form is placed once it has been shown:
    // what the screen's active form does then waits until the showing is done.
    static void ReportActiveFormChange() {
        // While any form is showing, the change is only marked; EndShowing reports it once the
        // last show ends.
        if (ShowingForms > 0)
            ActivationPending = true;
        else
            TPeerEvents::ActiveFormChanged();
    }

    // The focus comes back to the control that had it when the form was left.
    bool Activated(WPARAM wParam, LRESULT& result) {
        // On leaving the form, the focus is saved only when it lies inside the form; returning
        // false lets DefWindowProc do the rest.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(Window(), focus))
                FSavedFocus = focus;
            ReportActiveFormChange();
            return false;
        }
        bool restored = false;
        // HIWORD(wParam) is nonzero when the form is minimized; then, or when the saved window can
        // no longer take the focus, DefWindowProc handles the activation.
        if (!HIWORD(wParam) && FSavedFocus && ::IsWindow(FSavedFocus) && ::IsChild(Window(), FSavedFocus) &&
            ::IsWindowVisible(FSavedFocus) && ::IsWindowEnabled(FSavedFocus)) {
            ::SetFocus(FSavedFocus);
            restored = true;
        }
        if (!restored)
            ::DefWindowProcW(Window(), WM_ACTIVATE, wParam, 0);
        ReportActiveFormChange();
        result = 0;
        return true;
    }

    // The page and the track position come from the bar itself; SB_BOTTOM passes the whole content
    // height, which ScrollTo clamps to the last position.
    void Scrolled(WORD code) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        ::GetScrollInfo(FScrollBar, SB_CTL, &info);
        const int page = static_cast<int>(info.nPage);
        switch (code) {
        case SB_LINEUP:
            ScrollTo(FScrollPos - ScrollLine);
            break;
        case SB_LINEDOWN:
            ScrollTo(FScrollPos + ScrollLine);
            break;
        case SB_PAGEUP:
            ScrollTo(FScrollPos - page);
            break;
        case SB_PAGEDOWN:
            ScrollTo(FScrollPos + page);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            ScrollTo(info.nTrackPos);
            break;
        case SB_TOP:
            ScrollTo(0);
            break;
        case SB_BOTTOM:
            ScrollTo(FContentHeight);
            break;
        default:
            break;
        }
    }

    // The clamp bounds the position to 0..content height minus client height; an unchanged
    // position does nothing. Only FContent moves, its size untouched.
    void ScrollTo(int position) {
        const int limit = std::max(0, FContentHeight - ClientSize().Height);
        position = std::clamp(position, 0, limit);
        if (position == FScrollPos)
            return;
        FScrollPos = position;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_POS;
        info.nPos = position;
        ::SetScrollInfo(FScrollBar, SB_CTL, &info, TRUE);
        ::SetWindowPos(FContent, nullptr, 0, -position, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    static void EndShowing() {
        // Only the end of the outermost show reports a pending change, and only once.
        if (--ShowingForms == 0 && ActivationPending) {
            ActivationPending = false;
            TPeerEvents::ActiveFormChanged();
        }
    }

    // Shared by all forms, since activation passes between them while a show is in progress.
    static inline int ShowingForms = 0;
    static inline bool ActivationPending = false;
    // The child holding all controls; ClientWindow returns it.
    HWND FContent = nullptr;
    HWND FScrollBar = nullptr;
    // The control that had the focus when the form last lost activation; checked again before use.
    HWND FSavedFocus = nullptr;
    bool FScrollShown = false;
    // Pixels of content scrolled off the top, kept within 0..FContentHeight minus the client
    // height.
    int FScrollPos = 0;
    int FContentHeight = 0;
    // Set by EndModal to end the innermost RunModal loop.
    bool FModalDone = false;
};

// nullptr for any window that is not registered as a form peer.
TWin32FormPeer* FormPeerOfWindow(HWND window) {
    return dynamic_cast<TWin32FormPeer*>(HolderOfWindow(window));
}

// Messages sent during CreateWindowExW arrive before the peer registers its window, so they find
// no peer and go to DefWindowProc.
LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    bool handled = false;
    GuardedCall([&] {
        if (TWin32FormPeer* peer = FormPeerOfWindow(window))
            handled = peer->HandleMessage(message, wParam, lParam, result);
    });
    return handled ? result : ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void DispatchLoopMessage(MSG& msg) {
    HWND active = ::GetActiveWindow();
    // The active form's dialog manager handles Tab, the arrows and mnemonics; Enter and Esc skip
    // it, and the default buttons follow each key it handles.
    if (active && !IsFormKey(msg) && FormPeerOfWindow(active) && ::IsDialogMessageW(active, &msg)) {
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
            UpdateDefaultButtons(active);
        return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

// The root ancestor is the form window of any control inside it.
void ScrollFocusIntoView(HWND window) {
    if (TWin32FormPeer* peer = FormPeerOfWindow(::GetAncestor(window, GA_ROOT)))
        peer->ScrollIntoView(window);
}

std::unique_ptr<TFormPeer> CreateFormPeer(TForm* form) {
    return std::make_unique<TWin32FormPeer>(form);
}

// ---------------------------------------------------------------------------------------------
// The window system

namespace Backend {

// Creates the message-only post window and the parking window on the calling thread, so calls
// later made from that thread find them.
void Initialize() {
    if (Initialized)
        return;
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
    PostWindow();
    ParkingWindow();
    Initialized = true;
}

bool Exists() {
    return Initialized;
}

void Run() {
    MSG msg;
    // Stops on WM_QUIT (0) and on failure (-1).
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchLoopMessage(msg);
}

void Quit() {
    ::PostQuitMessage(0);
}

void ProcessMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again so that Run or a modal loop still ends after this returns.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchLoopMessage(msg);
    }
}

void Post(std::function<void()> call) {
    // No target: the call is never dropped and always runs.
    PostCall(nullptr, std::move(call));
}

TForm* ActiveForm() {
    TWin32Holder* holder = HolderOfWindow(::GetActiveWindow());
    // nullptr when the active window belongs to no peer or its control is not a TForm.
    return holder ? dynamic_cast<TForm*>(holder->OwnControl()) : nullptr;
}

// The primary screen only.
TRect ScreenBounds() {
    return TRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

TRect ScreenWorkArea() {
    RECT r{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
        return ScreenBounds();
    return RectOf(r);
}

// Covers every monitor; it may start at negative coordinates, e.g. left = -1920 with a screen to
// the left of the primary one.
TRect DesktopBounds() {
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return TRect{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::string ProgramFile() {
    // Starts at MAX_PATH and doubles whenever the name fills the buffer, which means it may be cut
    // off; a length of 0 is a failure and gives an empty string.
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::string();
        if (length < path.size())
            return Utf8FromWide(path.data(), length);
        path.resize(path.size() * 2);
    }
}

} // namespace Backend
