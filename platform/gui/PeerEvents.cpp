// What the user did, as the peers report it, handed to the controls.
#include "platform/gui/Backend.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

bool TPeerEvents::KeyPress(TWinControl* control, char& key) {
    bool ok = true;
    SafeInvoke(control, [&] {
        try {
            control->KeyPress(key);
        } catch (...) {
            ok = false;
            throw;
        }
    });
    return ok;
}

bool TPeerEvents::FiltersKeys(const TWinControl* control) {
    return static_cast<bool>(control->OnKeyPress);
}

void TPeerEvents::InsertTypedText(TWinControl* control, const std::string& text) {
    control->InsertTypedText(text);
}

void TPeerEvents::TextEdited(TCustomEdit* control) {
    control->UserChangedText();
}

void TPeerEvents::Clicked(TControl* control) {
    SafeInvoke(control, [control] { control->Click(); });
}

void TPeerEvents::Toggled(TCheckBox* control) {
    SafeInvoke(control, [control] { control->Click(); });
}

void TPeerEvents::ItemClicked(TRadioGroup* control, int index) {
    control->ItemClicked(index);
}

void TPeerEvents::FocusEntered(TWinControl* control) {
    TForm* form = control->ParentForm();
    if (form && form != control && !form->Destroying())
        form->FActiveControl = control;
}

void TPeerEvents::Shown(TForm* form) {
    form->HandleShowEvent();
}

void TPeerEvents::Hidden(TForm* form) {
    form->HandleHideEvent();
}

void TPeerEvents::CloseRequested(TForm* form) {
    form->HandleCloseEvent();
}

void TPeerEvents::Escape(TForm* form) {
    form->HandleEscape();
}

bool TPeerEvents::Enter(TForm* form) {
    return form->HandleEnter();
}

void TPeerEvents::Resized(TForm* form) {
    form->Realign();
}

void TPeerEvents::FrameArrived(TForm* form) {
    form->FrameArrived();
}

void TPeerEvents::ActiveFormChanged() {
    ScreenObject().UpdateActiveForm();
}
