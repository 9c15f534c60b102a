// The test driver over Qt: keys and clicks as QTest sends them, and what the widgets show.
#include "platform/gui/TestDriver.h"

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "platform/gui/Dialogs.h"
#include "platform/gui/qt/QtGraphics.h"
#include "platform/gui/qt/QtPeers.h"
#include "platform/gui/qt/X11Frame.h"

namespace TestDriver {

namespace {

// A radio group's item buttons, in the order of its items (the group creates them in that order).
std::vector<QAbstractButton*> ItemButtonsOf(const TRadioGroup* group) {
    // Only direct QRadioButton children that belong to no control of their own are kept: a radio
    // button that is a control in its own right is registered for that control and is left out, so
    // only the buttons the group made for its items remain.
    std::vector<QAbstractButton*> buttons;
    if (QWidget* widget = QtWidgetOf(group))
        for (QRadioButton* button : widget->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (!ControlOfWidget(button))
                buttons.push_back(button);
    return buttons;
}

QAbstractButton* ItemButton(const TRadioGroup* group, int index) {
    const std::vector<QAbstractButton*> buttons = ItemButtonsOf(group);
    // Gives nullptr for a negative or too large index: with three items, index 3 and index -1 both
    // give nullptr.
    return index >= 0 && index < static_cast<int>(buttons.size()) ? buttons[static_cast<size_t>(index)] : nullptr;
}

// The control of a widget; a radio group's inner button counts as its group.
TWinControl* WinControlOf(QWidget* widget) {
    if (!widget)
        return nullptr;
    // A widget of a control that is not windowed fails the cast and falls through to the radio
    // button check.
    if (auto* control = dynamic_cast<TWinControl*>(ControlOfWidget(widget)))
        return control;
    // An item button of a radio group has no control of its own. Its parent's control stands for
    // it, and that is nullptr when the parent is not a TRadioGroup.
    if (qobject_cast<QRadioButton*>(widget) && widget->parentWidget())
        return dynamic_cast<TRadioGroup*>(ControlOfWidget(widget->parentWidget()));
    return nullptr;
}

TForm* FormOfWidget(QWidget* widget) {
    return dynamic_cast<TForm*>(ControlOfWidget(widget));
}

TRect RectOf(const QRect& r) {
    // Right and bottom come from the width and height, not from QRect::right(), which is one less.
    // QRect(10, 20, 100, 50) gives {10, 20, 110, 70}.
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// An explicit target decides alone: when it has no widget the result is nullptr, with no fallback
// to the focus. Without a target, the focus widget is used, and then the active window.
QWidget* KeyTarget(TWinControl* target) {
    if (target)
        return QtWidgetOf(target);
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

// A whole keystroke: the press and the release go to the same widget with the same text and
// modifiers.
void SendKey(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QTest::sendKeyEvent(QTest::Press, widget, key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, widget, key, text, modifiers);
}

// Qt gives a typed character as its key code, letters beyond Latin the code of their capital.
Qt::Key KeyOfCharacter(char32_t codePoint) {
    // 'q' gives Key_A + 16, which is Key_Q, the same code Qt gives for the capital.
    if (codePoint >= 'a' && codePoint <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + (codePoint - 'a'));
    // For the rest of ASCII, Qt's key codes equal the character codes: '1' gives Key_1.
    if (codePoint < 0x80)
        return static_cast<Qt::Key>(codePoint);
    // Takes the first code point of the upper-case form. When the conversion gives nothing, the
    // character's own code is used.
    const QString upper = QString::fromUcs4(&codePoint, 1).toUpper();
    return static_cast<Qt::Key>(upper.isEmpty() ? codePoint : upper.toUcs4().value(0, codePoint));
}

TColor ColorOf(const QColor& color) {
    // The red channel goes in the low byte, the same layout that ColorToQColor reads for colours
    // that are not system colours. Red 255, green 128 and blue 0 give 0x0080FF.
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

int TextWidthIn(const QWidget* widget, const QString& text) {
    // Measured in the widget's current font, so a changed font changes the result.
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

// The room an indicator takes before its caption: the indicator's width plus the gap the style
// puts between it and the text.
int IndicatorRoom(const QWidget* widget, QStyle::PixelMetric indicator, QStyle::PixelMetric spacing) {
    const QStyle* style = widget->style();
    return style->pixelMetric(indicator, nullptr, widget) + style->pixelMetric(spacing, nullptr, widget);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start and event loop

namespace {

// Holds the application between Initialize and Shutdown. Every other function here assumes it
// exists.
std::unique_ptr<QApplication> OwnApplication;

} // namespace

// The variable has to be set before the QApplication is built, because the platform plugin is
// chosen while it is being constructed. A value already in the environment, such as xcb for a real
// display, is left alone.
void Initialize(int& argc, char** argv) {
    // Headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes out the toolkit's own options; keeps argc by reference until Shutdown.
    OwnApplication = std::make_unique<QApplication>(argc, argv);
    // The layer's own application object starts only once the Qt one exists.
    ApplicationObject().Initialize();
}

void Shutdown() {
    // Destroying the QApplication also deletes the tickers parented to it and drops the posted
    // actions that have not run yet.
    OwnApplication.reset();
}

void ProcessEvents(int ms) {
    // Keeps delivering events for the whole time, not just once.
    QTest::qWait(ms);
}

// Returns at once, without processing any events, when the condition already holds.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // After the timeout, the condition is asked once more, so a condition that became true
        // during the last round of events still counts.
        if (timer.elapsed() > timeoutMs)
            return condition();
        // Each round delivers events for at most 10 ms and then waits 5 ms, so timers and posted
        // events get their turn.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

void Post(std::function<void()> action, int delayMs) {
    // With qApp as the context, the action runs on the event loop after delayMs. It is dropped if
    // the application is destroyed first.
    QTimer::singleShot(delayMs, qApp, std::move(action));
}

void StartTicker(int intervalMs, std::function<void()> tick) {
    // The timer is a child of qApp and has no other owner, so it ticks until the application is
    // destroyed.
    auto* timer = new QTimer(qApp);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, std::move(tick));
    timer->start();
}

// ---------------------------------------------------------------------------------------------
// Input as a user

bool PressKey(TWinControl* target, TKey key, TShift shift) {
    // When there is no widget, no key is sent and false reports it.
    QWidget* widget = KeyTarget(target);
    if (!widget)
        return false;
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    Qt::Key qtKey = Qt::Key_unknown;
    QString text;
    // A letter key typed with Ctrl or Alt carries no text, as a shortcut does. With Shift alone
    // the text is the capital. Ctrl+C gives Key_C with empty text; Shift+A gives Key_A with text
    // "A".
    auto letter = [&](Qt::Key code, char lower) {
        qtKey = code;
        if (!(shift & (ssCtrl | ssAlt)))
            text = QChar((shift & ssShift) ? lower - 'a' + 'A' : lower);
    };
    switch (key) {
    case TKey::Enter:
        qtKey = Qt::Key_Return;
        text = QStringLiteral("\r");
        break;
    // The keypad Enter differs from the main Enter only in its key code and the KeypadModifier.
    // Both carry "\r".
    case TKey::KeypadEnter:
        qtKey = Qt::Key_Enter;
        text = QStringLiteral("\r");
        modifiers |= Qt::KeypadModifier;
        break;
    case TKey::Escape:
        qtKey = Qt::Key_Escape;
        break;
    case TKey::Tab:
        // Shift+Tab is sent as Key_Backtab, with Shift kept in the modifiers, which is how Qt
        // reports it from a real keyboard.
        qtKey = (shift & ssShift) ? Qt::Key_Backtab : Qt::Key_Tab;
        break;
    case TKey::Backspace:
        qtKey = Qt::Key_Backspace;
        text = QStringLiteral("\b");
        break;
    case TKey::Space:
        qtKey = Qt::Key_Space;
        text = QStringLiteral(" ");
        break;
    case TKey::Left:
        qtKey = Qt::Key_Left;
        break;
    case TKey::Right:
        qtKey = Qt::Key_Right;
        break;
    case TKey::Up:
        qtKey = Qt::Key_Up;
        break;
    case TKey::Down:
        qtKey = Qt::Key_Down;
        break;
    case TKey::Home:
        qtKey = Qt::Key_Home;
        break;
    case TKey::End:
        qtKey = Qt::Key_End;
        break;
    case TKey::A:
        letter(Qt::Key_A, 'a');
        break;
    case TKey::C:
        letter(Qt::Key_C, 'c');
        break;
    case TKey::V:
        letter(Qt::Key_V, 'v');
        break;
    case TKey::X:
        letter(Qt::Key_X, 'x');
        break;
    case TKey::Z:
        letter(Qt::Key_Z, 'z');
        break;
    case TKey::F4:
        qtKey = Qt::Key_F4;
        break;
    }
    // Keys that set no text, such as the arrows, Escape and F4, are sent with empty text.
    SendKey(widget, qtKey, text, modifiers);
    return true;
}

bool TypeText(TWinControl* target, const std::string& utf8) {
    QWidget* widget = KeyTarget(target);
    if (!widget)
        return false;
    // Each code point becomes its own keystroke with no modifiers, and its text is just that
    // character. "Ab" sends Key_A with text "A", then Key_B with text "b".
    for (const char32_t codePoint : QString::fromStdString(utf8).toUcs4())
        SendKey(widget, KeyOfCharacter(codePoint), QString::fromUcs4(&codePoint, 1), Qt::NoModifier);
    return true;
}

void Click(TControl* control) {
    QWidget* widget = QtWidgetOf(control);
    if (!widget)
        return;
    // Buttons are clicked through QAbstractButton::click(), which does nothing on a disabled
    // button. Other widgets get a left-button press and release at their centre.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else
        QTest::mouseClick(widget, Qt::LeftButton);
}

void ClickItem(TRadioGroup* group, int index) {
    // An index outside the items does nothing.
    if (QAbstractButton* button = ItemButton(group, index))
        button->click();
}

void Focus(TWinControl* control) {
    // MouseFocusReason makes the change look like a click into the widget rather than a change
    // made by the program.
    if (QWidget* widget = QtWidgetOf(control))
        widget->setFocus(Qt::MouseFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Focus and tab order

TWinControl* FocusedControl() {
    // When the focus is on a radio group's item button, the group is the answer.
    return WinControlOf(QApplication::focusWidget());
}

int FocusedItem(const TRadioGroup* group) {
    // -1 when the focus is on none of the group's item buttons, or when the group has no widget.
    const std::vector<QAbstractButton*> buttons = ItemButtonsOf(group);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == QApplication::focusWidget())
            return static_cast<int>(i);
    return -1;
}

TWinControl* NextTabStop(const TWinControl* control) {
    QWidget* widget = QtWidgetOf(control);
    if (!widget)
        return nullptr;
    // Walks Qt's focus chain from the widget until it comes back round to it. The first widget
    // that takes Tab focus and is visible and enabled gives the answer.
    for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled())
            return WinControlOf(next);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// What a control shows

std::string ShownText(const TControl* control) {
    QWidget* widget = QtWidgetOf(control);
    if (!widget)
        return std::string();
    // A window's caption is its title, and this is checked before any widget type. A widget of any
    // other type also falls back to its title.
    if (widget->isWindow())
        return widget->windowTitle().toStdString();
    // displayText() is what the edit shows: in password mode the mask characters, not the text
    // itself.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->displayText().toStdString();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        return memo->toPlainText().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title().toStdString();
    return widget->windowTitle().toStdString();
}

bool ShownEnabled(const TControl* control) {
    QWidget* widget = QtWidgetOf(control);
    return widget && widget->isEnabled();
}

bool ShownAsPlainText(const TControl* control) {
    // A message dialog shows its text in its "Message" label.
    if (const auto* form = dynamic_cast<const TForm*>(control))
        if (const auto* message = dynamic_cast<const TControl*>(form->FindComponent("Message")))
            control = message;
    // Only a QLabel whose format is exactly Qt::PlainText counts. A label left at Qt::AutoText or
    // set to rich text gives false.
    auto* label = qobject_cast<QLabel*>(QtWidgetOf(control));
    return label && label->textFormat() == Qt::PlainText;
}

TShownFont ShownFont(const TControl* control) {
    TShownFont shown;
    QWidget* widget = QtWidgetOf(control);
    if (!widget)
        return shown;
    const QFont font = widget->font();
    shown.Family = font.family().toStdString();
    // pixelSize() is -1 when the font was given in points, and then QFontInfo supplies the size
    // that was actually resolved.
    shown.PixelHeight = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    shown.Bold = font.bold();
    shown.Italic = font.italic();
    // The text colour is the palette's colour for the widget's foreground role, in the same byte
    // layout as TColor.
    shown.Color = ColorOf(widget->palette().color(widget->foregroundRole()));
    return shown;
}

std::string ResolvedFamily(const TFont& font) {
    return QFontInfo(ToQFont(font)).family().toStdString();
}

int TextWidth(const TControl* control, const std::string& text) {
    QWidget* widget = QtWidgetOf(control);
    // A control with no widget measures 0.
    return widget ? TextWidthIn(widget, QString::fromStdString(text)) : 0;
}

int LineHeight(const TControl* control) {
    QWidget* widget = QtWidgetOf(control);
    return widget ? QFontMetrics(widget->font()).height() : 0;
}

// The width the caption needs, or -1 where there is no caption to measure. TImage controls are
// kept out of the label case and fall through to -1. A check box counts its indicator and gap, a
// push button its style margin on both sides, and a group box with an empty title gives -1.
int CaptionRoom(const TControl* control) {
    QWidget* widget = QtWidgetOf(control);
    if (auto* label = qobject_cast<QLabel*>(widget); label && !dynamic_cast<const TImage*>(control))
        return TextWidthIn(widget, label->text());
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        return IndicatorRoom(widget, QStyle::PM_IndicatorWidth, QStyle::PM_CheckBoxLabelSpacing) +
               TextWidthIn(widget, box->text());
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return 2 * widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget) +
               TextWidthIn(widget, button->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title().isEmpty() ? -1 : TextWidthIn(widget, group->title());
    return -1;
}

std::string ShownItemText(const TRadioGroup* group, int index) {
    QAbstractButton* button = ItemButton(group, index);
    return button ? button->text().toStdString() : std::string();
}

bool ShownItemChecked(const TRadioGroup* group, int index) {
    QAbstractButton* button = ItemButton(group, index);
    return button && button->isChecked();
}

int ItemWidth(const TRadioGroup* group, int index) {
    QAbstractButton* button = ItemButton(group, index);
    return button ? button->width() : 0;
}

int ItemCaptionRoom(const TRadioGroup* group, int index) {
    QAbstractButton* button = ItemButton(group, index);
    if (!button)
        return -1;
    // Out of range gives -1. Otherwise the radio indicator and its label gap are added to the text
    // width, as for a check box.
    return IndicatorRoom(button, QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_RadioButtonLabelSpacing) +
           TextWidthIn(button, button->text());
}

bool ShownDefault(const TButton* button) {
    // isDefault() is the button that Enter presses in a dialog wherever the focus is.
    auto* widget = qobject_cast<QPushButton*>(QtWidgetOf(button));
    return widget && widget->isDefault();
}

bool DefaultWhenFocused(const TButton* button) {
    // autoDefault() is whether the button becomes the default while it has the focus.
    auto* widget = qobject_cast<QPushButton*>(QtWidgetOf(button));
    return widget && widget->autoDefault();
}

std::function<bool()> NativeExistsProbe(const TControl* control) {
    // The QPointer is captured by value and becomes null when the widget is deleted, so the probe
    // can still be asked after the control and its peer are gone.
    const QPointer<QWidget> widget(QtWidgetOf(control));
    return [widget] { return !widget.isNull(); };
}

// ---------------------------------------------------------------------------------------------
// Windows

TForm* ActiveModalForm() {
    // A modal widget that is hidden does not count. A visible one gives a form only when it is a
    // form's own widget.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? FormOfWidget(modal) : nullptr;
}

TForm* ActiveWindowForm() {
    return FormOfWidget(QApplication::activeWindow());
}

void Activate(TForm* form) {
    // activateWindow() asks for activation. Whether the window becomes active is up to the window
    // system.
    if (QWidget* widget = QtWidgetOf(form))
        widget->activateWindow();
}

void CloseByWindow(TForm* form) {
    // close() sends the window a close event, as the window's close button does.
    if (QWidget* widget = QtWidgetOf(form))
        widget->close();
}

void DismissModal(TForm* form) {
    // A QDialog ends its modal loop with Rejected. Any other window is closed instead.
    if (auto* dialog = qobject_cast<QDialog*>(QtWidgetOf(form)))
        dialog->done(QDialog::Rejected);
    else if (QWidget* widget = QtWidgetOf(form))
        widget->close();
}

std::vector<std::pair<int, int>> WindowIconSizes(const TForm* form) {
    std::vector<std::pair<int, int>> sizes;
    if (QWidget* widget = QtWidgetOf(form)) {
        const QIcon icon = widget->windowIcon();
        // A window without an icon gives an empty list. Otherwise each fixed size the icon holds
        // is listed as width and height.
        if (!icon.isNull())
            for (const QSize& size : icon.availableSizes())
                sizes.emplace_back(size.width(), size.height());
    }
    return sizes;
}

TRect ShownClientBounds(const TForm* form) {
    QWidget* widget = QtWidgetOf(form);
    // geometry() is the client area without the frame, as a TRect with exclusive right and bottom.
    return widget ? RectOf(widget->geometry()) : TRect{};
}

TRect ShownOuterBounds(const TForm* form) {
    QWidget* widget = QtWidgetOf(form);
    if (!widget)
        return TRect{};
    // The window manager's own statement; Qt's frame margins can be stale (see X11Frame.h).
    if (const auto frame = WindowManagerFrame(widget)) {
        // The frame is added round the client area. With a frame of 1, 20, 1, 4 and client bounds
        // {100, 100, 500, 400}, the result is {99, 80, 501, 404}.
        const TRect client = RectOf(widget->geometry());
        return TRect{client.Left - (*frame)[0], client.Top - (*frame)[1], client.Right + (*frame)[2],
                     client.Bottom + (*frame)[3]};
    }
    // Without a statement from the window manager, Qt's own frame geometry is used.
    return RectOf(widget->frameGeometry());
}

TSizeConstraints ShownClientSizeLimits(const TForm* form) {
    TSizeConstraints limits;
    if (QWidget* widget = QtWidgetOf(form)) {
        limits.MinWidth = widget->minimumWidth();
        limits.MinHeight = widget->minimumHeight();
        // Qt's largest size stands for no limit.
        limits.MaxWidth = widget->maximumWidth() < QWIDGETSIZE_MAX ? widget->maximumWidth() : 0;
        limits.MaxHeight = widget->maximumHeight() < QWIDGETSIZE_MAX ? widget->maximumHeight() : 0;
    }
    return limits;
}

bool HasWindowManager() {
    // Only xcb has a window manager behind it. The offscreen platform that Initialize picks by
    // default gives false.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool WindowFramed(const TForm* form) {
    QWidget* widget = QtWidgetOf(form);
    // True only while the window manager states a frame for this window, which also requires the
    // window to be shown.
    return widget && WindowManagerFrame(widget).has_value();
}

TRect ShownWorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The available geometry leaves out what panels and docks take up on the primary screen. With
    // no screen the result is an empty rectangle.
    return screen ? RectOf(screen->availableGeometry()) : TRect{};
}

TShownScrollBar ShownVertScrollBar(const TForm* form) {
    TShownScrollBar shown;
    QWidget* widget = QtWidgetOf(form);
    // findChild searches the whole tree below the form, so the first QScrollArea found anywhere
    // below it is the one reported.
    auto* area = widget ? widget->findChild<QScrollArea*>() : nullptr;
    if (!area)
        return shown;
    QScrollBar* bar = area->verticalScrollBar();
    shown.Visible = bar->isVisible();
    shown.Maximum = bar->maximum();
    // The width comes from the style's scroll bar extent, not from the bar's current size, so it
    // is known even while the bar is hidden.
    shown.Width = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    return shown;
}

} // namespace TestDriver
