// Standard controls: label, edit, memo, button, check box, group box.
#pragma once

#include "platform/gui/Controls.h"

class TLabelPeer;
class TEditPeer;

class TLabel : public TControl {
public:
    // AutoSize is on: the label fits its caption.
    explicit TLabel(TComponent* AOwner);

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

protected:
    void AdjustSize() override;

private:
    TLabelPeer& LabelPeer() const;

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
    TCustomEdit(TComponent* AOwner, bool multiLine);

    TEditPeer& EditPeer() const;
    std::string GetText() const override;
    void SetTextValue(const std::string& value) override;
    void TextChanged() override;
    virtual void Change();
    bool AcceptsTypedText() const override { return true; }
    void InsertTypedText(const std::string& text) override;

private:
    friend class TPeerEvents;
    // Runs Change for a change the user made; the program's own changes run it through TextChanged.
    void UserChangedText();

    // Set while the program puts text into the widget, whose change report must not count twice.
    bool FSettingText = false;
    bool FReadOnly = false;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner);
    // 0 shows the text; any other character hides it, each character shown as this one.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char value);
    // 0: no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    void SelectAll();

private:
    char FPasswordChar = 0;
    int FMaxLength = 0;
};

// Multi-line text; Text joins the lines with "\r\n" as on Windows.
class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);

    bool WordWrap() const;
    void SetWordWrap(bool value);

protected:
    std::string GetText() const override;
    void SetTextValue(const std::string& value) override;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);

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

private:
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);

    bool Checked() const;
    // A change of state runs OnClick, as a click by the user does.
    void SetChecked(bool value);
};

// A frame with a caption; the children's coordinates start at its top-left corner.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    // For a radio group, whose peer is its own.
    struct TNoPeer {};
    TGroupBox(TComponent* AOwner, TNoPeer);
    TRect AlignClientRect() const override;
};
