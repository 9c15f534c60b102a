#include "platform/gui/Forms.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "platform/base/Classes.h"
#include "platform/base/ProgramPath.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/qt/GuiPrivate.h"
#include "platform/gui/qt/X11Frame.h"

// ---------------------------------------------------------------------------------------------
// TFormWidget

void TFormWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Form && !event->spontaneous())
        TFormAccess::Shown(Form);
}

void TFormWidget::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (Form && !event->spontaneous())
        TFormAccess::Hidden(Form);
}

void TFormWidget::closeEvent(QCloseEvent* event) {
    // The form decides, through OnCloseQuery, and hides itself when it may close.
    event->ignore();
    if (Form)
        TFormAccess::CloseRequested(Form);
}

void TFormWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (Form)
            TFormAccess::Escape(Form);
        return;
    }
    // QDialog would click a default button that Qt chose itself; the form decides.
    if (IsPlainEnter(event)) {
        if (Form)
            TFormAccess::Enter(Form);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormWidget::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (Form) {
        TFormAccess::Resized(Form);
        TFormAccess::FrameEvent(Form);
    }
}

void TFormWidget::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (Form)
        TFormAccess::FrameEvent(Form);
}

bool IsPlainEnter(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// ---------------------------------------------------------------------------------------------
// SafeInvoke

void SafeInvoke(TObject* Sender, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ApplicationObject().HandleException(Sender);
    }
}

// ---------------------------------------------------------------------------------------------
// TMonitor

namespace {

TRect RectOf(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QScreen* PrimaryScreen() {
    return QGuiApplication::primaryScreen();
}

} // namespace

TRect TMonitor::BoundsRect() const {
    return FScreen ? RectOf(FScreen->geometry()) : TRect{};
}

TRect TMonitor::WorkareaRect() const {
    return FScreen ? RectOf(FScreen->availableGeometry()) : TRect{};
}

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new TFormWidget) {
    auto* widget = static_cast<TFormWidget*>(Widget());
    FScrollArea = new QScrollArea(widget);
    FScrollArea->setFrameShape(QFrame::NoFrame);
    FScrollArea->setWidgetResizable(false);
    FScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area is no control of the form: never a tab stop, never the focus.
    FScrollArea->setFocusPolicy(Qt::NoFocus);
    FContent = new QWidget;
    FScrollArea->setWidget(FContent);
    widget->Form = this;
    FLoading = true;
    Init();
    SetParentFont(false);
    ApplyFont();
    ApplyBorderStyle();
    widget->resize(320, 240);
    Realign();
}

TForm::TForm(TComponent* AOwner, QDialog* dialog, TAdopt adopt) : TWinControl(AOwner, dialog, adopt) {
    FOwnsWidget = true;
    Init();
    SetParentFont(false);
    FBorderStyle = bsDialog;
}

void TForm::Init() {
    FVisible = false;
    ScreenObject().Hook();
}

TForm::~TForm() {
    // OnDestroy ran in BeforeDestruction (Free); here the derived parts are gone already.
    MarkDestroying();
    if (auto* host = dynamic_cast<TFormHostBase*>(Widget()))
        host->Form = nullptr;
    ScreenObject().FormDestroyed(this);
    ApplicationObject().FormDestroyed(this);
    DestroyComponents();
    DestroyControls();
}

void TForm::BeforeDestruction() {
    DoDestroy();
}

void TForm::DoCreate() {
    if (FCreated)
        return;
    FCreated = true;
    FLoading = false;
    RealignTree();
    if (OnCreate)
        SafeInvoke(this, [this] { OnCreate(this); });
}

void TForm::DoDestroy() {
    if (FDestroyDone)
        return;
    FDestroyDone = true;
    if (OnDestroy)
        SafeInvoke(this, [this] { OnDestroy(this); });
}

QDialog* TForm::FormWidget() const {
    return static_cast<QDialog*>(Widget());
}

QWidget* TForm::ClientWidget() const {
    return FContent ? FContent : Widget();
}

namespace {

// How often and how long a shown window waits for its frame; without a window manager there is none.
constexpr int FramePollMs = 20;
constexpr int FrameWaitMs = 2000;

// The last frame a window of each border style got, for windows not framed yet.
struct TKnownFrames {
    std::array<bool, bsSizeToolWin + 1> Known{};
    std::array<int, 4 * (bsSizeToolWin + 1)> Sizes{};
};

TKnownFrames& KnownFrames() {
    static TKnownFrames frames;
    return frames;
}

} // namespace

TForm::TFrame TForm::ReportedFrame() const {
    // The window manager's own statement where there is one; Qt's reckoning can be stale.
    if (const auto stated = WindowManagerFrame(Widget()))
        return TFrame{(*stated)[0], (*stated)[1], (*stated)[2], (*stated)[3]};
    // The window's own answer: the widget's copy is refreshed only by some of its events.
    if (const QWindow* window = Widget()->windowHandle(); window && Widget()->isVisible()) {
        const QMargins margins = window->frameMargins();
        return TFrame{margins.left(), margins.top(), margins.right(), margins.bottom()};
    }
    const QRect outer = Widget()->frameGeometry();
    const QRect inner = Widget()->geometry();
    return TFrame{inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom()};
}

TForm::TFrame TForm::Frame() const {
    // A hidden window has no frame yet; one being shown is given the frame it is about to get.
    const TFrame reported = ReportedFrame();
    if (Adopted() || FFrameKnown || reported != TFrame{} || !Widget()->isVisible())
        return reported;
    const TKnownFrames& known = KnownFrames();
    if (!known.Known[FBorderStyle])
        return TFrame{};
    const int* sizes = &known.Sizes[4 * FBorderStyle];
    return TFrame{sizes[0], sizes[1], sizes[2], sizes[3]};
}

int TForm::FrameWidth() const {
    const TFrame frame = Frame();
    return frame.Left + frame.Right;
}

int TForm::FrameHeight() const {
    const TFrame frame = Frame();
    return frame.Top + frame.Bottom;
}

void TForm::HandleFrameEvent() {
    if (Adopted() || FFrameKnown || !Widget()->isVisible())
        return;
    const TFrame frame = ReportedFrame();
    if (frame == TFrame{})
        return;
    FFrameKnown = true;
    TKnownFrames& known = KnownFrames();
    known.Known[FBorderStyle] = true;
    std::copy_n(std::array<int, 4>{frame.Left, frame.Top, frame.Right, frame.Bottom}.begin(), 4,
                &known.Sizes[4 * FBorderStyle]);
    if (!FBoundsPending)
        return;
    FBoundsPending = false;
    if (frame == FAssumedFrame)
        return;
    const int width = FKeepClientWidth ? Widget()->width() + frame.Left + frame.Right : FRequestedBounds.Width();
    const int height = FKeepClientHeight ? Widget()->height() + frame.Top + frame.Bottom : FRequestedBounds.Height();
    SetBoundsInternal(FRequestedBounds.Left, FRequestedBounds.Top, width, height);
    FrameArrived();
}

void TForm::FrameArrived() {
    if (FPlacedByPosition)
        ApplyPosition();
}

int TForm::ScrollBarWidth() const {
    if (!FScrollArea)
        return 0;
    return FScrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollArea->verticalScrollBar());
}

// A window is placed by its client area, which the window manager leaves where it was asked to be
// and frames around it; the frame's corner is worked out from the frame's size.
QPoint TForm::FramePosition() const {
    if (Adopted())
        return Widget()->pos();
    const TFrame frame = Frame();
    const QRect client = Widget()->geometry();
    return QPoint(client.left() - frame.Left, client.top() - frame.Top);
}

int TForm::Left() const {
    return FramePosition().x();
}
int TForm::Top() const {
    return FramePosition().y();
}
int TForm::Width() const {
    return Widget()->width() + FrameWidth();
}
int TForm::Height() const {
    return Widget()->height() + FrameHeight();
}

int TForm::ClientWidth() const {
    if (Adopted())
        return Widget()->width();
    return Widget()->width() - (FVertScrollBarVisible ? ScrollBarWidth() : 0);
}

int TForm::ClientHeight() const {
    return Widget()->height();
}

void TForm::SetClientWidth(int value) {
    const int outer = std::max(0, value) + (FVertScrollBarVisible ? ScrollBarWidth() : 0);
    SetBoundsInternal(Left(), Top(), outer + FrameWidth(), Height());
    FKeepClientWidth = true;
}

void TForm::SetClientHeight(int value) {
    SetBoundsInternal(Left(), Top(), Width(), std::max(0, value) + FrameHeight());
    FKeepClientHeight = true;
}

void TForm::SetBoundsInternal(int left, int top, int width, int height) {
    QWidget* widget = Widget();
    if (!Adopted()) {
        // A size the caller changed is an outer size; one it kept stays what it was.
        if (width != Width())
            FKeepClientWidth = false;
        if (height != Height())
            FKeepClientHeight = false;
        FRequestedBounds = TRect{left, top, left + width, top + height};
        FAssumedFrame = Frame();
        FBoundsPending = !FFrameKnown;
    }
    const TFrame frame = Frame();
    const QSize client(std::max(0, width - frame.Left - frame.Right), std::max(0, height - frame.Top - frame.Bottom));
    const bool resized = client != widget->size();
    if (resized && (FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow))
        widget->setFixedSize(client);
    if (Adopted()) {
        widget->move(left, top);
        if (resized)
            widget->resize(client);
    } else {
        // Moving and sizing in one request: a move followed by a resize would send the old
        // position again with the new size.
        const QRect target(QPoint(left + frame.Left, top + frame.Top), client);
        if (target != widget->geometry())
            widget->setGeometry(target);
    }
    // A hidden widget gets its resize event only when shown; the controls must follow now.
    if (resized)
        Realign();
}

// The window stays where it is and its frame keeps its size; the client area grows.
void TForm::ScaleBounds(int M, int D) {
    const int clientHeight = ClientHeight();
    SetClientWidth(MulDiv(ClientWidth(), M, D));
    SetClientHeight(MulDiv(clientHeight, M, D));
}

void TForm::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    ApplyBorderStyle();
}

void TForm::ApplyBorderStyle() {
    if (Adopted())
        return;
    QWidget* widget = Widget();
    const bool wasVisible = widget->isVisible();
    Qt::WindowFlags flags;
    bool fixed = false;
    switch (FBorderStyle) {
    case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsSingle:
        flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                Qt::WindowCloseButtonHint;
        fixed = true;
        break;
    case bsSizeable:
        flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                Qt::WindowCloseButtonHint;
        break;
    case bsDialog:
        flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        fixed = true;
        break;
    case bsToolWindow:
        flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        fixed = true;
        break;
    case bsSizeToolWin:
        flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    }
    widget->setWindowFlags(flags);
    if (fixed) {
        widget->setFixedSize(widget->size());
    } else {
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible)
        widget->show();
}

void TForm::SetAutoScroll(bool value) {
    if (value == FAutoScroll)
        return;
    FAutoScroll = value;
    Realign();
}

void TForm::SetIcon(const std::string& name) {
    Widget()->setWindowIcon(IconOfResource(name));
}

TRect TForm::AlignClientRect() const {
    return TRect{0, 0, ClientWidth(), ClientHeight()};
}

void TForm::AlignControls() {
    if (Adopted())
        return;
    QWidget* widget = Widget();
    const int width = widget->width(), height = widget->height();
    FScrollArea->setGeometry(0, 0, width, height);

    auto extent = [this] {
        std::vector<TAlignItem> visible;
        for (int i = 0; i < ControlCount(); ++i)
            if (const TControl* c = Controls(i); c->Visible())
                visible.push_back(TAlignItem{c->Align(), c->AlignWithMargins() ? c->Margins() : TMargins{0, 0, 0, 0},
                                             c->BoundsRect()});
        return ScrollExtent(visible);
    };

    FVertScrollBarVisible = false;
    AlignChildren(TRect{0, 0, width, height});
    if (NeedsVerticalScrollBar(FAutoScroll, extent(), height)) {
        // The scroll bar takes its width from the client area, so the controls are placed again.
        FVertScrollBarVisible = true;
        AlignChildren(TRect{0, 0, width - ScrollBarWidth(), height});
    }
    FScrollArea->setVerticalScrollBarPolicy(FVertScrollBarVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int clientWidth = ClientWidth();
    FContent->resize(clientWidth, FAutoScroll ? std::max(height, extent()) : height);
}

void TForm::ApplyFont() {
    TWinControl::ApplyFont();
    // Qt lays its own dialogs out on a later event; the size must be right at once.
    if (Adopted() && Widget()->layout())
        Widget()->layout()->activate();
}

bool TForm::Visible() const {
    return Widget() && Widget()->isVisible();
}

namespace {

// Some platforms (the headless one) cannot raise windows and say so on every call.
void RaiseWindow(QWidget* widget) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        widget->raise();
    widget->activateWindow();
}

} // namespace

void TForm::SetVisible(bool value) {
    if (value) {
        Widget()->show();
        RaiseWindow(Widget());
    } else {
        Widget()->hide();
    }
}

void TForm::BringToFront() {
    RaiseWindow(Widget());
}

void TForm::SetActiveControl(TWinControl* control) {
    FActiveControl = control;
    if (control && Showing() && control->CanFocus())
        control->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TForm::Active() const {
    return QApplication::activeWindow() == Widget();
}

void TForm::HandleShowEvent() {
    FVisible = true;
    FPlacedByPosition = false;
    if (OnShow)
        SafeInvoke(this, [this] { OnShow(this); });
    ApplyPosition();
    // Where the frame is known at once (no window manager in between), the bounds are final now;
    // a window manager gives it a moment later, and Qt reports that by no event.
    HandleFrameEvent();
    if (!Adopted() && !FFrameKnown) {
        auto* poll = new QTimer(Widget());
        poll->setInterval(FramePollMs);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, ticks = 0]() mutable {
            HandleFrameEvent();
            if (FFrameKnown || !Widget()->isVisible() || ++ticks * FramePollMs >= FrameWaitMs)
                poll->deleteLater();
        });
        poll->start();
    }
    if (!Adopted()) {
        UpdateTabChain();
        if (TWinControl* focus = InitialFocusControl())
            focus->Widget()->setFocus(Qt::OtherFocusReason);
    }
}

void TForm::HandleHideEvent() {
    FVisible = false;
    FBoundsPending = false;
}

TWinControl* TForm::InitialFocusControl() const {
    std::vector<TWinControl*> controls;
    const std::vector<TTabItem> items = TabItems(TTabView::FirstFocus, controls);
    const auto active = std::find(controls.begin(), controls.end(), FActiveControl);
    const int activeId = active == controls.end() ? -1 : static_cast<int>(active - controls.begin());
    const int focus = InitialFocus(activeId, FActiveControl && FActiveControl->CanFocus(), items);
    return focus < 0 ? nullptr : controls[static_cast<size_t>(focus)];
}

void TForm::ApplyPosition() {
    auto centreIn = [this](const TRect& area) {
        const int left = std::max(area.Left, area.Left + (area.Width() - Width()) / 2);
        const int top = std::max(area.Top, area.Top + (area.Height() - Height()) / 2);
        SetBoundsInternal(left, top, Width(), Height());
        FPlacedByPosition = true;
    };
    auto centreOnForm = [this, &centreIn](const TForm* other) {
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
        centreIn(RectOf(PrimaryScreen()->virtualGeometry()));
        break;
    case poMainFormCenter:
        centreOnForm(ApplicationObject().MainForm());
        break;
    case poOwnerFormCenter:
        centreOnForm(dynamic_cast<TForm*>(Owner()) ? static_cast<TForm*>(Owner()) : ApplicationObject().MainForm());
        break;
    default:
        break;
    }
}

void TForm::UpdateTabChain() {
    std::vector<TWinControl*> controls;
    std::vector<QWidget*> chain;
    for (int id : TabChain(TabItems(TTabView::Chain, controls))) {
        QWidget* widget = controls[static_cast<size_t>(id)]->Widget();
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.push_back(widget);
        else
            for (QWidget* inner : InnerTabWidgets(widget))
                chain.push_back(inner);
    }
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm::HandleCloseEvent() {
    SafeInvoke(this, [this] { Close(); });
}

namespace {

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

TButton* FindCancelButton(const TWinControl* parent) {
    return FindButton(parent, &TButton::Cancel);
}

TButton* FindDefaultButton(const TWinControl* parent) {
    return FindButton(parent, &TButton::Default);
}

} // namespace

// Esc presses the cancel button; without one it does nothing.
void TForm::HandleEscape() {
    if (TButton* button = FindCancelButton(this))
        button->ButtonWidget()->click();
}

// Enter clicks the focused button, or else the default one; without either it does nothing.
bool TForm::HandleEnter() {
    TButton* button = dynamic_cast<TButton*>(ControlAtOrAbove(QApplication::focusWidget()));
    if (!button || button->ParentForm() != this || !button->CanFocus())
        button = FindDefaultButton(this);
    if (!button)
        return false;
    button->ButtonWidget()->click();
    return true;
}

int TForm::ShowModal() {
    if (FModal || Visible())
        throw EInvalidOperation("Cannot make a visible window modal");
    FModalResult = mrNone;
    FModal = true;
    const QPointer<QWidget> previous = QApplication::activeWindow();
    // Kept above the window it was opened from, without making that window its Qt parent (which
    // would delete the dialog with it).
    if (previous && previous != Widget()) {
        (void)Widget()->winId();
        if (QWindow* window = Widget()->windowHandle())
            window->setTransientParent(previous->windowHandle());
    }
    const int code = FormWidget()->exec();
    FModal = false;
    // An ended message loop (Terminate) leaves the dialog open.
    if (Widget()->isVisible())
        Widget()->hide();
    // Back to the window that was active, with its focus, as when the dialog opened; not every
    // platform does this by itself.
    if (previous && previous != Widget() && previous->isVisible())
        previous->activateWindow();
    ModalLoopEnded(code);
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    return FModalResult;
}

void TForm::ModalLoopEnded(int dialogCode) {
    if (Adopted() && FModalResult == mrNone)
        FModalResult = dialogCode == QDialog::Accepted ? mrOk : mrCancel;
}

void TForm::SetModalResult(int value) {
    FModalResult = value;
    if (!FModal || value == mrNone || FModalCheckPending)
        return;
    // Closed after the current event, so a button's OnClick runs first.
    FModalCheckPending = true;
    QTimer::singleShot(0, Widget(), [this] {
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
        if (CloseQuery())
            FormWidget()->done(FModalResult);
        else
            FModalResult = mrNone;
    } catch (...) {
        FModalResult = mrNone;
        ApplicationObject().HandleException(this);
    }
}

void TForm::Close() {
    if (FModal) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    if (ApplicationObject().MainForm() == this)
        ApplicationObject().Terminate();
    Widget()->hide();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

TCanvas* TForm::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>();
        FCanvas->Font()->Assign(*Font());
    }
    return FCanvas.get();
}

TMonitor TForm::Monitor() const {
    QScreen* screen = Widget()->screen();
    return TMonitor(screen ? screen : PrimaryScreen());
}

// ---------------------------------------------------------------------------------------------
// TScreen

namespace {

// Follows window activation and focus for the screen object.
class TScreenFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WindowActivate || type == QEvent::ActivationChange) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ScreenObject().UpdateActiveForm();
        return false;
    }
};

} // namespace

void TScreen::Hook() {
    if (FFilter || !qApp)
        return;
    auto* filter = new TScreenFilter(qApp);
    qApp->installEventFilter(filter);
    FFilter = filter;
    QObject::connect(qApp, &QApplication::focusChanged, filter, [](QWidget*, QWidget* now) {
        auto* control = dynamic_cast<TWinControl*>(ControlAtOrAbove(now));
        if (!control)
            return;
        TForm* form = control->ParentForm();
        if (form && form != control && !form->Destroying() && !control->Destroying())
            form->FActiveControl = control;
    });
}

void TScreen::UpdateActiveForm() {
    auto* form = dynamic_cast<TForm*>(ControlOfWidget(QApplication::activeWindow()));
    // The error report, and windows that are not forms, leave the active form as it was.
    if (!form || dynamic_cast<TErrorBox*>(form) || form->Destroying() || form == FActiveForm)
        return;
    FActiveForm = form;
    if (FOnActiveFormChange) {
        const TNotifyEvent handler = FOnActiveFormChange;
        SafeInvoke(this, [&] { handler(this); });
    }
}

void TScreen::FormDestroyed(TForm* form) {
    if (FActiveForm == form)
        FActiveForm = nullptr;
}

int TScreen::Width() const {
    return PrimaryScreen() ? PrimaryScreen()->geometry().width() : 0;
}

int TScreen::Height() const {
    return PrimaryScreen() ? PrimaryScreen()->geometry().height() : 0;
}

TRect TScreen::WorkAreaRect() const {
    return PrimaryScreen() ? RectOf(PrimaryScreen()->availableGeometry()) : TRect{};
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    // Forms still owned at process exit cannot be destroyed once Qt is gone; the process ends anyway.
    if (!QCoreApplication::instance()) {
        for (TComponent* component : FComponents)
            component->FOwner = nullptr;
        FComponents.clear();
    }
}

namespace {

// The toolkit's application object when the layer made it: it sees only the program's name, so no
// argument can change how the program runs.
std::unique_ptr<QApplication> OwnApplication;
int OwnArgc = 1;
char OwnProgramName[] = "krsettings";
char* OwnArgv[] = {OwnProgramName, nullptr};

} // namespace

void TApplication::Initialize() {
    if (!qApp) {
        OwnApplication = std::make_unique<QApplication>(OwnArgc, OwnArgv);
        // Gone before the units' own shutdown runs, as the toolkit's object at the end of main was.
        std::atexit([] { OwnApplication.reset(); });
    }
    QApplication::setQuitOnLastWindowClosed(false);
    ScreenObject().Hook();
}

void TApplication::Run() {
    if (!FMainForm)
        return;
    // Only Terminate ends the loop, never the last window going away.
    QApplication::setQuitOnLastWindowClosed(false);
    if (FShowMainForm)
        FMainForm->Show();
    if (FTerminated)
        return;
    FRunning = true;
    QApplication::exec();
    FRunning = false;
    FTerminated = true;
}

void TApplication::Terminate() {
    FTerminated = true;
    if (FRunning)
        QCoreApplication::quit();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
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
    if (!current)
        return;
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
    QString message = QString::fromStdString(E.what());
    if (!message.isEmpty() && message.back() > u'.')
        message += u'.';
    TComponentPtr<TErrorBox> box(new TErrorBox(nullptr, message.toStdString()));
    box->ShowModal();
}

std::string TApplication::ExeName() const {
    try {
        return ProgramFileName();
    } catch (const Exception&) {
        return QCoreApplication::applicationFilePath().toStdString();
    }
}

std::string TApplication::Title() const {
    if (!FTitle.empty())
        return FTitle;
    return QFileInfo(QString::fromStdString(ExeName())).completeBaseName().toStdString();
}

TApplication& ApplicationObject() {
    static TApplication application;
    return application;
}

TScreen& ScreenObject() {
    static TScreen screen;
    return screen;
}

TApplication* const Application = &ApplicationObject();
TScreen* const Screen = &ScreenObject();
