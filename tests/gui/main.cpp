// The GUI tests need a QApplication before any widget exists; each test answers its dialogs
// through the driver of GuiTestSupport.
#include <QApplication>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

int main(int argc, char** argv) {
    // Headless unless told otherwise (CTest sets the same).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    guitest::InstallDialogDriver();
    return RUN_ALL_TESTS();
}
