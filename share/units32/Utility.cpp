/*
 * Decodes Base64 text, builds the program's four-part version text, and runs a list of object
 * destroyers while folding their Exception messages into one. The decoder sizes its result from
 * the padding first, decodes whole 4-character groups into 3 bytes each, and then finishes with
 * the 1 or 2 bytes of a padded last group.
 */
#include "Utility.h"

#include <filesystem>
#include <system_error>
#include <typeinfo>

#include "Classes.h"
#include "ProgramPath.h"
#include "SysUtils.h"

namespace {

// Value of a Base64 character, -1 for anything outside the alphabet (padding included).
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

uint32_t Base64At(std::string_view text, size_t index) {
    const int value = Base64Value(text[index]);
    KR_ASSERT(value >= 0, "Invalid Base64 code character");
    return static_cast<uint32_t>(value);
}

bool IsProgramFile(const std::string& fileName) {
    try {
        std::error_code error;
        // The error_code overload reports a failed comparison without raising, so a path that
        // cannot be resolved gives false; an Exception from the path conversion is caught below.
        return std::filesystem::equivalent(PathFromUtf8(fileName), PathFromUtf8(ProgramFileName()), error) && !error;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

std::string deBase64(std::string_view text) {
    if (text.empty())
        return {};
    const size_t length = text.size();
    KR_ASSERT(length % 4 == 0, "Invalid Base64 code length");

    // Example: 8 characters that end in one '=' give 6 - 1 = 5 bytes, so the loop decodes one full
    // group and case 2 supplies the last 2 bytes.
    size_t count = length / 4 * 3;
    if (text[length - 1] == '=') {
        --count;
        if (text[length - 2] == '=')
            --count;
    }

    std::string result(count, '\0');
    const size_t fullGroups = count / 3;
    for (size_t g = 0; g < fullGroups; ++g) {
        const size_t i = 4 * g;
        const uint32_t v = (Base64At(text, i) << 18) | (Base64At(text, i + 1) << 12) | (Base64At(text, i + 2) << 6) |
                           Base64At(text, i + 3);
        result[3 * g] = static_cast<char>(v >> 16);
        result[3 * g + 1] = static_cast<char>((v >> 8) & 255);
        result[3 * g + 2] = static_cast<char>(v & 255);
    }

    const size_t last = length - 4;
    switch (count % 3) {
    case 1:
        // Case 1 reads only the first two characters of the last group, so its two '=' are never
        // looked up; the low 4 bits of the second character are dropped.
        result[count - 1] = static_cast<char>(((Base64At(text, last) << 2) | (Base64At(text, last + 1) >> 4)) & 255);
        break;
    case 2: {
        const uint32_t w =
            (Base64At(text, last) << 10) | (Base64At(text, last + 1) << 4) | (Base64At(text, last + 2) >> 2);
        result[count - 2] = static_cast<char>((w >> 8) & 255);
        result[count - 1] = static_cast<char>(w & 255);
        break;
    }
    default:
        break;
    }
    return result;
}

std::string FormatFileVersion(uint32_t versionMS, uint32_t versionLS) {
    return Format("%d.%d.%d.%d", static_cast<int>(versionMS >> 16), static_cast<int>(versionMS & 0xFFFF),
                  static_cast<int>(versionLS >> 16), static_cast<int>(versionLS & 0xFFFF));
}

std::string GetFileVersionText(const std::string& fileName) {
    if (!fileName.empty() && !IsProgramFile(fileName))
        return {};
    uint32_t versionMS = 0;
    uint32_t versionLS = 0;
    if (!ProgramVersion(versionMS, versionLS))
        return {};
    return FormatFileVersion(versionMS, versionLS);
}

void FreeObjects(const std::vector<TObjectDestroyer>& destroyers) {
    std::string errors;
    for (const TObjectDestroyer& destroy : destroyers) {
        // An empty destroyer is skipped; it neither runs nor adds to the message.
        if (!destroy)
            continue;
        try {
            destroy();
        } catch (const Exception& error) {
            if (!errors.empty())
                errors += ", ";
            errors += ShortTypeName(typeid(error)) + ": " + error.Message();
        }
    }
    if (!errors.empty())
        throw Exception(errors);
}
