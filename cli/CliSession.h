// What the commands share: the settings file with its password, the standard streams, and the
// errors that end a run with a given exit status.
#pragma once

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

    // Reads the settings file; exit status 2 when it is missing, cannot be opened or is damaged.
    std::unique_ptr<TParamSection> Load();
    // Asks for the password and checks it when the tree holds a password record; a tree without
    // one is open to all. Exit status 1 for a wrong password, 2 for a damaged record.
    void Unlock(const TParamSection& tree);
    // Load and Unlock.
    std::unique_ptr<TParamSection> Open();
    // Writes the tree with the container's safe save: the old file stays intact on any failure.
    void Save(const TParamSection& tree);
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
    TCliEnvironment& FEnv;
    TCliOptions FOptions;
};
