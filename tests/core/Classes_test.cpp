/*
 * Exercises the stream and file layer. It covers the in-memory stream's reads, writes and growth,
 * file opening with its sharing rules and error texts, and ReplaceFileSafely, which writes new
 * content through a callback and puts it in place of the old file. Most file tests use a fixture
 * with a fresh temporary folder holding one four-byte file. Afterwards they check both the file's
 * bytes and how many entries the folder holds, so a leftover temporary shows up. On POSIX systems
 * further tests cover pipes, devices, symbolic links, owners, permissions and bounded whole-file
 * reads. TExclusiveFile is tested as a hold that keeps other readers and savers out until
 * released, with the wait for it set through SetFileLockWait.
 */
#include "Classes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "Unprivileged.h"
#endif

#include "FailingStream.h"
#include "SystemErrors.h"
#include "TestData.h"

using testsupport::ReadBytes;
using testsupport::SystemErrorText;
using testsupport::TempDir;
using testsupport::TSystemError;
using testsupport::WriteBytes;

TEST(MemoryStream, ReadsUpToTheEndAndWritesGrowTheStream) {
    TMemoryStream stream;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    stream.WriteBuffer(bytes, 5);
    EXPECT_EQ(stream.GetSize(), 5);
    EXPECT_EQ(stream.GetPosition(), 5);
    stream.SetPosition(3);
    uint8_t out[8] = {};
    // Read returns how many bytes it got: from position 3 of a 5-byte stream only 2 of the 8 asked
    // for, and at the end 0, without an error.
    EXPECT_EQ(stream.Read(out, 8), 2);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(stream.Read(out, 8), 0);
    stream.SetPosition(2);
    // ReadBuffer demands the full count: from position 2 only 3 bytes remain, so asking for 4
    // throws EReadError.
    EXPECT_THROW(stream.ReadBuffer(out, 4), EReadError);
    stream.SetPosition(5);
    stream.ReadBuffer(out, 0); // a request for nothing never fails
}

TEST(MemoryStream, WritesOverwriteExtendAndFillGaps) {
    const struct {
        const char* Title;
        int64_t Size;     // the stream {1, 2, 3, 4} cut to this size first
        int64_t Position; // where {9, 9} is written
        std::vector<uint8_t> Expected;
    } cases[] = {
        {"inside", 4, 1, {1, 9, 9, 4}},
        {"across the end", 4, 3, {1, 2, 3, 9, 9}},
        {"at the end", 4, 4, {1, 2, 3, 4, 9, 9}},
        {"past the end", 4, 6, {1, 2, 3, 4, 0, 0, 9, 9}},
        {"past the end of a cut stream", 2, 4, {1, 2, 0, 0, 9, 9}},
    };
    for (const auto& c : cases) {
        // Each case runs once plain and once after Reserve, which must leave size and position
        // alone. The cut-stream case checks that bytes removed by SetSize do not come back in the
        // gap: after cutting {1, 2, 3, 4} to 2 and writing at 4, bytes 2 and 3 read as 0, not 3
        // and 4.
        for (const bool reserved : {false, true}) {
            SCOPED_TRACE(std::string(c.Title) + (reserved ? ", room reserved" : ""));
            TMemoryStream stream;
            const uint8_t start[] = {1, 2, 3, 4};
            stream.WriteBuffer(start, 4);
            stream.SetSize(c.Size);
            if (reserved) {
                stream.Reserve(100);
                EXPECT_EQ(stream.GetSize(), c.Size);
                // By the time Reserve returns, the position is expected at the cut size, so
                // cutting to 2 also pulls the position back from 4.
                EXPECT_EQ(stream.GetPosition(), c.Size);
            }
            stream.SetPosition(c.Position);
            const uint8_t nines[] = {9, 9};
            stream.WriteBuffer(nines, 2);
            EXPECT_EQ(stream.Bytes(), c.Expected);
            EXPECT_EQ(stream.GetPosition(), c.Position + 2);
        }
    }
}

TEST(MemoryStream, ShortReadAndWriteErrorsCarryTheRuntimeTexts) {
    TMemoryStream stream;
    uint8_t out[4];
    try {
        stream.ReadBuffer(out, 1);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    TMemoryStream target;
    // The failing stream wraps target with a limit of 2, and writing 3 bytes through it must
    // surface as EWriteError with the runtime's text.
    testsupport::FailingStream failing(target, 2);
    try {
        failing.WriteBuffer("abc", 3);
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

TEST(FileStream, OpenAndCreateErrorsNameTheFullPath) {
    TempDir dir;
    const std::string missing = dir.File("missing.dat");
    try {
        TFileStream stream(missing, TFileMode::OpenReadShareDenyWrite);
        FAIL();
    } catch (const EFOpenError& e) {
        // Error texts quote the path exactly as given and append the system's text for the
        // failure: file-not-found here, path-not-found for a missing folder below.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". " + SystemErrorText(TSystemError::FileNotFound));
    }
    const std::string inMissingFolder = dir.File("no/such/folder.dat");
    try {
        TFileStream stream(inMissingFolder, TFileMode::CreateExclusive);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create file \"" + inMissingFolder + "\". " + SystemErrorText(TSystemError::PathNotFound));
    }
}

TEST(FileStream, AReaderKeepsWritersOutButLetsOtherReadersIn) {
    TempDir dir;
    const std::string name = dir.File("shared.dat");
    WriteBytes(name, {1, 2, 3});
    TFileStream reader(name, TFileMode::OpenReadShareDenyWrite);
    TFileStream secondReader(name, TFileMode::OpenReadShareDenyWrite);
    EXPECT_EQ(secondReader.GetSize(), 3);
    try {
        // A CreateExclusive open of a file that two readers hold with deny-write must fail with
        // the sharing-violation text, not wait or succeed.
        TFileStream writer(name, TFileMode::CreateExclusive);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create file \"" + name + "\". " + SystemErrorText(TSystemError::SharingViolation));
    }
    EXPECT_EQ(ReadBytes(name).size(), 3u); // the failed create truncated nothing
}

class ReplaceFileSafelyTest : public ::testing::Test {
protected:
    // dir is declared before name, so it is built first and name can be taken from it; members are
    // initialized in declaration order, and swapping these two would call File on an unbuilt
    // folder.
    TempDir dir;
    std::string name = dir.File("settings.dat");
    std::vector<uint8_t> oldBytes{9, 8, 7, 6};
    // Larger than every failure limit tried below, so failures land at the start, on both sides of
    // 4096 and just before the end.
    std::vector<uint8_t> newBytes = std::vector<uint8_t>(10000, 0x5A);

    void SetUp() override { WriteBytes(name, oldBytes); }
    size_t FileCount() const {
        // Counts every entry of the temporary folder; with only the target present it is 1, so a
        // temporary left by a save raises it.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
    }
};

#ifndef _WIN32
TEST_F(ReplaceFileSafelyTest, ReplacesTheContentAndKeepsThePermissions) {
    ::chmod(name.c_str(), 0640);
    ReplaceFileSafely(name, [&](TStream& s) { s.WriteBuffer(newBytes.data(), static_cast<int64_t>(newBytes.size())); });
    EXPECT_EQ(ReadBytes(name), newBytes);
    EXPECT_EQ(FileCount(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

TEST_F(ReplaceFileSafelyTest, AFailedWriteAtAnyByteLeavesTheOldFileAndNoTemporary) {
    // The write fails at the first byte, the second, on either side of 4096 and one byte before
    // the end. Each time EWriteError must come out of ReplaceFileSafely, and the old bytes must
    // stay with no extra entry.
    for (int64_t limit : {0, 1, 4095, 4096, 9999}) {
        SCOPED_TRACE(limit);
        EXPECT_THROW(ReplaceFileSafely(name,
                                       [&](TStream& s) {
                                           testsupport::FailingStream failing(s, limit);
                                           failing.WriteBuffer(newBytes.data(), static_cast<int64_t>(newBytes.size()));
                                       }),
                     EWriteError);
        EXPECT_EQ(ReadBytes(name), oldBytes);
        EXPECT_EQ(FileCount(), 1u);
    }
}

TEST_F(ReplaceFileSafelyTest, ALockedOrUnusableTargetIsACreateError) {
    {
        TFileStream reader(name, TFileMode::OpenReadShareDenyWrite);
        // A reader that denies writing makes the save fail as a create error, and the old content
        // must survive it.
        EXPECT_THROW(ReplaceFileSafely(name, [](TStream&) {}), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(name), oldBytes);
    const std::string folder = dir.File("folder.dat");
    std::filesystem::create_directory(folder);
    EXPECT_THROW(ReplaceFileSafely(folder, [](TStream&) {}), EFCreateError);
    EXPECT_THROW(ReplaceFileSafely(dir.File("missing/x.dat"), [](TStream&) {}), EFCreateError);
    // The original file and the folder made above; none of the three failed saves left a
    // temporary.
    EXPECT_EQ(FileCount(), 2u);
}

TEST(PathHelpers, SplitFolderAndName) {
    // The folder part keeps its trailing separator, a bare name has an empty folder, and a
    // backslash also splits off the name.
    EXPECT_EQ(ExtractFilePath("/opt/kr/krsettings"), "/opt/kr/");
    EXPECT_EQ(ExtractFileName("/opt/kr/krsettings"), "krsettings");
    EXPECT_EQ(ExtractFilePath("krsettings"), "");
    EXPECT_EQ(ExtractFileName("C:\\RK7\\Setup.exe"), "Setup.exe");
}

TEST_F(ReplaceFileSafelyTest, TemporaryFilesOfKilledSavesAreRemovedButNotThoseInUse) {
    // What a save killed before its rename leaves behind, and one that a running save holds.
    const std::string stale = name + ".tmp-AbC123";
    const std::string inUse = name + ".tmp-XyZ789";
    const std::string unrelated = name + ".tmp-toolongname";
    for (const auto& file : {stale, inUse, unrelated})
        WriteBytes(file, {1, 2, 3});
    TFileStream holder(inUse, TFileMode::OpenReadWriteExclusive);

    ReplaceFileSafely(name, [&](TStream& s) { s.WriteBuffer(newBytes.data(), static_cast<int64_t>(newBytes.size())); });
    EXPECT_EQ(ReadBytes(name), newBytes);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(inUse));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
}

// ---------------------------------------------------------------------------------------------
// Targets that are not regular files, links, owners and holding a file for a change

namespace {

// Restores the usual lock wait when a test that shortened it ends.
struct TLockWait {
    explicit TLockWait(std::chrono::milliseconds wait) { SetFileLockWait(wait); }
    // Always restores two seconds, whatever was in force before construction.
    ~TLockWait() { SetFileLockWait(std::chrono::seconds(2)); }
};

void WriteNew(TStream& stream, const std::vector<uint8_t>& bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

#ifndef _WIN32
// Reads until read returns 0 or an error, so it returns only once every write end of the pipe is
// closed; callers close their own write end first.
std::string ReadPipe(int handle) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(handle, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}
#endif

} // namespace

#ifndef _WIN32

// A pipe or device in place of the file is never replaced by a regular file, and opening one for
// reading does not wait for a writer that may never come.
TEST_F(ReplaceFileSafelyTest, PipesAndDevicesAreRefusedAndStayAsTheyWere) {
    const std::string fifo = dir.File("pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> targets{fifo};
    // A device node of our own (as /dev/null), where the system lets us make one.
    const std::string device = dir.File("null.dat");
    // mknod usually needs privilege, so the device is only tested when making it worked;
    // targets.size() == 3 below records that.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.push_back(device);
    const std::string link = dir.File("link.dat");
    // A symbolic link to the fifo must be refused too, and must still be a link afterwards.
    std::filesystem::create_symlink(fifo, link);
    targets.push_back(link);

    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        try {
            ReplaceFileSafely(target, [&](TStream& s) { WriteNew(s, newBytes); });
            FAIL() << "replaced";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file \"" + target + "\". Not a regular file");
        }
        EXPECT_THROW(TExclusiveFile{target}, EFCreateError);
        try {
            // Opening for reading must refuse the fifo instead of blocking in open until a writer
            // appears.
            TFileStream stream(target, TFileMode::OpenReadShareDenyWrite);
            FAIL() << "opened";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file \"" + target + "\". Not a regular file");
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (targets.size() == 3) {
        ASSERT_EQ(::stat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(name), oldBytes);
}

// Output of a tool may go to a pipe, a device or one of the process's descriptors: it is written
// into them, and what stands there stays.
TEST_F(ReplaceFileSafelyTest, OutputIsWrittenIntoPipesDevicesAndDescriptors) {
    const std::vector<uint8_t> text{'o', 'u', 't', '\n'};
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // Names this process's write end; the three targets below reach it directly, through a
    // symbolic link, and through /dev/fd.
    const std::string descriptor = "/proc/self/fd/" + std::to_string(pipe[1]);
    const std::string linkToDescriptor = dir.File("out.json");
    std::filesystem::create_symlink(descriptor, linkToDescriptor);
    for (const std::string& target : {descriptor, linkToDescriptor, "/dev/fd/" + std::to_string(pipe[1])}) {
        SCOPED_TRACE(target);
        EXPECT_NO_THROW(ReplaceFileSafely(
            target, [&](TStream& s) { WriteNew(s, text); }, TReplaceMode::ReplaceOrWriteInto));
    }
    ::close(pipe[1]);
    // One four-byte write per target waits in the pipe until the write end is closed, then reads
    // back in order.
    EXPECT_EQ(ReadPipe(pipe[0]), "out\nout\nout\n");
    ::close(pipe[0]);
    EXPECT_TRUE(std::filesystem::is_symlink(linkToDescriptor));

    const std::string fifo = dir.File("fifo.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opens the fifo for reading and collects everything until the writer closes, so the write
    // done by ReplaceFileSafely has a reader at the other end.
    std::thread reader([&] {
        const int handle = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        received = ReadPipe(handle);
        ::close(handle);
    });
    EXPECT_NO_THROW(ReplaceFileSafely(
        fifo, [&](TStream& s) { WriteNew(s, text); }, TReplaceMode::ReplaceOrWriteInto));
    reader.join();
    EXPECT_EQ(received, "out\n");
    EXPECT_NO_THROW(ReplaceFileSafely(
        "/dev/null", [&](TStream& s) { WriteNew(s, text); }, TReplaceMode::ReplaceOrWriteInto));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // /dev/null must still be the character device after being written into.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A regular file is still replaced whole in this mode.
    ReplaceFileSafely(
        name, [&](TStream& s) { WriteNew(s, newBytes); }, TReplaceMode::ReplaceOrWriteInto);
    EXPECT_EQ(ReadBytes(name), newBytes);
}

// A link to a file that does not exist yet: the file is made where the link points, and the link stays.
TEST_F(ReplaceFileSafelyTest, ADanglingLinkGetsItsFile) {
    std::filesystem::create_directory(dir.File("shared"));
    const std::string link = dir.File("link.dat");
    // The link's target is relative, so it resolves against the link's folder, giving
    // dir/shared/new.dat.
    std::filesystem::create_symlink("shared/new.dat", link);
    ReplaceFileSafely(link, [&](TStream& s) { WriteNew(s, newBytes); });
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(dir.File("shared/new.dat")), newBytes);
}

// A plug-in running as its own user must keep access after an administrator's save as root.
TEST_F(ReplaceFileSafelyTest, TheOwnerAndGroupStayWhereAllowed) {
    if (!testsupport::IsRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    // Giving the file to another user first, so keeping uid, gid and mode 0600 shows the save
    // restored them.
    ASSERT_EQ(::chown(name.c_str(), testsupport::kNobodyUid, testsupport::kNobodyGid), 0);
    ::chmod(name.c_str(), 0600);
    ReplaceFileSafely(name, [&](TStream& s) { WriteNew(s, newBytes); });
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testsupport::kNobodyUid);
    EXPECT_EQ(st.st_gid, testsupport::kNobodyGid);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadBytes(name), newBytes);
}

#endif

// While a file is held for a change nobody else reads or saves it; whoever waited for it then gets
// the file as the holder left it, not the one it replaced.
TEST_F(ReplaceFileSafelyTest, AHeldFileKeepsOthersOutAndWaitersGetTheNewContent) {
    auto holder = std::make_unique<TExclusiveFile>(name);
    {
        // Shortened to 50 ms so the three attempts that must fail do not each wait out the usual
        // two seconds.
        const TLockWait shortWait(std::chrono::milliseconds(50));
        EXPECT_THROW(TFileStream(name, TFileMode::OpenReadShareDenyWrite), EFOpenError);
        EXPECT_THROW(ReplaceFileSafely(name, [&](TStream& s) { WriteNew(s, newBytes); }), EFCreateError);
        EXPECT_THROW(TExclusiveFile{name}, EFCreateError);
    }
    std::vector<uint8_t> held(4);
    // The holder itself still reads the old content through its own stream.
    holder->Content().ReadBuffer(held.data(), 4);
    EXPECT_EQ(held, oldBytes);

    // Ten seconds is far above the roughly 150 ms the release thread takes, so waiter gets the
    // file rather than a timeout.
    const TLockWait longWait(std::chrono::seconds(10));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Replaces the content while still holding the file and lets it go 50 ms later; waiter
        // stays blocked in its constructor until then.
        holder->Replace([&](TStream& s) { WriteNew(s, newBytes); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.reset();
    });
    {
        TExclusiveFile waiter(name);
        std::vector<uint8_t> seen(newBytes.size());
        // Asking for one byte more than was written shows the content is exactly the new 10000
        // bytes, with nothing of the old file after them.
        EXPECT_EQ(waiter.Content().Read(seen.data(), static_cast<int64_t>(seen.size()) + 1),
                  static_cast<int64_t>(newBytes.size()));
        EXPECT_EQ(seen, newBytes);
        // Joined while waiter is still alive, so holder is already gone when the folder is counted
        // after the block.
        release.join();
    }
    // Nothing of the change stays beside the file once it is let go.
    EXPECT_EQ(FileCount(), 1u);
}

#ifndef _WIN32
TEST(ReadWholeFile, ReadsPipesOnceAndWithinTheBound) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<uint8_t> content(100000, 0x42);
    // The first bound equals the pipe's content and the second is one byte short; a pipe has no
    // size to check beforehand, so the limit must be applied while reading.
    for (const int64_t bound : {int64_t{100000}, int64_t{99999}}) {
        SCOPED_TRACE(bound);
        std::thread writer([&] {
            const int handle = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            size_t written = 0;
            while (written < content.size()) {
                const ssize_t n = ::write(handle, content.data() + written, content.size() - written);
                // A non-positive write means the reader closed its end after refusing the content.
                if (n <= 0)
                    break; // the reader gave up
                written += static_cast<size_t>(n);
            }
            ::close(handle);
        });
        if (bound == 100000) {
            EXPECT_EQ(ReadWholeFile(fifo, bound), content);
        } else {
            try {
                ReadWholeFile(fifo, bound);
                ADD_FAILURE() << "read past the bound";
            } catch (const EFOpenError& e) {
                EXPECT_EQ(e.Message(), "Cannot open file \"" + fifo + "\". It holds more than 99999 bytes");
            }
        }
        writer.join();
    }
    // A missing file and a directory both fail as open errors.
    EXPECT_THROW(ReadWholeFile(dir.File("missing"), 10), EFOpenError);
    EXPECT_THROW(ReadWholeFile(dir.Path().string(), 10), EFOpenError);
}
#endif
