#include <iostream>

#include "CliApp.h"
#include "Console.h"

int main(int argc, char** argv) {
    // First: leaving stdio's company gives the standard streams new buffers, which would replace
    // a console's own.
    std::ios::sync_with_stdio(false);
    PrepareStandardStreams();
    TCliEnvironment env{std::cin, std::cout, std::cerr};
    int status = RunCli(Utf8Arguments(argc, argv), env);
    // Output that did not reach its destination (a full disk) must not pass for success.
    if (!std::cout.flush() && status == ExitSuccess) {
        std::cerr << "Stream write error\n";
        status = ExitFailure;
    }
    return status;
}
