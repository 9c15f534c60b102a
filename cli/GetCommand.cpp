#include <ostream>

#include "AnsiStrings.h"
#include "Commands.h"
#include "ValuePath.h"

void GetCommand(TCliSession& session, const std::string& path) {
    const std::string ansiPath = ValuePathToAnsi(path);
    const std::unique_ptr<TParamSection> tree = session.Open();
    const TParamValue* value = tree->FindValue(ansiPath);
    if (!value)
        throw ECliError(ExitFailure, "Значение не найдено: \"" + path + "\"");
    session.Out() << AnsiToUtf8(value->GetAsString()) << "\n";
}
