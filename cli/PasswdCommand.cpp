#include <algorithm>

#include "Commands.h"
#include "Console.h"
#include "PasswordRecord.h"

void PasswdCommand(TCliSession& session) {
    // Scripts always send the current password first, also for a file without one, which ignores
    // that line: a script never sets its first line as the new password by mistake.
    std::string password;
    session.Change(
        [&](std::unique_ptr<TParamSection>& tree) {
            TPasswordRecord record = BuildPasswordRecord(password);
            WipeText(password);
            StorePasswordRecord(*tree, record);
            std::fill(record.begin(), record.end(), uint8_t{0});
        },
        [&] { password = session.AskNewPassword(); });
    WipeText(password);
}
