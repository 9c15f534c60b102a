// Small helpers of the settings forms: Base64 texts, the program's version text and the freeing of a
// group of owned objects with one combined error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Decodes standard Base64 (RFC 4648, "=" padding) into bytes. An empty text gives an empty result.
// Assertion "Invalid Base64 code length" when the length is not a multiple of 4, and "Invalid Base64
// code character" for a character outside the alphabet or an "=" anywhere but the last one or two
// places. Bits beyond the last whole byte are ignored.
std::string deBase64(std::string_view text);

// The version text "major.minor.release.build" of fileName; an empty name means the running program.
// The program's own version comes from the build; any other file carries no version information
// here, so it yields an empty text, as does a name that cannot be resolved. Never raises.
std::string GetFileVersionText(const std::string& fileName);

// "%d.%d.%d.%d" of the two 32-bit file-version words: high and low half of the most significant
// word, then high and low half of the least significant one.
std::string FormatFileVersion(uint32_t versionMS, uint32_t versionLS);

// Destroys one object of a FreeObjects list; an empty function stands for a null reference.
using TObjectDestroyer = std::function<void()>;

// Runs every destroyer in list order. An Exception raised by one is collected as
// "<class name>: <message>" and the next one still runs; once all have run, the entries, joined by
// ", ", become the message of one Exception. Any other error passes out at once.
void FreeObjects(const std::vector<TObjectDestroyer>& destroyers);

// The destroyer of an owned object: releases the owner, then deletes the object, so the owner is
// empty afterwards even when the destructor raises (the memory is freed either way). Only a
// destructor declared noexcept(false) can raise into FreeObjects; others end the program.
template <typename T> TObjectDestroyer OwnedObjectDestroyer(std::unique_ptr<T>& owner) {
    if (!owner)
        return {};
    return [&owner] { delete owner.release(); };
}

// FreeObjects over owners: FreeObjects(FParams, FHelper).
template <typename... T> void FreeObjects(std::unique_ptr<T>&... owners) {
    FreeObjects({OwnedObjectDestroyer(owners)...});
}
