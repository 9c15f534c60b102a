/*
 * SetCommand turns a command-line path and UTF-8 text into Windows-1251, then, inside one session
 * change, finds or creates the value and assigns the text. The value's kind comes from the
 * existing value first, then from --kind, and otherwise is String. CheckText refuses any text the
 * tree would silently turn into a different value. The password record's path is refused, so only
 * passwd writes that record. ValueKindFromText maps a kind name, in any letter case, to one of the
 * kind codes from 0 up to Int64's code.
 */
#include <ostream>

#include "AnsiStrings.h"
#include "Commands.h"
#include "NumberText.h"
#include "ValuePath.h"

namespace {

// Two hex digits per byte, in either letter case: "0A1f" passes, "ABC" fails on its odd length,
// and empty text passes because nothing in it is checked.
bool IsHexText(const std::string& text) {
    if (text.size() % 2 != 0)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The tree turns text it cannot read into 0, false or a shortened byte string without a word;
// from a script that would be a silent wrong value, so such text is refused instead.
void CheckText(const std::string& ansi, TParamValueKind kind, const std::string& shownText) {
    // refuse always throws, so each case's return is reached only on accepted text. The message
    // quotes the user's UTF-8 text, not the converted one.
    const auto refuse = [&](const std::string& expected) {
        throw ECliError(ExitFailure, "Неверное значение \"" + shownText + "\" для вида " +
                                         std::string(ParamValueKindName(kind)) + ": ожидается " + expected);
    };
    // Every named kind returns inside the switch; any other kind code falls through to the throw
    // at the end.
    switch (kind) {
    case TParamValueKind::Boolean:
        // Only the words True and False are accepted, in any letter case; "1" or "yes" is refused.
        if (!AnsiSameText(ansi, "True") && !AnsiSameText(ansi, "False"))
            refuse("True или False");
        return;
    case TParamValueKind::Integer: {
        int32_t number = 0;
        // Any text TryStrToInt cannot read into an int32_t is refused here, before the tree can
        // store 0.
        if (!TryStrToInt(ansi, number))
            refuse("целое число от -2147483648 до 2147483647");
        return;
    }
    case TParamValueKind::Int64: {
        int64_t number = 0;
        if (!TryStrToInt64(ansi, number))
            refuse("целое число от -9223372036854775808 до 9223372036854775807");
        return;
    }
    case TParamValueKind::Float: {
        double number = 0;
        // The text must use the current decimal separator, and the message names that separator.
        if (!TryStrToFloat(ansi, number))
            refuse(std::string("число с разделителем \"") + DecimalSeparator() + "\"");
        return;
    }
    case TParamValueKind::Binary:
        if (!IsHexText(ansi))
            refuse("чётное число шестнадцатеричных цифр");
        return;
    // Any text is valid for a String, since CheckUtf8ForAnsi has already passed it.
    case TParamValueKind::String:
        return;
    }
    throw ECliError(ExitFailure,
                    "Значение вида " + std::to_string(static_cast<unsigned>(kind)) + " нельзя задать текстом");
}

} // namespace

std::optional<TParamValueKind> ValueKindFromText(const std::string& text) {
    // The loop stops at Int64's code, so --kind can never name a kind above it.
    for (uint8_t code = 0; code <= static_cast<uint8_t>(TParamValueKind::Int64); ++code) {
        const auto kind = static_cast<TParamValueKind>(code);
        if (AnsiSameText(text, ParamValueKindName(kind)))
            return kind;
    }
    return std::nullopt;
}

void SetCommand(TCliSession& session, const std::string& path, const std::string& text,
                std::optional<TParamValueKind> kind) {
    // The path is converted and checked before the session opens anything, so a bad path fails
    // without touching the file.
    const std::string ansiPath = ValuePathToAnsi(path);
    if (IsPasswordRecordPath(ansiPath))
        throw ECliError(ExitFailure, "Запись пароля \"" + path + "\" меняется только командой passwd");
    // The value text is checked here, outside Change, so text that cannot convert also leaves the
    // file alone.
    const TAnsiCheck check = CheckUtf8ForAnsi(text);
    if (!check)
        throw ECliError(ExitFailure, "Неверное значение для \"" + path + "\": " + AnsiCheckMessage(check));
    const std::string ansiText = Utf8ToAnsi(text);

    session.Change([&](std::unique_ptr<TParamSection>& tree) {
        const TParamValue* existing = tree->FindValue(ansiPath);
        // An existing value keeps its kind, and --kind only chooses the kind of a new value. For
        // example, set X 5 --kind Integer on an existing String X still stores a String.
        const TParamValueKind effective = existing ? existing->Kind() : kind.value_or(TParamValueKind::String);
        // This is only a warning: the command goes on with the existing kind.
        if (existing && kind && *kind != existing->Kind())
            session.Err() << "Значение \"" << path << "\" уже есть и имеет вид " << ParamValueKindName(existing->Kind())
                          << "; --kind действует только при создании значения\n";
        // This check runs inside the change because the effective kind depends on the tree.
        CheckText(ansiText, effective, text);
        try {
            // When FindValue found nothing, this call yields a new value of the effective kind.
            // Paths that nest too deep are reported with their first 80 bytes and "...".
            tree->GetValue(ansiPath, true, effective).SetAsString(ansiText);
        } catch (const ESectionDepthError&) {
            // A file with such a path could never be loaded again.
            throw ECliError(ExitFailure, "Слишком глубокая вложенность разделов в пути \"" +
                                             (path.size() > 80 ? path.substr(0, 80) + "..." : path) + "\": не больше " +
                                             std::to_string(TParamSection::kMaxStreamDepth) + " уровней");
        }
    });
}
