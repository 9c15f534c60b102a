#include <algorithm>

#include "Commands.h"
#include "Console.h"
#include "PasswordRecord.h"

void PasswdCommand(TCliSession& session) {
    const std::unique_ptr<TParamSection> tree = session.Load();
    if (tree->ValueExists(PasswordValuePath)) {
        session.Unlock(*tree);
    } else if (session.PasswordStdin()) {
        // Scripts always send the current password first; a file without one ignores that line, so
        // a script never sets its first line as the new password by mistake.
        std::string unused = session.AskPassword("");
        WipeText(unused);
    }
    std::string password = session.AskNewPassword();
    TPasswordRecord record = BuildPasswordRecord(password);
    WipeText(password);
    StorePasswordRecord(*tree, record);
    std::fill(record.begin(), record.end(), uint8_t{0});
    session.Save(*tree);
}
