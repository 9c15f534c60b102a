// Internals shared by the units of the GUI layer; not for the forms.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QHideEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/qt/QtGraphics.h"

// The layer's texts are UTF-8; Qt's are UTF-16.
inline QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQString(const QString& text) {
    return text.toStdString();
}

// Pictures by resource name (see TImage::SetPicture); a null picture for an unknown name.
QIcon IconOfResource(const std::string& name);
QPixmap PictureOfResource(const std::string& name);

// Which control a widget belongs to (nullptr for widgets of no control).
TControl* ControlOfWidget(const QObject* widget);
// Inner widgets that Qt made for a control and that take the focus by Tab (a radio group's buttons).
std::vector<QWidget*> InnerTabWidgets(const QWidget* widget);
void RegisterControlWidget(const QObject* widget, TControl* control);
void UnregisterControlWidget(const QObject* widget);
// The control of the widget or of its nearest ancestor that has one.
TControl* ControlAtOrAbove(QObject* widget);

// The window events of a form's widget, forwarded to the form.
class TFormAccess {
public:
    static void Shown(TForm* form) { form->HandleShowEvent(); }
    static void Hidden(TForm* form) { form->HandleHideEvent(); }
    static void CloseRequested(TForm* form) { form->HandleCloseEvent(); }
    static void Escape(TForm* form) { form->HandleEscape(); }
    // Enter: true when a button took it.
    static bool Enter(TForm* form) { return form->HandleEnter(); }
    // The window moved or changed size: the window manager's frame may be known now.
    static void FrameEvent(TForm* form) { form->HandleFrameEvent(); }
    static void Resized(TForm* form) { form->Realign(); }
};

// The widget of a form knows its form (until the form goes).
class TFormHostBase {
public:
    virtual ~TFormHostBase() = default;
    TForm* Form = nullptr;
};

// Enter without modifiers (the keypad's too).
bool IsPlainEnter(const QKeyEvent* event);

// Hosts a form that Qt lays out itself (message and input dialogs): forwards show and hide, and
// gives Enter to the form, so that it clicks the focused button or else the default one.
template <class Base> class TFormHost : public Base, public TFormHostBase {
public:
    using Base::Base;
    using TFormHostBase::Form;

protected:
    void showEvent(QShowEvent* event) override {
        Base::showEvent(event);
        if (Form && !event->spontaneous())
            TFormAccess::Shown(Form);
    }
    void hideEvent(QHideEvent* event) override {
        Base::hideEvent(event);
        if (Form && !event->spontaneous())
            TFormAccess::Hidden(Form);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (Form && IsPlainEnter(event)) {
            TFormAccess::Enter(Form);
            return;
        }
        Base::keyPressEvent(event);
    }
};

// The window of one of our own forms.
class TFormWidget : public QDialog, public TFormHostBase {
public:
    using TFormHostBase::Form;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
};

// Builds the forms over Qt's own dialogs.
class TDialogBuilder {
public:
    static TLabel* AdoptLabel(TComponent* owner, TWinControl* parent, QLabel* label, const std::string& name);
    static TImage* AdoptImage(TComponent* owner, TWinControl* parent, QLabel* label, const std::string& name);
    static TEdit* AdoptEdit(TComponent* owner, TWinControl* parent, QLineEdit* edit, const std::string& name);
    static TButton* AdoptButton(TComponent* owner, TWinControl* parent, QPushButton* button, const std::string& name,
                                int modalResult);
    static TForm* AdoptForm(TComponent* owner, QDialog* dialog);
};
