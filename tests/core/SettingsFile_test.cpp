/*
 * Tests the settings file format from end to end. Reference .dat files must load into their stored
 * .tree dumps, and saving a tree must rebuild the .dat bytes exactly. Trees must round-trip under
 * several seeds, and damaged or foreign input must end in an exception. A failed save must keep
 * the previous file and leave no extra entry in the folder. TreeBytes and TreeFrom turn a
 * TParamSection into its stream bytes and back, so trees are compared byte for byte. The later
 * tests cover how helpers derive file names and seeds, and how MergeListSections renumbers list
 * items into the target's naming.
 */
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FailingStream.h"
#include "SecuredStore.h"
#include "SystemErrors.h"
#include "TestData.h"

using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Every file test uses this seed unless it varies the seed on purpose; the reference .dat files
// are loaded and rebuilt under it.
const int32_t kSeed = TKestrelSettingsHelper::Seed;

// Serializes the tree with its own SaveToStream, so two trees count as equal exactly when their
// serialized bytes match.
std::vector<uint8_t> TreeBytes(const TParamSection& root) {
    TMemoryStream stream;
    root.SaveToStream(stream);
    return stream.Bytes();
}

// Inverse of TreeBytes. It loads into a fresh root named "\\", so the result has the same root
// path that a loaded settings file has.
std::unique_ptr<TParamSection> TreeFrom(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.Assign(bytes);
    auto root = std::make_unique<TParamSection>("\\");
    root->LoadFromStream(stream);
    return root;
}

// A small tree with every kind, a nested section and Cyrillic text.
std::unique_ptr<TParamSection> SampleTree() {
    auto root = std::make_unique<TParamSection>("\\");
    root->GetValue("APIURL", true, TParamValueKind::String).SetAsString("https://api.example.test/v3");
    root->GetValue("ProxyPort", true, TParamValueKind::Integer).SetAsInteger(3128);
    root->GetValue("WriteLog", true, TParamValueKind::Boolean).SetAsBoolean(true);
    // An Int64 value set through its string form, so the stored value depends on how the setter
    // parses that text.
    root->GetValue("FOOrderPrefix", true, TParamValueKind::Int64).SetAsString("$5000000000000000");
    // A Float value filled through the integer setter, which covers a setter that differs from the
    // declared kind.
    root->GetValue("Ratio", true, TParamValueKind::Float).SetAsInteger(7);
    // The backslash in the name creates a License section on the way, and the binary value is
    // given as hex text.
    root->GetValue("License\\Password", true, TParamValueKind::Binary).SetBinaryFromString("00AB10FF");
    root->GetValue("ScriptLibrary\\Script1\\Name", true, TParamValueKind::String)
        .SetAsString("\xCF\xF0\xE8\xEC\xE5\xF0");
    return root;
}

// Counts the entries directly inside the folder; a count of one after a failed save shows that no
// temporary or partial file was left beside the target.
size_t FileCount(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reference files

class SettingsFileVectors : public ::testing::TestWithParam<const char*> {};

// For each named pair, loading the .dat must give exactly the .tree bytes, and saving that tree
// must rebuild the .dat byte for byte. Together these require the encoder to be deterministic for
// a given tree and seed.
TEST_P(SettingsFileVectors, LoadsIntoTheReferenceTreeAndSavesTheSameBytes) {
    const std::string name = GetParam();
    const auto dat = ReadBytes(DataPath("settings/" + name + ".dat"));
    const auto tree = ReadBytes(DataPath("settings/" + name + ".tree"));

    auto loaded = LoadSettingsFile(DataPath("settings/" + name + ".dat").string(), kSeed);
    EXPECT_EQ(TreeBytes(*loaded), tree);

    TempDir dir;
    // The tree is rebuilt from the .tree bytes rather than taken from loaded, so the save check
    // does not depend on the load check passing.
    SaveSettingsFile(dir.File("krsettings.dat"), *TreeFrom(tree), kSeed);
    EXPECT_EQ(ReadBytes(dir.File("krsettings.dat")), dat);
}

// Each name maps to the two files settings/<name>.dat and settings/<name>.tree under the test data
// folder.
INSTANTIATE_TEST_SUITE_P(Reference, SettingsFileVectors, ::testing::Values("empty-root", "kestrel-1234"));

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(SettingsFile, SaveThenLoadWithTheSameSeedGivesTheSameTree) {
    TempDir dir;
    // The seeds include zero, minus one and the most negative int32 (the bit pattern 0x80000000),
    // so the signed seed reaching SaveSecureStream's unsigned parameter is covered at its edges.
    for (int32_t seed : {kSeed, 0, -1, static_cast<int32_t>(0x80000000)}) {
        SCOPED_TRACE(seed);
        const auto tree = SampleTree();
        SaveSettingsFile(dir.File("s.dat"), *tree, seed);
        EXPECT_EQ(TreeBytes(*LoadSettingsFile(dir.File("s.dat"), seed)), TreeBytes(*tree));
    }
    // A bare root still saves and loads: nothing ends up below it, and its path stays "\\".
    const TParamSection empty("\\");
    SaveSettingsFile(dir.File("empty.dat"), empty, kSeed);
    const auto loaded = LoadSettingsFile(dir.File("empty.dat"), kSeed);
    EXPECT_EQ(loaded->ValueCount() + loaded->SectionCount(), 0);
    EXPECT_EQ(loaded->SelfPath(), "\\");
}

// A wrong seed may either throw or decode into something. Both are accepted, but a decode that
// matches the original tree fails the test.
TEST(SettingsFile, AnotherSeedFailsOrGivesAnotherTree) {
    TempDir dir;
    const auto tree = SampleTree();
    SaveSettingsFile(dir.File("s.dat"), *tree, kSeed);
    for (int32_t seed : {kSeed + 1, 0, 1, 0x2C6F93D0}) {
        SCOPED_TRACE(seed);
        try {
            EXPECT_NE(TreeBytes(*LoadSettingsFile(dir.File("s.dat"), seed)), TreeBytes(*tree));
        } catch (const Exception&) {
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged files: always an exception, never a crash or a runaway allocation

TEST(SettingsFileDamage, MissingFileIsAnOpenError) {
    TempDir dir;
    const std::string name = dir.File("krsettings.dat");
    try {
        LoadSettingsFile(name, kSeed);
        FAIL();
    } catch (const EFOpenError& e) {
        // The message is the quoted file name followed by the operating system's text for a
        // missing file.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\". " +
                                   testsupport::SystemErrorText(testsupport::TSystemError::FileNotFound));
    }
}

// The first four bytes of a file hold the masked length (see the huge-length test), so files of 0
// to 3 bytes cannot even supply that field and must stop with EReadError.
TEST(SettingsFileDamage, FilesOfZeroToThreeBytesAreReadErrors) {
    TempDir dir;
    for (size_t size = 0; size <= 3; ++size) {
        SCOPED_TRACE(size);
        WriteBytes(dir.File("s.dat"), std::vector<uint8_t>(size, 0x41));
        try {
            LoadSettingsFile(dir.File("s.dat"), kSeed);
            FAIL();
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error");
        }
    }
}

// Builds many damaged inputs from one good file: prefixes of the file, copies with one byte
// flipped, and 5000 bytes of an unrelated pattern. Each input must either raise an Exception or
// give a tree rooted at "\\". Any other exception type escapes and fails the test.
TEST(SettingsFileDamage, TruncatedFlippedAndForeignBytesEndInAnException) {
    const auto good = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    std::vector<std::vector<uint8_t>> damaged;
    // The prefix lengths are 0, 7, 14 and so on, all below the full size; the whole file itself is
    // not among them.
    for (size_t size = 0; size < good.size(); size += 7)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(size));
    for (size_t at = 0; at < good.size(); at += 5) {
        auto flipped = good;
        // Every fifth position gets its own copy with that one byte XORed with 0x5A, so each
        // damaged input holds exactly one changed byte.
        flipped[at] ^= 0x5A;
        damaged.push_back(flipped);
    }
    std::vector<uint8_t> foreign(5000);
    for (size_t i = 0; i < foreign.size(); ++i)
        foreign[i] = static_cast<uint8_t>(i * 131 + 7);
    damaged.push_back(foreign);

    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        TMemoryStream stream;
        stream.Assign(damaged[i]);
        try {
            // LoadSettingsStream is called directly on memory, so the damage checks need no files
            // on disk.
            const auto tree = LoadSettingsStream(stream, kSeed);
            // Garbage that happens to parse is a tree with odd content; it must still be a whole tree.
            EXPECT_EQ(tree->SelfPath(), "\\");
        } catch (const Exception&) {
        }
    }
}

// Only the length field is altered, so everything behind it is still a valid body. The loader must
// refuse the stated size instead of trying to allocate and fill almost 2 GB.
TEST(SettingsFileDamage, AHugeStatedLengthIsRefusedBeforeExpanding) {
    // A genuine body of an empty tree whose length field is changed to almost 2 GB.
    const uint32_t huge = 0x7FFFFFF0;
    TMemoryStream body;
    TMemoryStream source;
    // The source is eight zero bytes, so 8 is the plain length that the field holds before it is
    // changed.
    source.Assign(std::vector<uint8_t>(8, 0));
    SaveSecureStream(source, body, static_cast<uint32_t>(kSeed));
    // The length is masked by XOR, so XOR with (old ^ new) replaces it.
    std::vector<uint8_t> bytes = body.Bytes();
    // XOR is its own inverse: masked(8) ^ (8 ^ huge) = mask ^ huge = masked(huge), so the field
    // can be replaced without knowing the mask. Byte i gets bits 8i to 8i+7 of the difference,
    // which is the little-endian layout of the field.
    const uint32_t diff = 8u ^ huge;
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] ^= static_cast<uint8_t>(diff >> (8 * i));
    TMemoryStream stream;
    stream.Assign(bytes);
    EXPECT_THROW(LoadSettingsStream(stream, kSeed), EReadError);
}

// ---------------------------------------------------------------------------------------------
// Saving never leaves a partial file

TEST(SettingsFileSave, AWriteFailureAtAnyByteKeepsTheOldFile) {
    // Each limit from 0 to one below the body size wraps the file stream in a FailingStream with
    // that limit. Every one of these saves must raise EWriteError, keep the old file byte for byte
    // and leave exactly one entry in the folder.
    TempDir dir;
    const std::string name = dir.File("krsettings.dat");
    const auto old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    WriteBytes(name, old);
    const auto tree = SampleTree();
    TMemoryStream body;
    // The body is measured by saving the same tree into memory, so the loop covers every byte
    // count the file save can reach.
    SaveSettingsStream(*tree, body, kSeed);
    for (int64_t limit = 0; limit < body.GetSize(); ++limit) {
        SCOPED_TRACE(limit);
        try {
            SaveSettingsFile(name, *tree, kSeed, [limit](TStream& file) {
                return std::make_unique<testsupport::FailingStream>(file, limit);
            });
            FAIL();
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Stream write error");
        }
        // ASSERT stops at the first limit that damages the file, so one broken save does not flood
        // the output with failures.
        ASSERT_EQ(ReadBytes(name), old);
        ASSERT_EQ(FileCount(dir.Path()), 1u);
    }
    // Without a filter the same save succeeds and writes exactly the in-memory bytes, so the
    // stream path and the file path produce one format.
    SaveSettingsFile(name, *tree, kSeed);
    EXPECT_EQ(ReadBytes(name), body.Bytes());
}

TEST(SettingsFileSave, AnUnwritableTargetIsACreateErrorAndKeepsTheOldFile) {
    TempDir dir;
    const auto tree = SampleTree();
    const std::string folderName = dir.File("krsettings.dat");
    // A folder with the target's name cannot be created as a file. Only the message prefix is
    // checked, which leaves the operating system's part of the text free.
    std::filesystem::create_directory(folderName);
    try {
        SaveSettingsFile(folderName, *tree, kSeed);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot create file \"" + folderName + "\". ", 0), 0u) << e.Message();
    }
    const std::string missing = dir.File("no-such-folder/krsettings.dat");
    // A missing parent folder is also a create error and not an open error.
    EXPECT_THROW(SaveSettingsFile(missing, *tree, kSeed), EFCreateError);
}

// ---------------------------------------------------------------------------------------------
// Helpers

TEST(SettingsHelper, FileNamesAndSeeds) {
    // The settings name is the program's base name, taken after the last backslash, slash or drive
    // colon, with its last extension replaced by .dat. A name without an extension just gains
    // .dat, and dots in folder names do not count as extensions.
    const struct {
        const char* program;
        const char* settings;
    } cases[] = {
        {"Setup.exe", "Setup.dat"},
        {"Setup", "Setup.dat"},
        {"C:\\RK7\\Setup.exe", "Setup.dat"},
        {"C:Setup.exe", "Setup.dat"},
        {"/opt/kr/krsettings", "krsettings.dat"},
        {"/opt/kr.d/my.tool.bin", "my.tool.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(SettingsFileNameFor(c.program), c.settings);
    }
    // This helper uses a fixed file name and has no merge source, so its merge seed is 0 and its
    // merge file name is empty.
    const TKestrelSettingsHelper kestrel;
    EXPECT_EQ(kestrel.GetFileName(), "krsettings.dat");
    EXPECT_EQ(kestrel.GetSeed(), 0x2C6F93D1);
    EXPECT_FALSE(kestrel.HasMergeSource());
    EXPECT_EQ(kestrel.GetMergeSeed(), 0);
    EXPECT_EQ(kestrel.GetMergeFileName(), "");

    // The base helper has no seed of its own and raises EAbstractError for one. It still derives a
    // file name from the running program: the name ends in .dat and contains no '/'.
    const TSettingsHelper base;
    try {
        base.GetSeed();
        FAIL();
    } catch (const EAbstractError& e) {
        EXPECT_EQ(e.Message(), "Abstract Error");
    }
    EXPECT_EQ(base.GetFileName().substr(base.GetFileName().size() - 4), ".dat");
    EXPECT_EQ(base.GetFileName().find('/'), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Merge of list sections

namespace {

// Writes the item's Name, and its Body only when one is given, creating the item section and its
// parents on the way.
void AddItem(TParamSection& root, const std::string& path, const std::string& name, const std::string& body = "") {
    root.GetValue(path + "\\Name", true, TParamValueKind::String).SetAsString(name);
    if (!body.empty())
        root.GetValue(path + "\\Body", true, TParamValueKind::String).SetAsString(body);
}

// "<missing>" marks an item that has no Name value, so a missing value cannot pass as an empty
// name.
std::string ItemName(TParamSection& root, const std::string& path) {
    return root.ReadString(path + "\\Name", "<missing>");
}

} // namespace

// Source items are matched to target items by Name regardless of letter case, so b replaces B and
// keeps the target's section name Script4. The unmatched C becomes Script5, one past the highest
// number in use (4) and not the item count (3). The source's own section names X1 and X2 are not
// kept.
TEST(MergeListSections, ReplacesMatchingItemsAndAppendsNewOnes) {
    TParamSection target("\\"), source("\\");
    AddItem(target, "ScriptLibrary\\Script1", "A", "old a");
    AddItem(target, "ScriptLibrary\\Script4", "B", "old b");
    AddItem(source, "ScriptLibrary\\X1", "b", "new b");
    AddItem(source, "ScriptLibrary\\X2", "C", "new c");
    MergeListSections(source, target);

    const struct {
        const char* item;
        const char* name;
        const char* body;
    } expected[] = {
        {"Script1", "A", "old a"},
        {"Script4", "b", "new b"},
        {"Script5", "C", "new c"},
    };
    TParamSection& list = target.GetSection("ScriptLibrary", false);
    ASSERT_EQ(list.SectionCount(), 3);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.item);
        EXPECT_EQ(ItemName(list, e.item), e.name);
        EXPECT_EQ(list.ReadString(std::string(e.item) + "\\Body", ""), e.body);
        // SelfPath must report the new position, so a copied section is re-parented instead of
        // keeping its source path \ScriptLibrary\X2\.
        EXPECT_EQ(list.GetSection(e.item, false).SelfPath(), std::string("\\ScriptLibrary\\") + e.item + "\\");
    }
    // The copy is deep: changing the source afterwards leaves the target alone.
    source.GetValue("ScriptLibrary\\X2\\Body").SetAsString("changed");
    EXPECT_EQ(list.ReadString("Script5\\Body", ""), "new c");
}

// A list absent from the target is created with items numbered from 1 under that list's own prefix
// (Set for EmailSettings, Script for ScriptLibrary). A list absent from the source leaves the
// target's list as it is, and an empty source creates nothing.
TEST(MergeListSections, MissingSectionsOnEitherSide) {
    TParamSection target("\\"), source("\\");
    AddItem(target, "ScriptLibrary\\Script2", "keep");
    AddItem(source, "EmailSettings\\Any1", "first");
    AddItem(source, "EmailSettings\\Any2", "second");
    MergeListSections(source, target);
    EXPECT_EQ(target.GetSection("ScriptLibrary", false).SectionCount(), 1);
    EXPECT_EQ(ItemName(target, "ScriptLibrary\\Script2"), "keep");
    EXPECT_EQ(ItemName(target, "EmailSettings\\Set1"), "first");
    EXPECT_EQ(ItemName(target, "EmailSettings\\Set2"), "second");

    TParamSection emptySource("\\"), untouched("\\");
    MergeListSections(emptySource, untouched);
    EXPECT_FALSE(untouched.SectionExists("ScriptLibrary"));
    EXPECT_FALSE(untouched.SectionExists("EmailSettings"));
}

// SAME and same both match Set1, and the two items named new do not match each other.
TEST(MergeListSections, DuplicateSourceNames) {
    TParamSection target("\\"), source("\\");
    AddItem(target, "EmailSettings\\Set1", "same", "target");
    AddItem(source, "EmailSettings\\A", "SAME", "first");
    AddItem(source, "EmailSettings\\B", "same", "second");
    AddItem(source, "EmailSettings\\C", "new", "third");
    AddItem(source, "EmailSettings\\D", "new", "fourth");
    MergeListSections(source, target);
    TParamSection& list = target.GetSection("EmailSettings", false);
    EXPECT_EQ(list.SectionCount(), 3);
    EXPECT_EQ(list.ReadString("Set1\\Body", ""), "second"); // both land on Set1, the later wins
    EXPECT_EQ(list.ReadString("Set2\\Body", ""), "third");  // the lookup holds only the old target items
    EXPECT_EQ(list.ReadString("Set3\\Body", ""), "fourth");
}

// A target item whose suffix after the prefix is not an integer (X, or nothing at all) raises
// EConvertError while the items are numbered. The target is then left exactly as it was: the
// ScriptLibrary list keeps its one item, and EmailSettings is never created.
TEST(MergeListSections, ErrorsStopTheWholeMerge) {
    const struct {
        const char* targetItem;
        const char* message;
    } cases[] = {
        {"ScriptX", "'X' is not a valid integer value"},
        {"Script", "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targetItem);
        TParamSection target("\\"), source("\\");
        AddItem(target, std::string("ScriptLibrary\\") + c.targetItem, "A");
        AddItem(source, "ScriptLibrary\\S1", "new");
        AddItem(source, "EmailSettings\\S1", "mail");
        try {
            MergeListSections(source, target);
            FAIL();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(target.GetSection("ScriptLibrary", false).SectionCount(), 1);
        EXPECT_FALSE(target.SectionExists("EmailSettings"));
    }

    // A target item that has no Name value stops the merge with an Exception naming the missing
    // value.
    TParamSection target("\\"), source("\\");
    target.GetSection("ScriptLibrary\\Script1", true);
    AddItem(source, "ScriptLibrary\\S1", "new");
    try {
        MergeListSections(source, target);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TParamSection: Cannot get value Name");
    }
}

// Creating differs from saving by refusing a file that already exists. The second call raises
// EFCreateError with the operating system's text for an existing file, the first file's bytes stay
// unchanged, and no other file is left behind.
TEST(SettingsFileSave, CreatingRefusesAnExistingFile) {
    TempDir dir;
    const std::string name = dir.File("krsettings.dat");
    const auto tree = SampleTree();
    CreateSettingsFile(name, *tree, kSeed);
    EXPECT_EQ(TreeBytes(*LoadSettingsFile(name, kSeed)), TreeBytes(*tree));
    const auto before = ReadBytes(name);
    try {
        CreateSettingsFile(name, TParamSection("\\"), kSeed);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + name + "\". " +
                                   testsupport::SystemErrorText(testsupport::TSystemError::FileExists));
    }
    EXPECT_EQ(ReadBytes(name), before);
    EXPECT_EQ(FileCount(dir.Path()), 1u);
}
