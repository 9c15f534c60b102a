// Makes the README's picture of the main window from the real window, headless:
//     krsettings-screenshot SETTINGS.dat PASSWORD OUT.png
// The settings file is copied into a scratch folder that the window uses in place of the program's
// own, the password prompt is answered here, and the shown window is grabbed, enlarged so that
// every box is in the picture.
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "forms/KRSettings.h"
#include "platform/gui/Forms.h"
#include "ui/EnlargeMessageDialogs.h"

namespace {

QString ScratchFolder;
QString Password;
bool UnexpectedDialog = false;

// The main window over the scratch folder.
class TScreenshotForm : public TFormKestrelSettings {
public:
    using TFormKestrelSettings::TFormKestrelSettings;

protected:
    std::string GetProgramFolder() override { return QDir::toNativeSeparators(ScratchFolder + "/").toStdString(); }
};

// Enters the password into the prompt; any other dialog means the start went wrong.
void AnswerDialogs() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
    if (edit && ok) {
        edit->setText(Password);
        ok->click();
        return;
    }
    QString text = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        text += QStringLiteral(": ") + box->text();
    std::fprintf(stderr, "Unexpected dialog: %s\n", text.toLocal8Bit().constData());
    UnexpectedDialog = true;
    dialog->close();
}

} // namespace

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s SETTINGS.dat PASSWORD OUT.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir scratch;
    ScratchFolder = scratch.path();
    Password = QString::fromLocal8Bit(argv[2]);
    const QString settings = QDir(ScratchFolder).filePath(QString::fromLatin1(KestrelSettingsFileName));
    if (!scratch.isValid() || !QFile::copy(QString::fromLocal8Bit(argv[1]), settings)) {
        std::fprintf(stderr, "Cannot copy %s into a scratch folder\n", argv[1]);
        return 1;
    }

    MsgDlgFontSize = 10;
    MsgDlgFontName = "Tahoma";
    MsgDlgFontBold = false;
    MsgDlgCenterOnMainForm = true;
    Application->Initialize();

    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, &AnswerDialogs);
    answering.start(50);

    TScreenshotForm* form = nullptr;
    Application->CreateForm(form);
    int status = 0;
    if (Application->Terminated() || UnexpectedDialog) {
        std::fprintf(stderr, "The settings window did not start\n");
        status = 1;
    } else {
        form->Show();
        // Tall enough for every box, so the picture needs no scroll bar.
        form->SetClientHeight(form->PanelExtraButtons->Top() + form->PanelExtraButtons->Height());
        Application->ProcessMessages();
        if (!form->FormWidget()->grab().save(QString::fromLocal8Bit(argv[3]))) {
            std::fprintf(stderr, "Cannot write %s\n", argv[3]);
            status = 1;
        }
    }
    answering.stop();
    Application->DestroyComponents();
    return status;
}
