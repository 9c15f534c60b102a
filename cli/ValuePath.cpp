/*
 * Turns command-line paths into Windows-1251 and compares them name by name. SplitPath drops one
 * leading and one trailing backslash, then cuts at every remaining one. ValuePathToAnsi rejects
 * any path that splits into an empty name. IsPasswordRecordPath splits both paths the same way
 * before comparing them.
 */
#include "ValuePath.h"

#include <vector>

#include "AnsiStrings.h"
#include "CliSession.h"
#include "PasswordRecord.h"

namespace {

// Examples: "\A\B\" gives {"A","B"}; "A\\B" gives {"A","","B"}; an empty path gives {""}.
std::vector<std::string> SplitPath(std::string path) {
    if (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return names;
}

} // namespace

std::string ValuePathToAnsi(const std::string& utf8Path) {
    const TAnsiCheck check = CheckUtf8ForAnsi(utf8Path);
    if (!check)
        throw ECliError(ExitFailure, "Неверный путь \"" + utf8Path + "\": " + AnsiCheckMessage(check));
    std::string path = Utf8ToAnsi(utf8Path);
    // An empty name catches an empty path, a doubled separator, and two separators at either end.
    for (const std::string& name : SplitPath(path))
        if (name.empty())
            throw ECliError(ExitFailure, "Неверный путь \"" + utf8Path + "\": пустое имя раздела или значения");
    return path;
}

bool IsPasswordRecordPath(const std::string& ansiPath) {
    const std::vector<std::string> names = SplitPath(ansiPath);
    const std::vector<std::string> record = SplitPath(PasswordValuePath);
    // Because both paths are split, leading or trailing backslashes do not matter, and
    // AnsiSameText ignores letter case.
    if (names.size() != record.size())
        return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (!AnsiSameText(names[i], record[i]))
            return false;
    return true;
}
