// krsettings: the settings editor of the Kestrel loyalty plug-in. One window; loading, the password
// and saving all happen inside it. The program reads no command-line arguments.
#include <QApplication>

#include "forms/KRSettings.h"
#include "platform/gui/Forms.h"
#include "ui/EnlargeMessageDialogs.h"

int main(int argc, char** argv) {
    // Qt sees only the program's name, so no argument can change how the program runs.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication qtApplication(qtArgc, argv);

    // Before any window, so that also the messages of start-up get the enlarged font.
    MsgDlgFontSize = 10;
    MsgDlgFontName = "Tahoma";
    MsgDlgFontBold = false;
    MsgDlgCenterOnMainForm = true;

    Application->Initialize();
    Application->CreateForm(FormKestrelSettings);
    Application->Run();

    // The window, with its settings tree, goes while the dialog enlarger is still installed; the
    // enlarger detaches itself after main returns.
    Application->DestroyComponents();
    FormKestrelSettings = nullptr;
    return 0;
}
