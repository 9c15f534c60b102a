/*
 * Builds a settings tree for tests from the reference settings file. It adds a script library of
 * numbered rules under ScriptLibrary\ScriptN\, each with a name, an enabled flag, a text of random
 * words and 64 random bytes of code. A fixed seed gives the same text and bytes on every call with
 * the same arguments.
 */
#include "SampleSettings.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "SettingsFile.h"
#include "TestData.h"

namespace testsupport {

std::unique_ptr<TParamSection> SettingsWithScripts(int rules, int wordsPerRule) {
    auto root = LoadSettingsFile(DataPath("settings/kestrel-1234.dat").string(), TKestrelSettingsHelper::Seed);
    static const char* const words[] = {"if",        "then",       "begin",      "end;",
                                        "Order.Sum", ":=",         "Bonus",      "*",
                                        "0.05",      "Card.Level", "Guest.Name", "\xD1\xEA\xE8\xE4\xEA\xE0",
                                        "+",         "1",          "Round("};
    std::mt19937 random(20240611);
    for (int item = 1; item <= rules; ++item) {
        const std::string path = "ScriptLibrary\\Script" + std::to_string(item) + "\\";
        root->GetValue(path + "Name", true, TParamValueKind::String).SetAsString("Rule " + std::to_string(item));
        // Rules 3, 6, 9 and so on are disabled.
        root->GetValue(path + "Enabled", true, TParamValueKind::Boolean).SetAsBoolean(item % 3 != 0);
        std::string text;
        for (int i = 0; i < wordsPerRule; ++i) {
            text += words[random() % std::size(words)];
            // After every fourth word comes a number up to 99999, a semicolon and CR LF, so the
            // text has lines.
            text += i % 4 == 3 ? " " + std::to_string(random() % 100000) + ";\r\n" : " ";
        }
        root->GetValue(path + "Text", true, TParamValueKind::String).SetAsString(text);
        std::vector<uint8_t> code(64);
        for (uint8_t& byte : code)
            byte = static_cast<uint8_t>(random());
        root->GetValue(path + "Code", true, TParamValueKind::Binary)
            .SetBinary(code.data(), static_cast<int32_t>(code.size()));
    }
    return root;
}

} // namespace testsupport
