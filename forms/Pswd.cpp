/*
 * Drives the password prompt. The dialog is built from the layout table and asks for the password.
 * When closed with OK, it hands the entered text, as Windows-1251 bytes, to the shared
 * PasswordCheck(), whose verdict PromptPassword then asks for. The free functions only forward to
 * that same check object, so the accepted-block mask and the record they set are the ones the
 * prompt is judged by. The prompt text passes through the constructor scrambled and is restored in
 * FormCreate, which also gives the dialog its caption from PromptCaption.
 */
#include "forms/Pswd.h"

#include "forms/FormLayout.h"
#include "share/units32/AnsiStrings.h"

// Read by every prompt dialog in its FormCreate, where it replaces the title the constructor set.
std::string PromptCaption;

namespace {

// The product title the dialog carries until PromptCaption replaces it.
constexpr char DefaultCaption[] = "Kestrel";

// The inverse of UnscrambleText: the prompt is held scrambled until the dialog is created.
std::string ScrambleText(std::string_view text) {
    // Each non-space byte is lowered by its one-based position, wrapping modulo 256: "ab c" gives
    // 0x60, 0x60, a space and 0x5F.
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] != ' ')
            result[i] = static_cast<char>(static_cast<unsigned char>(result[i]) - (i + 1));
    return result;
}

using enum TControlClass;

// clang-format off
constexpr TLayoutRow Layout[] = {
    {.Name = "Image1",  .Class = Image,  .Bounds = {6, 14, 64, 64}},
    {.Name = "Label1",  .Class = Label,  .Bounds = {77, 7, 115, 16}},
    {.Name = "Edit1",   .Class = Edit,   .Bounds = {75, 25, 132, 24}, .TabOrder = 0},
    {.Name = "Button1", .Class = Button, .Bounds = {77, 58, 62, 21},  .Caption = "OK",     .TabOrder = 1},
    {.Name = "Button2", .Class = Button, .Bounds = {145, 58, 62, 21}, .Caption = "Отмена", .TabOrder = 2},
};
// clang-format on

} // namespace

std::span<const TLayoutRow> DlgGetValueLayout() {
    return Layout;
}

uint32_t AcceptedBlockMask() {
    return PasswordCheck().AcceptedBlockMask();
}

void SetAcceptedBlockMask(uint32_t Mask) {
    PasswordCheck().SetAcceptedBlockMask(Mask);
}

const TPasswordRecord& PasswordWork() {
    return PasswordCheck().PasswordWork();
}

void LoadPasswordRecord(const void* Record, size_t Size) {
    PasswordCheck().LoadPasswordRecord(Record, Size);
}

bool SameBlock(int N) {
    return PasswordCheck().SameBlock(static_cast<size_t>(N));
}

// The dialog is freed at the end of the inner block, before any verdict is raised. An entry the
// code page cannot hold is rejected without asking the check.
void PromptPassword() {
    bool unrepresentable = false;
    {
        TComponentPtr<TDlgGetValue> dialog(CreateForm<TDlgGetValue>(Application));
        dialog->ShowModal();
        unrepresentable = dialog->EnteredUnrepresentable();
    }
    if (unrepresentable)
        throw EWrongPassword();
    // EAbort when nothing was entered (blocks 0 and 5 still differ), EWrongPassword for a mismatch.
    PasswordCheck().CheckEnteredPassword();
}

// BuildLayout must run before the LayoutControl lookups, which find the created controls by their
// row names.
TDlgGetValue::TDlgGetValue(TComponent* AOwner) : TForm(AOwner) {
    SetName("DlgGetValue");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(215);
    SetClientHeight(92);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-13);
    SetCaption(DefaultCaption);

    BuildLayout(this, DlgGetValueLayout());
    Image1 = LayoutControl<TImage>(this, "Image1");
    Label1 = LayoutControl<TLabel>(this, "Label1");
    Edit1 = LayoutControl<TEdit>(this, "Edit1");
    Button1 = LayoutControl<TButton>(this, "Button1");
    Button2 = LayoutControl<TButton>(this, "Button2");

    Image1->SetCenter(true);
    Image1->SetPicture("system/question");
    // The prompt is held scrambled until the dialog is created.
    Label1->SetCaption(AnsiToUtf8(ScrambleText(PasswordPromptText())));
    Button1->SetDefault(true);
    Button1->SetModalResult(mrOk);
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    SetActiveControl(Edit1);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
}

void TDlgGetValue::FormCreate(TObject* /*Sender*/) {
    SetCaption(PromptCaption);
    Label1->SetCaption(AnsiToUtf8(UnscrambleText(Utf8ToAnsi(Label1->Caption()))));
    Edit1->SetPasswordChar('*');
}

// CanClose is never cleared, so the dialog always closes. Cancel passes nothing to the check, and
// the check then sees no entry.
void TDlgGetValue::FormCloseQuery(TObject* /*Sender*/, bool& /*CanClose*/) {
    if (ModalResult() != mrOk)
        return;
    const std::string text = Edit1->Text();
    if (!CheckUtf8ForAnsi(text)) {
        FEnteredUnrepresentable = true;
        return;
    }
    FEnteredUnrepresentable = false;
    PasswordCheck().EnterPassword(Utf8ToAnsi(text));
}
