#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/gui/qt/GuiPrivate.h"

namespace {

using TMessageBoxWidget = TFormHost<QMessageBox>;
using TInputDialogWidget = TFormHost<QInputDialog>;

struct TButtonKind {
    TMsgDlgBtn Button;
    const char* Caption;
    const char* Name;
    QMessageBox::ButtonRole Role;
    int ModalResult;
};

// In the order the original dialog shows them.
const TButtonKind ButtonKinds[] = {
    {mbYes, "&Да", "Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&Нет", "No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Отмена", "Cancel", QMessageBox::RejectRole, mrCancel},
};

QString TitleOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QStringLiteral("Внимание");
    case mtError:
        return QStringLiteral("Ошибка");
    case mtInformation:
        return QStringLiteral("Информация");
    case mtConfirmation:
        return QStringLiteral("Подтвердите");
    }
    return QString();
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDialogBuilder

TLabel* TDialogBuilder::AdoptLabel(TComponent* owner, TWinControl* parent, QLabel* label, const std::string& name) {
    auto* control = new TLabel(owner, label, TControl::TAdopt{});
    control->SetName(name);
    control->FParent = parent;
    parent->InsertControl(control);
    return control;
}

TImage* TDialogBuilder::AdoptImage(TComponent* owner, TWinControl* parent, QLabel* label, const std::string& name) {
    auto* control = new TImage(owner, label, TControl::TAdopt{});
    control->SetName(name);
    control->FParent = parent;
    parent->InsertControl(control);
    return control;
}

TEdit* TDialogBuilder::AdoptEdit(TComponent* owner, TWinControl* parent, QLineEdit* edit, const std::string& name) {
    auto* control = new TEdit(owner, edit, TControl::TAdopt{});
    control->SetName(name);
    control->FParent = parent;
    parent->InsertControl(control);
    return control;
}

TButton* TDialogBuilder::AdoptButton(TComponent* owner, TWinControl* parent, QPushButton* button,
                                     const std::string& name, int modalResult) {
    auto* control = new TButton(owner, button, TControl::TAdopt{});
    control->SetName(name);
    control->SetModalResult(modalResult);
    control->FParent = parent;
    parent->InsertControl(control);
    return control;
}

TForm* TDialogBuilder::AdoptForm(TComponent* owner, QDialog* dialog) {
    return new TForm(owner, dialog, TControl::TAdopt{});
}

// ---------------------------------------------------------------------------------------------
// TMessageForm

TMessageForm::TMessageForm(TComponent* AOwner, const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons)
    : TForm(AOwner, new TMessageBoxWidget, TAdopt{}) {
    QMessageBox* box = MessageBox();
    static_cast<TMessageBoxWidget*>(box)->Form = this;
    box->setProperty("krDialogKind", QStringLiteral("message"));
    box->setWindowTitle(TitleOf(type));
    box->setIcon(IconOf(type));
    // Messages quote file names and user input: never interpret them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(message));
    SetPosition(poScreenCenter);

    if (buttons.Empty())
        buttons = TMsgDlgButtons{mbOK};
    const TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : mbYes;
    const TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel : buttons.Contains(mbNo) ? mbNo : mbOK;

    if (auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        TDialogBuilder::AdoptImage(this, this, icon, "Image");
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        TDialogBuilder::AdoptLabel(this, this, text, "Message");
    for (const TButtonKind& kind : ButtonKinds) {
        if (!buttons.Contains(kind.Button))
            continue;
        QPushButton* qtButton = box->addButton(QString::fromUtf8(kind.Caption), kind.Role);
        TButton* button = TDialogBuilder::AdoptButton(this, this, qtButton, kind.Name, kind.ModalResult);
        if (kind.Button == defaultButton) {
            box->setDefaultButton(qtButton);
            button->SetDefault(true);
        }
        if (kind.Button == cancelButton) {
            box->setEscapeButton(qtButton);
            button->SetCancel(true);
        }
    }
}

QMessageBox* TMessageForm::MessageBox() const {
    return static_cast<QMessageBox*>(Widget());
}

void TMessageForm::ModalLoopEnded(int /*dialogCode*/) {
    QAbstractButton* clicked = MessageBox()->clickedButton();
    SetModalResult(mrCancel);
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(Controls(i)); button && button->Widget() == clicked)
            SetModalResult(button->ModalResult());
}

void TMessageForm::ApplyFont() {
    TForm::ApplyFont();
    FitToText();
}

void TMessageForm::ChangeScale(int M, int D) {
    TForm::ChangeScale(M, D);
    FitToText();
}

void TMessageForm::FitToText() {
    QMessageBox* box = MessageBox();
    if (QLayout* layout = box->layout())
        layout->activate();
    // Setting the text again makes the box compute its fixed size for the current font.
    const QString text = box->text();
    box->setText(text);
}

// ---------------------------------------------------------------------------------------------
// TErrorBox

TErrorBox::TErrorBox(TComponent* AOwner, const std::string& message)
    : TMessageForm(AOwner, message, mtError, TMsgDlgButtons{mbOK}) {
    MessageBox()->setProperty("krDialogKind", QStringLiteral("error"));
    SetCaption(ApplicationObject().Title());
}

TMessageForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
    return new TMessageForm(&ApplicationObject(), message, type, buttons);
}

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/) {
    TComponentPtr<TMessageForm> form(CreateMessageDialog(message, type, buttons));
    return form->ShowModal();
}

// ---------------------------------------------------------------------------------------------
// Input dialog

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    auto* dialog = new TInputDialogWidget;
    dialog->setProperty("krDialogKind", QStringLiteral("input"));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(QString::fromStdString(caption));
    dialog->setLabelText(QString::fromStdString(prompt));
    dialog->setTextValue(QString::fromStdString(value));
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Отмена"));

    TComponentPtr<TForm> form(TDialogBuilder::AdoptForm(&ApplicationObject(), dialog));
    dialog->Form = form.get();
    form->SetPosition(poScreenCenter);
    auto* buttonBox = dialog->findChild<QDialogButtonBox*>();
    TDialogBuilder::AdoptLabel(form.get(), form.get(), dialog->findChild<QLabel*>(), "");
    TEdit* edit = TDialogBuilder::AdoptEdit(form.get(), form.get(), dialog->findChild<QLineEdit*>(), "");
    TButton* ok =
        TDialogBuilder::AdoptButton(form.get(), form.get(), buttonBox->button(QDialogButtonBox::Ok), "", mrOk);
    TButton* cancel =
        TDialogBuilder::AdoptButton(form.get(), form.get(), buttonBox->button(QDialogButtonBox::Cancel), "", mrCancel);
    ok->SetDefault(true);
    cancel->SetCancel(true);

    if (form->ShowModal() != mrOk)
        return false;
    value = edit->Text();
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string value = defaultValue;
    InputQuery(caption, prompt, value);
    return value;
}
