/*
 * Implements the base settings window. FormCreate builds the title, gets the settings helper and
 * runs LoadSettings. LoadSettings reads or creates the file, sets or asks for the access password,
 * and only then keeps the tree in FParams and fills the controls. Controls are tied to tree values
 * by their Hint path: BindingOf picks one of four shared, stateless binding objects per control,
 * and the fill, check and store walks go through the owned components in order. FModified, set by
 * CommonControlChange except while FLoading is set, decides whether closing asks to save.
 */
#include "forms/Relayer2SettingsNoServiceBase.h"

#include <limits>

#include "forms/PasswordSetForm.h"
#include "forms/Pswd.h"
#include "platform/base/Classes.h"
#include "platform/base/ProgramPath.h"
#include "platform/gui/Dialogs.h"
#include "share/units32/AnsiStrings.h"
#include "share/units32/NumberText.h"
#include "share/units32/Utility.h"

namespace {

constexpr char AboutText[] = "www.kestrel-loyalty.example";
constexpr char CorruptFileMessage[] = "Испорчен файл настроек, запуск программы невозможен";
constexpr char QuitStartQuestion[] = "Запуск программы не может быть продолжен, завершить программу?";
constexpr char SaveQuestion[] = "Сохранить изменения настроек?";
constexpr char NewPasswordNotice[] = "Новый пароль вступит в силу после сохранения настроек";

// Both upper bounds are int64 so that one CheckIntegerEdit signature serves 32-bit and 64-bit
// values; the lower bound passed is always 0.
constexpr int64_t MaxInteger32 = std::numeric_limits<int32_t>::max();
constexpr int64_t MaxInteger64 = std::numeric_limits<int64_t>::max();

// A Hint is UTF-8 like every control text; the tree's names are Windows-1251.
std::string HintPath(const TControl* control) {
    return Utf8ToAnsi(control->Hint());
}

// The kind a new value of an edit gets.
TParamValueKind EditValueKind(int tag) {
    switch (tag) {
    case 1:
    case 2:
        return TParamValueKind::Integer;
    case 3:
        return TParamValueKind::Int64;
    default:
        return TParamValueKind::String;
    }
}

bool IsIntegerTag(int tag) {
    return tag == 1 || tag == 2 || tag == 3;
}

// Only the first occurrence is replaced, and a missing one leaves the text as it was.
void ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
    if (const auto pos = text.find(what); pos != std::string::npos)
        text.replace(pos, what.size(), with);
}

// The warning box is modal, so focus moves to the control only after the user has dismissed it.
void ShowFault(TWinControl* control, const std::string& message) {
    MessageDlg(message, mtWarning, {mbOK});
    control->SetFocus();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Check helpers

std::string FieldCaption(const TControl* Control, const TLabel* Label) {
    return Label ? Label->Caption() : Control->Hint();
}

// Only an empty string fails; a text of spaces passes.
bool CheckTextNotEmpty(TCustomEdit* Control, TLabel* Label) {
    if (!Control->Text().empty())
        return true;
    ShowFault(Control, "Укажите " + FieldCaption(Control, Label));
    return false;
}

// The tests run in order and the first that fails sets the message: empty, not an int64 (such as
// "12a" or a number past the 64-bit range), below Min, above Max. The %%s in the Format strings
// survives as %s so that ReplaceFirst can put the caption there. With Text "5", Min 10 and Caption
// "Port", the message names Port and the bound 10.
bool CheckIntegerText(const std::string& Text, const std::string& Caption, std::string& Message, int64_t Min,
                      int64_t Max) {
    Message.clear();
    int64_t number = 0;
    if (Text.empty())
        Message = "Укажите %s";
    else if (!TryStrToInt64(Text, number))
        Message = "Неверное значение для %s, введите число";
    else if (number < Min)
        Message =
            Format("Слишком маленькое значение для %%s, введите значение не меньше %lld", static_cast<long long>(Min));
    else if (number > Max)
        Message =
            Format("Слишком большое значение для %%s, введите значение не более %lld", static_cast<long long>(Max));
    if (!Message.empty() && !Caption.empty())
        ReplaceFirst(Message, "%s", Caption);
    return Message.empty();
}

bool CheckIntegerEdit(TEdit* Edit, TLabel* Label, int64_t Min, int64_t Max) {
    std::string message;
    const bool result = CheckIntegerText(Edit->Text(), FieldCaption(Edit, Label), message, Min, Max);
    if (!result)
        ShowFault(Edit, message);
    return result;
}

// TAnsiCheck tests true when the text fits. On failure it is passed on, so the message can say
// what did not fit.
bool CheckAnsiText(TCustomEdit* Control, TLabel* Label) {
    const TAnsiCheck check = CheckUtf8ForAnsi(Control->Text());
    if (check)
        return true;
    ShowFault(Control, AnsiFaultMessage(Control, check) + ". Исправьте поле «" + FieldCaption(Control, Label) + "»");
    return false;
}

// Any edit with a password character counts as masked, whichever check failed.
std::string AnsiFaultMessage(const TWinControl* Control, const TAnsiCheck& Check) {
    if (const auto* edit = dynamic_cast<const TEdit*>(Control); edit && edit->PasswordChar() != 0)
        return "Пароль содержит символ, который нельзя сохранить в файле настроек";
    return AnsiCheckMessage(Check);
}

// Example: work area (0,0)-(1920,1040), outer size 639 by 800, sizeable. The height becomes 980,
// top (1040-980)/2 = 30 and left (1920-639)/2 = 640, giving (640,30)-(1279,1010). A form taller
// than the area gets top 0 and runs past the bottom.
TRect FormShowBounds(const TRect& WorkArea, int Width, int Height, bool Sizeable) {
    if (Sizeable)
        Height = WorkArea.Bottom - WorkArea.Top - 60;
    const int top = std::max((WorkArea.Top + WorkArea.Bottom - Height) / 2, WorkArea.Top);
    const int left = std::max((WorkArea.Left + WorkArea.Right - Width) / 2, WorkArea.Left);
    return TRect{left, top, left + Width, top + Height};
}

// ---------------------------------------------------------------------------------------------
// TFormSettingsBaseNoService

TFormSettingsBaseNoService::TFormSettingsBaseNoService(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Relayer 2 режим настроек");
    SetClientWidth(639);
    SetClientHeight(752);
    Font()->SetName("Tahoma");
    Font()->SetHeight(-13);
    Font()->SetColor(clWindowText);
    Font()->SetStyle(0);
    SetPosition(poDesigned);
    SetIcon("system/settings");

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
}

TFormSettingsBaseNoService::~TFormSettingsBaseNoService() = default;

std::string TFormSettingsBaseNoService::GetAboutText() {
    return AboutText;
}

// FParams is null when loading stopped before the tree was kept, and then there is nothing to
// fill.
void TFormSettingsBaseNoService::LoadControls() {
    if (FParams)
        FillControlsFrom(*FParams);
}

bool TFormSettingsBaseNoService::ValidateControls() {
    return CheckBoundControls();
}

// Needs FParams set; SaveSettings checks that before it calls here.
void TFormSettingsBaseNoService::SaveControls() {
    StoreControlsTo(*FParams);
}

void TFormSettingsBaseNoService::AfterSave() {}

void TFormSettingsBaseNoService::AfterLoad() {}

void TFormSettingsBaseNoService::MergeSettings(const TParamSection& Source, TParamSection& Target) {
    MergeListSections(Source, Target);
}

void TFormSettingsBaseNoService::InitNewSettings(TParamSection& /*Tree*/) {}

// The true argument makes GetSection create each section. LoadSettings calls this for a new tree
// only when the helper has a merge source.
void TFormSettingsBaseNoService::CreateListSections(TParamSection& Tree) {
    Tree.GetSection("ScriptLibrary", true);
    Tree.GetSection("EmailSettings", true);
}

void TFormSettingsBaseNoService::SetupControls() {}

void TFormSettingsBaseNoService::AfterShow() {}

void TFormSettingsBaseNoService::BeforeDestroyForm() {}

// The path set here is the one ReadSettingsFile and WriteSettingsFile use, so this must run first,
// as it does in LoadSettings.
bool TFormSettingsBaseNoService::SettingsFileExists() {
    FSettingsPath = GetProgramFolder() + FSettingsHelper->GetFileName();
    return FileExists(FSettingsPath);
}

std::unique_ptr<TParamSection> TFormSettingsBaseNoService::ReadSettingsFile() {
    return LoadSettingsFile(FSettingsPath, FSettingsHelper->GetSeed());
}

void TFormSettingsBaseNoService::WriteSettingsFile(const TParamSection& Tree) {
    SaveSettingsFile(FSettingsPath, Tree, FSettingsHelper->GetSeed());
}

std::string TFormSettingsBaseNoService::GetCorruptFileMessage() {
    return CorruptFileMessage;
}

TSettingsHelperClass TFormSettingsBaseNoService::GetSettingsHelperClass() {
    return SettingsHelperClass<TSettingsHelper>();
}

std::string TFormSettingsBaseNoService::GetProgramFolder() {
    return ExtractFilePath(ProgramFileName());
}

// ---------------------------------------------------------------------------------------------
// Life of the form

void TFormSettingsBaseNoService::FormCreate(TObject* /*Sender*/) {
    // Every start-up failure ends here, so the window is never shown without its settings.
    try {
        SetCaption(Caption() + ". Версия " + GetFileVersionText("") + " © " + GetAboutText());
        FSettingsHelper = GetSettingsHelperClass()();
        SetupControls();
        // Copied after the version and address have been appended, so the password dialogs carry
        // the full title.
        PromptCaption = Caption();
        // Set before LoadSettings, whose password check judges the entry against the blocks this
        // mask names.
        SetAcceptedBlockMask(DigestBlockMask);
        LoadSettings();
    } catch (const std::exception& E) {
        // EAbort means the user chose to quit, so it ends the start without a message.
        if (!dynamic_cast<const EAbort*>(&E))
            MessageDlg(E.what(), mtError, {mbOK});
        // The window stays hidden and the application is told to end.
        Application->SetShowMainForm(false);
        Application->Terminate();
    }
}

// exists and loaded are kept apart so that an unreadable existing file is reported rather than
// replaced by a fresh one. A null tree from ReadSettingsFile counts as unreadable.
void TFormSettingsBaseNoService::LoadSettings() {
    bool exists = false;
    bool loaded = false;
    std::unique_ptr<TParamSection> tree;
    try {
        exists = SettingsFileExists();
        if (exists) {
            tree = ReadSettingsFile();
            loaded = tree != nullptr;
        }
    } catch (...) {
        // Whatever went wrong while reading, the file is unusable; reported below.
    }
    if (!loaded && exists)
        throw Exception(GetCorruptFileMessage());
    if (!loaded) {
        // A brand-new tree is written at once, before any password is set, and SetFirstPassword
        // writes it again.
        tree = std::make_unique<TParamSection>("\\");
        InitNewSettings(*tree);
        if (FSettingsHelper->HasMergeSource())
            CreateListSections(*tree);
        WriteSettingsFile(*tree);
    }
    // A tree without a password record gets one first. VerifyPassword then still asks for it, so
    // the user types the new password once more.
    if (!tree->ValueExists(PasswordValuePath))
        SetFirstPassword(*tree);
    VerifyPassword(*tree);
    // The tree is kept only after the password check succeeded. After a failed check FParams stays
    // null, and SaveSettings and ButtonNewValueClick find no tree.
    FParams = std::move(tree);
    MergeSecondFile();
    AfterLoad();
    // While FLoading is set, change events raised by filling (check boxes and radio groups call
    // their OnClick) do not mark the form modified. The catch clears the flag before passing the
    // error on.
    FLoading = true;
    try {
        LoadControls();
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
}

void TFormSettingsBaseNoService::SetFirstPassword(TParamSection& Tree) {
    {
        // The dialog repeats until it closes with OK: declining the quit question shows it again,
        // and accepting raises EAbort. The record is built while the dialog still exists, since
        // GetPassword reads from it, and the file is written after the dialog is freed.
        TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
        while (!dialog->Execute())
            if (MessageDlg(QuitStartQuestion, mtWarning, mbYesNo) == mrYes)
                throw EAbort();
        StorePasswordRecord(Tree, BuildPasswordRecord(dialog->GetPassword()));
    }
    WriteSettingsFile(Tree);
}

void TFormSettingsBaseNoService::MergeSecondFile() {
    if (!FSettingsHelper->HasMergeSource())
        return;
    // The second file sits in the same folder and is read with its own seed; a missing one is no
    // error.
    const std::string mergePath = GetProgramFolder() + FSettingsHelper->GetMergeFileName();
    if (!FileExists(mergePath))
        return;
    try {
        const std::unique_ptr<TParamSection> source = LoadSettingsFile(mergePath, FSettingsHelper->GetMergeSeed());
        MergeSettings(*source, *FParams);
    } catch (...) {
        // A second file that cannot be read or merged is skipped.
    }
}

void TFormSettingsBaseNoService::PlaceInWorkArea() {
    // Outer Width and Height go in, and only a sizeable form has its height changed.
    const TRect bounds = FormShowBounds(Monitor().WorkareaRect(), Width(), Height(), BorderStyle() == bsSizeable);
    SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

void TFormSettingsBaseNoService::FrameArrived() {
    // The window manager's frame came after FormShow had placed the window by an outer size
    // without it.
    PlaceInWorkArea();
}

// FModified is cleared last, so changes raised while placing the window or in AfterShow do not
// count as user edits.
void TFormSettingsBaseNoService::FormShow(TObject* /*Sender*/) {
    PlaceInWorkArea();
    AfterShow();
    FModified = false;
}

// When nothing changed, no question is asked and the window closes. Yes closes only when
// SaveSettings succeeded; No clears FModified and closes without writing; any other answer keeps
// the window open.
void TFormSettingsBaseNoService::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) {
    if (!FModified)
        return;
    switch (MessageDlg(SaveQuestion, mtConfirmation, mbYesNoCancel)) {
    case mrYes:
        try {
            CanClose = SaveSettings();
        } catch (...) {
            // The file could not be written: the old one is intact and the changes stay on screen.
            CanClose = false;
            Application->HandleException(this);
        }
        break;
    case mrNo:
        FModified = false;
        break;
    default:
        CanClose = false;
        break;
    }
}

// Validation runs before SaveControls, so a rejected field leaves the tree unchanged. FModified is
// cleared only after the file has been written, so a write error keeps the changes marked.
bool TFormSettingsBaseNoService::SaveSettings() {
    if (!FParams)
        throw Exception(GetCorruptFileMessage());
    if (!ValidateControls())
        return false;
    SaveControls();
    WriteSettingsFile(*FParams);
    FModified = false;
    AfterSave();
    return true;
}

void TFormSettingsBaseNoService::FormDestroy(TObject* /*Sender*/) {
    BeforeDestroyForm();
    FreeObjects(FParams, FSettingsHelper);
}

void TFormSettingsBaseNoService::CommonControlChange(TObject* /*Sender*/) {
    if (!FLoading)
        FModified = true;
}

// Codes below 32, such as backspace, pass so that editing keys keep working. Any other non-digit,
// bytes 128 to 255 included, is swallowed by setting Key to 0.
void TFormSettingsBaseNoService::DigitsOnlyKeyPress(TObject* /*Sender*/, char& Key) {
    const auto code = static_cast<unsigned char>(Key);
    if (code < 32 || (Key >= '0' && Key <= '9'))
        return;
    Key = 0;
}

// ---------------------------------------------------------------------------------------------
// Password

TPasswordRecord TFormSettingsBaseNoService::BuildPasswordRecord(const std::string& Password) {
    return ::BuildPasswordRecord(Password);
}

// ReadPasswordRecord loads the tree's record into the shared check, and a false result is reported
// as a damaged file.
void TFormSettingsBaseNoService::VerifyPassword(const TParamSection& Tree) {
    if (!ReadPasswordRecord(Tree, PasswordCheck()))
        throw Exception(GetCorruptFileMessage());
    PromptPassword();
}

// The current password is asked first, and its EAbort or EWrongPassword leaves the handler before
// the new-password dialog appears. The new record goes only into the tree, and the form is marked
// modified so that closing asks to save it.
void TFormSettingsBaseNoService::ButtonNewValueClick(TObject* /*Sender*/) {
    if (!FParams)
        return;
    VerifyPassword(*FParams);
    TComponentPtr<TDlgSetValue> dialog(CreateForm<TDlgSetValue>(Application));
    if (!dialog->Execute())
        return;
    StorePasswordRecord(*FParams, BuildPasswordRecord(dialog->GetPassword()));
    CommonControlChange(this);
    MessageDlg(NewPasswordNotice, mtInformation, {mbOK});
}

// ---------------------------------------------------------------------------------------------
// Binding

TLabel* TFormSettingsBaseNoService::FindCaptionLabel(const TControl* Control) const {
    // The first four characters are dropped as the kind prefix, whatever they are: MemoNotes looks
    // for LabelNotes. A name of four characters or fewer has no label.
    const std::string& name = Control->Name();
    if (name.size() <= 4)
        return nullptr;
    return dynamic_cast<TLabel*>(FindComponent("Label" + name.substr(4)));
}

namespace {

// What the three walks do with one kind of bound control.
class TBinding {
public:
    virtual ~TBinding() = default;
    virtual void Fill(TControl* control, const TParamSection& section) const = 0;
    // False when the control's value cannot be saved; the message was shown and the control focused.
    virtual bool Check(TFormSettingsBaseNoService& /*form*/, TControl* /*control*/) const { return true; }
    virtual void Store(TControl* control, TParamSection& section) const = 0;
};

// Edits and memos: their text, whatever kind the value has.
class TTextBinding : public TBinding {
public:
    void Fill(TControl* control, const TParamSection& section) const override {
        // A value missing from the tree gives an empty text.
        control->SetText(AnsiToUtf8(section.ReadString(HintPath(control), "")));
    }
    void Store(TControl* control, TParamSection& section) const override {
        // An empty text removes the value instead of storing an empty string. NewValueKind is the
        // kind handed to GetValue for a value it has to create.
        const std::string path = HintPath(control);
        const std::string text = control->Text();
        if (!text.empty())
            section.GetValue(path, true, NewValueKind(control)).SetAsString(Utf8ToAnsi(text));
        else if (section.ValueExists(path))
            section.DestroyValue(path);
    }

protected:
    virtual TParamValueKind NewValueKind(const TControl* control) const = 0;
    // Read-only fields are stored too, so their text must fit the file's code page as well.
    static bool CheckCodePage(TFormSettingsBaseNoService& form, TCustomEdit* edit) {
        return CheckAnsiText(edit, form.FindCaptionLabel(edit));
    }
};

class TEditBinding : public TTextBinding {
public:
    // The code page is checked even for read-only edits, because they are stored too. Then the Tag
    // decides, but an existing value's kind overrides it: a Tag 3 edit bound to an existing
    // Integer value is held to 2147483647, so 3000000000 is refused. Negative numbers always fail,
    // since the minimum is 0.
    bool Check(TFormSettingsBaseNoService& form, TControl* control) const override {
        auto* edit = static_cast<TEdit*>(control);
        if (!CheckCodePage(form, edit))
            return false;
        if (edit->ReadOnly())
            return true;
        TLabel* label = form.FindCaptionLabel(edit);
        const int tag = edit->Tag();
        if (!IsIntegerTag(tag))
            return CheckTextNotEmpty(edit, label);
        // Tag 2 allows an empty field, which Store then removes from the tree.
        if (tag == 2 && edit->Text().empty())
            return true;
        // A 32-bit value would turn a larger number into 0.
        TParamValueKind kind = EditValueKind(tag);
        if (form.Params())
            if (const TParamValue* value = form.Params()->FindValue(HintPath(edit)))
                kind = value->Kind();
        return CheckIntegerEdit(edit, label, 0, kind == TParamValueKind::Integer ? MaxInteger32 : MaxInteger64);
    }

protected:
    TParamValueKind NewValueKind(const TControl* control) const override { return EditValueKind(control->Tag()); }
};

class TMemoBinding : public TTextBinding {
public:
    bool Check(TFormSettingsBaseNoService& form, TControl* control) const override {
        auto* memo = static_cast<TMemo*>(control);
        if (!CheckCodePage(form, memo))
            return false;
        // Only a writable memo with Tag 1 must be filled in.
        return memo->ReadOnly() || memo->Tag() != 1 || CheckTextNotEmpty(memo, form.FindCaptionLabel(memo));
    }

protected:
    // A memo holds text whatever its Tag says about checking it.
    TParamValueKind NewValueKind(const TControl* /*control*/) const override { return TParamValueKind::String; }
};

class TCheckBoxBinding : public TBinding {
public:
    void Fill(TControl* control, const TParamSection& section) const override {
        auto* checkBox = static_cast<TCheckBox*>(control);
        // A missing value leaves the box unchecked.
        checkBox->SetChecked(section.ReadBoolean(HintPath(control), false));
        // Dependent controls follow the loaded state even when it did not change.
        if (checkBox->OnClick)
            checkBox->OnClick(checkBox);
    }
    void Store(TControl* control, TParamSection& section) const override {
        section.GetValue(HintPath(control), true, TParamValueKind::Boolean)
            .SetAsBoolean(static_cast<TCheckBox*>(control)->Checked());
    }
};

class TRadioGroupBinding : public TBinding {
public:
    void Fill(TControl* control, const TParamSection& section) const override {
        auto* radioGroup = static_cast<TRadioGroup*>(control);
        // A missing value selects item 0.
        radioGroup->SetItemIndex(section.ReadInteger(HintPath(control), 0));
        if (radioGroup->OnClick)
            radioGroup->OnClick(radioGroup);
    }
    void Store(TControl* control, TParamSection& section) const override {
        section.GetValue(HintPath(control), true, TParamValueKind::Integer)
            .SetAsInteger(static_cast<TRadioGroup*>(control)->ItemIndex());
    }
};

// The one place that tells the kinds apart: the binding of a bound control, nullptr for a
// component that is no bound control of a bindable kind (a label with a Hint, say).
const TBinding* BindingOf(TComponent* component) {
    // The four bindings are function-local statics, built once and shared by every control. A
    // control without a Hint is never bound, whatever its kind.
    static const TEditBinding edit;
    static const TMemoBinding memo;
    static const TCheckBoxBinding checkBox;
    static const TRadioGroupBinding radioGroup;
    auto* control = dynamic_cast<TControl*>(component);
    if (!control || control->Hint().empty())
        return nullptr;
    if (dynamic_cast<TEdit*>(control))
        return &edit;
    if (dynamic_cast<TMemo*>(control))
        return &memo;
    if (dynamic_cast<TCheckBox*>(control))
        return &checkBox;
    if (dynamic_cast<TRadioGroup*>(control))
        return &radioGroup;
    return nullptr;
}

// Only a control that is visible and enabled itself (its parents are not asked) is checked and stored.
bool InUse(const TControl* control) {
    return control->Visible() && control->Enabled();
}

} // namespace

// Every bound control is filled, hidden and disabled ones included, although the check and store
// walks skip those.
void TFormSettingsBaseNoService::FillControlsFrom(const TParamSection& Section) {
    for (int i = 0; i < ComponentCount(); ++i)
        if (const TBinding* binding = BindingOf(Components(i)))
            binding->Fill(static_cast<TControl*>(Components(i)), Section);
}

// Stops at the first failing control, so only one message is shown and that control keeps the
// focus.
bool TFormSettingsBaseNoService::CheckBoundControls() {
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* control = static_cast<TControl*>(Components(i));
        if (const TBinding* binding = BindingOf(control); binding && InUse(control) && !binding->Check(*this, control))
            return false;
    }
    return true;
}

// A control skipped here leaves its value in the tree as it was, neither updated nor removed.
void TFormSettingsBaseNoService::StoreControlsTo(TParamSection& Section) {
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* control = static_cast<TControl*>(Components(i));
        if (const TBinding* binding = BindingOf(control); binding && InUse(control))
            binding->Store(control, Section);
    }
}
