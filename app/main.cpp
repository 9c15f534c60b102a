// krsettings: the settings editor of the Kestrel loyalty plug-in. One window; loading, the password
// and saving all happen inside it. The program reads no command-line arguments.
#include "forms/KRSettings.h"
#include "platform/gui/Forms.h"
#include "ui/EnlargeMessageDialogs.h"

int main() {
    // Before any window, so that also the messages of start-up get the enlarged font.
    MsgDlgFontSize = 10;
    MsgDlgFontName = "Tahoma";
    MsgDlgFontBold = false;
    MsgDlgCenterOnMainForm = true;

    // Also the toolkit starts here; it sees no command-line argument.
    Application->Initialize();
    Application->CreateForm(FormKestrelSettings);
    Application->Run();

    // The window, with its settings tree, goes while the dialog enlarger is still installed; the
    // enlarger detaches itself after main returns.
    Application->DestroyComponents();
    FormKestrelSettings = nullptr;
    // The toolkit goes while its own static objects still exist.
    Application->Shutdown();
    return 0;
}
