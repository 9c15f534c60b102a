#include <fstream>
#include <iterator>
#include <sstream>

#include "Commands.h"
#include "JsonTree.h"
#include "PasswordRecord.h"

namespace {

std::string ReadAll(std::istream& in) {
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadJsonText(TCliSession& session, const std::string& inFile) {
    if (inFile == "-")
        return ReadAll(session.In());
    std::ifstream in(inFile, std::ios::binary);
    if (!in)
        throw ECliError(ExitFailure, "Не удалось открыть \"" + inFile + "\"");
    std::string text = ReadAll(in);
    if (in.bad())
        throw ECliError(ExitFailure, "Не удалось прочитать \"" + inFile + "\"");
    return text;
}

} // namespace

void ImportCommand(TCliSession& session, const std::string& inFile) {
    std::unique_ptr<TParamSection> imported;
    // With --password-stdin and "-" the password line comes first, then the JSON.
    const auto read = [&] {
        const std::string text = ReadJsonText(session, inFile);
        try {
            imported = JsonTextToTree(text);
        } catch (const EJsonTreeError& e) {
            throw ECliError(ExitFailure, e.Message());
        }
    };
    session.Change(
        [&](std::unique_ptr<TParamSection>& tree) {
            // The password stays the file's own: the JSON's record, if any, gives way to it, and a
            // file without a password stays without one. Only passwd changes the password.
            if (imported->ValueExists(PasswordValuePath))
                imported->DestroyValue(PasswordValuePath);
            if (const TParamValue* record = tree->FindValue(PasswordValuePath))
                imported->GetValue(PasswordValuePath, true, TParamValueKind::Binary)
                    .SetBinary(record->DataBlock(), record->DataSize());
            tree = std::move(imported);
        },
        read);
}
