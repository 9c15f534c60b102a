/*
 * Turns the settings file and its password into the operations the commands use, and turns every
 * failure into an ECliError with an exit status. Load reads a file by path; LoadForReading also
 * reads pipes and devices into memory first; Unlock checks the password record of a loaded tree;
 * Open chains these. Change runs Load and Unlock, then the optional prepare step, then reloads the
 * file through a TSettingsFileChange and hands that tree to the change before saving. It refuses
 * to save if the password record differs between the two loads. The password prompts wipe each
 * plain-text copy once it is no longer needed.
 */
#include "CliSession.h"

#include <algorithm>
#include <istream>
#include <new>
#include <optional>

#include "AnsiStrings.h"
#include "Classes.h"
#include "PasswordRecord.h"
#include "SettingsFile.h"

namespace {

// Counted in Windows-1251 bytes after conversion, so "абв" (six UTF-8 bytes) has three and is too
// short.
constexpr size_t kMinPasswordLength = 4;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Two missing records count as equal, and one missing with one present as different. Otherwise
// kind, word, size and every data byte must match, with the size test first so std::equal never
// reads past the shorter block.
bool SameValue(const TParamValue* a, const TParamValue* b) {
    if (!a || !b)
        return a == b;
    return a->Kind() == b->Kind() && a->DataWord() == b->DataWord() && a->DataSize() == b->DataSize() &&
           std::equal(a->DataBlock(), a->DataBlock() + a->DataSize(), b->DataBlock());
}

} // namespace

// A settings file is a few kilobytes; this bounds what a pipe passed in its place may take.
constexpr int64_t kMaxPipedSettings = 256 << 20;

std::unique_ptr<TParamSection> TCliSession::Load() {
    // Only a path where nothing exists is "not found"; a folder there gets the system's own reason.
    if (FileKindOf(FileName()) == TFileKind::Missing)
        throw ECliError(ExitBadSettingsFile, "Файл настроек не найден: " + Quoted(FileName()));
    // A failure to open keeps the system's message; any other library exception or an exhausted
    // allocation is reported as a damaged file, and Damaged never returns.
    try {
        return LoadSettingsFile(FileName(), TKestrelSettingsHelper::Seed);
    } catch (const EFOpenError& e) {
        throw ECliError(ExitBadSettingsFile, "Не удалось открыть файл настроек: " + e.Message());
    } catch (const Exception& e) {
        Damaged(e.Message());
    } catch (const std::bad_alloc&) {
        Damaged("Out of memory");
    }
}

std::unique_ptr<TParamSection> TCliSession::LoadForReading() {
    // Any kind but Other goes through Load and gets its messages, including "not found".
    if (FileKindOf(FileName()) != TFileKind::Other)
        return Load();
    TMemoryStream content;
    try {
        // At most kMaxPipedSettings (256 << 20 = 268435456 bytes) is taken from the pipe or
        // device.
        content.Assign(ReadWholeFile(FileName(), kMaxPipedSettings));
    } catch (const EFOpenError& e) {
        throw ECliError(ExitBadSettingsFile, "Не удалось открыть файл настроек: " + e.Message());
    } catch (const EStreamError& e) {
        throw ECliError(ExitBadSettingsFile,
                        "Не удалось прочитать файл настроек " + Quoted(FileName()) + ": " + e.Message());
    }
    try {
        return LoadSettingsStream(content, TKestrelSettingsHelper::Seed);
    } catch (const Exception& e) {
        Damaged(e.Message());
    } catch (const std::bad_alloc&) {
        Damaged("Out of memory");
    }
}

void TCliSession::Damaged(const std::string& reason) {
    throw ECliError(ExitBadSettingsFile, "Испорчен файл настроек " + Quoted(FileName()) + ": " + reason);
}

void TCliSession::Unlock(const TParamSection& tree) {
    const TParamValue* record = tree.FindValue(PasswordValuePath);
    if (!record) {
        if (FOptions.PasswordStdin) {
            std::string unused;
            std::getline(In(), unused);
            // Even the unused line is wiped, as it is meant to be a password.
            WipeText(unused);
        }
        return;
    }
    // The editor would take such a record and then refuse every password; saying so is kinder.
    if (record->Kind() != TParamValueKind::Binary || record->DataSize() < static_cast<int32_t>(PasswordRecordSize))
        throw ECliError(ExitBadSettingsFile,
                        "Испорчен файл настроек " + Quoted(FileName()) + ": повреждена запись пароля");

    TPasswordCheck check;
    check.SetAcceptedBlockMask(DigestBlockMask);
    // The tree's record is loaded into check here; the entered password is compared against it
    // only in CheckEnteredPassword.
    ReadPasswordRecord(tree, check);

    std::string password = AskPassword(AnsiToUtf8(PasswordPromptText()) + " ");
    // A password the code page cannot hold cannot be the one the record was made from.
    const bool representable = static_cast<bool>(CheckUtf8ForAnsi(password));
    if (representable) {
        std::string ansi = Utf8ToAnsi(password);
        check.EnterPassword(ansi);
        WipeText(ansi);
    }
    WipeText(password);
    // An unrepresentable password raises the same EWrongPassword as a mismatch, so both end with
    // ExitFailure and the same message, and both plain copies are already wiped either way.
    try {
        if (!representable)
            throw EWrongPassword();
        check.CheckEnteredPassword();
    } catch (const EWrongPassword& e) {
        throw ECliError(ExitFailure, e.Message());
    }
}

std::unique_ptr<TParamSection> TCliSession::Open() {
    std::unique_ptr<TParamSection> tree = LoadForReading();
    Unlock(*tree);
    return tree;
}

void TCliSession::Change(const std::function<void(std::unique_ptr<TParamSection>& tree)>& change,
                         const std::function<void()>& prepare) {
    // A pipe or device cannot be replaced; refusing it before reading also keeps a pipe without a
    // writer from holding the command forever.
    if (FileKindOf(FileName()) == TFileKind::Other)
        throw ECliError(ExitBadSettingsFile, "Не удалось открыть файл настроек: Cannot open file \"" +
                                                 ExpandFileName(FileName()) + "\". Not a regular file");
    // Load rather than LoadForReading, as the Other case was refused just above.
    const std::unique_ptr<TParamSection> checked = Load();
    Unlock(*checked);
    // prepare runs before the file is held, so typed input or a standard-input JSON is read
    // without keeping the file held.
    if (prepare)
        prepare();

    // The optional lets the constructor's exception be caught here while the held file lives on
    // past the try block until Save.
    std::optional<TSettingsFileChange> file;
    try {
        file.emplace(FileName());
    } catch (const Exception& e) {
        throw ECliError(ExitFailure, "Не удалось сохранить файл настроек: " + e.Message());
    }
    std::unique_ptr<TParamSection> tree;
    try {
        // This second load reads the file as it stands once held, so values another program saved
        // after the check are the ones changed and kept.
        tree = file->Load(TKestrelSettingsHelper::Seed);
    } catch (const Exception& e) {
        Damaged(e.Message());
    } catch (const std::bad_alloc&) {
        Damaged("Out of memory");
    }
    // Another program may have saved since the check; its values are kept, but a new password
    // would have to be asked for again.
    if (!SameValue(checked->FindValue(PasswordValuePath), tree->FindValue(PasswordValuePath)))
        throw ECliError(ExitFailure, "Пароль файла настроек " + Quoted(FileName()) +
                                         " изменила другая программа; повторите команду");
    // An exception from change propagates before Save, leaving the file unwritten.
    change(tree);
    try {
        file->Save(*tree, TKestrelSettingsHelper::Seed);
    } catch (const Exception& e) {
        throw ECliError(ExitFailure, "Не удалось сохранить файл настроек: " + e.Message());
    }
}

void TCliSession::Create(const TParamSection& tree) {
    try {
        // Errors from CreateSettingsFile, including a file that already exists, end with
        // ExitFailure.
        CreateSettingsFile(FileName(), tree, TKestrelSettingsHelper::Seed);
    } catch (const Exception& e) {
        throw ECliError(ExitFailure, "Не удалось создать файл настроек: " + e.Message());
    }
}

std::string TCliSession::AskPassword(const std::string& prompt) {
    std::string line;
    if (FOptions.PasswordStdin) {
        if (!std::getline(In(), line))
            throw ECliError(ExitFailure, "Пароль не получен: на стандартном вводе нет строки с паролем");
        // A trailing carriage return is dropped so a CRLF-ended line gives the same password as an
        // LF-ended one.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    switch (FEnv.ReadSecret(prompt, line)) {
    case TSecretRead::Ok:
        return line;
    case TSecretRead::NoTerminal:
        throw ECliError(ExitUsage, "Пароль запрашивается на терминале, но терминала нет; для сценариев укажите "
                                   "--password-stdin и передайте пароль строкой стандартного ввода");
    case TSecretRead::EndOfInput:
        break;
    }
    // Reached only for EndOfInput, which ends with EAbort instead of an ECliError.
    throw EAbort();
}

std::string TCliSession::AskNewPassword() {
    std::string password = AskPassword("Новый пароль: ");
    // With --password-stdin the repeat is a copy of the single line, so same is always true there.
    std::string repeat = FOptions.PasswordStdin ? password : AskPassword("Повторите пароль: ");
    const bool same = password == repeat;
    WipeText(repeat);
    const TAnsiCheck check = CheckUtf8ForAnsi(password);
    // The checks run in the order representability, length, then mismatch, so two short differing
    // entries report the length; each failing path wipes the copies it still holds.
    if (!check) {
        WipeText(password);
        throw ECliError(ExitFailure, AnsiCheckMessage(check));
    }
    std::string ansi = Utf8ToAnsi(password);
    WipeText(password);
    if (ansi.size() < kMinPasswordLength) {
        WipeText(ansi);
        throw ECliError(ExitFailure, "Слишком короткий пароль");
    }
    if (!same) {
        WipeText(ansi);
        throw ECliError(ExitFailure, "Пароли не совпадают");
    }
    return ansi;
}
