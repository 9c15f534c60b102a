/*
 * Tests the password record and the check built on it. PasswordDigest hashes the raw password
 * bytes. BuildPasswordRecord lays out a 96-byte record of six blocks: block 2 holds the digest and
 * the other blocks get fresh bytes on each build. TPasswordCheck is driven in a fixed order: set
 * the accepted-block mask, load a record, enter a password, then CheckEnteredPassword, which
 * returns, throws EAbort or throws EWrongPassword. The last tests move the record through a
 * settings tree under "License\\Password" and require that a short or damaged record accepts no
 * password.
 */
#include "PasswordRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Classes.h"
#include "ParamStore.h"
#include "SystemRandom.h"
#include "TestData.h"

namespace {

// Decodes a hex string through the test support helper into a std::string, so raw byte passwords
// fit where text is taken.
std::string Bytes(const std::string& hex) {
    const std::vector<uint8_t> bytes = testsupport::HexBytes(hex);
    return std::string(bytes.begin(), bytes.end());
}

// Lowercase hex, high nibble first: 0xAB gives digits[10] then digits[11], so "ab".
std::string Hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Block n starts n * PasswordBlockSize bytes into the record; nothing checks n, so it must name
// one of the six blocks.
std::string BlockHex(const TPasswordRecord& record, size_t n) {
    return Hex(record.data() + n * PasswordBlockSize, PasswordBlockSize);
}

// "пароль" and "Пароль 1" in Windows-1251.
const std::string CyrillicPassword = Bytes("ef e0 f0 ee eb fc");
const std::string CyrillicPasswordWithSpace = Bytes("cf e0 f0 ee eb fc 20 31");

} // namespace

TEST(PasswordDigest, IsTheMd5OfTheBytes) {
    struct Case {
        std::string password;
        const char* md5;
    };
    const Case cases[] = {
        // The test suite of RFC 1321, then passwords of our own.
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"1234", "81aaec388138a8a2b5d0e79943c660c6"},
        {CyrillicPassword, "744551cc7bf1102f833ee4452942fd21"},
        {CyrillicPasswordWithSpace, "53b801ff288604462da0378aa854b072"},
    };
    // The expected digest labels each case, so a failure shows which input broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.md5);
        const TPasswordDigest digest = PasswordDigest(c.password);
        EXPECT_EQ(Hex(digest.data(), digest.size()), c.md5);
    }
}

// Two builds of the same password must agree on the digest in block 2. Blocks 0, 1, 3, 4 and 5
// must differ between the builds, and none of them may equal the digest.
TEST(PasswordRecord, TwoRecordsShareOnlyTheDigest) {
    const TPasswordRecord first = BuildPasswordRecord("1234");
    const TPasswordRecord second = BuildPasswordRecord("1234");
    EXPECT_EQ(BlockHex(first, 2), "81aaec388138a8a2b5d0e79943c660c6");
    EXPECT_EQ(BlockHex(second, 2), "81aaec388138a8a2b5d0e79943c660c6");
    for (size_t n : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(n);
        EXPECT_NE(BlockHex(first, n), BlockHex(second, n));
        EXPECT_NE(BlockHex(first, n), BlockHex(first, 2));
    }
}

// Each non-space byte rises by its index plus one, modulo 256, and a space keeps its place but
// still counts. For "a a", 'a' + 1 is 'b', the space stays, and 'a' + 3 is 'd'; for fe fe fe, +1,
// +2 and +3 give ff, 00 and 01.
TEST(UnscrambleText, ShiftsEveryNonSpaceByItsPositionPlusOne) {
    struct Case {
        std::string text, plain;
    };
    const Case cases[] = {
        {"", ""},
        {" ", " "},
        {"a", "b"},
        {"aaa", "bcd"},
        {"a a", "b d"},
        {"  x", "  {"},
        {Bytes("ff"), Bytes("00")},
        {Bytes("fe fe fe"), Bytes("ff 00 01")},
        // A byte that becomes a space is not a space while scrambled.
        {Bytes("1f"), " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(UnscrambleText(c.text), c.plain);
    }
}

TEST(UnscrambleText, TheHeldTextsComeOutInWindows1251) {
    // "Введите пароль:" and "Неверный пароль".
    EXPECT_EQ(PasswordPromptText(), Bytes("c2 e2 e5 e4 e8 f2 e5 20 ef e0 f0 ee eb fc 3a"));
    EXPECT_EQ(WrongPasswordText(), Bytes("cd e5 e2 e5 f0 ed fb e9 20 ef e0 f0 ee eb fc"));
    EXPECT_EQ(EWrongPassword().Message(), "Неверный пароль!");
}

namespace {

enum class TResult { Accepted, Aborted, Wrong };

// Maps the outcome to a value: a normal return is Accepted, EAbort is Aborted, EWrongPassword is
// Wrong and must carry the fixed message. Any other exception escapes and fails the test.
TResult Check(const TPasswordCheck& check) {
    try {
        check.CheckEnteredPassword();
        return TResult::Accepted;
    } catch (const EAbort&) {
        return TResult::Aborted;
    } catch (const EWrongPassword& e) {
        EXPECT_EQ(e.Message(), "Неверный пароль!");
        return TResult::Wrong;
    }
}

} // namespace

// Mask bit n lets block n accept the entered digest, and only bits 1 to 4 can accept. Per these
// cases, DigestBlockMask accepts block 2 but not block 3.
TEST(PasswordCheck, AcceptsOnlyADigestInAnAcceptedBlock) {
    // Block 2 holds the digest of "Secret", block 3 that of "Other"; blocks 1 and 4 are random.
    TPasswordRecord record = BuildPasswordRecord("Secret");
    const TPasswordDigest other = PasswordDigest("Other");
    std::copy(other.begin(), other.end(), record.begin() + 3 * PasswordBlockSize);

    struct Case {
        const char* name;
        uint32_t mask;
        std::optional<std::string> entered; // nothing: the dialog was cancelled
        TResult result;
    };
    const Case cases[] = {
        {"right password", DigestBlockMask, "Secret", TResult::Accepted},
        {"wrong password", DigestBlockMask, "Secret1", TResult::Wrong},
        {"letter case counts", DigestBlockMask, "secret", TResult::Wrong},
        {"empty entry is an attempt", DigestBlockMask, "", TResult::Wrong},
        {"cancel", DigestBlockMask, std::nullopt, TResult::Aborted},
        {"cancel with every block accepted", 0xFFFFFFFF, std::nullopt, TResult::Aborted},
        {"block 3 not accepted", DigestBlockMask, "Other", TResult::Wrong},
        {"block 3 accepted", 1u << 3, "Other", TResult::Accepted},
        {"block 2 not accepted", 1u << 3, "Secret", TResult::Wrong},
        {"both accepted", (1u << 2) | (1u << 3), "Other", TResult::Accepted},
        {"no mask", 0, "Secret", TResult::Wrong},
        {"random block 1", 1u << 1, "Secret", TResult::Wrong},
        // Blocks 0 and 5 hold the entered digest itself: their bits must not accept anything.
        {"bits 0 and 5 ignored", (1u << 0) | (1u << 5), "Secret1", TResult::Wrong},
        {"bits above 5 ignored", 0xFFFFFFC1, "Secret1", TResult::Wrong},
        {"every block, wrong password", 0xFFFFFFFF, "Secret1", TResult::Wrong},
        {"every block, right password", 0xFFFFFFFF, "Secret", TResult::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh check per case, so no mask, record or entry carries over.
        TPasswordCheck check;
        check.SetAcceptedBlockMask(c.mask);
        check.LoadPasswordRecord(record);
        ASSERT_TRUE(check.RecordComplete());
        // Loading copies the record byte for byte into the work area.
        EXPECT_EQ(check.PasswordWork(), record);
        // No entry stands for a cancelled dialog, which aborts whatever the mask.
        if (c.entered)
            check.EnterPassword(*c.entered);
        EXPECT_EQ(Check(check), c.result);
    }
}

// Before any entry, block 0 matches only itself. After "1234" is entered, blocks 0 and 5 hold its
// digest like block 2, so SameBlock turns true for 2 and 5 but stays false for the random block 1.
TEST(PasswordCheck, EnteringWritesTheDigestIntoBlocksZeroAndFiveOnly) {
    const TPasswordRecord record = BuildPasswordRecord("1234");
    TPasswordCheck check;
    check.LoadPasswordRecord(record);
    EXPECT_FALSE(check.SameBlock(5));
    EXPECT_FALSE(check.SameBlock(2));
    EXPECT_TRUE(check.SameBlock(0));
    check.EnterPassword("1234");
    for (size_t n = 1; n <= 4; ++n)
        EXPECT_EQ(BlockHex(check.PasswordWork(), n), BlockHex(record, n)) << n;
    EXPECT_EQ(BlockHex(check.PasswordWork(), 0), "81aaec388138a8a2b5d0e79943c660c6");
    EXPECT_EQ(BlockHex(check.PasswordWork(), 5), "81aaec388138a8a2b5d0e79943c660c6");
    EXPECT_TRUE(check.SameBlock(5));
    EXPECT_TRUE(check.SameBlock(2));
    EXPECT_FALSE(check.SameBlock(1));

    // Block 6 lies past the record and must raise an assertion whose message starts with the given
    // prefix; rfind at position 0 returning 0 is a prefix test.
    try {
        check.SameBlock(6);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind("Invalid password block (PasswordRecord.cpp, line ", 0), 0u) << e.Message();
    }
}

// Only 96 bytes or more make the record complete. Beyond that, only the first 96 bytes are kept:
// of 120 bytes the trailing 0xAB filler is dropped. Cancel still aborts, and the right password is
// accepted only when the record is complete, even at 48 bytes where the digest block is whole.
TEST(PasswordCheck, ADamagedRecordAcceptsNoPassword) {
    const TPasswordRecord record = BuildPasswordRecord("1234");
    std::vector<uint8_t> longer(record.begin(), record.end());
    longer.resize(120, 0xAB);

    struct Case {
        size_t size;
        bool complete;
    };
    // 48 bytes still hold the whole digest, 80 everything but block 5.
    const Case cases[] = {{0, false},  {1, false},  {16, false}, {47, false}, {48, false},
                          {80, false}, {95, false}, {96, true},  {120, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TPasswordCheck check;
        check.SetAcceptedBlockMask(0xFFFFFFFF);
        // A whole record first: a damaged one loaded after it must not inherit its bytes' trust.
        check.LoadPasswordRecord(record);
        check.LoadPasswordRecord(longer.data(), c.size);
        EXPECT_EQ(check.RecordComplete(), c.complete);
        // For size 47, kept is 47; for 120, kept is PasswordRecordSize.
        const size_t kept = std::min(c.size, PasswordRecordSize);
        EXPECT_TRUE(std::equal(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(kept),
                               check.PasswordWork().begin()));
        EXPECT_EQ(Check(check), TResult::Aborted) << "cancel";
        check.EnterPassword("1234");
        EXPECT_EQ(Check(check), c.complete ? TResult::Accepted : TResult::Wrong);
    }
}

// With no record loaded, even a mask of all ones accepts nothing, including an empty entry.
TEST(PasswordCheck, NothingIsAcceptedBeforeARecordIsLoaded) {
    TPasswordCheck check;
    check.SetAcceptedBlockMask(0xFFFFFFFF);
    check.EnterPassword("");
    EXPECT_EQ(Check(check), TResult::Wrong);
}

// A 1 MiB request must be filled to its end: both the first and the last 64 bytes must hold a
// nonzero byte.
TEST(SystemRandom, FillsLargeRequests) {
    std::vector<uint8_t> bytes(1 << 20, 0);
    SystemRandomBytes(bytes.data(), bytes.size());
    // A working source leaves no long run of zeros; the tail is where a short read would show.
    EXPECT_TRUE(std::any_of(bytes.begin(), bytes.begin() + 64, [](uint8_t b) { return b != 0; }));
    EXPECT_TRUE(std::any_of(bytes.end() - 64, bytes.end(), [](uint8_t b) { return b != 0; }));
    // A null buffer with a zero count must return without failing.
    SystemRandomBytes(nullptr, 0);
}

// The stored record loads, its block 2 equals the "1234" digest from the digest test, and a longer
// password is refused.
TEST(PasswordTree, ReadsTheStoredRecordOfASettingsTree) {
    // A settings tree saved with the password "1234".
    TMemoryStream stream;
    stream.Assign(testsupport::ReadBytes(testsupport::DataPath("settings/kestrel-1234.tree")));
    TParamSection tree;
    tree.LoadFromStream(stream);

    TPasswordCheck check;
    check.SetAcceptedBlockMask(DigestBlockMask);
    ASSERT_TRUE(ReadPasswordRecord(tree, check));
    EXPECT_TRUE(check.RecordComplete());
    EXPECT_EQ(BlockHex(check.PasswordWork(), 2), "81aaec388138a8a2b5d0e79943c660c6");
    check.EnterPassword("1234");
    EXPECT_EQ(Check(check), TResult::Accepted);
    check.EnterPassword("12345");
    EXPECT_EQ(Check(check), TResult::Wrong);
}

// Storing must leave a 96-byte binary value whatever was there before, empty, whole or short.
// Reading it back must give the same record and accept the password.
TEST(PasswordTree, StoresANewRecordAndReadsItBack) {
    struct Case {
        const char* name;
        std::vector<uint8_t> existing; // empty: no value yet
    };
    const Case cases[] = {
        {"new value", {}},
        {"replaces a whole record", std::vector<uint8_t>(96, 0x11)},
        {"replaces a damaged record", std::vector<uint8_t>(10, 0x22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParamSection tree;
        if (!c.existing.empty())
            tree.GetValue("License\\Password", true, TParamValueKind::Binary)
                .SetBinary(c.existing.data(), static_cast<int32_t>(c.existing.size()));
        const TPasswordRecord record = BuildPasswordRecord(CyrillicPassword);
        StorePasswordRecord(tree, record);

        TParamValue* value = tree.FindValue("License\\Password");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Kind(), TParamValueKind::Binary);
        ASSERT_EQ(value->DataSize(), 96);
        EXPECT_TRUE(std::equal(record.begin(), record.end(), value->DataBlock()));

        TPasswordCheck check;
        check.SetAcceptedBlockMask(DigestBlockMask);
        ASSERT_TRUE(ReadPasswordRecord(tree, check));
        EXPECT_EQ(check.PasswordWork(), record);
        check.EnterPassword(CyrillicPassword);
        EXPECT_EQ(Check(check), TResult::Accepted);
    }
}

// With no value, ReadPasswordRecord returns false and leaves the loaded record as it was; a value
// under another name is not read.
TEST(PasswordTree, AMissingOrShortRecordIsReported) {
    TParamSection tree;
    TPasswordCheck check;
    check.SetAcceptedBlockMask(DigestBlockMask);
    const TPasswordRecord record = BuildPasswordRecord("1234");
    check.LoadPasswordRecord(record);
    EXPECT_FALSE(ReadPasswordRecord(tree, check));
    EXPECT_EQ(check.PasswordWork(), record);
    tree.GetValue("License\\Other", true, TParamValueKind::Binary).SetBinary(record.data(), 96);
    EXPECT_FALSE(ReadPasswordRecord(tree, check));

    // The digest is all there, but a record cut short is damaged.
    tree.GetValue("License\\Password", true, TParamValueKind::Binary).SetBinary(record.data(), 60);
    // 60 bytes are read, so the call returns true, yet the record is incomplete and the right
    // password is refused.
    ASSERT_TRUE(ReadPasswordRecord(tree, check));
    EXPECT_FALSE(check.RecordComplete());
    check.EnterPassword("1234");
    EXPECT_EQ(Check(check), TResult::Wrong);
}
