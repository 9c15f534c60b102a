// Saving the settings file under failure: a write cut short at every byte, errors thrown by the
// stream, a folder that changes under the save, and targets that cannot be written at all. In every
// case the old file must stay exactly as it was and no temporary file may remain.
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ReadOnlyFolder.h"
#include "Unprivileged.h"
#endif

#include "FailingStream.h"
#include "SampleSettings.h"
#include "SystemErrors.h"
#include "TestData.h"

using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::SystemErrorText;
using testsupport::TempDir;
using testsupport::TSystemError;
using testsupport::WriteBytes;

namespace {

const int32_t kSeed = TKestrelSettingsHelper::Seed;

std::vector<uint8_t> BodyOf(const TParamSection& root) {
    TMemoryStream body;
    SaveSettingsStream(root, body, kSeed);
    return body.Bytes();
}

std::vector<uint8_t> TreeBytes(const TParamSection& root) {
    TMemoryStream stream;
    root.SaveToStream(stream);
    return stream.Bytes();
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TStreamFilter FailAfter(int64_t bytes) {
    return [bytes](TStream& file) { return std::make_unique<testsupport::FailingStream>(file, bytes); };
}

class SaveFailure : public ::testing::Test {
protected:
    TempDir dir;
    const std::string name = dir.File("krsettings.dat");
    const std::vector<uint8_t> old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    const std::unique_ptr<TParamSection> tree = testsupport::SettingsWithScripts(8, 40);
    const std::vector<uint8_t> body = BodyOf(*tree);

    void SetUp() override { WriteBytes(name, old); }
};

// A stream that passes a number of bytes and then throws, as a device driver or a full buffer may.
class ThrowingStream : public TStream {
public:
    ThrowingStream(TStream& inner, int64_t bytes, std::function<void()> raise)
        : FInner(inner), FLeft(bytes), FRaise(std::move(raise)) {}
    int64_t Read(void* buffer, int64_t count) override { return FInner.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override {
        if (count > FLeft) {
            FInner.Write(buffer, FLeft);
            FRaise();
        }
        FLeft -= count;
        return FInner.Write(buffer, count);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FInner.Seek(offset, origin); }

private:
    TStream& FInner;
    int64_t FLeft;
    std::function<void()> FRaise;
};

} // namespace

TEST_F(SaveFailure, AWriteCutShortAtAnyByteKeepsTheOldFile) {
    const std::vector<uint8_t> treeBefore = TreeBytes(*tree);
    const int64_t size = static_cast<int64_t>(body.size());
    for (int64_t limit = 0; limit < size; ++limit) {
        SCOPED_TRACE("fails after " + std::to_string(limit) + " of " + std::to_string(size) + " bytes");
        try {
            SaveSettingsFile(name, *tree, kSeed, FailAfter(limit));
            FAIL() << "the save reported success";
        } catch (const EWriteError& e) {
            ASSERT_EQ(e.Message(), "Stream write error");
        }
        ASSERT_EQ(ReadBytes(name), old);
        ASSERT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"krsettings.dat"});
    }
    EXPECT_EQ(TreeBytes(*tree), treeBefore) << "a failed save changed the caller's tree";

    // Room for exactly the whole file is enough.
    SaveSettingsFile(name, *tree, kSeed, FailAfter(size));
    EXPECT_EQ(ReadBytes(name), body);
    EXPECT_EQ(TreeBytes(*LoadSettingsFile(name, kSeed)), treeBefore);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"krsettings.dat"});
}

TEST_F(SaveFailure, AFailedFirstSaveLeavesNoFileBehind) {
    const std::string fresh = dir.File("new.dat");
    const int64_t size = static_cast<int64_t>(body.size());
    for (int64_t limit : {int64_t{0}, int64_t{1}, size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        EXPECT_THROW(SaveSettingsFile(fresh, *tree, kSeed, FailAfter(limit)), EWriteError);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"krsettings.dat"});
    }
}

// Errors other than a short write: whatever the stream throws reaches the caller unchanged.
TEST_F(SaveFailure, AnErrorThrownByTheStreamPassesThroughUnchanged) {
    const struct {
        const char* Name;
        std::function<void()> Raise;
        std::string Message;
    } errors[] = {
        {"write error", [] { throw EWriteError(); }, "Stream write error"},
        {"out of memory", [] { throw EOutOfMemory(); }, "Out of memory"},
        {"foreign exception", [] { throw std::runtime_error("device gone"); }, "device gone"},
    };
    for (const auto& error : errors) {
        for (int64_t limit : {int64_t{0}, int64_t{100}, static_cast<int64_t>(body.size()) - 1}) {
            SCOPED_TRACE(std::string(error.Name) + " after " + std::to_string(limit));
            try {
                SaveSettingsFile(name, *tree, kSeed, [&](TStream& file) {
                    return std::make_unique<ThrowingStream>(file, limit, error.Raise);
                });
                FAIL() << "the save reported success";
            } catch (const std::exception& e) {
                EXPECT_EQ(e.what(), error.Message);
            }
            EXPECT_EQ(ReadBytes(name), old);
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"krsettings.dat"});
        }
    }
}

#ifndef _WIN32
// The folder changes while the new content is being written: the commit at the end must notice
// when it cannot put the new file in place, and must not leave its temporary file.
TEST_F(SaveFailure, TheFolderChangingDuringTheSave) {
    const auto during = [&](std::function<void()> change) -> TStreamFilter {
        return [change](TStream& file) {
            change();
            return std::unique_ptr<TStream>(std::make_unique<testsupport::FailingStream>(file, INT64_MAX));
        };
    };

    // Removed meanwhile: the new file simply takes its place.
    SaveSettingsFile(name, *tree, kSeed, during([&] { std::filesystem::remove(name); }));
    EXPECT_EQ(ReadBytes(name), body);

    // Replaced by a folder holding a file: the rename must fail, and the folder is left alone.
    WriteBytes(name, old);
    try {
        SaveSettingsFile(name, *tree, kSeed, during([&] {
                             std::filesystem::remove(name);
                             std::filesystem::create_directory(name);
                             WriteBytes(name + "/keep", old);
                         }));
        FAIL() << "the save reported success";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot create file \"" + name + "\". ", 0), 0u) << e.Message();
    }
    EXPECT_EQ(ReadBytes(name + "/keep"), old);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"krsettings.dat"});
}
#endif

// Targets that cannot be written: the create error names the full path and the reason, and
// nothing in the folder changes.
TEST_F(SaveFailure, UnwritableTargetsAreCreateErrors) {
    std::filesystem::create_directory(dir.File("folder.dat"));
    const struct {
        std::string File;
        std::string Reason;
    } cases[] = {
        {dir.File("missing/krsettings.dat"), SystemErrorText(TSystemError::PathNotFound)},
        {dir.File("folder.dat"), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        try {
            SaveSettingsFile(c.File, *tree, kSeed);
            FAIL() << "the save reported success";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file \"" + c.File + "\". " + c.Reason);
        }
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"folder.dat", "krsettings.dat"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder.dat")));
    EXPECT_EQ(ReadBytes(name), old);
}

#ifndef _WIN32
// Run as an ordinary user, whom the permission bits stop (root is not stopped by them).
TEST_F(SaveFailure, AReadOnlyFolderOrFileIsACreateError) {
    const std::string folder = dir.File("locked");
    std::filesystem::create_directory(folder);
    const std::string inFolder = folder + "/krsettings.dat";
    WriteBytes(inFolder, old);
    const std::string readOnlyFile = dir.File("readonly.dat");
    WriteBytes(readOnlyFile, old);
    ::chmod(readOnlyFile.c_str(), 0444);
    testsupport::GiveToNobody(inFolder);
    testsupport::GiveToNobody(readOnlyFile);
    testsupport::OpenFolderToAll(dir.Path().string());
    const testsupport::ReadOnlyFolder readOnly(folder);

    const struct {
        std::string File;
        std::string Message;
    } cases[] = {
        // The file itself may be written, so the folder is what the message must name.
        {inFolder, "Cannot create file \"" + inFolder + "\". The folder \"" + folder +
                       "\" does not allow new files: " + "Permission denied"},
        {readOnlyFile, "Cannot create file \"" + readOnlyFile + "\". Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string outcome = testsupport::RunUnprivileged([&]() -> std::string {
            try {
                SaveSettingsFile(c.File, *tree, kSeed);
                return "the save reported success";
            } catch (const EFCreateError& e) {
                if (e.Message() != c.Message)
                    return "message: " + e.Message();
            }
            try {
                LoadSettingsFile(c.File, kSeed);
            } catch (const Exception& e) {
                return "the file cannot be read any more: " + e.Message();
            }
            return "";
        });
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(ReadBytes(c.File), old);
    }
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"krsettings.dat"});
}
#endif

#ifndef _WIN32
// Another program holding the file only briefly is waited for; the save then goes through.
TEST_F(SaveFailure, ABriefLockIsWaitedFor) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "writer" : "reader");
        const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(::flock(handle, exclusive ? LOCK_EX : LOCK_SH), 0);
        std::thread holder([handle] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::close(handle);
        });
        EXPECT_NO_THROW(SaveSettingsFile(name, *tree, kSeed));
        holder.join();
        EXPECT_EQ(ReadBytes(name), body);
        WriteBytes(name, old);
    }
}
#endif

#ifndef _WIN32
// An administrator may link the settings file to a shared copy: the save must update that copy
// and keep the link, as rewriting the file in place does.
TEST_F(SaveFailure, ASaveThroughALinkUpdatesTheLinkedFile) {
    std::filesystem::create_directory(dir.File("shared"));
    const std::string shared = dir.File("shared/till1.dat");
    WriteBytes(shared, old);
    std::filesystem::remove(name);
    std::filesystem::create_symlink("shared/till1.dat", name);

    EXPECT_THROW(SaveSettingsFile(name, *tree, kSeed, FailAfter(100)), EWriteError);
    EXPECT_EQ(ReadBytes(shared), old);
    SaveSettingsFile(name, *tree, kSeed);
    EXPECT_TRUE(std::filesystem::is_symlink(name));
    EXPECT_EQ(ReadBytes(shared), body);
    EXPECT_EQ(FolderEntries(dir.File("shared")), std::vector<std::string>{"till1.dat"});
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"krsettings.dat", "shared"}));
}
#endif
