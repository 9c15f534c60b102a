// Entering the settings access password: the prompt dialog and the check of the entered password
// against the record loaded from the settings. The working record, the accepted-block mask and the
// check itself are the program's one TPasswordCheck (PasswordCheck(), shared with the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "share/units32/PasswordRecord.h"

// Caption of the prompt dialog (UTF-8); the settings form puts its window title here.
extern std::string PromptCaption;

// Bit n (1 to 4): an entered password is accepted when its digest equals block n of PasswordWork.
uint32_t AcceptedBlockMask();
void SetAcceptedBlockMask(uint32_t Mask);
// The working copy of the password record.
const TPasswordRecord& PasswordWork();

// Copies the record (96 bytes; a shorter, damaged one is never accepted) into PasswordWork.
void LoadPasswordRecord(const void* Record, size_t Size = PasswordRecordSize);
// Block 0 of PasswordWork equals block N.
bool SameBlock(int N);

// Asks for the password and returns only when it is accepted. Raises EAbort when the user
// cancelled and EWrongPassword (the wrong-password text and "!") otherwise.
void PromptPassword();

struct TLayoutRow;

// The designed layout of the prompt dialog, one row per control in creation order.
std::span<const TLayoutRow> DlgGetValueLayout();

class TDlgGetValue : public TForm {
public:
    explicit TDlgGetValue(TComponent* AOwner);

    // Caption from PromptCaption, the prompt unscrambled, the password hidden.
    void FormCreate(TObject* Sender);
    // On OK the digest of the entered password goes into blocks 0 and 5 of PasswordWork.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // Closed with OK holding characters that Windows-1251 cannot represent; no stored password
    // can contain them, so such an entry counts as a wrong password.
    bool EnteredUnrepresentable() const { return FEnteredUnrepresentable; }

    TImage* Image1;
    TLabel* Label1;
    TEdit* Edit1;
    TButton* Button1;
    TButton* Button2;

private:
    bool FEnteredUnrepresentable = false;
};
