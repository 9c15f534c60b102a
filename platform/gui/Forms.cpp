/*
 * Implements the form, screen and application objects on top of a backend window peer. A form
 * starts hidden and loading, and DoCreate ends loading and runs OnCreate. The peer's show, hide
 * and close events drive OnShow, positioning, initial focus and the tab chain. ShowModal runs the
 * peer's modal loop, which SetModalResult ends one posted event later once CloseQuery agrees. The
 * screen tracks the active form; the application runs the main loop and reports exceptions in a
 * TErrorBox. User handlers run through SafeInvoke, so a throw goes to HandleException rather than
 * out of the event.
 */
#include "platform/gui/Forms.h"

#include <algorithm>
#include <memory>

#include "platform/base/Classes.h"
#include "platform/base/ProgramPath.h"
#include "platform/gui/Backend.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/StdCtrls.h"

void SafeInvoke(TObject* Sender, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        // The exception is handed over inside the catch block, where HandleException can still
        // rethrow and inspect it.
        ApplicationObject().HandleException(Sender);
    }
}

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    // The peer must exist first, because every setter below writes to it. The form starts hidden,
    // loading, with its own font and a 320 by 240 client area.
    SetPeer(CreateFormPeer(this));
    FVisible = false;
    FLoading = true;
    SetParentFont(false);
    ApplyFont();
    FormPeer().SetBorderStyle(FBorderStyle);
    FormPeer().SetClientWidth(320);
    FormPeer().SetClientHeight(240);
    Realign();
}

TForm::~TForm() {
    // OnDestroy ran in BeforeDestruction (Free); here the derived parts are gone already.
    MarkDestroying();
    // The screen and the application drop their pointers to this form before its children are
    // destroyed.
    ScreenObject().FormDestroyed(this);
    ApplicationObject().FormDestroyed(this);
    DestroyComponents();
    DestroyControls();
}

TFormPeer& TForm::FormPeer() const {
    return static_cast<TFormPeer&>(*Peer());
}

void TForm::BeforeDestruction() {
    DoDestroy();
}

void TForm::DoCreate() {
    // Runs once; later calls do nothing.
    if (FCreated)
        return;
    FCreated = true;
    FLoading = false;
    RealignTree();
    if (OnCreate)
        SafeInvoke(this, [this] { OnCreate(this); });
}

void TForm::DoDestroy() {
    // Guarded so OnDestroy runs at most once, whoever calls it first.
    if (FDestroyDone)
        return;
    FDestroyDone = true;
    if (OnDestroy)
        SafeInvoke(this, [this] { OnDestroy(this); });
}

void TForm::FrameArrived() {
    // Centres again only when Position placed the form since it was last shown.
    if (FPlacedByPosition)
        ApplyPosition();
}

int TForm::Left() const {
    // Position and size are those of the outer frame.
    return FormPeer().OuterBounds().Left;
}
int TForm::Top() const {
    return FormPeer().OuterBounds().Top;
}
int TForm::Width() const {
    return FormPeer().OuterBounds().Width();
}
int TForm::Height() const {
    return FormPeer().OuterBounds().Height();
}

int TForm::ClientWidth() const {
    // A vertical scroll bar shown by AlignControls is taken out of the client width.
    return FormPeer().ClientSize().Width - (FVertScrollBarVisible ? FormPeer().ScrollBarWidth() : 0);
}

int TForm::ClientHeight() const {
    return FormPeer().ClientSize().Height;
}

void TForm::ClientSizeChanged(const TSize& before) {
    // A hidden window hears of no resize; the controls must follow now.
    if (FormPeer().ClientSize() != before)
        Realign();
}

void TForm::SetClientWidth(int value) {
    const TSize before = FormPeer().ClientSize();
    // The scroll bar's width is added back, so the usable width equals value. A negative value
    // becomes 0.
    FormPeer().SetClientWidth(std::max(0, value) + (FVertScrollBarVisible ? FormPeer().ScrollBarWidth() : 0));
    ClientSizeChanged(before);
}

void TForm::SetClientHeight(int value) {
    const TSize before = FormPeer().ClientSize();
    FormPeer().SetClientHeight(std::max(0, value));
    ClientSizeChanged(before);
}

void TForm::SetBoundsInternal(int left, int top, int width, int height) {
    const TSize before = FormPeer().ClientSize();
    FormPeer().SetBounds(TRect{left, top, left + std::max(0, width), top + std::max(0, height)});
    ClientSizeChanged(before);
}

// The window stays where it is and its frame keeps its size; the client area grows.
void TForm::ScaleBounds(int M, int D) {
    // The height is read first, so both dimensions scale from the size before either one changes.
    const int clientHeight = ClientHeight();
    SetClientWidth(MulDiv(ClientWidth(), M, D));
    SetClientHeight(MulDiv(clientHeight, M, D));
}

void TForm::SetBorderStyle(TBorderStyle value) {
    // An unchanged value does not reach the peer.
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    FormPeer().SetBorderStyle(value);
}

void TForm::SetAutoScroll(bool value) {
    if (value == FAutoScroll)
        return;
    FAutoScroll = value;
    Realign();
}

void TForm::SetIcon(const std::string& name) {
    FormPeer().SetIcon(name);
}

TRect TForm::AlignClientRect() const {
    return TRect{0, 0, ClientWidth(), ClientHeight()};
}

void TForm::AlignControls() {
    const TSize client = FormPeer().ClientSize();
    // The extent counts visible children only, with their margins when AlignWithMargins is set. It
    // is computed again after the second layout, since that one may move them.
    auto extent = [this] {
        std::vector<TAlignItem> visible;
        for (int i = 0; i < ControlCount(); ++i)
            if (const TControl* c = Controls(i); c->Visible())
                visible.push_back(TAlignItem{c->Align(), c->AlignWithMargins() ? c->Margins() : TMargins{0, 0, 0, 0},
                                             c->BoundsRect()});
        return ScrollExtent(visible);
    };

    // Each layout starts without the scroll bar, so a bar shown earlier goes away once the
    // controls fit again.
    FVertScrollBarVisible = false;
    AlignChildren(TRect{0, 0, client.Width, client.Height});
    if (NeedsVerticalScrollBar(FAutoScroll, extent(), client.Height)) {
        // The scroll bar takes its width from the client area, so the controls are placed again.
        FVertScrollBarVisible = true;
        AlignChildren(TRect{0, 0, client.Width - FormPeer().ScrollBarWidth(), client.Height});
    }
    // With AutoScroll the scroll range is the client height or the children's extent, whichever is
    // larger.
    FormPeer().SetScrollBar(FVertScrollBarVisible, FAutoScroll ? std::max(client.Height, extent()) : client.Height);
}

bool TForm::Visible() const {
    return FormPeer().Visible();
}

void TForm::SetVisible(bool value) {
    if (value)
        FormPeer().Show();
    else
        FormPeer().Hide();
}

void TForm::BringToFront() {
    FormPeer().BringToFront();
}

void TForm::SetActiveControl(TWinControl* control) {
    FActiveControl = control;
    // The control is focused now only if the form is showing and the control can focus. Otherwise
    // it is kept for HandleShowEvent.
    if (control && Showing() && control->CanFocus())
        control->Peer()->SetFocus();
}

bool TForm::Active() const {
    return FormPeer().Active();
}

void TForm::HandleShowEvent() {
    FVisible = true;
    FPlacedByPosition = false;
    // OnShow runs before positioning and focusing, so changes it makes to size, Position or
    // ActiveControl still take effect.
    if (OnShow)
        SafeInvoke(this, [this] { OnShow(this); });
    ApplyPosition();
    UpdateTabChain();
    if (TWinControl* focus = InitialFocusControl())
        focus->Peer()->SetFocus();
}

void TForm::HandleHideEvent() {
    FVisible = false;
}

TWinControl* TForm::InitialFocusControl() const {
    std::vector<TWinControl*> controls;
    const std::vector<TTabItem> items = TabItems(controls);
    // ActiveControl counts only if it is among the form's tab items; otherwise InitialFocus gets
    // -1.
    const auto active = std::find(controls.begin(), controls.end(), FActiveControl);
    const int activeId = active == controls.end() ? -1 : static_cast<int>(active - controls.begin());
    const int focus = InitialFocus(activeId, FActiveControl && FActiveControl->CanFocus(), items);
    return focus < 0 ? nullptr : controls[static_cast<size_t>(focus)];
}

void TForm::ApplyPosition() {
    auto centreIn = [this](const TRect& area) {
        // The max keeps the top-left corner inside the area when the form is larger. A 900-wide
        // form in an 800-wide area at 0 goes to 0, not -50.
        const int left = std::max(area.Left, area.Left + (area.Width() - Width()) / 2);
        const int top = std::max(area.Top, area.Top + (area.Height() - Height()) / 2);
        SetBoundsInternal(left, top, Width(), Height());
        FPlacedByPosition = true;
    };
    auto centreOnForm = [this, &centreIn](const TForm* other) {
        // A missing, hidden or self target falls back to the screen's work area.
        if (other && other != this && other->Visible())
            centreIn(
                TRect{other->Left(), other->Top(), other->Left() + other->Width(), other->Top() + other->Height()});
        else
            centreIn(ScreenObject().WorkAreaRect());
    };
    switch (FPosition) {
    case poScreenCenter:
        centreIn(Monitor().WorkareaRect());
        break;
    case poDesktopCenter:
        centreIn(Backend::DesktopBounds());
        break;
    case poMainFormCenter:
        centreOnForm(ApplicationObject().MainForm());
        break;
    case poOwnerFormCenter:
        // The owner is used only when it is a form; otherwise the main form is used.
        centreOnForm(dynamic_cast<TForm*>(Owner()) ? static_cast<TForm*>(Owner()) : ApplicationObject().MainForm());
        break;
    default:
        break;
    }
}

void TForm::UpdateTabChain() {
    std::vector<TWinControl*> controls;
    std::vector<TControlPeer*> chain;
    // TabChain orders the tab items, and the peer gets their peers in that order.
    for (int id : TabChain(TabItems(controls)))
        chain.push_back(controls[static_cast<size_t>(id)]->Peer());
    FormPeer().SetTabChain(chain);
}

void TForm::HandleCloseEvent() {
    // The window's close button goes through Close, so a modal form gets mrCancel and CloseQuery
    // still decides.
    SafeInvoke(this, [this] { Close(); });
}

namespace {

// A depth-first search through nested containers for the first button that has the given property
// set and can focus.
TButton* FindButton(const TWinControl* parent, bool (TButton::*property)() const) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        if (auto* button = dynamic_cast<TButton*>(control); button && (button->*property)() && button->CanFocus())
            return button;
        if (auto* container = dynamic_cast<TWinControl*>(control))
            if (TButton* button = FindButton(container, property))
                return button;
    }
    return nullptr;
}

// The focused control of the form, if it is a button.
TButton* FocusedButton(const TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        // Non-windowed controls cannot hold focus, so they are skipped.
        auto* control = dynamic_cast<TWinControl*>(parent->Controls(i));
        if (!control)
            continue;
        if (auto* button = dynamic_cast<TButton*>(control); button && button->Focused())
            return button;
        if (TButton* button = FocusedButton(control))
            return button;
    }
    return nullptr;
}

} // namespace

// Esc presses the cancel button; without one it does nothing.
void TForm::HandleEscape() {
    if (TButton* button = FindButton(this, &TButton::Cancel))
        SafeInvoke(button, [button] { button->Click(); });
}

// Enter clicks the focused button, or else the default one; without either it does nothing.
bool TForm::HandleEnter() {
    TButton* button = FocusedButton(this);
    // A focused button that cannot focus gives way to the default button.
    if (!button || !button->CanFocus())
        button = FindButton(this, &TButton::Default);
    if (!button)
        return false;
    SafeInvoke(button, [button] { button->Click(); });
    return true;
}

int TForm::ShowModal() {
    // Refused for a form that is already modal or visible.
    if (FModal || Visible())
        throw EInvalidOperation("Cannot make a visible window modal");
    FModalResult = mrNone;
    FModal = true;
    // Blocks until EndModal. A result still at mrNone afterwards counts as mrCancel.
    FormPeer().RunModal();
    FModal = false;
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    return FModalResult;
}

void TForm::SetModalResult(int value) {
    FModalResult = value;
    // Outside a modal loop the value is only stored. mrNone never closes the form, and a pending
    // check is not posted twice.
    if (!FModal || value == mrNone || FModalCheckPending)
        return;
    // Closed after the current event, so a button's OnClick runs first.
    FModalCheckPending = true;
    FormPeer().Post([this] {
        // The posted check reads FModalResult when it runs, so a later change within the same
        // event wins.
        FModalCheckPending = false;
        CheckModalClose();
    });
}

void TForm::CheckModalClose() {
    if (FModal && FModalResult != mrNone)
        CloseModal();
}

void TForm::CloseModal() {
    try {
        // If CloseQuery refuses or throws, the result goes back to mrNone and the loop continues.
        // An exception is also reported.
        if (CloseQuery())
            FormPeer().EndModal();
        else
            FModalResult = mrNone;
    } catch (...) {
        FModalResult = mrNone;
        ApplicationObject().HandleException(this);
    }
}

void TForm::Close() {
    if (FModal) {
        // A modal form closes through its modal result, which leaves CloseQuery to the posted
        // check.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    // Closing the main form also ends the application's loop.
    if (ApplicationObject().MainForm() == this)
        ApplicationObject().Terminate();
    FormPeer().Hide();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

TCanvas* TForm::Canvas() {
    // Created on first use, with its font assigned from the form's font at that moment.
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>();
        FCanvas->Font()->Assign(*Font());
    }
    return FCanvas.get();
}

TMonitor TForm::Monitor() const {
    return TMonitor(FormPeer().MonitorBounds(), FormPeer().MonitorWorkArea());
}

// ---------------------------------------------------------------------------------------------
// TScreen

void TScreen::UpdateActiveForm() {
    TForm* form = Backend::ActiveForm();
    // Windows that are not forms, or stand for the system's own boxes, leave the active form as it was.
    if (!form || form->Destroying() || form == FActiveForm || !form->CountsAsActiveForm())
        return;
    FActiveForm = form;
    if (FOnActiveFormChange) {
        // The handler is held in a local, so it stays callable even if it reassigns
        // FOnActiveFormChange while running.
        const TNotifyEvent handler = FOnActiveFormChange;
        SafeInvoke(this, [&] { handler(this); });
    }
}

void TScreen::FormDestroyed(TForm* form) {
    if (FActiveForm == form)
        FActiveForm = nullptr;
}

int TScreen::Width() const {
    return Backend::ScreenBounds().Width();
}

int TScreen::Height() const {
    return Backend::ScreenBounds().Height();
}

TRect TScreen::WorkAreaRect() const {
    return Backend::ScreenWorkArea();
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    // Forms still owned at process exit cannot be destroyed once the toolkit is gone; the process
    // ends anyway.
    if (!Backend::Exists()) {
        for (TComponent* component : FComponents)
            component->FOwner = nullptr;
        FComponents.clear();
    }
}

void TApplication::Initialize() {
    Backend::Initialize();
}

void TApplication::Shutdown() {
    Backend::Shutdown();
}

void TApplication::Run() {
    // Without a main form nothing runs.
    if (!FMainForm)
        return;
    if (FShowMainForm)
        FMainForm->Show();
    // Showing the main form may already have terminated the application, for example from OnShow.
    if (FTerminated)
        return;
    FRunning = true;
    Backend::Run();
    FRunning = false;
    // After the loop ends, the application stays terminated until ResetState.
    FTerminated = true;
}

void TApplication::Terminate() {
    FTerminated = true;
    // The backend is asked to quit only while Run is inside its loop; before that, the flag alone
    // keeps Run from entering the loop.
    if (FRunning)
        Backend::Quit();
}

void TApplication::ProcessMessages() {
    Backend::ProcessMessages();
}

void TApplication::ResetState() {
    FTerminated = false;
    FShowMainForm = true;
    FRunning = false;
}

void TApplication::FormDestroyed(TForm* form) {
    if (FMainForm == form)
        FMainForm = nullptr;
}

void TApplication::HandleException(TObject* /*Sender*/) {
    const std::exception_ptr current = std::current_exception();
    // Meant to be called inside a catch block; with no current exception it does nothing.
    if (!current)
        return;
    // EAbort is swallowed silently. Other std exceptions show their message, and anything else
    // shows as an unknown exception.
    try {
        std::rethrow_exception(current);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const std::exception& E) {
    std::string message = TControl::ValidText(E.what());
    // A period is added when the last byte is above '.': "Disk full" becomes "Disk full.", while
    // "Done." and "Stop!" stay as they are. Bytes of multibyte UTF-8 characters also count as
    // above '.'.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    TComponentPtr<TErrorBox> box(new TErrorBox(message));
    box->DoCreate();
    box->ShowModal();
}

std::string TApplication::ExeName() const {
    try {
        // If the program's path cannot be determined, the backend's program file is used instead.
        return ProgramFileName();
    } catch (const Exception&) {
        return Backend::ProgramFile();
    }
}

std::string TApplication::Title() const {
    if (!FTitle.empty())
        return FTitle;
    // Without a set title, this is the program file's name without its extension.
    return PathToUtf8(PathFromUtf8(ExeName()).stem());
}

TApplication& ApplicationObject() {
    // Function-local statics build each object on first use; the Application and Screen pointers
    // below take their addresses during static initialisation.
    static TApplication application;
    return application;
}

TScreen& ScreenObject() {
    static TScreen screen;
    return screen;
}

TApplication* const Application = &ApplicationObject();
TScreen* const Screen = &ScreenObject();
