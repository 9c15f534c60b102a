// Forms, the screen and the application object.
//
// A form is created with CreateForm<T>(owner): the constructors of T and of its ancestors build
// the controls (the base form's first, then each derived form's) at their design bounds, then
// the controls are aligned and OnCreate runs once on the finished object. Then OnShow each time it is shown,
// OnCloseQuery when it is to close (the handler may refuse), and OnDestroy when it is freed (Free(), or its owner's
// destruction).
#pragma once

#include <string>
#include <utility>

#include "platform/gui/Controls.h"

class TFormPeer;

// Where a form is placed when it is first shown.
enum TPosition {
    poDesigned,       // at Left and Top as set
    poDefault,        // where the system puts it
    poDefaultPosOnly, // where the system puts it, at its own size
    poDefaultSizeOnly,
    poScreenCenter,    // centred in the work area of the screen
    poDesktopCenter,   // centred on the desktop
    poMainFormCenter,  // centred on the application's main form, or on the screen without one
    poOwnerFormCenter, // centred on the owning form, or on the screen without one
};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// One monitor.
class TMonitor {
public:
    TMonitor(const TRect& bounds, const TRect& workArea) : FBounds(bounds), FWorkArea(workArea) {}
    TRect BoundsRect() const { return FBounds; }
    // The screen without task bars and docks.
    TRect WorkareaRect() const { return FWorkArea; }

private:
    TRect FBounds, FWorkArea;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Position on the screen and outer size, frame included once the window exists.
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    // Whether the form is shown; setting it shows (and activates) or hides the form.
    bool Visible() const override;
    void SetVisible(bool value) override;
    // The client area, without frame and scroll bar.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int value) override;
    void SetClientHeight(int value) override;

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    // bsDialog and bsSingle fix the size.
    void SetBorderStyle(TBorderStyle value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    // A vertical scroll bar appears when the controls reach below the client area.
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value);
    bool VertScrollBarVisible() const { return FVertScrollBarVisible; }
    // The window icon by resource name, as TImage::SetPicture names pictures; a name of the
    // program's resources stands for all its sizes ("krsettings": krsettings-16, -32 ...).
    void SetIcon(const std::string& name);

    // The control that has the focus in this form, or gets it when the form is next activated.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control);
    // The form is the active window.
    bool Active() const;

    // Shows the form, modally, until ModalResult becomes non-zero and OnCloseQuery allows closing;
    // returns ModalResult. Raises EInvalidOperation "Cannot make a visible window modal" for a form
    // that is shown already.
    int ShowModal();
    bool Modal() const { return FModal; }
    int ModalResult() const { return FModalResult; }
    // On a modal form a non-zero value closes it once the current event has been handled.
    void SetModalResult(int value);
    // Closes like the window's close box: a modal form gets ModalResult mrCancel; any other form
    // is hidden after OnCloseQuery allows it, and closing the main form terminates the application.
    void Close();
    // Runs OnCloseQuery; true when closing is allowed.
    virtual bool CloseQuery();
    void BringToFront();

    TCanvas* Canvas();
    // The monitor on which the form lies.
    TMonitor Monitor() const;

    // Run by CreateForm once the object has been constructed.
    void DoCreate();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnDestroy;

protected:
    void BeforeDestruction() override;
    void AlignControls() override;
    TRect AlignClientRect() const override;
    void SetBoundsInternal(int left, int top, int width, int height) override;
    void ScaleBounds(int M, int D) override;
    void DoShow();
    virtual void ApplyPosition();
    // The window manager's frame of the shown form has arrived, later than its bounds were set and
    // other than assumed; the outer size asked for is in place again. A form that placed itself
    // from its outer size places itself again here; by default a form placed by Position is.
    virtual void FrameArrived();
    // Whether the screen reports the form as its active form; a form standing in for one of the
    // window system's own boxes is not.
    virtual bool CountsAsActiveForm() const { return true; }

private:
    friend class TControl;
    friend class TWinControl;
    friend class TPeerEvents;
    friend class TScreen;
    friend class TApplication;

    TFormPeer& FormPeer() const;
    void DoDestroy();
    void HandleHideEvent();
    void CheckModalClose();
    void CloseModal();
    void ApplyBorderStyle();
    void HandleShowEvent();
    void HandleCloseEvent();
    void HandleEscape();
    bool HandleEnter();
    void UpdateTabChain();
    // The control that gets the focus when the form is shown.
    TWinControl* InitialFocusControl() const;
    // After a change of the window's size the controls follow.
    void ClientSizeChanged(const TSize& before);

    TBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    bool FAutoScroll = false;
    bool FVertScrollBarVisible = false;
    TWinControl* FActiveControl = nullptr;
    bool FModal = false;
    int FModalResult = 0;
    bool FModalCheckPending = false;
    bool FCreated = false;
    // Being built: alignment waits until DoCreate.
    bool FLoading = false;
    bool FDestroyDone = false;
    std::unique_ptr<TCanvas> FCanvas;
    bool FPlacedByPosition = false;
};

template <class T, class... Args> T* CreateForm(TComponent* AOwner, Args&&... args) {
    T* form = new T(AOwner, std::forward<Args>(args)...);
    form->DoCreate();
    return form;
}

class TScreen : public TObject {
public:
    // The form that is the active window, or nullptr.
    TForm* ActiveForm() const { return FActiveForm; }
    // One handler; setting it replaces the previous one.
    const TNotifyEvent& OnActiveFormChange() const { return FOnActiveFormChange; }
    void SetOnActiveFormChange(TNotifyEvent handler) { FOnActiveFormChange = std::move(handler); }

    // The primary screen.
    int Width() const;
    int Height() const;
    TRect WorkAreaRect() const;
    int PixelsPerInch() const { return ::PixelsPerInch; }

    // Recomputes ActiveForm from the window system's active window and reports a change.
    void UpdateActiveForm();

private:
    friend class TForm;
    void FormDestroyed(TForm* form);

    TForm* FActiveForm = nullptr;
    TNotifyEvent FOnActiveFormChange;
};

// The program's main sequence:
//     Application->Initialize();
//     Application->CreateForm(FormKestrelSettings);
//     Application->Run();
//     Application->DestroyComponents(); // the main form goes while the toolkit still exists
//     Application->Shutdown();
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Creates the toolkit's application object unless the program made one; the application
    // closes only through Terminate.
    void Initialize();
    // Ends the toolkit's application object that Initialize made: the program's last step, after
    // DestroyComponents.
    void Shutdown();

    // Creates a form owned by the application; the first one becomes the main form once its
    // OnCreate has run. reference is set before OnCreate runs.
    template <class T> void CreateForm(T*& reference) {
        T* form = new T(this);
        reference = form;
        form->DoCreate();
        if (!FMainForm)
            FMainForm = form;
    }
    TForm* MainForm() const { return FMainForm; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool value) { FShowMainForm = value; }

    // The message loop: shows the main form if ShowMainForm, then runs until Terminate. Returns at
    // once without a main form or when Terminate was called before.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    void ProcessMessages();

    // The standard error report for the exception being handled: call it inside a catch block.
    // EAbort is silent; any other exception is shown by ShowException.
    void HandleException(TObject* Sender);
    // An error box titled with Title holding the message, with "." added when the message ends in
    // a character above "." (so "!" and "." endings stay as they are).
    void ShowException(const std::exception& E);

    // The full path of the program's executable.
    std::string ExeName() const;
    // The program's name without folder and extension unless set.
    std::string Title() const;
    void SetTitle(const std::string& title) { FTitle = title; }

    // Back to the state at program start (no terminate request, ShowMainForm on), so that a test
    // can run another start-up in the same process. The main form must have been destroyed.
    void ResetState();

private:
    friend class TForm;
    void FormDestroyed(TForm* form);

    TForm* FMainForm = nullptr;
    bool FShowMainForm = true;
    bool FTerminated = false;
    bool FRunning = false;
    std::string FTitle;
};

// The application and screen objects; they exist for the whole run of the program.
TApplication& ApplicationObject();
TScreen& ScreenObject();
// Shorthands for the objects above. In static initialisers use the functions instead.
extern TApplication* const Application;
extern TScreen* const Screen;

// Runs a handler on behalf of the window system: an exception is reported by Application->HandleException.
void SafeInvoke(TObject* Sender, const std::function<void()>& handler);
