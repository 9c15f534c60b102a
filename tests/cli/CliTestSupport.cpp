/*
 * Runs the krsettings-cli command in one of two ways: inside the test process, through RunCli with
 * string streams and a scripted secret reader, or as a separate process whose standard streams go
 * to files in a temporary folder. On Windows, TProcess starts the child detached from any console
 * with inheritable file handles, and RunProcess waits for it. On POSIX, posix_spawn starts it in a
 * new session, optionally under a temporary file size limit. The other helpers build test inputs:
 * copies of reference settings files, settings bodies written with TKestrelSettingsHelper::Seed,
 * sorted folder listings, and a workspace whose argument lists read the password from standard
 * input.
 */
#include "CliTestSupport.h"

#include <algorithm>

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "win32/WinText.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Declared here because the spawn call below passes the test process's own environment to the
// child through it.
extern char** environ;
#endif

#include "SampleSettings.h"
#include "SettingsFile.h"

namespace clitest {

namespace {

// Each run gets fresh string streams, so output of one call never shows up in the next. The given
// args follow the name "krsettings-cli", in argv order. The reader stands in for the terminal
// prompt, so a test decides whether a terminal exists and what is typed.
TRunResult RunIn(const std::vector<std::string>& args, const std::string& input, TSecretReader reader) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    TCliEnvironment env(in, out, err);
    env.ReadSecret = std::move(reader);
    std::vector<std::string> all{"krsettings-cli"};
    all.insert(all.end(), args.begin(), args.end());
    TRunResult result;
    // Out and Err are read only after RunCli has returned, so they hold everything it wrote.
    result.Status = RunCli(all, env);
    result.Out = out.str();
    result.Err = err.str();
    return result;
}

} // namespace

#ifdef _WIN32
namespace {

// One argument as CommandLineToArgvW will split it back: quotes around it when it holds blanks
// or quotes, backslashes doubled only before a quote.
std::wstring QuoteArgument(const std::wstring& arg) {
    // A nonempty argument without blank, tab or quote is returned unchanged, backslashes included.
    // An empty one still gets a pair of quotes, so it stays an argument of its own.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are counted, not copied. Before a quote each one is doubled and one more
        // escapes the quote, so a\" becomes a\\\". Before any other character they stay single, so
        // a\b stays a\b.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// The TRUE inherit flag lets the child take the handle as a standard stream. A read needs an
// existing file, while a write creates or truncates one. Shared read and write access keeps other
// openers of the file from being refused.
HANDLE InheritableFile(const std::string& name, bool write) {
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE handle = ::CreateFileW(WideFromUtf8(name).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &security, write ? CREATE_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + name);
    return handle;
}

} // namespace

TProcess::TProcess(const std::string& executable, const std::vector<std::string>& args, const std::string& inFile,
                   const std::string& outFile, const std::string& errFile) {
    // The executable is also the first word of the command line, quoted like every argument.
    std::wstring commandLine = QuoteArgument(WideFromUtf8(executable));
    for (const std::string& arg : args)
        commandLine += L" " + QuoteArgument(WideFromUtf8(arg));
    HANDLE in = InheritableFile(inFile, false);
    HANDLE out = InheritableFile(outFile, true);
    HANDLE err = InheritableFile(errFile, true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without STARTF_USESTDHANDLES the three hStd fields below would be ignored and the child
    // would not use the files.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    // Without a console, as a scheduled task or a service runs it: there is no terminal to ask on.
    const BOOL started = ::CreateProcessW(WideFromUtf8(executable).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          DETACHED_PROCESS, nullptr, nullptr, &startup, &info);
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    // The parent's copies of the three handles are closed above whether or not the start
    // succeeded. A started child keeps its own inherited copies.
    if (!started)
        throw std::runtime_error("cannot start " + executable + ": " + SystemErrorMessage(::GetLastError()));
    ::CloseHandle(info.hThread);
    // Only the process handle is kept. The thread handle is closed because nothing waits on the
    // thread.
    FProcess = info.hProcess;
}

TProcess::~TProcess() {
    // After Wait, FProcess is null, so only a child still owned is terminated with code 137. The
    // destructor waits for it to end before closing the handle.
    if (FProcess) {
        ::TerminateProcess(static_cast<HANDLE>(FProcess), 137);
        ::WaitForSingleObject(static_cast<HANDLE>(FProcess), INFINITE);
        ::CloseHandle(static_cast<HANDLE>(FProcess));
    }
}

void TProcess::Kill() {
    ::TerminateProcess(static_cast<HANDLE>(FProcess), 137);
}

int TProcess::Wait() {
    // 120000 ms is the two-minute limit. A child still running then is killed and waited for
    // without limit, so the status read below is that of an ended process.
    if (::WaitForSingleObject(static_cast<HANDLE>(FProcess), 120000) != WAIT_OBJECT_0) {
        Kill();
        ::WaitForSingleObject(static_cast<HANDLE>(FProcess), INFINITE);
    }
    DWORD status = 0;
    ::GetExitCodeProcess(static_cast<HANDLE>(FProcess), &status);
    ::CloseHandle(static_cast<HANDLE>(FProcess));
    // The null handle tells the destructor that the process is already waited for and closed.
    FProcess = nullptr;
    return static_cast<int>(status);
}
#endif

// RunTool has no terminal: every prompt gets NoTerminal, so a command needing a password without
// --password-stdin fails as it would in a script.
TRunResult RunTool(const std::vector<std::string>& args, const std::string& input) {
    return RunIn(args, input, [](const std::string&, std::string&) { return TSecretRead::NoTerminal; });
}

TRunResult RunWithTerminal(const std::vector<std::string>& args, TFakeTerminal& terminal, const std::string& input) {
    // The prompt is recorded before anything else, so tests see it even when no answer follows.
    // Answers are taken from the front, one per prompt.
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

#ifdef _WIN32
TRunResult RunProcess(const std::string& executable, const std::vector<std::string>& args, const std::string& input,
                      long fileSizeLimit) {
    // A positive limit is refused rather than ignored, so a test relying on it fails visibly.
    if (fileSizeLimit > 0)
        throw std::runtime_error("Windows has no per-process file size limit");
    testsupport::TempDir dir;
    const std::string inFile = dir.File("stdin");
    const std::string outFile = dir.File("stdout");
    const std::string errFile = dir.File("stderr");
    testsupport::WriteBytes(inFile, std::vector<uint8_t>(input.begin(), input.end()));
    TRunResult result;
    {
        // The inner block destroys the TProcess before the output files are read. Wait has already
        // closed its handle by then.
        TProcess process(executable, args, inFile, outFile, errFile);
        result.Status = process.Wait();
    }
    result.Out = ReadText(outFile);
    result.Err = ReadText(errFile);
    return result;
}

#else
TRunResult RunProcess(const std::string& executable, const std::vector<std::string>& args, const std::string& input,
                      long fileSizeLimit) {
    testsupport::TempDir dir;
    const std::string inFile = dir.File("stdin");
    const std::string outFile = dir.File("stdout");
    const std::string errFile = dir.File("stderr");
    testsupport::WriteBytes(inFile, std::vector<uint8_t>(input.begin(), input.end()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens descriptors 0, 1 and 2 from the files at spawn, so the parent's own streams
    // stay as they are. Output files are created or truncated with mode 0600.
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session has no controlling terminal, whoever runs the tests.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    // argv[0] is the executable path. The const_cast only satisfies posix_spawn's char* parameter
    // type; the strings outlive the call. The list must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child inherits the limit, and the ignored SIGXFSZ turns an oversized write into an error.
    rlimit previousLimit{};
    void (*previousHandler)(int) = SIG_DFL;
    // The limit and the SIGXFSZ disposition are changed in the test process itself, just around
    // posix_spawn, because the child takes both from its parent. Only the soft limit is lowered.
    if (fileSizeLimit > 0) {
        getrlimit(RLIMIT_FSIZE, &previousLimit);
        rlimit limit = previousLimit;
        limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
        previousHandler = signal(SIGXFSZ, SIG_IGN);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    // Both are restored right after the spawn, whether or not it succeeded, so the test process's
    // own later writes are not limited.
    if (fileSizeLimit > 0) {
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        signal(SIGXFSZ, previousHandler);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The file actions and attributes are destroyed before this check, so a failed start leaks
    // neither.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + executable);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        throw std::runtime_error("cannot wait for " + executable);

    TRunResult result;
    // A child ended by a signal reports 128 plus the signal number. For example, signal 9 gives
    // 137.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadText(outFile);
    result.Err = ReadText(errFile);
    return result;
}

#endif

// The bytes are handed over unchanged, with no decoding of text or line ends.
std::string ReadText(const std::filesystem::path& path) {
    return BytesText(testsupport::ReadBytes(path));
}

std::string BytesText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// FFile is initialised from FDir, which the class declares first, so the folder exists before the
// file name is taken from it.
TSettingsCopy::TSettingsCopy(const std::string& source) : FFile(FDir.File("krsettings.dat")) {
    std::filesystem::copy_file(testsupport::DataPath(source), FFile);
}

std::string KestrelJson() {
    return ReadText(testsupport::DataPath("settings/kestrel-1234.json"));
}

// The body is exactly what SaveSettingsStream writes for the tree, so tests can compare it with a
// file the tool wrote.
std::vector<uint8_t> SettingsFileBody(const TParamSection& root) {
    TMemoryStream body;
    SaveSettingsStream(root, body, TKestrelSettingsHelper::Seed);
    return body.Bytes();
}

// Sorting keeps comparisons independent of the order in which the file system lists entries.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(PathToUtf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// The password file holds "1234" with its line end, since --password-stdin reads one line.
TWorkspace::TWorkspace(const std::vector<uint8_t>& content) {
    testsupport::WriteBytes(Password, {'1', '2', '3', '4', '\n'});
    testsupport::WriteBytes(File, content);
}

// The global options go in front of the command. An empty file argument means the workspace's own
// krsettings.dat.
std::vector<std::string> TWorkspace::Args(std::vector<std::string> command, const std::string& file) const {
    command.insert(command.begin(), {"--file", file.empty() ? File : file, "--password-stdin"});
    return command;
}

} // namespace clitest
