// krsettings-cli as a process under failure: a file size limit in the middle of the new file,
// folders and files it cannot use, files locked by other programs, a save killed at random moments
// and two saves racing each other. Whatever happens, the settings file must afterwards hold exactly
// the old or exactly the new content, and a failure must say so with a clear message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliTestSupport.h"
#include "ReadOnlyFolder.h"
#include "SampleSettings.h"
#include "SettingsFile.h"
#include "TestData.h"
#include "Unprivileged.h"

using clitest::FolderEntries;
using clitest::SettingsFileBody;
using clitest::TWorkspace;
using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::SettingsWithScripts;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kExe = KR_CLI_EXE;
const int32_t kSeed = TKestrelSettingsHelper::Seed;
const char* const kSharingViolation = "The process cannot access the file because it is being used by another process";

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// One run of the tool: its exit status (or the signal that ended it) and what it printed.
struct TOutcome {
    int Status = -1; // exit status, -1 when a signal ended it
    int Signal = 0;
    std::string Out;
    std::string Err;
};

// The tool as a child process in a session of its own (no terminal), standard input from a file,
// output through pipes. A file size limit of 0 or more makes every write past it fail, as on a full
// disk; output to the pipes is not limited.
class TChild {
public:
    // unprivileged: as the user nobody when the tests run as root, from a copy of the tool that
    // nobody may run wherever the build folder lies.
    TChild(const std::vector<std::string>& args, const std::string& inputFile, long fileSizeLimit = -1,
           bool unprivileged = false) {
        std::vector<std::string> all{unprivileged ? UnprivilegedExe() : kExe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        FPid = ::fork();
        if (FPid < 0)
            throw std::runtime_error("fork");
        if (FPid == 0) {
            // Only async-signal-safe calls from here to exec.
            ::setsid();
            const int in = ::open(inputFile.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0)
                ::_exit(126);
            if (fileSizeLimit >= 0) {
                const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN); // a failed write instead of the end of the process
            }
            if (unprivileged && testsupport::IsRoot() && !testsupport::BecomeNobody())
                ::_exit(125);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        FOut = out[0];
        FErr = err[0];
    }
    ~TChild() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        for (int fd : {FOut, FErr})
            if (fd >= 0)
                ::close(fd);
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    void Kill() { ::kill(FPid, SIGKILL); }

    static std::string UnprivilegedExe() {
        static TempDir folder;
        const std::string copy = folder.File("krsettings-cli");
        if (!std::filesystem::exists(copy)) {
            std::filesystem::copy_file(kExe, copy);
            testsupport::OpenFolderToAll(folder.Path().string());
        }
        return copy;
    }

    // Collects the output until the process closes it, then its end.
    TOutcome Wait() {
        TOutcome outcome;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (FOut >= 0 || FErr >= 0) {
            pollfd fds[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
            if (::poll(fds, 2, 1000) < 0 && errno != EINTR)
                throw std::runtime_error("poll");
            if (Clock::now() > deadline) {
                Kill();
                ADD_FAILURE() << "the tool did not end within a minute";
                break;
            }
            Drain(fds[0], FOut, outcome.Out);
            Drain(fds[1], FErr, outcome.Err);
        }
        int status = 0;
        if (::waitpid(FPid, &status, 0) != FPid)
            throw std::runtime_error("waitpid");
        FPid = -1;
        if (WIFEXITED(status))
            outcome.Status = WEXITSTATUS(status);
        else
            outcome.Signal = WTERMSIG(status);
        return outcome;
    }

private:
    static void Drain(const pollfd& polled, int& fd, std::string& text) {
        if (fd < 0 || polled.revents == 0)
            return;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
};

TOutcome RunTool(const std::vector<std::string>& args, const std::string& inputFile, long fileSizeLimit = -1) {
    return TChild(args, inputFile, fileSizeLimit).Wait();
}

// The file the tool should write after setting one String value in the file of the given bytes.
Bytes BodyWithValue(const Bytes& file, const std::string& path, const std::string& value) {
    TMemoryStream stream;
    stream.Assign(file);
    auto root = LoadSettingsStream(stream, kSeed);
    root->GetValue(path, true, TParamValueKind::String).SetAsString(value);
    return SettingsFileBody(*root);
}

size_t TemporaryCount(const std::string& folder) {
    size_t count = 0;
    for (const std::string& name : FolderEntries(folder))
        count += name.rfind("krsettings.dat.tmp-", 0) == 0;
    return count;
}

// Watches the settings folder for what a save does there: its temporary file appearing, being
// renamed over the settings file or removed. Events are read as they come, so their times are
// those of the save's steps give or take the test's reaction.
class TSaveWatch {
public:
    explicit TSaveWatch(const std::string& folder) {
        FHandle = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FHandle < 0 ||
            ::inotify_add_watch(FHandle, folder.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE) < 0)
            throw std::runtime_error("inotify");
    }
    ~TSaveWatch() { ::close(FHandle); }
    TSaveWatch(const TSaveWatch&) = delete;
    TSaveWatch& operator=(const TSaveWatch&) = delete;

    // Forgets what was seen so far.
    void Reset() {
        Poll(0);
        Created = Renamed = 0;
        MostAtOnce = Open = 0;
    }
    // Takes the events that have come, waiting up to timeoutMs for the first one.
    void Poll(int timeoutMs) {
        pollfd fd{FHandle, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0)
            return;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(FHandle, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Take(event->mask, event->len ? std::string(event->name) : std::string());
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int Created = 0;    // temporary files made
    int Renamed = 0;    // renames onto the settings file
    int Open = 0;       // temporary files that exist now
    int MostAtOnce = 0; // the most that existed at one time
    Clock::time_point CreatedAt;
    Clock::time_point RenamedAt;

private:
    void Take(uint32_t mask, const std::string& name) {
        const bool temporary = name.rfind("krsettings.dat.tmp-", 0) == 0;
        if (temporary && (mask & IN_CREATE)) {
            ++Created;
            CreatedAt = Clock::now();
            MostAtOnce = std::max(MostAtOnce, ++Open);
        } else if (temporary && (mask & (IN_MOVED_FROM | IN_DELETE))) {
            --Open;
        } else if (name == "krsettings.dat" && (mask & IN_MOVED_TO)) {
            ++Renamed;
            RenamedAt = Clock::now();
        }
    }

    int FHandle = -1;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// A save that runs out of room

TEST(ToolRobustness, AFileSizeLimitAnywhereInTheNewFileKeepsTheOldOne) {
    const Bytes old = SettingsFileBody(*SettingsWithScripts(8, 40));
    TWorkspace ws(old);
    const std::string passwd = ws.Scratch.File("passwd");
    WriteBytes(passwd, {'1', '2', '3', '4', '\n', 'a', 'b', 'c', 'd', 'e', 'f', '\n'});
    const Bytes withComment = BodyWithValue(old, "Comment", "Kitchen till");
    const long newSize = static_cast<long>(withComment.size());
    const long half = static_cast<long>(old.size()) / 2;

    const struct {
        std::vector<std::string> Command;
        const std::string& Input;
        std::vector<long> Limits;
    } cases[] = {
        {{"set", "Comment", "Kitchen till"}, ws.Password, {0, 1, newSize / 2, newSize - 1}},
        {{"delete", "APIKey"}, ws.Password, {0, half}},
        {{"import", DataPath("settings/kestrel-1234.json").string()}, ws.Password, {0, 100}},
        {{"passwd"}, passwd, {0, half}},
    };
    for (const auto& c : cases) {
        for (const long limit : c.Limits) {
            SCOPED_TRACE(c.Command[0] + " with room for " + std::to_string(limit) + " bytes");
            const TOutcome outcome = RunTool(ws.Args(c.Command), c.Input, limit);
            EXPECT_EQ(outcome.Status, 1);
            EXPECT_EQ(outcome.Err, "Не удалось сохранить файл настроек: Stream write error\n");
            ASSERT_EQ(ReadBytes(ws.File), old);
            ASSERT_EQ(FolderEntries(ws.Settings.Path().string()), std::vector<std::string>{"krsettings.dat"});
        }
    }

    // Room for exactly the new file is enough, and it is the file the container writes.
    const TOutcome outcome = RunTool(ws.Args({"set", "Comment", "Kitchen till"}), ws.Password, newSize);
    EXPECT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(ReadBytes(ws.File), withComment);
}

// ---------------------------------------------------------------------------------------------
// Folders and files the tool cannot use

TEST(ToolRobustness, MissingFoldersAndFoldersInPlaceOfTheFile) {
    TWorkspace ws(ReadBytes(DataPath("settings/kestrel-1234.dat")));
    const std::string missing = ws.Settings.File("gone/krsettings.dat");
    const std::string folder = ws.Settings.File("folder.dat");
    std::filesystem::create_directory(folder);
    const std::string cannotCreate = "Не удалось создать файл настроек: Cannot create file \"";

    const struct {
        std::string File;
        std::vector<std::string> Command;
        int Status;
        std::string Err;
    } cases[] = {
        {missing, {"get", "APIURL"}, 2, "Файл настроек не найден: \"" + missing + "\"\n"},
        {missing, {"set", "APIURL", "x"}, 2, "Файл настроек не найден: \"" + missing + "\"\n"},
        {missing, {"init"}, 1, cannotCreate + missing + "\". No such file or directory\n"},
        {folder,
         {"set", "APIURL", "x"},
         2,
         "Не удалось открыть файл настроек: Cannot open file \"" + folder + "\". Is a directory\n"},
        {folder, {"init"}, 1, "Файл настроек уже существует: \"" + folder + "\"; init его не перезаписывает\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command[0] + " on " + c.File);
        std::vector<std::string> args{"--file", c.File, "--password-stdin"};
        args.insert(args.end(), c.Command.begin(), c.Command.end());
        const TOutcome outcome = RunTool(args, ws.Password);
        EXPECT_EQ(outcome.Status, c.Status);
        if (!c.Err.empty())
            EXPECT_EQ(outcome.Err, c.Err);
        else // a folder is not a settings file, whatever the words
            EXPECT_NE(outcome.Err.find("\"" + c.File + "\""), std::string::npos) << outcome.Err;
    }
    EXPECT_EQ(FolderEntries(ws.Settings.Path().string()), (std::vector<std::string>{"folder.dat", "krsettings.dat"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Run as an ordinary user, whom the permission bits stop (root is not stopped by them).
TEST(ToolRobustness, ReadOnlyFolderAndReadOnlyFile) {
    const Bytes old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    TWorkspace ws(old);
    const std::string folder = ws.Settings.File("locked");
    std::filesystem::create_directory(folder);
    const std::string inFolder = folder + "/krsettings.dat";
    WriteBytes(inFolder, old);
    const std::string readOnlyFile = ws.Settings.File("readonly.dat");
    WriteBytes(readOnlyFile, old);
    ::chmod(readOnlyFile.c_str(), 0444);
    testsupport::GiveToNobody(inFolder);
    testsupport::GiveToNobody(readOnlyFile);
    testsupport::OpenFolderToAll(ws.Settings.Path().string());
    const testsupport::ReadOnlyFolder readOnly(folder);

    const struct {
        std::string File;
        std::string Reason;
    } cases[] = {
        // The file itself may be written, so the folder is what the message must name.
        {inFolder, "The folder \"" + folder + "\" does not allow new files: Permission denied"},
        {readOnlyFile, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TOutcome failed =
            TChild({"--file", c.File, "--password-stdin", "set", "APIURL", "https://other.test"}, ws.Password, -1, true)
                .Wait();
        EXPECT_EQ(failed.Status, 1);
        EXPECT_EQ(failed.Err,
                  "Не удалось сохранить файл настроек: Cannot create file \"" + c.File + "\". " + c.Reason + "\n");
        EXPECT_EQ(ReadBytes(c.File), old);
        // Reading still works.
        const TOutcome read =
            TChild({"--file", c.File, "--password-stdin", "get", "APIURL"}, ws.Password, -1, true).Wait();
        EXPECT_EQ(read.Status, 0) << read.Err;
        EXPECT_EQ(read.Out, "https://api.example.test/v3/operations/sync\n");
    }
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"krsettings.dat"});
}

// ---------------------------------------------------------------------------------------------
// Files that other programs hold open

// All cases run at once: each locked one waits out the lock's grace period before it gives up.
TEST(ToolRobustness, FilesLockedByOtherPrograms) {
    const Bytes old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    TWorkspace ws(old);
    const auto copy = [&](const std::string& name) {
        const std::string file = ws.Settings.File(name);
        WriteBytes(file, old);
        return file;
    };
    const std::string written = copy("written.dat");
    const std::string read = copy("read.dat");
    const std::string writtenBriefly = copy("written-briefly.dat");
    const std::string readBriefly = copy("read-briefly.dat");
    auto writer = std::make_unique<TFileStream>(written, TFileMode::OpenReadWriteExclusive);
    auto reader = std::make_unique<TFileStream>(read, TFileMode::OpenReadShareDenyWrite);
    auto briefWriter = std::make_unique<TFileStream>(writtenBriefly, TFileMode::OpenReadWriteExclusive);
    auto briefReader = std::make_unique<TFileStream>(readBriefly, TFileMode::OpenReadShareDenyWrite);

    const std::string busy = std::string(". ") + kSharingViolation + "\n";
    const std::string newUrl = "https://other.test";
    const struct {
        std::string File;
        std::vector<std::string> Command;
        int Status;
        std::string Out;
        std::string Err;
        bool Changed;
    } cases[] = {
        {written,
         {"get", "APIURL"},
         2,
         "",
         "Не удалось открыть файл настроек: Cannot open file \"" + written + "\"" + busy,
         false},
        {written,
         {"set", "APIURL", newUrl},
         2,
         "",
         "Не удалось открыть файл настроек: Cannot open file \"" + written + "\"" + busy,
         false},
        {read, {"get", "APIURL"}, 0, "https://api.example.test/v3/operations/sync\n", "", false},
        {read,
         {"set", "APIURL", newUrl},
         1,
         "",
         "Не удалось сохранить файл настроек: Cannot create file \"" + read + "\"" + busy,
         false},
        {writtenBriefly, {"set", "APIURL", newUrl}, 0, "", "", true},
        {readBriefly, {"set", "APIURL", newUrl}, 0, "", "", true},
    };
    std::vector<std::unique_ptr<TChild>> children;
    for (const auto& c : cases) {
        std::vector<std::string> args{"--file", c.File, "--password-stdin"};
        args.insert(args.end(), c.Command.begin(), c.Command.end());
        children.push_back(std::make_unique<TChild>(args, ws.Password));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    briefWriter.reset();
    briefReader.reset();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Command[0] + " on " + c.File);
        const TOutcome outcome = children[i]->Wait();
        EXPECT_EQ(outcome.Status, c.Status);
        EXPECT_EQ(outcome.Out, c.Out);
        EXPECT_EQ(outcome.Err, c.Err);
        EXPECT_EQ(ReadBytes(c.File) != old, c.Changed);
    }
    writer.reset();
    reader.reset();
    for (const std::string& file : {written, read, writtenBriefly, readBriefly}) {
        const TOutcome outcome = RunTool({"--file", file, "--password-stdin", "get", "APIURL"}, ws.Password);
        EXPECT_EQ(outcome.Status, 0) << outcome.Err;
    }
    EXPECT_EQ(TemporaryCount(ws.Settings.Path().string()), 0u);
    EXPECT_EQ(FolderEntries(ws.Settings.Path().string()).size(), 5u);
}

// ---------------------------------------------------------------------------------------------
// A save killed at a random moment

// Half of the kills fall anywhere in the run, half while the temporary file is being written and
// synced. Afterwards the file must be exactly the old or exactly the new one, matching whether the
// rename happened; a killed process leaves at most its own temporary file, which no later save or
// load minds.
TEST(ToolRobustness, ASaveKilledAtRandomMomentsLeavesTheOldOrTheNewFile) {
    constexpr int kKills = 210;
    const auto started = Clock::now();
    const Bytes base = SettingsFileBody(*SettingsWithScripts(100, 40));
    const std::string values[2] = {"first", "second"};
    const Bytes bodies[2] = {BodyWithValue(base, "Comment", values[0]), BodyWithValue(base, "Comment", values[1])};
    for (const Bytes& body : bodies) {
        TMemoryStream stream;
        stream.Assign(body);
        ASSERT_NO_THROW(LoadSettingsStream(stream, kSeed));
    }
    TWorkspace ws(bodies[0]);
    const std::string folder = ws.Settings.Path().string();
    TSaveWatch watch(folder);
    int current = 0;

    // How long a whole run takes and how long its temporary file exists, as medians: the machine
    // may be busy with other work, and a run that finishes before its kill only costs time.
    std::vector<Clock::duration> runs;
    std::vector<Clock::duration> windows;
    const auto median = [](std::vector<Clock::duration> times) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    for (int i = 0; i < 5; ++i) {
        watch.Reset();
        const auto start = Clock::now();
        TChild child(ws.Args({"set", "Comment", values[1 - current]}), ws.Password);
        while (!watch.Renamed && Clock::now() - start < std::chrono::seconds(30))
            watch.Poll(100);
        const TOutcome outcome = child.Wait();
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        runs.push_back(Clock::now() - start);
        windows.push_back(watch.RenamedAt - watch.CreatedAt);
        current = 1 - current;
        ASSERT_EQ(ReadBytes(ws.File), bodies[current]);
    }

    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto randomDelay = [&](Clock::duration upTo) {
        return std::chrono::microseconds(std::uniform_int_distribution<int64_t>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(upTo).count())(random));
    };

    int count = 0;
    int kills = 0;
    std::map<std::string, int> outcomes;
    while (kills < kKills && count < 3 * kKills) {
        ++count;
        const bool duringSave = count % 2 == 0;
        const Clock::duration run = median(runs);
        const size_t leftBefore = TemporaryCount(folder);
        watch.Reset();
        const int target = 1 - current;
        const auto start = Clock::now();
        TChild child(ws.Args({"set", "Comment", values[target]}), ws.Password);
        if (duringSave) {
            while (!watch.Created && Clock::now() - start < 4 * run)
                watch.Poll(static_cast<int>(Milliseconds(run)) + 1);
            std::this_thread::sleep_for(randomDelay(median(windows)));
        } else {
            std::this_thread::sleep_for(randomDelay(run * 8 / 10));
        }
        child.Kill();
        const TOutcome outcome = child.Wait();
        watch.Poll(0);
        const bool killed = outcome.Signal == SIGKILL;
        kills += killed;
        SCOPED_TRACE("run " + std::to_string(count) + (killed ? ", killed" : ", not killed"));

        const Bytes now = ReadBytes(ws.File);
        ASSERT_TRUE(now == bodies[current] || now == bodies[target]) << "the file is neither the old nor the new one";
        ASSERT_EQ(now == bodies[target], watch.Renamed == 1) << "the content does not match the rename";
        if (!killed) {
            ASSERT_EQ(outcome.Status, 0) << outcome.Err;
            ASSERT_EQ(now, bodies[target]);
            runs.push_back(Clock::now() - start);
        }
        // A save that got as far as its own temporary file has removed those of earlier killed saves;
        // one killed before may or may not have removed them.
        const bool cutShort = watch.Created == 1 && watch.Renamed == 0;
        if (watch.Created == 1)
            ASSERT_EQ(TemporaryCount(folder), cutShort ? 1u : 0u) << "temporary files that no killed save explains";
        else
            ASSERT_LE(TemporaryCount(folder), leftBefore) << "temporary files that no killed save explains";
        if (now == bodies[target])
            current = target;
        outcomes[!killed         ? "finished before the kill: new file"
                 : watch.Renamed ? "killed after the rename: new file"
                 : watch.Created ? "killed while the temporary file was written and synced: old file, temporary left"
                                 : "killed before the temporary file was made: old file"]++;
    }
    EXPECT_GE(kills, kKills) << "too few runs were killed; the file is too small to catch a save";

    // The temporary file of a killed save disturbs neither the next load nor the next save, which
    // removes it.
    const size_t leftovers = TemporaryCount(folder);
    const TOutcome save = RunTool(ws.Args({"set", "Comment", "after the kills"}), ws.Password);
    EXPECT_EQ(save.Status, 0) << save.Err;
    const TOutcome load = RunTool(ws.Args({"get", "Comment"}), ws.Password);
    EXPECT_EQ(load.Status, 0) << load.Err;
    EXPECT_EQ(load.Out, "after the kills\n");
    EXPECT_EQ(TemporaryCount(folder), 0u);
    EXPECT_EQ(FolderEntries(folder).size(), 1u);

    std::printf(
        "[ kills    ] %d runs of typically %.0f ms (temporary file for %.0f ms), %d killed, %zu temporary files "
        "left, %.1f s\n",
        count, Milliseconds(median(runs)), Milliseconds(median(windows)), kills, leftovers,
        Milliseconds(Clock::now() - started) / 1000);
    for (const auto& [what, n] : outcomes)
        std::printf("[ kills    ]   %4d %s\n", n, what.c_str());
}

// ---------------------------------------------------------------------------------------------
// Two saves at once

// Two processes set the same value to different texts at the same moment while a third reads it.
// The lock on the file lets only one save write at a time: the file ends up as one of the two
// intended results, the reader sees a complete file, and a save that gives up on the lock says why.
// Two folders race side by side, as most of a round is spent waiting for the disk.
TEST(ToolRobustness, TwoSavesAtOnceGiveOneOfTheTwoResults) {
    constexpr int kLanes = 2;
    constexpr int kRounds = 100; // per lane
    const auto started = Clock::now();
    const Bytes start = BodyWithValue(SettingsFileBody(*SettingsWithScripts(20, 40)), "Comment", "start");

    struct TLane {
        TWorkspace Work;
        TSaveWatch Watch{Work.Settings.Path().string()};
        Bytes Current;
        std::string CurrentText = "start";
        std::string Texts[2];
        Bytes Intended[2];
        std::unique_ptr<TChild> Writers[2];
        std::unique_ptr<TChild> Reader;
        explicit TLane(const Bytes& content) : Work(content), Current(content) {}
    };
    std::vector<std::unique_ptr<TLane>> lanes;
    for (int i = 0; i < kLanes; ++i)
        lanes.push_back(std::make_unique<TLane>(start));
    std::map<std::string, int> outcomes;
    std::map<std::string, int> readings;
    int mostTemporaries = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Alternate which save starts first.
        const int firstStarted = round % 2;
        for (auto& lane : lanes) {
            for (int i = 0; i < 2; ++i) {
                lane->Texts[i] = (i == 0 ? "first " : "second ") + std::to_string(round);
                lane->Intended[i] = BodyWithValue(lane->Current, "Comment", lane->Texts[i]);
            }
            lane->Watch.Reset();
            for (const int i : {firstStarted, 1 - firstStarted})
                lane->Writers[i] =
                    std::make_unique<TChild>(lane->Work.Args({"set", "Comment", lane->Texts[i]}), lane->Work.Password);
            lane->Reader = std::make_unique<TChild>(lane->Work.Args({"get", "Comment"}), lane->Work.Password);
        }
        for (auto& lane : lanes) {
            const TOutcome results[2] = {lane->Writers[0]->Wait(), lane->Writers[1]->Wait()};
            const TOutcome read = lane->Reader->Wait();
            lane->Watch.Poll(0);
            mostTemporaries = std::max(mostTemporaries, lane->Watch.MostAtOnce);

            for (const TOutcome& result : results) {
                if (result.Status == 0)
                    continue;
                ++outcomes["a save gave up"];
                EXPECT_TRUE(result.Status == 1 || result.Status == 2) << result.Status;
                EXPECT_NE(result.Err.find(kSharingViolation), std::string::npos) << result.Err;
            }
            const Bytes now = ReadBytes(lane->Work.File);
            const int winner = now == lane->Intended[0] ? 0 : now == lane->Intended[1] ? 1 : -1;
            ASSERT_TRUE(winner >= 0 || now == lane->Current) << "the file is none of the intended results";
            if (winner >= 0) {
                ASSERT_EQ(results[winner].Status, 0) << "the file holds the result of a save that failed";
                ++outcomes[winner == firstStarted ? "the save started first won" : "the save started second won"];
            } else {
                ASSERT_TRUE(results[0].Status != 0 && results[1].Status != 0) << "a successful save was lost";
                ++outcomes["both gave up: old file"];
            }
            ASSERT_EQ(read.Status, 0) << read.Err;
            const std::string seen = read.Out.substr(0, read.Out.size() - 1);
            ++readings[seen == lane->CurrentText                          ? "the old value"
                       : seen == lane->Texts[0] || seen == lane->Texts[1] ? "a new value"
                                                                          : seen];
            if (winner >= 0) {
                lane->Current = now;
                lane->CurrentText = lane->Texts[winner];
            }
            ASSERT_EQ(TemporaryCount(lane->Work.Settings.Path().string()), 0u);
        }
    }
    EXPECT_EQ(mostTemporaries, 1) << "two saves wrote their temporary files at the same time";

    std::printf("[ races    ] %d rounds of two saves and a read, %.1f s\n", kLanes * kRounds,
                Milliseconds(Clock::now() - started) / 1000);
    for (const auto& [what, count] : outcomes)
        std::printf("[ races    ]   %4d %s\n", count, what.c_str());
    for (const auto& [what, count] : readings)
        std::printf("[ races    ]   %4d reads saw %s\n", count, what.c_str());
}

TEST(ToolRobustness, OfTwoInitsAtOnceExactlyOneCreatesTheFile) {
    TWorkspace ws(Bytes{});
    int firstWon = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(ws.File);
        TChild first(ws.Args({"init"}), ws.Password);
        TChild second(ws.Args({"init"}), ws.Password);
        const TOutcome a = first.Wait();
        const TOutcome b = second.Wait();
        ASSERT_EQ((a.Status == 0) + (b.Status == 0), 1) << a.Err << b.Err;
        const TOutcome& loser = a.Status == 0 ? b : a;
        EXPECT_EQ(loser.Status, 1);
        EXPECT_TRUE(loser.Err.find("File exists") != std::string::npos ||
                    loser.Err.find("уже существует") != std::string::npos)
            << loser.Err;
        firstWon += a.Status == 0;
        EXPECT_EQ(RunTool(ws.Args({"get", "License\\Password"}), ws.Password).Status, 0);
    }
    std::printf("[ inits    ] 30 rounds: the first started won %d, the second %d\n", firstWon, 30 - firstWon);
}

// ---------------------------------------------------------------------------------------------
// Pipes, devices and descriptors in place of files

namespace {

// Feeds bytes into a named pipe from a thread of its own, as another program would.
class TPipeWriter {
public:
    TPipeWriter(const std::string& fifo, const Bytes& bytes)
        : FThread([fifo, bytes] {
              const int handle = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
              size_t written = 0;
              while (handle >= 0 && written < bytes.size()) {
                  const ssize_t n = ::write(handle, bytes.data() + written, bytes.size() - written);
                  if (n <= 0)
                      break;
                  written += static_cast<size_t>(n);
              }
              ::close(handle);
          }) {}
    ~TPipeWriter() { FThread.join(); }

private:
    std::thread FThread;
};

bool IsFifo(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

TEST(ToolRobustness, ExportWritesIntoPipesDevicesAndStandardOutput) {
    TWorkspace ws(ReadBytes(DataPath("settings/kestrel-1234.dat")));
    const std::string json = clitest::KestrelJson();
    const std::string link = ws.Settings.File("out.json");
    std::filesystem::create_symlink("/proc/self/fd/1", link);
    for (const std::string& target : {std::string("/dev/stdout"), link}) {
        SCOPED_TRACE(target);
        const TOutcome outcome = RunTool(ws.Args({"export", target}), ws.Password);
        EXPECT_EQ(outcome.Status, 0) << outcome.Err;
        EXPECT_EQ(outcome.Out, json);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    const std::string fifo = ws.Settings.File("fifo.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = clitest::ReadText(fifo); });
    const TOutcome piped = RunTool(ws.Args({"export", fifo}), ws.Password);
    reader.join();
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(received, json);
    EXPECT_TRUE(IsFifo(fifo));

    // A device node of our own, like /dev/null, where the system lets us make one.
    const std::string device = ws.Settings.File("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const TOutcome outcome = RunTool(ws.Args({"export", device}), ws.Password);
        EXPECT_EQ(outcome.Status, 0) << outcome.Err;
        struct stat st {};
        ASSERT_EQ(::stat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// A settings file that is a pipe is read by the reading commands, like any input of a script
// (<(...) included); the changing commands refuse it at once instead of waiting for a writer.
TEST(ToolRobustness, ASettingsFileThatIsAPipe) {
    const Bytes old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    TWorkspace ws(old);
    const std::string fifo = ws.Settings.File("fifo.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string json = ws.Settings.File("in.json");
    WriteBytes(json, ReadBytes(DataPath("settings/kestrel-1234.json")));
    const std::vector<std::vector<std::string>> changes{
        {"set", "APIURL", "https://other.test"}, {"delete", "APIURL"}, {"import", json}, {"passwd"}};
    for (const auto& command : changes) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> args{"--file", fifo, "--password-stdin"};
        args.insert(args.end(), command.begin(), command.end());
        const TOutcome outcome = RunTool(args, ws.Password);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Err,
                  "Не удалось открыть файл настроек: Cannot open file \"" + fifo + "\". Not a regular file\n");
        EXPECT_TRUE(IsFifo(fifo));
    }

    {
        const TPipeWriter writer(fifo, old);
        const TOutcome outcome = RunTool({"--file", fifo, "--password-stdin", "get", "APIURL"}, ws.Password);
        EXPECT_EQ(outcome.Status, 0) << outcome.Err;
        EXPECT_EQ(outcome.Out, "https://api.example.test/v3/operations/sync\n");
    }

    // The descriptor a shell passes for <(cat krsettings.dat).
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(pipe[0], F_SETFD, 0), 0);
    ASSERT_EQ(::write(pipe[1], old.data(), old.size()), static_cast<ssize_t>(old.size()));
    ::close(pipe[1]);
    TChild child({"--file", "/dev/fd/" + std::to_string(pipe[0]), "--password-stdin", "show", "--json"}, ws.Password);
    ::close(pipe[0]);
    const TOutcome shown = child.Wait();
    EXPECT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_EQ(shown.Out, clitest::KestrelJson());
}

TEST(ToolRobustness, AnEmptyFileNameIsWrongUsage) {
    TWorkspace ws(ReadBytes(DataPath("settings/kestrel-1234.dat")));
    const TOutcome empty = RunTool({"--file", "", "--password-stdin", "set", "APIURL", "x"}, ws.Password);
    EXPECT_EQ(empty.Status, 64);
    EXPECT_EQ(empty.Err, "Пустое имя файла в --file\n");
    // "--file=" takes the next word for the name, which leaves no command.
    EXPECT_EQ(RunTool({"--file=", "get", "APIURL"}, ws.Password).Status, 64);
}

// ---------------------------------------------------------------------------------------------
// Several tools changing one file, and owners

// Each tool changes its own value at the same moment: every change is kept, every time.
TEST(ToolRobustness, ChangesOfSeveralToolsAtOnceAreAllKept) {
    TWorkspace ws(SettingsFileBody(*SettingsWithScripts(20, 40)));
    for (const int width : {2, 6}) {
        const int rounds = width == 2 ? 40 : 10;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(std::to_string(width) + " at once, round " + std::to_string(round));
            std::vector<std::unique_ptr<TChild>> tools;
            for (int i = 0; i < width; ++i)
                tools.push_back(std::make_unique<TChild>(
                    ws.Args({"set", "Value" + std::to_string(i), std::to_string(width) + "/" + std::to_string(round)}),
                    ws.Password));
            for (auto& tool : tools) {
                const TOutcome outcome = tool->Wait();
                ASSERT_EQ(outcome.Status, 0) << outcome.Err;
            }
            const auto tree = LoadSettingsFile(ws.File, kSeed);
            for (int i = 0; i < width; ++i)
                ASSERT_EQ(tree->ReadString("Value" + std::to_string(i), ""),
                          std::to_string(width) + "/" + std::to_string(round))
                    << "the change of tool " << i << " was lost";
            ASSERT_EQ(TemporaryCount(ws.Settings.Path().string()), 0u);
        }
    }
}

// An administrator's change as root leaves the file to the user the plug-in runs as.
TEST(ToolRobustness, AChangeKeepsTheFilesOwnerAndMode) {
    if (!testsupport::IsRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    TWorkspace ws(ReadBytes(DataPath("settings/kestrel-1234.dat")));
    ASSERT_EQ(::chown(ws.File.c_str(), testsupport::kNobodyUid, testsupport::kNobodyGid), 0);
    ::chmod(ws.File.c_str(), 0640);
    const TOutcome outcome = RunTool(ws.Args({"set", "APIURL", "https://other.test"}), ws.Password);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    struct stat st {};
    ASSERT_EQ(::stat(ws.File.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testsupport::kNobodyUid);
    EXPECT_EQ(st.st_gid, testsupport::kNobodyGid);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// With --password-stdin the first line is the password line, also for a file that has no password.
TEST(ToolRobustness, ThePasswordLineIsTakenAlsoWithoutAPassword) {
    TWorkspace ws(SettingsFileBody(TParamSection()));
    const std::string input = ws.Scratch.File("input");
    const std::string json = "{\"values\": [{\"name\": \"APIURL\", \"kind\": \"String\", \"value\": \"x\"}], "
                             "\"sections\": []}\n";
    WriteBytes(input, Bytes(json.begin(), json.end()));
    const std::string withLine = ws.Scratch.File("with-line");
    const std::string text = "whatever\n" + json;
    WriteBytes(withLine, Bytes(text.begin(), text.end()));
    const TOutcome imported = RunTool(ws.Args({"import", "-"}), withLine);
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(LoadSettingsFile(ws.File, kSeed)->ReadString("APIURL", ""), "x");
    // Without the line, the JSON's first line would be taken for it: the rest is no JSON then.
    const TOutcome without = RunTool(ws.Args({"import", "-"}), input);
    EXPECT_EQ(without.Status, 1);
}

// A path deeper than a load accepts would leave a file that can never be opened again.
TEST(ToolRobustness, APathDeeperThanALoadAcceptsIsRefused) {
    const Bytes old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    TWorkspace ws(old);
    const auto path = [](int sections) {
        std::string text;
        for (int i = 0; i < sections; ++i)
            text += "S\\";
        return text + "Value";
    };
    for (const int depth : {257, 30000}) {
        SCOPED_TRACE(depth);
        const TOutcome outcome = RunTool(ws.Args({"set", path(depth), "x"}), ws.Password);
        EXPECT_EQ(outcome.Status, 1);
        EXPECT_EQ(outcome.Err.rfind("Слишком глубокая вложенность разделов в пути \"S\\S\\", 0), 0u) << outcome.Err;
        EXPECT_EQ(ReadBytes(ws.File), old);
    }
    const TOutcome deepest = RunTool(ws.Args({"set", path(256), "x"}), ws.Password);
    ASSERT_EQ(deepest.Status, 0) << deepest.Err;
    EXPECT_EQ(RunTool(ws.Args({"get", path(256)}), ws.Password).Out, "x\n");
}
