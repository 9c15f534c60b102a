// The Qt peers of the controls, the widget registry and the key-press filter.
#include <algorithm>
#include <unordered_map>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>

#include "platform/base/Cp1251.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/qt/QtGraphics.h"
#include "platform/gui/qt/QtPeers.h"

// ---------------------------------------------------------------------------------------------
// Widget registry

namespace {

std::unordered_map<const QObject*, TControl*>& Registry() {
    // A function-local static is created on first use, so registration works whatever order static
    // objects are initialized in.
    static std::unordered_map<const QObject*, TControl*> registry;
    return registry;
}

} // namespace

TControl* ControlOfWidget(const QObject* widget) {
    if (!widget)
        return nullptr;
    const auto it = Registry().find(widget);
    return it == Registry().end() ? nullptr : it->second;
}

void RegisterControlWidget(const QObject* widget, TControl* control) {
    // Registering a widget again replaces its control.
    Registry()[widget] = control;
}

void UnregisterControlWidget(const QObject* widget) {
    Registry().erase(widget);
}

TControl* ControlAtOrAbove(QObject* widget) {
    // The first registered widget on the way up wins, so an inner widget with no control of its
    // own resolves to the control of its nearest registered ancestor.
    for (QObject* object = widget; object; object = object->parent())
        if (TControl* control = ControlOfWidget(object))
            return control;
    return nullptr;
}

QWidget* QtWidgetOf(const TControl* control) {
    // A null control, or a peer that is not a TQtWidgetHolder, gives nullptr.
    const auto* holder = control ? dynamic_cast<const TQtWidgetHolder*>(control->Peer()) : nullptr;
    return holder ? holder->Widget() : nullptr;
}

QWidget* ClientWidgetOf(TControlPeer* peer) {
    auto* holder = dynamic_cast<TQtWidgetHolder*>(peer);
    return holder ? holder->ClientWidget() : nullptr;
}

std::vector<QWidget*> TQtWidgetHolder::TabWidgets() const {
    QWidget* widget = Widget();
    // A widget that takes Tab itself is its own tab target. Otherwise its direct children that
    // take Tab and belong to no control are used, as the radio buttons inside a radio group's box;
    // children with a control are tab items of their own.
    if (widget->focusPolicy() & Qt::TabFocus)
        return {widget};
    std::vector<QWidget*> inner;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if ((child->focusPolicy() & Qt::TabFocus) && !ControlOfWidget(child))
            inner.push_back(child);
    return inner;
}

void ApplyQtFont(QWidget* widget, const TFont& font) {
    widget->setFont(ToQFont(font));
    // A font colour other than clWindowText goes into both the WindowText role and the Text role
    // used for typed text; clWindowText resets the palette, dropping an earlier colour.
    if (font.Color() != clWindowText) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(font.Color()));
        palette.setColor(QPalette::Text, ColorToQColor(font.Color()));
        widget->setPalette(palette);
    } else {
        widget->setPalette(QPalette());
    }
}

// ---------------------------------------------------------------------------------------------
// Key presses

namespace {

// The character code Windows gives a control key in WM_CHAR; 0 for keys without one.
char ControlKeyCode(const QKeyEvent* event) {
    // Backspace gives 8, Enter 13 and Escape 27; Ctrl with a letter gives 1 to 26, so Ctrl+A is 1
    // and Ctrl+Z is 26, but not while Alt is held too.
    switch (event->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && event->key() >= Qt::Key_A &&
        event->key() <= Qt::Key_Z)
        return static_cast<char>(event->key() - Qt::Key_A + 1);
    return 0;
}

Qt::Key KeyOfControlCode(char code) {
    // The inverse for the three named keys only; any other code, such as the 1 to 26 of Ctrl with
    // a letter, gives Key_unknown.
    switch (code) {
    case 8:
        return Qt::Key_Backspace;
    case 13:
        return Qt::Key_Return;
    case 27:
        return Qt::Key_Escape;
    default:
        return Qt::Key_unknown;
    }
}

char CharOfCodePoint(char32_t codePoint) {
    const int byte = CodePointToCp1251(codePoint);
    // A code point that the code page has no byte for, shown by a negative result, becomes '?'.
    return byte < 0 ? '?' : static_cast<char>(byte);
}

QString TextOfChar(char key) {
    // The cast keeps bytes above 127 from turning into negative values.
    const char32_t codePoint = Cp1251ToCodePoint(static_cast<unsigned char>(key));
    return QString::fromUcs4(&codePoint, 1);
}

class TKeyPressFilter : public QObject {
public:
    TKeyPressFilter(TWinControl* control, QObject* parent) : QObject(parent), FControl(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event passes on unchanged when it is not a key press, when it is a key this filter
        // is sending itself, while the control is being destroyed, or when the control has no
        // OnKeyPress.
        if (event->type() != QEvent::KeyPress || FSynthesizing || FControl->Destroying() ||
            !TPeerEvents::FiltersKeys(FControl))
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (const char code = ControlKeyCode(keyEvent))
            return FilterControlKey(watched, code);
        const QString text = keyEvent->text();
        // Keys without printable text, such as arrows, go to the widget as they are.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // Remaining Ctrl or Meta combinations go to the widget without asking the handler.
        if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        return FilterText(text);
    }

private:
    bool FilterControlKey(QObject* watched, char code) {
        char key = code;
        // A throwing handler or a key set to 0 swallows the key.
        if (!TPeerEvents::KeyPress(FControl, key) || key == 0)
            return true;
        // An unchanged key lets the widget handle the original event.
        if (key == code)
            return false;
        if (static_cast<unsigned char>(key) >= 32) {
            // Example: a handler that turns Enter (13) into 'x' gets "x" inserted into the text.
            TPeerEvents::InsertTypedText(FControl, FromQString(TextOfChar(key)));
        } else if (const Qt::Key replacement = KeyOfControlCode(key); replacement != Qt::Key_unknown) {
            // A replacement control key is sent to the same widget as a new key event;
            // FSynthesizing lets eventFilter pass that event through instead of asking the handler
            // again. Example: Backspace changed to Escape makes the widget receive Escape. A
            // control code without a key, such as 1, is swallowed.
            FSynthesizing = true;
            QKeyEvent press(QEvent::KeyPress, replacement, Qt::NoModifier, QString(QChar(key)));
            QCoreApplication::sendEvent(watched, &press);
            FSynthesizing = false;
        }
        return true;
    }

    bool FilterText(const QString& text) {
        QString result;
        bool changed = false;
        // One key event can carry several characters, for example from an input method, so each
        // one is put to the handler separately.
        for (const char32_t codePoint : text.toUcs4()) {
            const char original = CharOfCodePoint(codePoint);
            char key = original;
            // A character whose handler threw is dropped and counts as a change.
            if (!TPeerEvents::KeyPress(FControl, key)) {
                changed = true;
                continue;
            }
            if (key == original) {
                // The typed code point is kept as it was, not its code-page byte, so a character
                // the handler saw as '?' is still inserted as typed.
                result += QString::fromUcs4(&codePoint, 1);
            } else {
                changed = true;
                // A replacement below 32 is dropped from the text.
                if (static_cast<unsigned char>(key) >= 32)
                    result += TextOfChar(key);
            }
        }
        // When no character changed, the widget handles the event itself. Example: a handler
        // turning 'a' into 'A' makes the result "A", which is inserted here while the original
        // event is consumed.
        if (!changed)
            return false;
        if (!result.isEmpty())
            TPeerEvents::InsertTypedText(FControl, FromQString(result));
        return true;
    }

    TWinControl* FControl;
    bool FSynthesizing = false;
};

} // namespace

void InstallKeyPressFilter(QWidget* widget, TWinControl* control) {
    // The filter is a child of the widget, so it is deleted together with the widget.
    widget->installEventFilter(new TKeyPressFilter(control, widget));
}

// ---------------------------------------------------------------------------------------------
// Peers

namespace {

class TQtLabelPeer : public TQtPeer<TLabelPeer> {
public:
    // Plain-text format makes any markup in a caption show literally.
    explicit TQtLabelPeer(TControl* control) : TQtPeer(control, new QLabel) { Label()->setTextFormat(Qt::PlainText); }
    // A label shows "&x" as an underlined x and "&&" as "&"; Qt would show the ampersands.
    void SetText(const std::string& text) override { Label()->setText(ToQString(WithoutAccelerators(text))); }
    void SetWordWrap(bool value) override { Label()->setWordWrap(value); }

private:
    QLabel* Label() const { return static_cast<QLabel*>(Widget()); }
};

// Masks a password with the edit's own character instead of the style's "●".
class TPasswordCharStyle : public QProxyStyle {
public:
    TPasswordCharStyle(QChar character, QObject* parent)
        : QProxyStyle(QApplication::style()->name()), FCharacter(character) {
        setParent(parent);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Only the password character hint is changed; every other hint comes from the wrapped
        // style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return FCharacter.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar FCharacter;
};

class TQtLineEditPeer : public TQtPeer<TEditPeer> {
public:
    explicit TQtLineEditPeer(TCustomEdit* control) : TQtPeer(control, new QLineEdit) {
        // The edit is the context of the connection, so it ends when the edit is destroyed; a
        // report is passed on only while Control<TCustomEdit>() returns a control.
        QObject::connect(Edit(), &QLineEdit::textChanged, Edit(), [this] {
            if (auto* edit = Control<TCustomEdit>())
                TPeerEvents::TextEdited(edit);
        });
        InstallKeyPressFilter(Edit(), control);
    }
    std::string Text() const override { return FromQString(Edit()->text()); }
    void SetText(const std::string& text) override { Edit()->setText(ToQString(text)); }
    void SetReadOnly(bool value) override { Edit()->setReadOnly(value); }
    void SetPasswordChar(char value) override {
        if (value) {
            const char32_t codePoint = Cp1251ToCodePoint(static_cast<unsigned char>(value));
            // Each new character installs a new proxy style; the previous style is deleted only
            // when it is one of these proxies, never the application's own style. Character 0
            // keeps the style and only turns the echo mode back to Normal.
            QStyle* previous = Edit()->style();
            Edit()->setStyle(new TPasswordCharStyle(QString::fromUcs4(&codePoint, 1).at(0), Edit()));
            if (dynamic_cast<TPasswordCharStyle*>(previous))
                delete previous;
        }
        Edit()->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
    }
    // A limit of 0 or less means no limit and is passed on as 32767, the default maximum of
    // QLineEdit.
    void SetMaxLength(int value) override { Edit()->setMaxLength(value > 0 ? value : 32767); }
    void SelectAll() override { Edit()->selectAll(); }
    // Inserts at the cursor and replaces any selected text.
    void InsertText(const std::string& text) override { Edit()->insert(ToQString(text)); }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(Widget()); }
};

class TQtMemoPeer : public TQtPeer<TEditPeer> {
public:
    explicit TQtMemoPeer(TCustomEdit* control) : TQtPeer(control, new QPlainTextEdit) {
        QObject::connect(Memo(), &QPlainTextEdit::textChanged, Memo(), [this] {
            if (auto* memo = Control<TCustomEdit>())
                TPeerEvents::TextEdited(memo);
        });
        InstallKeyPressFilter(Memo(), control);
    }
    std::string Text() const override { return FromQString(Memo()->toPlainText()); }
    void SetText(const std::string& text) override { Memo()->setPlainText(ToQString(text)); }
    void SetReadOnly(bool value) override { Memo()->setReadOnly(value); }
    // A plain text edit has no password character or length limit, so these two do nothing.
    void SetPasswordChar(char /*value*/) override {}
    void SetMaxLength(int /*value*/) override {}
    void SelectAll() override { Memo()->selectAll(); }
    void InsertText(const std::string& text) override { Memo()->insertPlainText(ToQString(text)); }
    // Any wrap mode other than NoWrap counts as word wrap.
    bool WordWrap() const override { return Memo()->lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(bool value) override {
        Memo()->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }

private:
    QPlainTextEdit* Memo() const { return static_cast<QPlainTextEdit*>(Widget()); }
};

class TQtButtonPeer : public TQtPeer<TButtonPeer> {
public:
    explicit TQtButtonPeer(TWinControl* control) : TQtPeer(control, new QPushButton) {
        // Qt makes every button of a dialog an auto-default, and the first one the default when the
        // window is shown; only the button whose Default is set may be one.
        Button()->setAutoDefault(false);
        // Reports a completed click, which also comes from the keyboard, not the press of the
        // mouse button.
        QObject::connect(Button(), &QPushButton::clicked, Button(), [this] {
            if (auto* button = Control())
                TPeerEvents::Clicked(button);
        });
        InstallKeyPressFilter(Button(), control);
    }
    void SetText(const std::string& text) override { Button()->setText(ToQString(text)); }
    void SetDefault(bool value) override { Button()->setDefault(value); }

private:
    QPushButton* Button() const { return static_cast<QPushButton*>(Widget()); }
};

class TQtCheckBoxPeer : public TQtPeer<TCheckBoxPeer> {
public:
    explicit TQtCheckBoxPeer(TCheckBox* control) : TQtPeer(control, new QCheckBox) {
        QObject::connect(Box(), &QCheckBox::toggled, Box(), [this] {
            // FSetting is true only inside SetChecked, so a change made by the program is not
            // reported back as a toggle.
            if (FSetting)
                return;
            if (auto* box = Control<TCheckBox>())
                TPeerEvents::Toggled(box);
        });
        InstallKeyPressFilter(Box(), control);
    }
    void SetText(const std::string& text) override { Box()->setText(ToQString(text)); }
    bool Checked() const override { return Box()->isChecked(); }
    void SetChecked(bool value) override {
        FSetting = true;
        Box()->setChecked(value);
        FSetting = false;
    }

private:
    QCheckBox* Box() const { return static_cast<QCheckBox*>(Widget()); }
    bool FSetting = false;
};

class TQtGroupBoxPeer : public TQtPeer<TControlPeer> {
public:
    explicit TQtGroupBoxPeer(TWinControl* control) : TQtPeer(control, new QGroupBox) {
        InstallKeyPressFilter(Widget(), control);
    }
    void SetText(const std::string& text) override { static_cast<QGroupBox*>(Widget())->setTitle(ToQString(text)); }
};

class TQtRadioGroupPeer : public TQtPeer<TRadioGroupPeer> {
public:
    explicit TQtRadioGroupPeer(TRadioGroup* control) : TQtPeer(control, new QGroupBox) {
        // Owned by the group box; the button ids are the item indexes given in SetItems.
        FGroup = new QButtonGroup(Widget());
        FGroup->setExclusive(true);
        QObject::connect(FGroup, &QButtonGroup::idToggled, Widget(), [this](int id, bool checked) {
            // Only the newly checked button is reported, not the one being unchecked, and nothing
            // is reported while SetItemIndex is running.
            if (!checked || FUpdating)
                return;
            // The focus proxy follows the checked button, so giving the group the focus focuses
            // that button.
            Widget()->setFocusProxy(FButtons[static_cast<size_t>(id)]);
            if (auto* group = Control<TRadioGroup>())
                TPeerEvents::ItemClicked(group, id);
        });
        InstallKeyPressFilter(Widget(), control);
    }
    void SetText(const std::string& text) override { static_cast<QGroupBox*>(Widget())->setTitle(ToQString(text)); }

    void SetItems(const std::vector<std::string>& items) override {
        // The proxy is cleared first, since it points at one of the buttons about to be deleted.
        Widget()->setFocusProxy(nullptr);
        for (QRadioButton* button : FButtons) {
            FGroup->removeButton(button);
            delete button;
        }
        FButtons.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            auto* button = new QRadioButton(ToQString(items[i]), Widget());
            // Each button's id is its index in items, which ItemClicked reports.
            FGroup->addButton(button, static_cast<int>(i));
            button->setFocusPolicy(Qt::StrongFocus);
            // Qt keeps a child added to a visible widget hidden until it is shown.
            button->show();
            FButtons.push_back(button);
        }
    }

    void SetItemIndex(int index) override {
        FUpdating = true;
        // An exclusive group cannot be left without a checked button, so open it for a moment.
        FGroup->setExclusive(false);
        for (size_t i = 0; i < FButtons.size(); ++i)
            FButtons[i]->setChecked(static_cast<int>(i) == index);
        FGroup->setExclusive(true);
        FUpdating = false;
        if (!FButtons.empty())
            Widget()->setFocusProxy(FButtons[static_cast<size_t>(std::max(0, index))]);
    }

    void ArrangeItems(const std::vector<TRect>& bounds) override {
        // Only as many buttons as there are both buttons and rectangles are placed.
        for (size_t i = 0; i < FButtons.size() && i < bounds.size(); ++i) {
            const TRect& r = bounds[i];
            FButtons[i]->setGeometry(r.Left, r.Top, r.Width(), r.Height());
        }
    }

private:
    QButtonGroup* FGroup = nullptr;
    std::vector<QRadioButton*> FButtons;
    bool FUpdating = false;
};

// A frame that draws its caption in the middle, like the panel of the original library.
class TPanelWidget : public QFrame {
public:
    QString Caption;

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        if (Caption.isEmpty())
            return;
        QPainter painter(this);
        // TextShowMnemonic draws "&x" as an underlined x, as the label does.
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, Caption);
    }
};

class TQtPanelPeer : public TQtPeer<TPanelPeer> {
public:
    explicit TQtPanelPeer(TWinControl* control) : TQtPeer(control, new TPanelWidget) {
        InstallKeyPressFilter(Widget(), control);
    }
    void SetText(const std::string& text) override {
        static_cast<TPanelWidget*>(Widget())->Caption = ToQString(text);
        Widget()->update();
    }
    void SetBevel(TPanelBevel value) override {
        auto* frame = static_cast<QFrame*>(Widget());
        // Each bevel maps to one frame style, all with a line width of 1.
        switch (value) {
        case bvNone:
            frame->setFrameStyle(QFrame::NoFrame);
            break;
        case bvLowered:
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
        case bvRaised:
            frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
            break;
        }
        frame->setLineWidth(1);
    }
};

class TQtImagePeer : public TQtPeer<TImagePeer> {
public:
    explicit TQtImagePeer(TControl* control) : TQtPeer(control, new QLabel) {}
    // An image shows no caption.
    void SetText(const std::string& /*text*/) override {}
    bool SetPicture(const std::string& name, bool stretch, bool center) override {
        auto* label = static_cast<QLabel*>(Widget());
        label->setScaledContents(stretch);
        label->setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        label->setPixmap(PictureOfResource(name));
        // False when the name is unknown, since that yields a null picture; stretch scales the
        // picture to the label, and center sets whether it is centred or kept at the top left.
        return !label->pixmap().isNull();
    }
};

} // namespace

std::unique_ptr<TLabelPeer> CreateLabelPeer(TControl* control) {
    return std::make_unique<TQtLabelPeer>(control);
}

std::unique_ptr<TEditPeer> CreateEditPeer(TCustomEdit* control, bool multiLine) {
    // A multi-line edit uses a plain text edit; any other uses a one-line edit.
    if (multiLine)
        return std::make_unique<TQtMemoPeer>(control);
    return std::make_unique<TQtLineEditPeer>(control);
}

std::unique_ptr<TButtonPeer> CreateButtonPeer(TWinControl* control) {
    return std::make_unique<TQtButtonPeer>(control);
}

std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCheckBox* control) {
    return std::make_unique<TQtCheckBoxPeer>(control);
}

std::unique_ptr<TControlPeer> CreateGroupBoxPeer(TWinControl* control) {
    return std::make_unique<TQtGroupBoxPeer>(control);
}

std::unique_ptr<TRadioGroupPeer> CreateRadioGroupPeer(TRadioGroup* control) {
    return std::make_unique<TQtRadioGroupPeer>(control);
}

std::unique_ptr<TPanelPeer> CreatePanelPeer(TWinControl* control) {
    return std::make_unique<TQtPanelPeer>(control);
}

std::unique_ptr<TImagePeer> CreateImagePeer(TControl* control) {
    return std::make_unique<TQtImagePeer>(control);
}
