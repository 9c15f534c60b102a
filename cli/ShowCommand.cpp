/*
 * Prints the session's settings tree either as JSON text or as an indented listing. In the
 * listing, a section's values come first, each as "name: kind = value". Each subsection follows as
 * its name plus a backslash, with its contents indented two more spaces. Names and String values
 * are converted from Windows-1251 to UTF-8 and their control bytes are escaped, so each entry
 * stays on one line.
 */
#include <cstdio>
#include <ostream>

#include "AnsiStrings.h"
#include "Commands.h"
#include "JsonTree.h"
#include "ValueText.h"

namespace {

// Control characters in a name would break the listing's lines; they are shown as \xNN.
std::string PrintableName(const std::string& ansi) {
    std::string text;
    // Escaping runs after conversion to UTF-8. Bytes 0x80 and up belong to multi-byte characters
    // and pass unchanged; only bytes below 0x20 and 0x7F are escaped, so a tab in a name shows as
    // \x09.
    for (char c : AnsiToUtf8(ansi)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Eight bytes hold the five of "\xNN" plus the terminator.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}

// Text values quoted with C-style escapes, so blanks at the ends and line breaks stay visible.
std::string QuotedText(const std::string& ansi) {
    std::string text = "\"";
    for (char c : AnsiToUtf8(ansi)) {
        const auto byte = static_cast<unsigned char>(c);
        // Common control characters get their letter escapes, and any other control byte becomes
        // \xNN; for example, byte 0x01 shows as \x01.
        switch (c) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                text += escape;
            } else {
                text += c;
            }
        }
    }
    return text + "\"";
}

std::string KindText(TParamValueKind kind) {
    const std::string_view name = ParamValueKindName(kind);
    // A kind code with no name, such as a code above Int64's, is shown as "вид" followed by its
    // number.
    return name.empty() ? "вид " + std::to_string(static_cast<unsigned>(kind)) : std::string(name);
}

// Known non-String kinds go through ValueTextExact, so a Float prints with enough digits to read
// back unchanged. Any other kind prints its data word as an unsigned number, so a word of -1 shows
// as 4294967295.
std::string ValueText(const TParamValue& value) {
    switch (value.Kind()) {
    case TParamValueKind::String:
        return QuotedText(value.GetAsString());
    case TParamValueKind::Boolean:
    case TParamValueKind::Integer:
    case TParamValueKind::Float:
    case TParamValueKind::Binary:
    case TParamValueKind::Int64:
        return ValueTextExact(value);
    }
    return std::to_string(static_cast<uint32_t>(value.DataWord()));
}

// Entries follow the tree's own order, and the recursion goes as deep as the tree does.
void ListSection(const TParamSection& section, const std::string& indent, std::ostream& out) {
    for (int i = 0; i < section.ValueCount(); ++i) {
        const TParamValue& value = section.Values(i);
        out << indent << PrintableName(section.ValueNames(i)) << ": " << KindText(value.Kind()) << " = "
            << ValueText(value) << "\n";
    }
    for (int i = 0; i < section.SectionCount(); ++i) {
        out << indent << PrintableName(section.SectionNames(i)) << "\\\n";
        ListSection(section.Sections(i), indent + "  ", out);
    }
}

} // namespace

void ShowCommand(TCliSession& session, bool json) {
    const std::unique_ptr<TParamSection> tree = session.Open();
    if (json)
        session.Out() << TreeToJsonText(*tree);
    else
        ListSection(*tree, "", session.Out());
}
