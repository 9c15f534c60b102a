/*
 * Builds the stored password record and checks an entered password against a loaded copy of it. It
 * also moves that record in and out of the settings tree. The check keeps one working array:
 * LoadPasswordRecord fills it, EnterPassword overwrites blocks 0 and 5 with the entered digest,
 * and CheckEnteredPassword compares block 0 first with block 5 and then with the blocks the mask
 * allows.
 */
#include "PasswordRecord.h"

#include <algorithm>
#include <cstring>

#include "AnsiStrings.h"
#include "Console.h"
#include "Md5.h"
#include "ParamStore.h"
#include "SystemRandom.h"

namespace {

// "Введите пароль:" and "Неверный пароль" in Windows-1251, each non-space byte lowered by its
// position plus 1, so the texts do not show in the executable as they are.
constexpr std::string_view ScrambledPrompt = "\xc1\xe0\xe2\xe0\xe3\xec\xde\x20\xe6\xd6\xe5\xe2\xde\xee\x2b";
constexpr std::string_view ScrambledWrongPassword = "\xcc\xe3\xdf\xe1\xeb\xe7\xf4\xe1\x20\xe5\xd5\xe4\xe1\xdd\xed";

// Block n starts at byte n * 16, so block 2 covers bytes 32 to 47; nothing is checked here, and
// SameBlock asserts n before calling it.
const uint8_t* Block(const TPasswordRecord& record, size_t n) {
    return record.data() + n * PasswordBlockSize;
}

void WriteDigest(TPasswordRecord& record, size_t block, const TPasswordDigest& digest) {
    std::copy(digest.begin(), digest.end(), record.begin() + static_cast<std::ptrdiff_t>(block * PasswordBlockSize));
}

} // namespace

TPasswordDigest PasswordDigest(std::string_view password) {
    const TMd5Digest md5 = Md5Digest(password.data(), password.size());
    TPasswordDigest digest{};
    std::copy(md5.begin(), md5.end(), digest.begin());
    return digest;
}

TPasswordRecord BuildPasswordRecord(std::string_view password) {
    TPasswordRecord record{};
    SystemRandomBytes(record.data(), record.size());
    WriteDigest(record, PasswordDigestBlock, PasswordDigest(password));
    return record;
}

// The byte at each index other than a space rises by the index plus 1 and wraps through uint8_t:
// for example 0x40 at index 0 becomes 0x41, and 0xFF at index 2 becomes 0x02.
std::string UnscrambleText(std::string_view text) {
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] != ' ')
            result[i] = static_cast<char>(static_cast<uint8_t>(result[i]) + static_cast<uint8_t>(i + 1));
    return result;
}

std::string PasswordPromptText() {
    return UnscrambleText(ScrambledPrompt);
}

std::string WrongPasswordText() {
    return UnscrambleText(ScrambledWrongPassword);
}

EWrongPassword::EWrongPassword() : Exception(AnsiToUtf8(WrongPasswordText()) + "!") {}

void TPasswordCheck::LoadPasswordRecord(const void* record, size_t size) {
    const size_t stored = std::min(size, PasswordRecordSize);
    // This is cleared before anything else, so if SystemRandomBytes raises, the check refuses
    // every password instead of keeping the state of the previous load.
    FRecordComplete = false;
    if (stored < PasswordRecordSize)
        SystemRandomBytes(FPasswordWork.data() + stored, PasswordRecordSize - stored);
    if (stored > 0)
        std::memcpy(FPasswordWork.data(), record, stored);
    FRecordComplete = stored == PasswordRecordSize;
}

bool TPasswordCheck::SameBlock(size_t n) const {
    KR_ASSERT(n < PasswordBlockCount, "Invalid password block");
    return std::memcmp(Block(FPasswordWork, 0), Block(FPasswordWork, n), PasswordBlockSize) == 0;
}

void TPasswordCheck::EnterPassword(std::string_view password) {
    TPasswordDigest digest = PasswordDigest(password);
    WriteDigest(FPasswordWork, 0, digest);
    WriteDigest(FPasswordWork, PasswordBlockCount - 1, digest);
    // Only the local copy is wiped; the digest stays in blocks 0 and 5 until the next load or
    // entry.
    WipeBytes(digest.data(), digest.size());
}

void TPasswordCheck::CheckEnteredPassword() const {
    if (!SameBlock(PasswordBlockCount - 1))
        throw EAbort();
    if (FRecordComplete)
        for (size_t n = 1; n <= 4; ++n)
            if ((FAcceptedBlockMask & (1u << n)) != 0 && SameBlock(n))
                return;
    throw EWrongPassword();
}

TPasswordCheck& PasswordCheck() {
    static TPasswordCheck check;
    return check;
}

bool ReadPasswordRecord(const TParamSection& tree, TPasswordCheck& check) {
    const TParamValue* value = tree.FindValue(PasswordValuePath);
    if (!value)
        return false;
    TPasswordRecord buffer{};
    const int32_t size = value->GetBinary(buffer.data(), static_cast<int32_t>(buffer.size()));
    // A negative size from GetBinary counts as 0 bytes, so the load is all random and marked
    // incomplete.
    const size_t stored = std::min(static_cast<size_t>(std::max(size, 0)), buffer.size());
    try {
        check.LoadPasswordRecord(buffer.data(), stored);
    } catch (...) {
        WipeBytes(buffer.data(), buffer.size());
        throw;
    }
    WipeBytes(buffer.data(), buffer.size());
    return true;
}

void StorePasswordRecord(TParamSection& tree, const TPasswordRecord& record) {
    tree.GetValue(PasswordValuePath, true, TParamValueKind::Binary)
        .SetBinary(record.data(), static_cast<int32_t>(record.size()));
}
