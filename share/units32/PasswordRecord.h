// The settings access password: the 96-byte record kept in the settings tree and the check of an
// entered password against it, shared by the password dialogs and the command-line tool.
//
// Passwords and the texts here are Windows-1251 bytes; error messages are UTF-8 like all others.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SysUtils.h"

class TParamSection;

// Six blocks of 16 bytes; block 2 (bytes 32 to 47) holds the MD5 digest of the password, the other
// blocks random bytes.
constexpr size_t PasswordBlockSize = 16;
constexpr size_t PasswordBlockCount = 6;
constexpr size_t PasswordRecordSize = PasswordBlockSize * PasswordBlockCount;
constexpr size_t PasswordDigestBlock = 2;
// The accepted-block mask of the settings forms: only the stored digest accepts a password.
constexpr uint32_t DigestBlockMask = 1u << PasswordDigestBlock;
// Where the record lives in the settings tree, as a Binary value.
inline constexpr char PasswordValuePath[] = "License\\Password";

using TPasswordDigest = std::array<uint8_t, PasswordBlockSize>;
using TPasswordRecord = std::array<uint8_t, PasswordRecordSize>;

// MD5 of the password's bytes, without terminator or salt; the empty text gives the digest of no bytes.
TPasswordDigest PasswordDigest(std::string_view password);

// A fresh record for password: random bytes from the system's random source, the digest over
// bytes 32 to 47.
TPasswordRecord BuildPasswordRecord(std::string_view password);

// Adds to every character that is not a space its zero-based position plus 1, modulo 256.
std::string UnscrambleText(std::string_view text);
// The enter-password prompt and the wrong-password text (without its "!"), kept scrambled in the
// program and unscrambled here.
std::string PasswordPromptText();
std::string WrongPasswordText();

// A password that matched no accepted block; the message is WrongPasswordText() + "!" in UTF-8.
class EWrongPassword : public Exception {
public:
    EWrongPassword();
};

// The working copy of a record and the check of an entered password against it. A record is loaded,
// the entered password (if the user confirmed one) is written over blocks 0 and 5, and then
// CheckEnteredPassword decides.
class TPasswordCheck {
public:
    // Copies the first 96 bytes of record into PasswordWork. A shorter record is damaged: the
    // missing bytes are drawn from the system's random source (so a cancel still shows as blocks 0
    // and 5 differing) and no password is accepted until a whole record is loaded. Nothing is
    // accepted before the first load either.
    void LoadPasswordRecord(const void* record, size_t size);
    void LoadPasswordRecord(const TPasswordRecord& record) { LoadPasswordRecord(record.data(), record.size()); }

    // Block 0 of PasswordWork equals block n (0 to 5; assertion "Invalid password block" otherwise).
    bool SameBlock(size_t n) const;

    // The confirmation of an entered password: its digest into blocks 0 and 5.
    void EnterPassword(std::string_view password);

    // Returns when an entered password is accepted: bit n of AcceptedBlockMask set and SameBlock(n),
    // n from 1 to 4. Raises EAbort when no password was entered (blocks 0 and 5 differ), and
    // EWrongPassword otherwise. PasswordWork keeps the entered digest.
    void CheckEnteredPassword() const;

    // Bit n (1 to 4): a password is accepted when its digest equals block n. 0 until set, which
    // accepts nothing; the settings forms use DigestBlockMask.
    uint32_t AcceptedBlockMask() const { return FAcceptedBlockMask; }
    void SetAcceptedBlockMask(uint32_t mask) { FAcceptedBlockMask = mask; }

    const TPasswordRecord& PasswordWork() const { return FPasswordWork; }
    // A whole record has been loaded (the latest load was at least 96 bytes).
    bool RecordComplete() const { return FRecordComplete; }

private:
    TPasswordRecord FPasswordWork{};
    uint32_t FAcceptedBlockMask = 0;
    bool FRecordComplete = false;
};

// The program's one password check, shared by the settings forms and their password dialogs.
TPasswordCheck& PasswordCheck();

// Loads the record held at PasswordValuePath of tree into check, at most 96 bytes, through a buffer
// that is wiped afterwards. False, with check unchanged, when tree holds no such value: the caller
// reports that as a damaged settings file.
bool ReadPasswordRecord(const TParamSection& tree, TPasswordCheck& check);
// Puts record at PasswordValuePath of tree, creating the Binary value when it is absent.
void StorePasswordRecord(TParamSection& tree, const TPasswordRecord& record);
