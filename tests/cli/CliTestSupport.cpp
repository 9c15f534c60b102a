#include "CliTestSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace clitest {

namespace {

TRunResult RunIn(const std::vector<std::string>& args, const std::string& input, TSecretReader reader) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    TCliEnvironment env(in, out, err);
    env.ReadSecret = std::move(reader);
    std::vector<std::string> all{"krsettings-cli"};
    all.insert(all.end(), args.begin(), args.end());
    TRunResult result;
    result.Status = RunCli(all, env);
    result.Out = out.str();
    result.Err = err.str();
    return result;
}

} // namespace

TRunResult RunTool(const std::vector<std::string>& args, const std::string& input) {
    return RunIn(args, input, [](const std::string&, std::string&) { return TSecretRead::NoTerminal; });
}

TRunResult RunWithTerminal(const std::vector<std::string>& args, TFakeTerminal& terminal, const std::string& input) {
    return RunIn(args, input, [&terminal](const std::string& prompt, std::string& line) {
        terminal.Prompts.push_back(prompt);
        if (terminal.NoTerminal)
            return TSecretRead::NoTerminal;
        if (terminal.Answers.empty())
            return TSecretRead::EndOfInput;
        line = terminal.Answers.front();
        terminal.Answers.pop_front();
        return TSecretRead::Ok;
    });
}

TRunResult RunProcess(const std::string& executable, const std::vector<std::string>& args, const std::string& input,
                      long fileSizeLimit) {
    testsupport::TempDir dir;
    const std::string inFile = dir.File("stdin");
    const std::string outFile = dir.File("stdout");
    const std::string errFile = dir.File("stderr");
    testsupport::WriteBytes(inFile, std::vector<uint8_t>(input.begin(), input.end()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session has no controlling terminal, whoever runs the tests.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child inherits the limit, and the ignored SIGXFSZ turns an oversized write into an error.
    rlimit previousLimit{};
    void (*previousHandler)(int) = SIG_DFL;
    if (fileSizeLimit > 0) {
        getrlimit(RLIMIT_FSIZE, &previousLimit);
        rlimit limit = previousLimit;
        limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
        previousHandler = signal(SIGXFSZ, SIG_IGN);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    if (fileSizeLimit > 0) {
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        signal(SIGXFSZ, previousHandler);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + executable);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        throw std::runtime_error("cannot wait for " + executable);

    TRunResult result;
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadText(outFile);
    result.Err = ReadText(errFile);
    return result;
}

std::string ReadText(const std::filesystem::path& path) {
    return BytesText(testsupport::ReadBytes(path));
}

std::string BytesText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TSettingsCopy::TSettingsCopy(const std::string& source) : FFile(FDir.File("krsettings.dat")) {
    std::filesystem::copy_file(testsupport::DataPath(source), FFile);
}

std::string KestrelJson() {
    return ReadText(testsupport::DataPath("settings/kestrel-1234.json"));
}

} // namespace clitest
