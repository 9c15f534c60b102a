// What the commands share: the settings file with its password, the standard streams, and the
// errors that end a run with a given exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "CliApp.h"
#include "ParamStore.h"
#include "SysUtils.h"

// Ends the run with status and message (UTF-8; no message for an empty text).
class ECliError : public Exception {
public:
    ECliError(int status, std::string message) : Exception(std::move(message)), FStatus(status) {}
    int Status() const { return FStatus; }

private:
    int FStatus;
};

struct TCliOptions {
    std::string FileName;       // the settings file
    bool PasswordStdin = false; // passwords come as lines of standard input
};

class TCliSession {
public:
    TCliSession(TCliEnvironment& env, TCliOptions options) : FEnv(env), FOptions(std::move(options)) {}

    std::istream& In() { return FEnv.In; }
    std::ostream& Out() { return FEnv.Out; }
    std::ostream& Err() { return FEnv.Err; }
    const std::string& FileName() const { return FOptions.FileName; }
    bool PasswordStdin() const { return FOptions.PasswordStdin; }

    // Reads the settings file; exit status 2 when it is missing, cannot be opened or is damaged. A
    // pipe or device is read once into memory, so that a file a script passes as <(...) can be shown.
    std::unique_ptr<TParamSection> Load();
    // Asks for the password and checks it when the tree holds a password record; a tree without
    // one is open to all. Exit status 1 for a wrong password, 2 for a damaged record. With
    // --password-stdin the first line is the password line whether or not the file needs it, so
    // that what follows it (the JSON of import) never depends on the file.
    void Unlock(const TParamSection& tree);
    // Load and Unlock.
    std::unique_ptr<TParamSection> Open();
    // Opens the file with its password, then loads it again and lets change alter the tree (or put
    // another in its place) and saves it, holding the file meanwhile so that no other save comes
    // between: changes of several tools at once are all kept. Only a regular file can be changed.
    // Exit status 1 when the file cannot be held or written, or when another program changed its
    // password after it was checked. Whatever is still to be asked or read goes in prepare, which
    // runs after the password check and before the file is held, so nobody waits on a typist.
    void Change(const std::function<void(std::unique_ptr<TParamSection>& tree)>& change,
                const std::function<void()>& prepare = nullptr);
    // Writes a new file; fails when one exists already, also one that another process made meanwhile.
    void Create(const TParamSection& tree);

    // One password line: from standard input with --password-stdin, else asked on the terminal.
    // UTF-8, without its line end.
    std::string AskPassword(const std::string& prompt);
    // A new password for the record, in Windows-1251: one line of standard input, or asked twice on
    // the terminal; at least 4 characters ("Слишком короткий пароль"), both entries equal ("Пароли
    // не совпадают").
    std::string AskNewPassword();

private:
    // Read without a save in mind: any readable input will do.
    std::unique_ptr<TParamSection> LoadForReading();
    [[noreturn]] void Damaged(const std::string& reason);

    TCliEnvironment& FEnv;
    TCliOptions FOptions;
};
