// The GUI tests start the toolkit through the backend's test driver; each test answers its dialogs
// through the driver of GuiTestSupport.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

int main(int argc, char** argv) {
    TestDriver::Initialize(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    guitest::InstallDialogDriver();
    const int result = RUN_ALL_TESTS();
    TestDriver::Shutdown();
    return result;
}
