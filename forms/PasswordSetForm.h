// The dialog in which the user sets the settings access password: the password and its repetition.
#pragma once

#include <span>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

struct TLayoutRow;

// The designed layout of the dialog, one row per control in creation order.
std::span<const TLayoutRow> DlgSetValueLayout();

class TDlgSetValue : public TForm {
public:
    explicit TDlgSetValue(TComponent* AOwner);

    // Shows the dialog modally; true when it was closed with OK (the password then passed the checks).
    bool Execute();
    // The password as Windows-1251 bytes, the form in which it is digested and stored. The dialog
    // lets OK through only for text the code page can hold.
    std::string GetPassword() const;

    // Puts the decoded captions in place.
    void FormCreate(TObject* Sender);
    // On OK: refuses a password that is too short, differs from its repetition or holds characters
    // that Windows-1251 cannot represent.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    TLabel* Label2;
    TLabel* Label1;
    TEdit* Edit0;
    TLabel* Label3;
    TEdit* Edit1;
    TButton* OKBtn;
    TButton* CancelBtn;
};

// Shortest password the dialog accepts, in characters.
constexpr int MinPasswordLength = 4;
