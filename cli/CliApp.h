// krsettings-cli: reads, changes and rolls out the settings file from scripts, behind the same
// password as the editor.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "Console.h"

// Exit statuses.
enum TExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1,         // the operation failed: missing value, wrong password, unfit JSON ...
    ExitBadSettingsFile = 2, // the settings file is missing, unreadable or damaged
    ExitUsage = 64,          // wrong usage, or no way to ask for a password
};

// Reads a secret on the terminal without echo.
using TSecretReader = std::function<TSecretRead(const std::string& prompt, std::string& line)>;

// Where a run reads and writes; main() passes the process's own, tests their captures.
struct TCliEnvironment {
    TCliEnvironment(std::istream& in, std::ostream& out, std::ostream& err) : In(in), Out(out), Err(err) {}

    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
    TSecretReader ReadSecret = ReadSecretLine;
    // The settings file when --file is not given; empty means "krsettings.dat" beside the executable.
    std::string DefaultFile;
};

// Runs one command line (args[0] is the program's name, the rest UTF-8 arguments) and returns the
// exit status. Messages go to env.Err.
int RunCli(const std::vector<std::string>& args, TCliEnvironment& env);
