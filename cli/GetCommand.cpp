/*
 * Prints one value after Open has checked the password. The JSON form drops "name", since the
 * caller already gave the path; the plain form uses ValueTextExact.
 */
#include <ostream>

#include "Commands.h"
#include "JsonTree.h"
#include "ValuePath.h"
#include "ValueText.h"

void GetCommand(TCliSession& session, const std::string& path, bool json) {
    const std::string ansiPath = ValuePathToAnsi(path);
    const std::unique_ptr<TParamSection> tree = session.Open();
    const TParamValue* value = tree->FindValue(ansiPath);
    if (!value)
        throw ECliError(ExitFailure, "Значение не найдено: \"" + path + "\"");
    if (json) {
        TJson object = ValueToJson("", *value);
        object.erase("name");
        session.Out() << object.dump() << "\n";
        return;
    }
    session.Out() << ValueTextExact(*value) << "\n";
}
