// The console on POSIX systems: arguments are UTF-8 already, and the secret prompt switches the
// terminal's echo off.
#include "Console.h"

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal whose echo is off while a secret is typed, and its settings to put back; the
// signal handler below needs them, hence globals.
volatile sig_atomic_t gSecretTerminal = -1;
struct termios gSavedTerminal {};

const int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminalAndRaise(int signal) {
    const int terminal = gSecretTerminal;
    if (terminal >= 0)
        ::tcsetattr(terminal, TCSANOW, &gSavedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void WriteAll(int handle, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(handle, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // the prompt is a courtesy; reading goes on without it
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {}

TSecretRead ReadSecretLine(const std::string& prompt, std::string& line) {
    line.clear();
    // The controlling terminal itself, so the prompt works while standard input and output are
    // redirected (an export piped into a file still asks on the screen).
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return TSecretRead::NoTerminal;
    struct termios saved {};
    if (::tcgetattr(terminal, &saved) != 0) {
        ::close(terminal);
        return TSecretRead::NoTerminal;
    }

    gSavedTerminal = saved;
    gSecretTerminal = terminal;
    struct sigaction previous[sizeof(kTerminatingSignals) / sizeof(kTerminatingSignals[0])]{};
    for (size_t i = 0; i < sizeof(kTerminatingSignals) / sizeof(kTerminatingSignals[0]); ++i) {
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndRaise;
        sigemptyset(&action.sa_mask);
        ::sigaction(kTerminatingSignals[i], &action, &previous[i]);
    }
    struct termios silent = saved;
    silent.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    silent.c_lflag |= ICANON;
    ::tcsetattr(terminal, TCSAFLUSH, &silent);

    WriteAll(terminal, prompt.data(), prompt.size());

    bool gotAny = false;
    bool complete = false;
    for (;;) {
        char c = 0;
        const ssize_t count = ::read(terminal, &c, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        gotAny = true;
        if (c == '\n') {
            complete = true;
            break;
        }
        line.push_back(c);
    }

    ::tcsetattr(terminal, TCSAFLUSH, &saved);
    gSecretTerminal = -1;
    for (size_t i = 0; i < sizeof(kTerminatingSignals) / sizeof(kTerminatingSignals[0]); ++i)
        ::sigaction(kTerminatingSignals[i], &previous[i], nullptr);
    WriteAll(terminal, "\n", 1);
    ::close(terminal);

    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!complete && !gotAny)
        return TSecretRead::EndOfInput;
    return TSecretRead::Ok;
}
