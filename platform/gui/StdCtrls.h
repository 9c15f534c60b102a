// Standard controls: label, edit, memo, button, check box, group box.
#pragma once

#include "platform/gui/Controls.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QGroupBox;

class TLabel : public TControl {
public:
    // AutoSize is on: the label fits its caption.
    explicit TLabel(TComponent* AOwner);
    QLabel* LabelWidget() const;

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

protected:
    friend class TDialogBuilder;
    TLabel(TComponent* AOwner, QLabel* existing, TAdopt);

    QString GetText() const override;
    void SetTextValue(const QString& value) override;
    void AdjustSize() override;

private:
    QString FCaption;
    bool FWordWrap = false;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    QLineEdit* EditWidget() const;

    bool ReadOnly() const;
    void SetReadOnly(bool value);
    // 0 shows the text; any other character hides it, each character shown as this one.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char value);
    // 0: no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    void SelectAll();

    // After every change of the text, by the user or by SetText.
    TNotifyEvent OnChange;

protected:
    friend class TDialogBuilder;
    TEdit(TComponent* AOwner, QLineEdit* existing, TAdopt);

    QString GetText() const override;
    void SetTextValue(const QString& value) override;
    void TextChanged() override;
    virtual void Change();
    bool AcceptsTypedText() const override { return true; }
    void InsertTypedText(const QString& text) override;

private:
    void Connect();

    char FPasswordChar = 0;
    int FMaxLength = 0;
    bool FSettingText = false;
};

// Multi-line text; Text joins the lines with "\r\n" as on Windows.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    QPlainTextEdit* MemoWidget() const;

    bool ReadOnly() const;
    void SetReadOnly(bool value);
    bool WordWrap() const;
    void SetWordWrap(bool value);

    TNotifyEvent OnChange;

protected:
    QString GetText() const override;
    void SetTextValue(const QString& value) override;
    void TextChanged() override;
    virtual void Change();
    bool AcceptsTypedText() const override { return true; }
    void InsertTypedText(const QString& text) override;

private:
    bool FSettingText = false;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    QPushButton* ButtonWidget() const;

    // Enter clicks the default button.
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    // Esc clicks the cancel button.
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    // Clicking sets the form's ModalResult to this value, which closes a modal form when non-zero.
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }

    void Click() override;

protected:
    friend class TDialogBuilder;
    TButton(TComponent* AOwner, QPushButton* existing, TAdopt);

private:
    void Connect();

    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    QCheckBox* CheckBoxWidget() const;

    bool Checked() const;
    // A change of state runs OnClick, as a click by the user does.
    void SetChecked(bool value);

private:
    bool FSettingState = false;
};

// A frame with a caption; the children's coordinates start at its top-left corner.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    QGroupBox* GroupBoxWidget() const;

protected:
    TGroupBox(TComponent* AOwner, QGroupBox* widget);
    QString GetText() const override;
    void SetTextValue(const QString& value) override;
    TRect AlignClientRect() const override;
};
