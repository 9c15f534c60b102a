#include "Classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "FailingStream.h"
#include "TestData.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(MemoryStream, ReadsUpToTheEndAndWritesGrowTheStream) {
    TMemoryStream stream;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    stream.WriteBuffer(bytes, 5);
    EXPECT_EQ(stream.GetSize(), 5);
    EXPECT_EQ(stream.GetPosition(), 5);
    stream.SetPosition(3);
    uint8_t out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 2);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(stream.Read(out, 8), 0);
    stream.SetPosition(2);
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
        for (const bool reserved : {false, true}) {
            SCOPED_TRACE(std::string(c.Title) + (reserved ? ", room reserved" : ""));
            TMemoryStream stream;
            const uint8_t start[] = {1, 2, 3, 4};
            stream.WriteBuffer(start, 4);
            stream.SetSize(c.Size);
            if (reserved) {
                stream.Reserve(100);
                EXPECT_EQ(stream.GetSize(), c.Size);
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
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    const std::string inMissingFolder = dir.File("no/such/folder.dat");
    try {
        TFileStream stream(inMissingFolder, TFileMode::CreateExclusive);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + inMissingFolder + "\". No such file or directory");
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
        TFileStream writer(name, TFileMode::CreateExclusive);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find("being used by another process"), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(name).size(), 3u); // the failed create truncated nothing
}

class ReplaceFileSafelyTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string name = dir.File("settings.dat");
    std::vector<uint8_t> oldBytes{9, 8, 7, 6};
    std::vector<uint8_t> newBytes = std::vector<uint8_t>(10000, 0x5A);

    void SetUp() override { WriteBytes(name, oldBytes); }
    size_t FileCount() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
    }
};

TEST_F(ReplaceFileSafelyTest, ReplacesTheContentAndKeepsThePermissions) {
    ::chmod(name.c_str(), 0640);
    ReplaceFileSafely(name, [&](TStream& s) { s.WriteBuffer(newBytes.data(), static_cast<int64_t>(newBytes.size())); });
    EXPECT_EQ(ReadBytes(name), newBytes);
    EXPECT_EQ(FileCount(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ReplaceFileSafelyTest, AFailedWriteAtAnyByteLeavesTheOldFileAndNoTemporary) {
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
        EXPECT_THROW(ReplaceFileSafely(name, [](TStream&) {}), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(name), oldBytes);
    const std::string folder = dir.File("folder.dat");
    std::filesystem::create_directory(folder);
    EXPECT_THROW(ReplaceFileSafely(folder, [](TStream&) {}), EFCreateError);
    EXPECT_THROW(ReplaceFileSafely(dir.File("missing/x.dat"), [](TStream&) {}), EFCreateError);
    EXPECT_EQ(FileCount(), 2u);
}

TEST(PathHelpers, SplitFolderAndName) {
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
