// The password asked on a real (pseudo) terminal: no echo while it is typed, echo back afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "CliTestSupport.h"

extern char** environ;

namespace {

// The executable in a new session whose controlling terminal is a pseudo terminal held by the test.
class TTerminalRun {
public:
    explicit TTerminalRun(const std::vector<std::string>& args) {
        // O_NOCTTY keeps the pseudo terminal from becoming the test's own controlling terminal;
        // grantpt and unlockpt must both succeed before the program can open the slave side.
        FMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
            throw std::runtime_error("no pseudo terminal");
        // ptsname returns static storage, so the name is copied before any later call can
        // overwrite it.
        const std::string slave = ptsname(FMaster);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened after the new session starts, so it becomes the controlling terminal.
        posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR, 0);
        // Standard output and error share descriptor 0, so everything the program writes reaches
        // the master and ends up in FScreen.
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        const std::string exe = KR_CLI_EXE;
        // The argument strings live until the constructor returns, so the pointers stay valid
        // through posix_spawn; the list ends with the null pointer that exec expects.
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&FPid, exe.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            throw std::runtime_error("cannot start " + exe);
    }

    ~TTerminalRun() {
        // Wait and Kill set FPid to 0 once they reap the child, so only a child still running is
        // killed here.
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        close(FMaster);
    }

    // Reads what the program shows until text appears, the terminal closes or 10 seconds pass.
    bool ReadUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // FScreen keeps everything read so far, so text that arrived in an earlier call also
        // counts; each call gets a fresh 10-second limit.
        while (FScreen.find(text) == std::string::npos)
            if (!ReadMore(deadline))
                return false;
        return true;
    }

    void Type(const std::string& text) { ASSERT_EQ(write(FMaster, text.data(), text.size()), ssize_t(text.size())); }

    // Reads the terminal modes through the master, which show the echo setting the program left on
    // the terminal, even after the program has ended.
    bool EchoOn() const {
        termios t{};
        tcgetattr(FMaster, &t);
        return (t.c_lflag & ECHO) != 0;
    }

    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Drains the output until the program closes the terminal or time runs out, so its last
        // lines land in FScreen before it is reaped.
        while (ReadMore(deadline)) {
        }
        int status = 0;
        waitpid(FPid, &status, 0);
        FPid = 0;
        // An exit by signal maps to 128 plus the signal, so SIGKILL (9) gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int Kill(int signal) {
        kill(FPid, signal);
        int status = 0;
        waitpid(FPid, &status, 0);
        FPid = 0;
        // Gives the number of the signal that ended the program, or -1 if it exited by itself.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

    const std::string& Screen() const { return FScreen; }

private:
    // One read of what the program shows; false once the terminal is closed or time is up.
    bool ReadMore(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The remaining time is truncated to milliseconds, so less than 1 ms left counts as
            // time up.
            if (left.count() <= 0)
                return false;
            pollfd p{FMaster, POLLIN, 0};
            // A timeout or an interrupted poll loops back, and the deadline is checked again.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[256];
            const ssize_t count = read(FMaster, buffer, sizeof buffer);
            // Once the program has closed its side, read returns 0 or fails, and that ends the
            // reading.
            if (count <= 0)
                return false;
            FScreen.append(buffer, static_cast<size_t>(count));
            return true;
        }
    }

    int FMaster = -1;
    pid_t FPid = 0;
    std::string FScreen;
};

// Some containers offer no pseudo terminals; the prompt cannot be watched there.
bool PseudoTerminalsAvailable() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    close(master);
    return true;
}

} // namespace

TEST(CliTerminal, PasswordIsTypedWithoutEcho) {
    if (!PseudoTerminalsAvailable())
        GTEST_SKIP() << "no pseudo terminals";
    clitest::TSettingsCopy copy;
    TTerminalRun run({"--file", copy.File(), "get", "ProxyPort"});
    ASSERT_TRUE(run.ReadUntil("Введите пароль: ")) << run.Screen();
    EXPECT_FALSE(run.EchoOn());
    run.Type("1234\n");
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_NE(run.Screen().find("3128"), std::string::npos) << run.Screen();
    // The typed digits must not appear anywhere, because echo was off while they were typed.
    EXPECT_EQ(run.Screen().find("1234"), std::string::npos) << run.Screen();
    // The echo must be back on after the program has exited.
    EXPECT_TRUE(run.EchoOn());
}

TEST(CliTerminal, NewPasswordIsAskedTwice) {
    if (!PseudoTerminalsAvailable())
        GTEST_SKIP() << "no pseudo terminals";
    clitest::TSettingsCopy copy;
    TTerminalRun run({"--file", copy.File(), "passwd"});
    ASSERT_TRUE(run.ReadUntil("Введите пароль: "));
    run.Type("1234\n");
    ASSERT_TRUE(run.ReadUntil("Новый пароль: "));
    EXPECT_FALSE(run.EchoOn());
    run.Type("secret\n");
    ASSERT_TRUE(run.ReadUntil("Повторите пароль: "));
    run.Type("secret\n");
    EXPECT_EQ(run.Wait(), 0) << run.Screen();
    EXPECT_EQ(run.Screen().find("secret"), std::string::npos) << run.Screen();
    // The new password must open the file on its own, giving the same port the first test read.
    EXPECT_EQ(clitest::RunTool({"--file", copy.File(), "--password-stdin", "get", "ProxyPort"}, "secret\n").Out,
              "3128\n");
}

TEST(CliTerminal, InterruptedPromptGivesTheEchoBack) {
    if (!PseudoTerminalsAvailable())
        GTEST_SKIP() << "no pseudo terminals";
    // Each signal gets its own settings copy and its own program run.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        clitest::TSettingsCopy copy;
        TTerminalRun run({"--file", copy.File(), "show"});
        ASSERT_TRUE(run.ReadUntil("Введите пароль: "));
        ASSERT_FALSE(run.EchoOn());
        // The program must end by that very signal, and the terminal must still get its echo back.
        EXPECT_EQ(run.Kill(signal), signal);
        EXPECT_TRUE(run.EchoOn()) << signal;
    }
}
