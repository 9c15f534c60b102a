// Settings trees for tests that need realistic content.
#pragma once

#include <memory>

#include "ParamStore.h"

namespace testsupport {

// The reference settings (password "1234") with a script library of the given number of rules,
// each with its text of wordsPerRule words and 64 bytes of compiled code, as a busy restaurant keeps.
std::unique_ptr<TParamSection> SettingsWithScripts(int rules, int wordsPerRule);

} // namespace testsupport
