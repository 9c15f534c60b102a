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

    std::string GetText() const override;
    void SetTextValue(const std::string& value) override;
    void AdjustSize() override;

private:
    std::string FCaption;
    bool FWordWrap = false;
};

// What edits and memos share: text the user types (which OnKeyPress may replace), a read-only
// state and the change event.
class TCustomEdit : public TWinControl {
public:
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    // After every change of the text, by the user or by SetText.
    TNotifyEvent OnChange;

protected:
    using TWinControl::TWinControl;

    void TextChanged() override;
    virtual void Change();
    bool AcceptsTypedText() const override { return true; }
    void InsertTypedText(const std::string& text) override;
    // The widget's own part of these.
    virtual void ApplyReadOnly(bool value) = 0;
    virtual void InsertText(const std::string& text) = 0;
    // Runs Change for a change the user made; the program's own changes run it through TextChanged.
    void UserChangedText();

    // Set while the program puts text into the widget, whose change signal must not count twice.
    bool FSettingText = false;

private:
    bool FReadOnly = false;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner);
    QLineEdit* EditWidget() const;
    // 0 shows the text; any other character hides it, each character shown as this one.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char value);
    // 0: no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    void SelectAll();

protected:
    friend class TDialogBuilder;
    TEdit(TComponent* AOwner, QLineEdit* existing, TAdopt);

    std::string GetText() const override;
    void SetTextValue(const std::string& value) override;
    void ApplyReadOnly(bool value) override;
    void InsertText(const std::string& text) override;

private:
    void Connect();

    char FPasswordChar = 0;
    int FMaxLength = 0;
};

// Multi-line text; Text joins the lines with "\r\n" as on Windows.
class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);
    QPlainTextEdit* MemoWidget() const;

    bool WordWrap() const;
    void SetWordWrap(bool value);

protected:
    std::string GetText() const override;
    void SetTextValue(const std::string& value) override;
    void ApplyReadOnly(bool value) override;
    void InsertText(const std::string& text) override;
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
    std::string GetText() const override;
    void SetTextValue(const std::string& value) override;
    TRect AlignClientRect() const override;
};
