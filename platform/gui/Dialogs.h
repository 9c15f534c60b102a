// The library's standard message dialog and one-line input dialog.
//
// Both are real Qt dialogs (QMessageBox, QInputDialog) presented as forms, so that the screen's
// active-form notification sees them: a message dialog is a TMessageForm named "" with the
// components "Image", "Message" (the text label) and one button per kind ("Yes", "No", "OK",
// "Cancel"); the input dialog is a plain unnamed TForm with four controls, the prompt label, the
// edit, and the OK and Cancel buttons. Their Qt widgets carry the dynamic property "krDialogKind"
// ("message" or "input").
#pragma once

#include <initializer_list>
#include <string>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

class QMessageBox;
class QInputDialog;

// Gives the title and the icon: "Внимание", "Ошибка", "Информация", "Подтвердите".
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Captions "&Да", "&Нет", "OK", "Отмена"; results mrYes, mrNo, mrOk, mrCancel.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons)
            FBits |= 1u << b;
    }
    constexpr bool Contains(TMsgDlgBtn button) const { return (FBits & (1u << button)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }

private:
    unsigned FBits = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};

// The standard message dialog. Enter presses OK (or Yes); Esc presses Cancel, else No, else OK.
class TMessageForm : public TForm {
public:
    TMessageForm(TComponent* AOwner, const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);
    QMessageBox* MessageBox() const;

protected:
    void ModalLoopEnded(int dialogCode) override;
    void ApplyFont() override;
    void ChangeScale(int M, int D) override;

private:
    friend class TLabel;
    // Lets the dialog compute its size again for its current font.
    void FitToText();
};

// The application's error report: a message dialog titled with Application->Title(), the error
// icon and one "OK" button; its dialog kind is "error". Not a TMessageForm by class name, so the
// message-dialog enlarger leaves it alone, and never the screen's ActiveForm.
class TErrorBox : public TMessageForm {
public:
    TErrorBox(TComponent* AOwner, const std::string& message);
};

// Creates the message dialog without showing it (set its Tag, then ShowModal and Free it).
TMessageForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the message dialog modally and returns the button pressed (mrCancel when it was closed).
int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// The input dialog: caption, prompt and an edit holding value. True and the edited value on OK.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The edited value on OK, defaultValue otherwise.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);
