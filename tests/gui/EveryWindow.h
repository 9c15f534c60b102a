// Every window of the program as its user meets it, for the checks that hold over all of them.
#pragma once

#include <functional>
#include <vector>

#include "TestForms.h"
#include "forms/FarCardsSettings.h"
#include "forms/KRSettings.h"
#include "forms/PasswordSetForm.h"
#include "forms/Pswd.h"

namespace formtest {

struct TWindowCase {
    const char* What;
    std::function<TComponentPtr<TForm>()> Open; // created, not yet shown
};

// Both password dialogs, the card-interface window, and the main window with the proxy row off
// and on; the settings windows start from settings written into dir.
inline std::vector<TWindowCase> EveryWindow(const testsupport::TempDir& dir) {
    const auto withProxy = [](bool on) {
        auto tree = TreeWithPassword();
        tree->GetValue("UseProxy", true, TParamValueKind::Boolean).SetAsBoolean(on);
        return tree;
    };
    const auto mainWindow = [&dir, withProxy](bool proxy) {
        return [&dir, withProxy, proxy] {
            return TComponentPtr<TForm>(StartWindow<TFormKestrelSettings>(dir, *withProxy(proxy)).release());
        };
    };
    return {
        {"set-password dialog", [] { return TComponentPtr<TForm>(CreateForm<TDlgSetValue>(nullptr)); }},
        {"password prompt", [] { return TComponentPtr<TForm>(CreateForm<TDlgGetValue>(nullptr)); }},
        {"card-interface window",
         [&dir] {
             return TComponentPtr<TForm>(StartWindow<TFormFarCardsSettings>(dir, *TreeWithPassword()).release());
         }},
        {"main window without proxy", mainWindow(false)},
        {"main window with proxy", mainWindow(true)},
    };
}

} // namespace formtest
