/*
 * Tests helpers from Utility and ProgramPath. It covers Base64 decoding and its assertion errors,
 * version formatting and lookup for the running program, and the program's own path. It also
 * covers FreeObjects, which runs every destroyer or empties every owner even when some of them
 * raise. The collected Exception failures are then reported as one plain Exception. Assertion
 * messages are matched as the fixed text followed by the unit name and any line number.
 */
#include "Utility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Classes.h"
#include "ProgramPath.h"
#include "SysUtils.h"
#include "TestData.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Turns hex text into a byte string, so expected values can hold bytes that are not printable.
std::string Bytes(const std::string& hex) {
    const std::vector<uint8_t> bytes = testsupport::HexBytes(hex);
    return std::string(bytes.begin(), bytes.end());
}

// An assertion message: the fixed text, then the unit and line.
void ExpectAssertion(const std::string& message, const std::string& text) {
    // The line number is matched as any run of digits, so the test does not depend on where the
    // assertion sits in Utility.cpp.
    EXPECT_TRUE(std::regex_match(message, std::regex(text + R"( \(Utility\.cpp, line \d+\))"))) << message;
}

} // namespace

// Uses the standard alphabet with + and /, four characters for three bytes; one '=' drops the last
// byte and two drop the last two. Zh== decodes like Zg== because h (33) and g (32) differ only in
// the lowest bit, which lies past the single output byte.
TEST(DeBase64, DecodesGroupsAndPadding) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"AAAA", Bytes("00 00 00")},
        {"////", Bytes("ff ff ff")},
        {"+/+/", Bytes("fb ff bf")},
        // The dialog's own captions: Windows-1251 bytes pass through unchanged.
        {"x+Dk4Ony5SDv4PDu6/w=", Bytes("c7 e0 e4 e0 e9 f2 e5 20 ef e0 f0 ee eb fc")},
        {"wuLl5Ojy5SDv4PDu6/w6", Bytes("c2 e2 e5 e4 e8 f2 e5 20 ef e0 f0 ee eb fc 3a")},
        {"z+7i8u7w6PLlIO/g8O7r/Do=", Bytes("cf ee e2 f2 ee f0 e8 f2 e5 20 ef e0 f0 ee eb fc 3a")},
        // Bits past the last whole byte do not matter.
        {"Zh==", "f"},
        {"Zm9=", "fo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(deBase64(c.text), c.bytes);
    }
}

// The length must be a multiple of four and is checked before the characters, so a trailing
// newline gives a length error. '=' is accepted only as the last one or two characters of the
// final group; three of them, or any placed earlier, count as a bad character.
TEST(DeBase64, RefusesBadLengthsAndCharacters) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"Z", "Invalid Base64 code length"},          {"Zm9vY", "Invalid Base64 code length"},
        {"Zm9vYmF", "Invalid Base64 code length"},    {"Zm9v\n", "Invalid Base64 code length"},
        {"Zm 9", "Invalid Base64 code character"},    {"Zm-v", "Invalid Base64 code character"},
        {"Zm9\xc0", "Invalid Base64 code character"}, {"Z===", "Invalid Base64 code character"},
        {"====", "Invalid Base64 code character"},    {"Zg==Zg==", "Invalid Base64 code character"},
        {"Zm=v", "Invalid Base64 code character"},    {"Z=9=", "Invalid Base64 code character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            deBase64(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EAssertionFailed& e) {
            ExpectAssertion(e.Message(), c.error);
        }
    }
}

// The high half of ms gives the first number and its low half the second, and ls gives the last
// two the same way. For example, 0x001E0190 gives 0x1E = 30 and 0x190 = 400.
TEST(FileVersion, FormatsTheHalvesOfBothWords) {
    struct Case {
        uint32_t ms, ls;
        const char* text;
    };
    const Case cases[] = {
        {0x00010002, 0x00030004, "1.2.3.4"},         {0, 0, "0.0.0.0"},
        {0xFFFF0000, 0x0000FFFF, "65535.0.0.65535"}, {0x0000FFFF, 0xFFFF0000, "0.65535.65535.0"},
        {0x000A0014, 0x001E0190, "10.20.30.400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFileVersion(c.ms, c.ls), c.text);
    }
}

TEST(FileVersion, TheProgramHasItsBuildVersionOtherFilesNone) {
    // An empty name means the running program. Its version must have four parts and must equal the
    // lookup by the program's full path.
    const std::string own = GetFileVersionText("");
    EXPECT_TRUE(std::regex_match(own, std::regex(R"(\d{1,5}\.\d{1,5}\.\d{1,5}\.\d{1,5})"))) << own;
    EXPECT_EQ(GetFileVersionText(ProgramFileName()), own);

    TempDir dir;
    const std::string plain = dir.File("plain.dat");
    WriteBytes(plain, {1, 2, 3});
    // A file without version data, a missing file and a folder all give an empty string and no
    // exception.
    EXPECT_EQ(GetFileVersionText(plain), "");
    EXPECT_EQ(GetFileVersionText(dir.File("missing.exe")), "");
    EXPECT_EQ(GetFileVersionText(dir.Path().string()), "");
}

TEST(ProgramPath, NamesThisTestProgram) {
    // The path must be absolute, must exist, and must have the stem of this test program.
    const std::string name = ProgramFileName();
    EXPECT_TRUE(std::filesystem::path(name).is_absolute()) << name;
    EXPECT_TRUE(FileExists(name)) << name;
    EXPECT_EQ(std::filesystem::path(name).stem().string(), "krcore_tests");
}

namespace {

// What one destroyer of the table does.
enum class TOutcome { Destroyed, Null, RaisesConvert, RaisesAbort, RaisesBase };

} // namespace

// Each case builds a destroyer list from its outcome table. Null entries are default-constructed
// destroyers and must be skipped, while every other entry must run in list order, even after
// earlier ones raised. The failures are joined as "Class: message" separated by ", " into one
// exception whose dynamic type is exactly Exception.
TEST(FreeObjects, DestroysEveryObjectAndReportsTheFailuresTogether) {
    using enum TOutcome;
    struct Case {
        const char* name;
        std::vector<TOutcome> list;
        const char* error; // nullptr: no error
    };
    const Case cases[] = {
        {"empty list", {}, nullptr},
        {"all destroyed", {Destroyed, Destroyed}, nullptr},
        {"nulls skipped", {Null, Destroyed, Null}, nullptr},
        {"one failure", {Destroyed, RaisesConvert, Destroyed}, "EConvertError: bad number 1"},
        {"failures in list order",
         {RaisesAbort, Null, Destroyed, RaisesConvert, RaisesBase},
         "EAbort: Operation aborted, EConvertError: bad number 3, Exception: plain 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> destroyed;
        std::vector<TObjectDestroyer> list;
        for (size_t i = 0; i < c.list.size(); ++i) {
            const TOutcome outcome = c.list[i];
            if (outcome == Null) {
                list.emplace_back();
                continue;
            }
            // The index is recorded before any throw, so the destroyed list shows that raising
            // entries ran as well.
            list.emplace_back([&destroyed, i, outcome] {
                destroyed.push_back(i);
                if (outcome == RaisesConvert)
                    throw EConvertError(Format("bad number %zu", i));
                if (outcome == RaisesAbort)
                    throw EAbort();
                if (outcome == RaisesBase)
                    throw Exception(Format("plain %zu", i));
            });
        }
        std::vector<size_t> expectDestroyed;
        for (size_t i = 0; i < c.list.size(); ++i)
            if (c.list[i] != Null)
                expectDestroyed.push_back(i);

        try {
            FreeObjects(list);
            EXPECT_EQ(c.error, nullptr);
        } catch (const Exception& e) {
            // typeid checks the exact dynamic type, so rethrowing one of the collected kinds would
            // fail here.
            EXPECT_EQ(typeid(e), typeid(Exception));
            ASSERT_NE(c.error, nullptr) << e.Message();
            EXPECT_EQ(e.Message(), c.error);
        }
        EXPECT_EQ(destroyed, expectDestroyed);
    }
}

// Only Exception-derived errors are collected. A std::runtime_error leaves FreeObjects at once, so
// the third destroyer never runs and the EConvertError collected earlier is not reported.
TEST(FreeObjects, AnotherKindOfErrorPassesOutAtOnce) {
    std::vector<int> destroyed;
    try {
        FreeObjects({[&] {
                         destroyed.push_back(0);
                         throw EConvertError("collected");
                     },
                     [&] {
                         destroyed.push_back(1);
                         throw std::runtime_error("foreign");
                     },
                     [&] { destroyed.push_back(2); }});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "foreign");
    }
    EXPECT_EQ(destroyed, (std::vector<int>{0, 1}));
}

namespace {

// An owned object whose destructor may raise, like an owner that flushes on destruction.
class TTracked {
public:
    TTracked(std::vector<std::string>& log, std::string name, bool fails)
        : FLog(log), FName(std::move(name)), FFails(fails) {}
    // noexcept(false) lets the EConvertError actually leave the destructor; without it, the throw
    // would terminate the program.
    ~TTracked() noexcept(false) {
        FLog.push_back(FName);
        if (FFails)
            throw EConvertError("cannot free " + FName);
    }

private:
    std::vector<std::string>& FLog;
    std::string FName;
    bool FFails;
};

// An owner whose destructor never raises, showing that a plain owner placed between raising ones
// is still freed and logged.
class TOther {
public:
    explicit TOther(std::vector<std::string>& log) : FLog(log) {}
    ~TOther() { FLog.push_back("other"); }

private:
    std::vector<std::string>& FLog;
};

} // namespace

// The owner overload takes unique_ptrs of different types, frees them in argument order and resets
// each one even when its destructor raised. The log therefore reads tree, other, last, and all
// three owners are null afterwards; the empty none is skipped.
TEST(FreeObjects, FreesOwnersAndEmptiesThemEvenWhenADestructorRaises) {
    std::vector<std::string> log;
    auto tree = std::make_unique<TTracked>(log, "tree", true);
    std::unique_ptr<TTracked> none;
    auto helper = std::make_unique<TOther>(log);
    auto last = std::make_unique<TTracked>(log, "last", true);
    try {
        FreeObjects(tree, none, helper, last);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "EConvertError: cannot free tree, EConvertError: cannot free last");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"tree", "other", "last"}));
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(helper, nullptr);
    EXPECT_EQ(last, nullptr);

    // Already freed owners are null references now: nothing more happens.
    FreeObjects(tree, helper);
    // No destructor ran a second time.
    EXPECT_EQ(log.size(), 3u);
}
