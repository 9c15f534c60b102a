/*
 * Creates a settings file holding only a new password record. It refuses any existing path before
 * asking for the password, and it zeroes the plain password and record bytes once they are stored
 * in the tree.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Classes.h"
#include "Commands.h"
#include "Console.h"
#include "PasswordRecord.h"

void InitCommand(TCliSession& session) {
    std::error_code error;
    // symlink_status does not follow links, so a link at the path, even one pointing nowhere, also
    // counts as existing.
    const auto status = std::filesystem::symlink_status(PathFromUtf8(session.FileName()), error);
    if (std::filesystem::exists(status))
        throw ECliError(ExitFailure,
                        "Файл настроек уже существует: \"" + session.FileName() + "\"; init его не перезаписывает");
    std::string password = session.AskNewPassword();
    TPasswordRecord record = BuildPasswordRecord(password);
    WipeText(password);
    TParamSection tree;
    StorePasswordRecord(tree, record);
    std::fill(record.begin(), record.end(), uint8_t{0});
    session.Create(tree);
}
