// A program of the GUI layer runs its start-up and ends as the editor does, and its process exits
// with 0: the toolkit must go before the end of the process, not after its own static objects.
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

int main() {
    Application->Initialize();
    TForm* form = nullptr;
    Application->CreateForm(form);
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption("Текст в шрифте формы");
    form->Canvas()->TextWidth("01");
    form->Show();
    Application->ProcessMessages();
    Application->Terminate();
    Application->Run();
    Application->DestroyComponents();
    Application->Shutdown();
    return 0;
}
