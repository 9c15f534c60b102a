/*
 * Runs a modal dialog that asks for a password twice. It accepts the password only when it is long
 * enough, both entries match and it fits the Windows-1251 code page. The form caption and the
 * label captions are stored as Base64 and decoded once in FormCreate, after the constructor has
 * built the controls from the layout table; the button captions are plain text and stay as they
 * are. Execute shows the dialog and returns true only for OK, which FormCloseQuery lets through
 * only once the checks pass. GetPassword then returns the first edit's text converted to the code
 * page.
 */
#include "forms/PasswordSetForm.h"

#include "forms/FormLayout.h"
#include "forms/Relayer2SettingsNoServiceBase.h"
#include "platform/base/Cp1251.h"
#include "platform/gui/Dialogs.h"
#include "share/units32/AnsiStrings.h"
#include "share/units32/Utility.h"

namespace {

// The captions are kept as Base64 of their Windows-1251 bytes and decoded when the dialog is created.
constexpr char CaptionDialog[] = "x+Dk4Ony5SDv4PDu6/w=";                                 // Задайте пароль
constexpr char CaptionLabel2[] = "x+Dk4Ony5SDv4PDu6/wg5Ov/IOTu8fLz7+Ag6iDt4PHy8O7p6uDs"; // ... для доступа к настройкам
constexpr char CaptionLabel1[] = "wuLl5Ojy5SDv4PDu6/w6";                                 // Введите пароль:
constexpr char CaptionLabel3[] = "z+7i8u7w6PLlIO/g8O7r/Do="; // Повторите пароль:

// Turns Base64 into code-page bytes, then converts those to UTF-8 for the controls. Given a
// caption that is already decoded it would decode it again, so FormCreate must run only once.
std::string DecodeCaption(const std::string& stored) {
    return AnsiToUtf8(deBase64(stored));
}

using enum TControlClass;

// clang-format off
constexpr TLayoutRow Layout[] = {
    {.Name = "Label2",    .Class = Label,  .Bounds = {8, 8, 562, 22},     .Caption = CaptionLabel2},
    {.Name = "Label1",    .Class = Label,  .Bounds = {8, 45, 139, 16},    .Caption = CaptionLabel1},
    {.Name = "Edit0",     .Class = Edit,   .Bounds = {8, 67, 361, 24},    .TabOrder = 0},
    {.Name = "Label3",    .Class = Label,  .Bounds = {8, 101, 160, 16},   .Caption = CaptionLabel3},
    {.Name = "Edit1",     .Class = Edit,   .Bounds = {8, 123, 361, 24},   .TabOrder = 1},
    {.Name = "OKBtn",     .Class = Button, .Bounds = {214, 161, 75, 25},  .Caption = "OK",     .TabOrder = 2},
    {.Name = "CancelBtn", .Class = Button, .Bounds = {295, 161, 75, 25},  .Caption = "Отмена", .TabOrder = 3},
};
// clang-format on

} // namespace

// The table is a static array, so the returned span stays valid for the whole run of the program.
std::span<const TLayoutRow> DlgSetValueLayout() {
    return Layout;
}

TDlgSetValue::TDlgSetValue(TComponent* AOwner) : TForm(AOwner) {
    SetName("DlgSetValue");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The client size fits the layout: the buttons end at 161 + 25 = 186, which leaves 10 pixels
    // below them within 196.
    SetClientWidth(387);
    SetClientHeight(196);
    Font()->SetName("Tahoma");
    // A negative font height gives the character height in pixels, without the internal leading.
    Font()->SetHeight(-13);
    // This stays Base64 until FormCreate decodes it along with the labels.
    SetCaption(CaptionDialog);

    BuildLayout(this, DlgSetValueLayout());
    Label2 = LayoutControl<TLabel>(this, "Label2");
    Label1 = LayoutControl<TLabel>(this, "Label1");
    Edit0 = LayoutControl<TEdit>(this, "Edit0");
    Label3 = LayoutControl<TLabel>(this, "Label3");
    Edit1 = LayoutControl<TEdit>(this, "Edit1");
    OKBtn = LayoutControl<TButton>(this, "OKBtn");
    CancelBtn = LayoutControl<TButton>(this, "CancelBtn");

    Label2->Font()->SetName("Arial");
    Label2->Font()->SetHeight(-19);
    Label2->Font()->SetColor(clNavy);
    // Both entries are masked, so FormCloseQuery's match check is the only way the user can see a
    // typing slip.
    Edit0->SetPasswordChar('*');
    Edit1->SetPasswordChar('*');
    // OK answers Enter and Cancel answers Escape. Each sets the modal result that ends ShowModal
    // and that FormCloseQuery inspects.
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
}

bool TDlgSetValue::Execute() {
    // True only for OK. FormCloseQuery keeps the dialog open until the checks pass, so a true
    // result means the password passed them.
    return ShowModal() == mrOk;
}

std::string TDlgSetValue::GetPassword() const {
    // The text is converted to the code page; FormCloseQuery has already checked that every
    // character fits it.
    return Utf8ToAnsi(Edit0->Text());
}

void TDlgSetValue::FormCreate(TObject* /*Sender*/) {
    SetCaption(DecodeCaption(Caption()));
    // Every label the form owns is decoded, so any label added to the table needs a Base64
    // caption.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(Components(i)))
            label->SetCaption(DecodeCaption(label->Caption()));
}

void TDlgSetValue::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) {
    // Cancel and the close box leave unchecked.
    if (ModalResult() != mrOk)
        return;
    std::string message;
    // Characters, not bytes: each of them becomes one byte of the stored password.
    if (Utf8Length(Edit0->Text()) < static_cast<size_t>(MinPasswordLength))
        message = "Слишком короткий пароль";
    else if (Edit0->Text() != Edit1->Text())
        message = "Пароли не совпадают";
    else if (const TAnsiCheck check = CheckUtf8ForAnsi(Edit0->Text()); !check)
        // A character the code page cannot hold would be digested as something else than was typed.
        message = AnsiFaultMessage(Edit0, check) + ". Выберите другой пароль";
    // No message means every check passed, and the dialog closes with OK.
    if (message.empty())
        return;
    MessageDlg(message, mtError, {mbOK});
    // Keeps the dialog open with both entries as typed, so the user can correct them.
    CanClose = false;
}
