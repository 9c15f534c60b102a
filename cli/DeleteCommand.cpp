#include "Commands.h"
#include "ValuePath.h"

void DeleteCommand(TCliSession& session, const std::string& path) {
    const std::string ansiPath = ValuePathToAnsi(path);
    if (IsPasswordRecordPath(ansiPath))
        throw ECliError(ExitFailure, "Запись пароля \"" + path + "\" меняется только командой passwd");
    const std::unique_ptr<TParamSection> tree = session.Open();
    if (!tree->ValueExists(ansiPath))
        throw ECliError(ExitFailure, "Значение не найдено: \"" + path + "\"");
    tree->DestroyValue(ansiPath);
    session.Save(*tree);
}
