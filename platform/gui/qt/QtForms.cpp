// The Qt peer of a form, and the window system's services: the message loop, the screens, text
// measurement, window activation and focus.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "platform/gui/Forms.h"
#include "platform/gui/qt/QtGraphics.h"
#include "platform/gui/qt/QtPeers.h"
#include "platform/gui/qt/X11Frame.h"

namespace {

TRect RectOf(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QScreen* PrimaryScreen() {
    return QGuiApplication::primaryScreen();
}

// Enter without modifiers (the keypad's too).
bool IsPlainEnter(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Some platforms (the headless one) cannot raise windows and say so on every call.
void RaiseWindow(QWidget* widget) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        widget->raise();
    widget->activateWindow();
}

// How often and how long a shown window waits for its frame; without a window manager there is none.
constexpr int FramePollMs = 20;
constexpr int FrameWaitMs = 2000;

// The window manager's frame: sizes of its left, top, right and bottom parts.
struct TFrame {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TFrame&) const = default;
};

// The last frame a window of each border style got, for windows not framed yet.
struct TKnownFrames {
    std::array<bool, bsSizeToolWin + 1> Known{};
    std::array<TFrame, bsSizeToolWin + 1> Frames{};
};

TKnownFrames& KnownFrames() {
    static TKnownFrames frames;
    return frames;
}

class TQtFormPeer;

// The window of a form.
class TFormWidget : public QDialog {
public:
    explicit TFormWidget(TQtFormPeer* peer) : FPeer(peer) {}
    // The peer is going: the window's last events reach nobody.
    void Detach() { FPeer = nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    TQtFormPeer* FPeer;
};

// A window is placed by its client area, which the window manager leaves where it was asked to be
// and frames around it. The frame arrives only after the window is mapped; bounds set before that
// are set again with the real frame: an outer size stays outer, a client size (or one the caller
// kept) stays client, and the form places itself again if it placed itself by its outer size.
class TQtFormPeer : public TQtPeer<TFormPeer> {
public:
    explicit TQtFormPeer(TForm* form) : TQtPeer(form, new TFormWidget(this)) {
        FScrollArea = new QScrollArea(Widget());
        FScrollArea->setFrameShape(QFrame::NoFrame);
        FScrollArea->setWidgetResizable(false);
        FScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area is no control of the form: never a tab stop, never the focus.
        FScrollArea->setFocusPolicy(Qt::NoFocus);
        FContent = new QWidget;
        FScrollArea->setWidget(FContent);
        InstallKeyPressFilter(Widget(), form);
        InstallScreenHooks();
    }
    ~TQtFormPeer() override { static_cast<TFormWidget*>(Widget())->Detach(); }

    QWidget* ClientWidget() const override { return FContent; }
    TForm* Form() const { return Control<TForm>(); }

    TRect OuterBounds() const override {
        const TFrame frame = Frame();
        const QRect client = Widget()->geometry();
        const int left = client.left() - frame.Left, top = client.top() - frame.Top;
        return TRect{left, top, left + client.width() + frame.Left + frame.Right,
                     top + client.height() + frame.Top + frame.Bottom};
    }

    TSize ClientSize() const override { return TSize{Widget()->width(), Widget()->height()}; }

    void SetBounds(const TRect& r) override {
        // A size the caller changed is an outer size; one it kept stays what it was.
        const TRect outer = OuterBounds();
        if (r.Width() != outer.Width())
            FKeepClientWidth = false;
        if (r.Height() != outer.Height())
            FKeepClientHeight = false;
        FRequestedBounds = r;
        FAssumedFrame = Frame();
        FBoundsPending = !FFrameKnown;
        Place(r);
    }

    void SetClientWidth(int width) override {
        const TRect outer = OuterBounds();
        const TFrame frame = Frame();
        SetBounds(TRect{outer.Left, outer.Top, outer.Left + width + frame.Left + frame.Right, outer.Bottom});
        FKeepClientWidth = true;
    }

    void SetClientHeight(int height) override {
        const TRect outer = OuterBounds();
        const TFrame frame = Frame();
        SetBounds(TRect{outer.Left, outer.Top, outer.Right, outer.Top + height + frame.Top + frame.Bottom});
        FKeepClientHeight = true;
    }

    void SetBorderStyle(TBorderStyle value) override {
        FBorderStyle = value;
        QWidget* widget = Widget();
        const bool wasVisible = widget->isVisible();
        Qt::WindowFlags flags;
        switch (value) {
        case bsNone:
            flags = Qt::Window | Qt::FramelessWindowHint;
            break;
        case bsSingle:
            flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                    Qt::WindowCloseButtonHint;
            break;
        case bsSizeable:
            flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                    Qt::WindowCloseButtonHint;
            break;
        case bsDialog:
            flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            break;
        case bsToolWindow:
        case bsSizeToolWin:
            flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
            break;
        }
        widget->setWindowFlags(flags);
        if (FixedSize()) {
            widget->setFixedSize(widget->size());
        } else {
            widget->setMinimumSize(0, 0);
            widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        if (wasVisible)
            widget->show();
    }

    void SetIcon(const std::string& name) override { Widget()->setWindowIcon(IconOfResource(name)); }

    void SetScrollBar(bool shown, int contentHeight) override {
        const QSize client = Widget()->size();
        FScrollArea->setGeometry(0, 0, client.width(), client.height());
        FScrollArea->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        FContent->resize(client.width() - (shown ? ScrollBarWidth() : 0), contentHeight);
    }

    int ScrollBarWidth() const override {
        return FScrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollArea->verticalScrollBar());
    }

    bool Visible() const override { return Widget()->isVisible(); }
    void Show() override {
        Widget()->show();
        RaiseWindow(Widget());
    }
    void Hide() override { Widget()->hide(); }
    void BringToFront() override { RaiseWindow(Widget()); }
    bool Active() const override { return QApplication::activeWindow() == Widget(); }

    void SetTabChain(const std::vector<TControlPeer*>& chain) override {
        std::vector<QWidget*> widgets;
        for (TControlPeer* peer : chain)
            if (auto* holder = dynamic_cast<TQtWidgetHolder*>(peer))
                for (QWidget* widget : holder->TabWidgets())
                    widgets.push_back(widget);
        for (size_t i = 1; i < widgets.size(); ++i)
            QWidget::setTabOrder(widgets[i - 1], widgets[i]);
    }

    void RunModal() override {
        auto* dialog = static_cast<QDialog*>(Widget());
        const QPointer<QWidget> previous = QApplication::activeWindow();
        // Kept above the window it was opened from, without making that window its Qt parent (which
        // would delete the dialog with it).
        if (previous && previous != dialog) {
            (void)dialog->winId();
            if (QWindow* window = dialog->windowHandle())
                window->setTransientParent(previous->windowHandle());
        }
        dialog->exec();
        // An ended message loop (Terminate) leaves the dialog open.
        if (dialog->isVisible())
            dialog->hide();
        // Back to the window that was active, with its focus, as when the dialog opened; not every
        // platform does this by itself.
        if (previous && previous != dialog && previous->isVisible())
            previous->activateWindow();
    }

    void EndModal() override { static_cast<QDialog*>(Widget())->done(QDialog::Accepted); }

    void Post(std::function<void()> call) override { QTimer::singleShot(0, Widget(), std::move(call)); }

    TRect MonitorBounds() const override { return RectOf(Screen()->geometry()); }
    TRect MonitorWorkArea() const override { return RectOf(Screen()->availableGeometry()); }

    // Window events.
    void Shown() {
        if (TForm* form = Form())
            TPeerEvents::Shown(form);
        // Where the frame is known at once (no window manager in between), the bounds are final now;
        // a window manager gives it a moment later, and Qt reports that by no event.
        FrameEvent();
        if (!FFrameKnown) {
            auto* poll = new QTimer(Widget());
            poll->setInterval(FramePollMs);
            QObject::connect(poll, &QTimer::timeout, poll, [this, poll, ticks = 0]() mutable {
                FrameEvent();
                if (FFrameKnown || !Widget()->isVisible() || ++ticks * FramePollMs >= FrameWaitMs)
                    poll->deleteLater();
            });
            poll->start();
        }
    }

    void Hidden() {
        FBoundsPending = false;
        if (TForm* form = Form())
            TPeerEvents::Hidden(form);
    }

    // The window moved or changed size: the window manager's frame may be known now.
    void FrameEvent() {
        if (FFrameKnown || !Widget()->isVisible())
            return;
        const TFrame frame = ReportedFrame();
        if (frame == TFrame{})
            return;
        FFrameKnown = true;
        KnownFrames().Known[FBorderStyle] = true;
        KnownFrames().Frames[FBorderStyle] = frame;
        if (!FBoundsPending)
            return;
        FBoundsPending = false;
        if (frame == FAssumedFrame)
            return;
        const int width = FKeepClientWidth ? Widget()->width() + frame.Left + frame.Right : FRequestedBounds.Width();
        const int height =
            FKeepClientHeight ? Widget()->height() + frame.Top + frame.Bottom : FRequestedBounds.Height();
        SetBounds(TRect{FRequestedBounds.Left, FRequestedBounds.Top, FRequestedBounds.Left + width,
                        FRequestedBounds.Top + height});
        if (TForm* form = Form()) {
            TPeerEvents::Resized(form);
            TPeerEvents::FrameArrived(form);
        }
    }

private:
    bool FixedSize() const {
        return FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow;
    }

    QScreen* Screen() const {
        QScreen* screen = Widget()->screen();
        return screen ? screen : PrimaryScreen();
    }

    void Place(const TRect& r) {
        QWidget* widget = Widget();
        const TFrame frame = Frame();
        const QSize client(std::max(0, r.Width() - frame.Left - frame.Right),
                           std::max(0, r.Height() - frame.Top - frame.Bottom));
        if (client != widget->size() && FixedSize())
            widget->setFixedSize(client);
        // Moving and sizing in one request: a move followed by a resize would send the old
        // position again with the new size.
        const QRect target(QPoint(r.Left + frame.Left, r.Top + frame.Top), client);
        if (target != widget->geometry())
            widget->setGeometry(target);
    }

    // The frame as the window system reports it; none before a window manager has framed the window.
    TFrame ReportedFrame() const {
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

    // The reported frame once known; before that, while being shown, the one the last framed
    // window of the same border style got.
    TFrame Frame() const {
        const TFrame reported = ReportedFrame();
        if (FFrameKnown || reported != TFrame{} || !Widget()->isVisible())
            return reported;
        const TKnownFrames& known = KnownFrames();
        return known.Known[FBorderStyle] ? known.Frames[FBorderStyle] : TFrame{};
    }

    QScrollArea* FScrollArea = nullptr;
    QWidget* FContent = nullptr;
    TBorderStyle FBorderStyle = bsSizeable;
    bool FFrameKnown = false;
    bool FBoundsPending = false;
    TFrame FAssumedFrame;
    TRect FRequestedBounds;
    bool FKeepClientWidth = true, FKeepClientHeight = true;
};

void TFormWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FPeer && !event->spontaneous())
        FPeer->Shown();
}

void TFormWidget::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (FPeer && !event->spontaneous())
        FPeer->Hidden();
}

void TFormWidget::closeEvent(QCloseEvent* event) {
    // The form decides, through OnCloseQuery, and hides itself when it may close.
    event->ignore();
    if (TForm* form = FPeer ? FPeer->Form() : nullptr)
        TPeerEvents::CloseRequested(form);
}

void TFormWidget::keyPressEvent(QKeyEvent* event) {
    TForm* form = FPeer ? FPeer->Form() : nullptr;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (form)
            TPeerEvents::Escape(form);
        return;
    }
    // QDialog would click a default button that Qt chose itself; the form decides.
    if (IsPlainEnter(event)) {
        if (form)
            TPeerEvents::Enter(form);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormWidget::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!FPeer)
        return;
    if (TForm* form = FPeer->Form())
        TPeerEvents::Resized(form);
    FPeer->FrameEvent();
}

void TFormWidget::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (FPeer)
        FPeer->FrameEvent();
}

// Follows window activation for the screen object.
class TScreenFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WindowActivate || type == QEvent::ActivationChange) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            TPeerEvents::ActiveFormChanged();
        return false;
    }
};

QPointer<QObject> ScreenFilter;

} // namespace

std::unique_ptr<TFormPeer> CreateFormPeer(TForm* form) {
    return std::make_unique<TQtFormPeer>(form);
}

void InstallScreenHooks() {
    if (ScreenFilter || !qApp)
        return;
    auto* filter = new TScreenFilter(qApp);
    qApp->installEventFilter(filter);
    ScreenFilter = filter;
    QObject::connect(qApp, &QApplication::focusChanged, filter, [](QWidget*, QWidget* now) {
        if (auto* control = dynamic_cast<TWinControl*>(ControlAtOrAbove(now)); control && !control->Destroying())
            TPeerEvents::FocusEntered(control);
    });
}

// ---------------------------------------------------------------------------------------------
// The window system

namespace {

// The toolkit's application object when the layer made it: it sees only the program's name, so no
// argument can change how the program runs.
std::unique_ptr<QApplication> OwnApplication;
int OwnArgc = 1;
char OwnProgramName[] = "krsettings";
char* OwnArgv[] = {OwnProgramName, nullptr};

} // namespace

namespace Backend {

void Initialize() {
    if (!qApp)
        OwnApplication = std::make_unique<QApplication>(OwnArgc, OwnArgv);
    // Only Terminate ends the loop, never the last window going away.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallScreenHooks();
}

// Not left to the end of the process: Qt's own static objects, which its destructor still uses, would
// be gone by then.
void Shutdown() {
    OwnApplication.reset();
}

bool Exists() {
    return QCoreApplication::instance() != nullptr;
}

void Run() {
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::exec();
}

void Quit() {
    QCoreApplication::quit();
}

void ProcessMessages() {
    QCoreApplication::processEvents();
}

void Post(std::function<void()> call) {
    QTimer::singleShot(0, qApp, std::move(call));
}

TForm* ActiveForm() {
    return dynamic_cast<TForm*>(ControlOfWidget(QApplication::activeWindow()));
}

TRect ScreenBounds() {
    return PrimaryScreen() ? RectOf(PrimaryScreen()->geometry()) : TRect{};
}

TRect ScreenWorkArea() {
    return PrimaryScreen() ? RectOf(PrimaryScreen()->availableGeometry()) : TRect{};
}

TRect DesktopBounds() {
    return PrimaryScreen() ? RectOf(PrimaryScreen()->virtualGeometry()) : TRect{};
}

TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth) {
    const QFontMetrics metrics(ToQFont(font));
    const QString qtext = ToQString(text);
    if (wrapWidth > 0) {
        const QRect r = metrics.boundingRect(QRect(0, 0, wrapWidth, INT_MAX / 2), Qt::TextWordWrap, qtext);
        return TSize{r.width(), r.height()};
    }
    const QStringList lines = qtext.split(u'\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return TSize{width, metrics.height() * static_cast<int>(lines.size())};
}

int LineHeight(const TFont& font) {
    return QFontMetrics(ToQFont(font)).height();
}

std::string ProgramFile() {
    return FromQString(QCoreApplication::applicationFilePath());
}

} // namespace Backend
