#include "platform/gui/StdCtrls.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "platform/base/Cp1251.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/qt/GuiPrivate.h"

namespace {

// A label shows "&x" as an underlined x and "&&" as "&"; Qt would show the ampersands.
QString WithoutAccelerators(const QString& caption) {
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == u'&')
            continue;
        result += caption[i];
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {
    LabelWidget()->setTextFormat(Qt::PlainText);
    SetAutoSize(true);
}

TLabel::TLabel(TComponent* AOwner, QLabel* existing, TAdopt adopt) : TControl(AOwner, existing, adopt) {
    existing->setTextFormat(Qt::PlainText);
    SetAutoSize(true);
}

QLabel* TLabel::LabelWidget() const {
    return static_cast<QLabel*>(Widget());
}

std::string TLabel::GetText() const {
    return Adopted() ? FromQString(LabelWidget()->text()) : FCaption;
}

void TLabel::SetTextValue(const std::string& value) {
    if (Adopted()) {
        LabelWidget()->setText(ToQString(value));
        return;
    }
    FCaption = value;
    LabelWidget()->setText(WithoutAccelerators(ToQString(value)));
}

void TLabel::SetWordWrap(bool value) {
    FWordWrap = value;
    LabelWidget()->setWordWrap(value);
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!AutoSize() || !Widget())
        return;
    if (InQtLayout()) {
        // The dialog's layout sizes the label; a message dialog has to be asked to fit it again.
        if (auto* messageForm = dynamic_cast<TMessageForm*>(ParentForm()))
            messageForm->FitToText();
        return;
    }
    const QFontMetrics metrics(Widget()->font());
    QString text = LabelWidget()->text();
    if (text.isEmpty())
        text = QStringLiteral(" ");
    int width = Width();
    int height;
    if (FWordWrap) {
        height = metrics.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX / 2), Qt::TextWordWrap, text).height();
    } else {
        const QStringList lines = text.split(u'\n');
        width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        height = metrics.height() * static_cast<int>(lines.size());
    }
    if (width == Width() && height == Height())
        return;
    SetBoundsInternal(Left(), Top(), width, height);
    NotifyParent();
}

// ---------------------------------------------------------------------------------------------
// TCustomEdit

void TCustomEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    ApplyReadOnly(value);
}

void TCustomEdit::TextChanged() {
    Change();
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::InsertTypedText(const std::string& text) {
    if (!FReadOnly)
        InsertText(text);
}

void TCustomEdit::UserChangedText() {
    if (!FSettingText)
        SafeInvoke(this, [this] { Change(); });
}

// ---------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner, new QLineEdit) {
    Widget()->resize(121, 21);
    SetTabStop(true);
    Connect();
}

TEdit::TEdit(TComponent* AOwner, QLineEdit* existing, TAdopt adopt) : TCustomEdit(AOwner, existing, adopt) {
    Connect();
}

void TEdit::Connect() {
    QObject::connect(EditWidget(), &QLineEdit::textChanged, EditWidget(), [this] { UserChangedText(); });
}

QLineEdit* TEdit::EditWidget() const {
    return static_cast<QLineEdit*>(Widget());
}

void TEdit::ApplyReadOnly(bool value) {
    EditWidget()->setReadOnly(value);
}

namespace {

// Masks a password with the edit's own character instead of the style's "●".
class TPasswordCharStyle : public QProxyStyle {
public:
    TPasswordCharStyle(QChar character, QObject* parent)
        : QProxyStyle(QApplication::style()->name()), FCharacter(character) {
        setParent(parent);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return FCharacter.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar FCharacter;
};

} // namespace

void TEdit::SetPasswordChar(char value) {
    FPasswordChar = value;
    QLineEdit* edit = EditWidget();
    if (value) {
        const char32_t codePoint = Cp1251ToCodePoint(static_cast<unsigned char>(value));
        const QString character = QString::fromUcs4(&codePoint, 1);
        QStyle* previous = edit->style();
        edit->setStyle(new TPasswordCharStyle(character.at(0), edit));
        if (dynamic_cast<TPasswordCharStyle*>(previous))
            delete previous;
    }
    edit->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetMaxLength(int value) {
    FMaxLength = std::max(0, value);
    EditWidget()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

void TEdit::SelectAll() {
    EditWidget()->selectAll();
}

std::string TEdit::GetText() const {
    return FromQString(EditWidget()->text());
}

void TEdit::SetTextValue(const std::string& value) {
    FSettingText = true;
    EditWidget()->setText(ToQString(value));
    FSettingText = false;
}

void TEdit::InsertText(const std::string& text) {
    EditWidget()->insert(ToQString(text));
}

// ---------------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner, new QPlainTextEdit) {
    Widget()->resize(185, 89);
    SetTabStop(true);
    QObject::connect(MemoWidget(), &QPlainTextEdit::textChanged, MemoWidget(), [this] { UserChangedText(); });
}

QPlainTextEdit* TMemo::MemoWidget() const {
    return static_cast<QPlainTextEdit*>(Widget());
}

void TMemo::ApplyReadOnly(bool value) {
    MemoWidget()->setReadOnly(value);
}

bool TMemo::WordWrap() const {
    return MemoWidget()->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMemo::SetWordWrap(bool value) {
    MemoWidget()->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

std::string TMemo::GetText() const {
    QString text = MemoWidget()->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return FromQString(text);
}

void TMemo::SetTextValue(const std::string& value) {
    QString text = ToQString(value);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FSettingText = true;
    MemoWidget()->setPlainText(text);
    FSettingText = false;
}

void TMemo::InsertText(const std::string& text) {
    MemoWidget()->insertPlainText(ToQString(text));
}

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
    Widget()->resize(75, 25);
    SetTabStop(true);
    Connect();
}

TButton::TButton(TComponent* AOwner, QPushButton* existing, TAdopt adopt) : TWinControl(AOwner, existing, adopt) {
    Connect();
}

void TButton::Connect() {
    // Qt makes every button of a dialog an auto-default, and the first one the default when the
    // window is shown; only the button whose Default is set may be one. Before the first show.
    ButtonWidget()->setAutoDefault(false);
    QObject::connect(ButtonWidget(), &QPushButton::clicked, ButtonWidget(),
                     [this] { SafeInvoke(this, [this] { Click(); }); });
}

QPushButton* TButton::ButtonWidget() const {
    return static_cast<QPushButton*>(Widget());
}

void TButton::SetDefault(bool value) {
    FDefault = value;
    ButtonWidget()->setDefault(value);
}

void TButton::Click() {
    // Qt closes its own dialogs; on our forms the button's result is what closes the form.
    if (!Adopted())
        if (TForm* form = ParentForm())
            form->SetModalResult(FModalResult);
    TWinControl::Click();
}

// ---------------------------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
    Widget()->resize(97, 17);
    SetTabStop(true);
    QObject::connect(CheckBoxWidget(), &QCheckBox::toggled, CheckBoxWidget(), [this] {
        if (!FSettingState)
            SafeInvoke(this, [this] { Click(); });
    });
}

QCheckBox* TCheckBox::CheckBoxWidget() const {
    return static_cast<QCheckBox*>(Widget());
}

bool TCheckBox::Checked() const {
    return CheckBoxWidget()->isChecked();
}

void TCheckBox::SetChecked(bool value) {
    if (value == Checked())
        return;
    FSettingState = true;
    CheckBoxWidget()->setChecked(value);
    FSettingState = false;
    Click();
}

// ---------------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TGroupBox(AOwner, new QGroupBox) {}

TGroupBox::TGroupBox(TComponent* AOwner, QGroupBox* widget) : TWinControl(AOwner, widget) {
    widget->resize(185, 105);
}

QGroupBox* TGroupBox::GroupBoxWidget() const {
    return static_cast<QGroupBox*>(Widget());
}

std::string TGroupBox::GetText() const {
    return FromQString(GroupBoxWidget()->title());
}

void TGroupBox::SetTextValue(const std::string& value) {
    GroupBoxWidget()->setTitle(ToQString(value));
}

// Aligned children stay below the caption and inside the frame.
TRect TGroupBox::AlignClientRect() const {
    const int captionHeight = QFontMetrics(Widget()->font()).height();
    return TRect{2, captionHeight + 2, std::max(2, ClientWidth() - 2), std::max(captionHeight + 2, ClientHeight() - 2)};
}
