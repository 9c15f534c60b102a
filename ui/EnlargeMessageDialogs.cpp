/*
 * Enlarges the library's message dialogs and its input dialog. A static object's constructor
 * creates one TEnlargeMsgDlg before main and registers its ActiveFormChange with the screen; its
 * destructor unregisters and frees it after main. On each change of active form, ActiveFormChange
 * picks out the dialogs, and EnlargeDialog scales each one by its old font against the configured
 * one, gives it the configured font and centres it. The four configuration globals are read afresh
 * at every adjustment.
 */
#include "ui/EnlargeMessageDialogs.h"

#include "ui/EnlargeScale.h"

#include <memory>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

int MsgDlgFontSize = 12;
std::string MsgDlgFontName = "Arial";
bool MsgDlgFontBold = true;
bool MsgDlgCenterOnMainForm = false;

namespace {

// A function-local static, so the holder is built on first use, however early this file's static
// initialiser calls it.
std::unique_ptr<TEnlargeMsgDlg>& Hook() {
    static std::unique_ptr<TEnlargeMsgDlg> hook;
    return hook;
}

// Sets the configured face, size and (when asked for) the bold style.
void ApplyConfiguredFont(TFont* font) {
    font->SetName(MsgDlgFontName);
    font->SetSize(MsgDlgFontSize);
    if (MsgDlgFontBold)
        font->SetStyle(fsBold);
}

// The unit's lifetime: initialised before main, finalised after main has returned.
struct TUnitLifetime {
    TUnitLifetime() { EnlargeMessageDialogsInitialization(); }
    ~TUnitLifetime() { EnlargeMessageDialogsFinalization(); }
    TUnitLifetime(const TUnitLifetime&) = delete;
    TUnitLifetime& operator=(const TUnitLifetime&) = delete;
};

const TUnitLifetime UnitLifetime;

} // namespace

void TEnlargeMsgDlg::ActiveFormChange(TObject* /*Sender*/) {
    TForm* form = ScreenObject().ActiveForm();
    if (!form)
        return;
    const std::string className = form->ClassName();
    // A message dialog is adjusted only while its Tag is 0. The input dialog is recognised by its
    // plain TForm class, empty name and exactly four controls.
    if (className == "TMessageForm" && form->Tag() == 0)
        EnlargeDialog(form);
    else if (className == "TForm" && form->Name().empty() && form->ControlCount() == 4)
        EnlargeDialog(form);
}

void TEnlargeMsgDlg::EnlargeDialog(TForm* form) {
    auto* message = dynamic_cast<TLabel*>(form->FindComponent("Message"));
    // Auto size is off while the form is scaled and is turned back on once the configured font is
    // in place.
    if (message)
        message->SetAutoSize(false);

    if (form->ClassName() == "TForm") {
        // The input dialog: its prompt spans the width of its edit.
        TLabel* label = nullptr;
        TEdit* edit = nullptr;
        for (int i = 0; i < form->ComponentCount(); ++i) {
            if (auto* l = dynamic_cast<TLabel*>(form->Components(i)))
                label = l;
            else if (auto* e = dynamic_cast<TEdit*>(form->Components(i)))
                edit = e;
        }
        if (label && edit) {
            label->SetAutoSize(false);
            TSizeConstraints constraints = label->Constraints();
            // MaxWidth is cleared before SetWidth so the old limit cannot cut the label short of
            // the edit's width.
            constraints.MaxWidth = 0;
            label->SetConstraints(constraints);
            label->SetWidth(edit->Width());
        }
    }

    TCanvas* canvas = form->Canvas();
    // The canvas first takes the form's current font. The same samples measured in the old font
    // and then the configured one give the two sizes that EnlargeScale turns into a ratio.
    canvas->Font()->Assign(*form->Font());
    const int oldHeight = canvas->TextHeight("0");
    const int oldWidth = canvas->TextWidth("01");
    ApplyConfiguredFont(canvas->Font());
    const int newHeight = canvas->TextHeight("0");
    const int newWidth = canvas->TextWidth("01");

    const TScaleRatio ratio = EnlargeScale(oldHeight, oldWidth, newHeight, newWidth);
    // ScaleBy scales by M/D: for M 3 and D 2, sizes and positions grow by half.
    form->ScaleBy(ratio.M, ratio.D);

    // Set after ScaleBy, so the configured font is the final one whatever the scaling did to the
    // form's font.
    ApplyConfiguredFont(form->Font());
    if (message)
        message->SetAutoSize(true);

    int left, top;
    TForm* mainForm = ApplicationObject().MainForm();
    if (MsgDlgCenterOnMainForm && mainForm) {
        // For example, a main form at left 100 and width 800 with a dialog 400 wide gives a left
        // of 100 + (800 - 400) / 2 = 300.
        left = mainForm->Left() + (mainForm->Width() - form->Width()) / 2;
        top = mainForm->Top() + (mainForm->Height() - form->Height()) / 2;
    } else {
        left = (ScreenObject().Width() - form->Width()) / 2;
        top = (ScreenObject().Height() - form->Height()) / 2;
    }
    // Clamped to zero so a dialog larger than the screen or the main form keeps its top-left
    // corner on screen.
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    form->SetLeft(left);
    form->SetTop(top);
}

TEnlargeMsgDlg* EnlargeMsgDlg() {
    return Hook().get();
}

void EnlargeMessageDialogsInitialization() {
    Hook() = std::make_unique<TEnlargeMsgDlg>();
    TEnlargeMsgDlg* hook = Hook().get();
    // The lambda holds the raw pointer. Finalization clears the handler before it resets the
    // holder, so the handler is never called on a freed object.
    ScreenObject().SetOnActiveFormChange([hook](TObject* sender) { hook->ActiveFormChange(sender); });
}

void EnlargeMessageDialogsFinalization() {
    ScreenObject().SetOnActiveFormChange(nullptr);
    Hook().reset();
    MsgDlgFontName.clear();
}
