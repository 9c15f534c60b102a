#include <iostream>

#include "CliApp.h"
#include "Console.h"

int main(int argc, char** argv) {
    PrepareStandardStreams();
    std::ios::sync_with_stdio(false);
    TCliEnvironment env{std::cin, std::cout, std::cerr};
    int status = RunCli(Utf8Arguments(argc, argv), env);
    // Output that did not reach its destination (a full disk) must not pass for success.
    if (!std::cout.flush() && status == ExitSuccess) {
        std::cerr << "Stream write error\n";
        status = ExitFailure;
    }
    return status;
}
