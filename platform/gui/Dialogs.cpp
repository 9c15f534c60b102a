/*
 * Builds the standard message dialog and the one-line input dialog from ordinary forms and
 * controls, and sizes them from the dialog units of the form's font. A message form takes its
 * title and picture from the message type. It keeps only the requested buttons, in ButtonKinds
 * order, and picks the Enter and Esc buttons among them. CreateMessageDialog builds one and runs
 * DoCreate, and MessageDlg then shows it modally. InputQuery builds its form inline and lists it
 * in InputDialogs while it exists, so StandardDialogKind can tell it apart from other plain forms.
 */
#include "platform/gui/Dialogs.h"

#include <algorithm>

#include "platform/gui/Backend.h"

namespace {

// One button kind: the set member it answers to, its caption, the component name the button gets,
// and the modal result a click sets on the form.
struct TButtonKind {
    TMsgDlgBtn Button;
    const char* Caption;
    const char* Name;
    int ModalResult;
};

// In the order the original dialog shows them.
const TButtonKind ButtonKinds[] = {
    {mbYes, "&Да", "Yes", mrYes},
    {mbNo, "&Нет", "No", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Отмена", "Cancel", mrCancel},
};

// The dialog caption for each message type.
const char* TitleOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return "Внимание";
    case mtError:
        return "Ошибка";
    case mtInformation:
        return "Информация";
    case mtConfirmation:
        return "Подтвердите";
    }
    return "";
}

// The resource name given to TImage::SetPicture for the dialog's icon.
const char* PictureOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return "system/warning";
    case mtError:
        return "system/error";
    case mtInformation:
        return "system/information";
    case mtConfirmation:
        return "system/question";
    }
    return "";
}

// The dialog units of a font: the average width of the Latin letters and the line height.
TSize DialogUnits(const TFont& font) {
    // The 52 letters are measured in one run and the width is divided by 52, which averages a
    // proportional font. A 312-pixel run gives a unit width of 6, and integer division drops any
    // remainder.
    const TSize letters = Backend::TextExtent(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return TSize{letters.Width / 52, Backend::LineHeight(font)};
}

// The input dialogs that exist now.
std::vector<const TForm*>& InputDialogs() {
    // A function-local static, so the list exists on first use. InputQuery adds its form here and
    // removes it again on return.
    static std::vector<const TForm*> dialogs;
    return dialogs;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TMessageForm

// Laid out in the dialog units of its font: the icon and the text (wrapped at half the screen's
// width) side by side, the buttons centred in a row below.
TMessageForm::TMessageForm(TComponent* AOwner, const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons)
    : TForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(TitleOf(type));
    // With an empty set OK is used, so buttonCount below is at least 1 and the button group width
    // never goes negative.
    if (buttons.Empty())
        buttons = TMsgDlgButtons{mbOK};

    const TSize units = DialogUnits(*Font());
    // Horizontal sizes are in quarters of the unit width and vertical sizes in eighths of the line
    // height. With a 6-pixel unit width, the margin is 8 × 6 / 4 = 12 pixels.
    const int horzMargin = MulDiv(8, units.Width, 4);
    const int vertMargin = MulDiv(8, units.Height, 8);
    const int horzSpacing = MulDiv(10, units.Width, 4);
    const int vertSpacing = MulDiv(10, units.Height, 8);
    const int buttonHeight = MulDiv(14, units.Height, 8);
    const int buttonSpacing = MulDiv(4, units.Width, 4);
    // Every button gets one shared width: at least 50 quarter-units, widened to the longest shown
    // caption measured without its accelerator marker, plus 8 pixels.
    int buttonWidth = MulDiv(50, units.Width, 4);
    int buttonCount = 0;
    for (const TButtonKind& kind : ButtonKinds)
        if (buttons.Contains(kind.Button)) {
            ++buttonCount;
            buttonWidth =
                std::max(buttonWidth, Backend::TextExtent(*Font(), WithoutAccelerators(kind.Caption)).Width + 8);
        }

    const std::string text = ValidText(message);
    // The text is measured wrapped at half the screen width, and the label gets exactly this size.
    // An empty message is measured as one space, so the text row keeps a line's height.
    const TSize textSize = Backend::TextExtent(*Font(), text.empty() ? " " : text, ScreenObject().Width() / 2);
    const int iconTextWidth = textSize.Width + 32 + horzSpacing;
    const int iconTextHeight = std::max(32, textSize.Height);
    // For three 75-pixel buttons with 6-pixel spacing: 3·75 + 2·6 = 237.
    const int buttonGroupWidth = buttonWidth * buttonCount + buttonSpacing * (buttonCount - 1);
    SetClientWidth(std::max(iconTextWidth, buttonGroupWidth) + horzMargin * 2);
    SetClientHeight(iconTextHeight + buttonHeight + vertSpacing + vertMargin * 2);

    auto* image = new TImage(this);
    image->SetName("Image");
    image->SetParent(this);
    image->SetPicture(PictureOf(type));
    image->SetBounds(horzMargin, vertMargin, 32, 32);

    auto* label = new TLabel(this);
    label->SetName("Message");
    label->SetParent(this);
    label->SetWordWrap(true);
    // The left edge comes to horzMargin + 32 + horzSpacing, just right of the 32-pixel icon.
    label->SetBounds(iconTextWidth - textSize.Width + horzMargin, vertMargin, textSize.Width, textSize.Height);
    label->SetCaption(text);

    // Enter goes to OK if present, else to Yes. If neither is in the set, no button is default.
    const TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : mbYes;
    // Esc goes to Cancel, else No, else OK. With Yes alone, no button is the cancel one.
    const TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel : buttons.Contains(mbNo) ? mbNo : mbOK;
    // The row starts so that it is centred in the client width. Each button then advances by one
    // width plus spacing.
    int x = (ClientWidth() - buttonGroupWidth) / 2;
    for (const TButtonKind& kind : ButtonKinds) {
        if (!buttons.Contains(kind.Button))
            continue;
        auto* button = new TButton(this);
        button->SetName(kind.Name);
        button->SetParent(this);
        button->SetCaption(kind.Caption);
        button->SetModalResult(kind.ModalResult);
        button->SetDefault(kind.Button == defaultButton);
        button->SetCancel(kind.Button == cancelButton);
        button->SetBounds(x, iconTextHeight + vertMargin + vertSpacing, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
    }
}

// Always an error dialog with a single OK button, owned by the application. The caption from the
// base constructor is replaced by the application title.
TErrorBox::TErrorBox(const std::string& message) : TMessageForm(&ApplicationObject(), message, mtError, {mbOK}) {
    SetCaption(ApplicationObject().Title());
}

TMessageForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
    auto* form = new TMessageForm(&ApplicationObject(), message, type, buttons);
    // DoCreate ends the form's loading, realigns it and runs OnCreate, so the caller gets a
    // finished form to adjust before showing it.
    form->DoCreate();
    return form;
}

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/) {
    TComponentPtr<TMessageForm> form(CreateMessageDialog(message, type, buttons));
    // Returns the modal result: the clicked button's result, or mrCancel when the form closed
    // without one.
    return form->ShowModal();
}

std::string StandardDialogKind(const TForm* form) {
    // TErrorBox is tested before TMessageForm because it derives from it. A form that is neither,
    // and not listed as an input dialog, gives an empty string.
    if (dynamic_cast<const TErrorBox*>(form))
        return "error";
    if (dynamic_cast<const TMessageForm*>(form))
        return "message";
    const auto& inputs = InputDialogs();
    if (std::find(inputs.begin(), inputs.end(), form) != inputs.end())
        return "input";
    return "";
}

// ---------------------------------------------------------------------------------------------
// Input dialog

// The prompt above the edit, OK and Cancel below, in the dialog units of the form's font.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    // The form stays in InputDialogs for this call only. TForget's destructor removes it on every
    // way out, including an exception from ShowModal.
    TComponentPtr<TForm> form(CreateForm<TForm>(&ApplicationObject()));
    InputDialogs().push_back(form.get());
    struct TForget {
        const TForm* Form;
        ~TForget() { std::erase(InputDialogs(), Form); }
    } forget{form.get()};

    const TSize units = DialogUnits(*form->Font());
    form->SetBorderStyle(bsDialog);
    form->SetCaption(caption);
    form->SetClientWidth(MulDiv(180, units.Width, 4));
    form->SetPosition(poScreenCenter);

    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    // Wrapping first, so that the label keeps the width it is given and wraps only there.
    label->SetWordWrap(true);
    // The label and the edit span 164 of the form's 180 quarter-units, leaving 8 on each side.
    label->SetBounds(MulDiv(8, units.Width, 4), MulDiv(8, units.Height, 8), MulDiv(164, units.Width, 4), 0);
    label->SetConstraints(TSizeConstraints{0, 0, MulDiv(164, units.Width, 4), 0});
    label->SetCaption(prompt);

    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    // The edit sits 5 pixels below the label's height as it is after the caption is set, so a
    // longer prompt pushes it down. The edit keeps its own height.
    edit->SetBounds(label->Left(), label->Top() + label->Height() + 5, MulDiv(164, units.Width, 4), edit->Height());
    edit->SetMaxLength(255);
    edit->SetText(value);
    edit->SelectAll();

    const int buttonTop = edit->Top() + edit->Height() + 15;
    const int buttonWidth = MulDiv(50, units.Width, 4);
    const int buttonHeight = MulDiv(14, units.Height, 8);
    auto* ok = new TButton(form.get());
    ok->SetParent(form.get());
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    // OK at 38 and Cancel at 92 quarter-units, each 50 wide with 4 between, which centres the
    // pair: 38 + 50 + 4 + 50 + 38 = 180.
    ok->SetBounds(MulDiv(38, units.Width, 4), buttonTop, buttonWidth, buttonHeight);
    auto* cancel = new TButton(form.get());
    cancel->SetParent(form.get());
    cancel->SetCaption("Отмена");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(MulDiv(92, units.Width, 4), buttonTop, buttonWidth, buttonHeight);
    form->SetClientHeight(buttonTop + buttonHeight + 13);

    // Any result other than mrOk, such as Esc or closing the window, leaves value as it was.
    if (form->ShowModal() != mrOk)
        return false;
    value = edit->Text();
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string value = defaultValue;
    // The return value is not needed: value is overwritten only on OK, so any other outcome
    // returns defaultValue.
    InputQuery(caption, prompt, value);
    return value;
}
