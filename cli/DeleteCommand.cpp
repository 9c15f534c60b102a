/*
 * Deletes one value by path inside Session::Change. The password record is refused up front, and a
 * missing value throws inside the change, so nothing is saved.
 */
#include "Commands.h"
#include "ValuePath.h"

void DeleteCommand(TCliSession& session, const std::string& path) {
    const std::string ansiPath = ValuePathToAnsi(path);
    if (IsPasswordRecordPath(ansiPath))
        throw ECliError(ExitFailure, "Запись пароля \"" + path + "\" меняется только командой passwd");
    session.Change([&](std::unique_ptr<TParamSection>& tree) {
        if (!tree->ValueExists(ansiPath))
            throw ECliError(ExitFailure, "Значение не найдено: \"" + path + "\"");
        tree->DestroyValue(ansiPath);
    });
}
