// The bodies of the fuzz targets, shared with the regression test that replays every input that
// ever failed. Each returns normally for any input; a crash, hang, leak or sanitizer report is a bug.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes.h"
#include "LZH.h"
#include "ParamStore.h"
#include "SettingsFile.h"

namespace fuzztargets {

inline TMemoryStream StreamOf(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    stream.Assign(std::vector<uint8_t>(data, data + size));
    return stream;
}

inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

inline std::vector<uint8_t> TreeBytes(const TParamSection& root) {
    TMemoryStream stream;
    root.SaveToStream(stream);
    return stream.Bytes();
}

// The whole settings container: unscramble, length, expand, parse.
inline void LoadSettings(const uint8_t* data, size_t size) {
    TMemoryStream stream = StreamOf(data, size);
    try {
        const auto root = LoadSettingsStream(stream, TKestrelSettingsHelper::Seed);
        // Whatever parsed must write back and read again to the same tree.
        const auto bytes = TreeBytes(*root);
        TMemoryStream again;
        again.Assign(bytes);
        TParamSection copy("\\");
        copy.LoadFromStream(again);
        Require(TreeBytes(copy) == bytes, "a loaded tree writes back to the same bytes");
    } catch (const Exception&) {
    }
}

// The tree stream alone.
inline void ParseTree(const uint8_t* data, size_t size) {
    TMemoryStream stream = StreamOf(data, size);
    TParamSection root("\\");
    try {
        root.LoadFromStream(stream);
    } catch (const Exception&) {
        return;
    }
    // A stream that parsed completely is reproduced by the writer up to its consumed length,
    // unless it held non-canonical data (Boolean words other than 0/-1, unsorted names).
    const auto bytes = TreeBytes(root);
    TMemoryStream again;
    again.Assign(bytes);
    TParamSection copy("\\");
    copy.LoadFromStream(again);
    Require(TreeBytes(copy) == bytes, "writing a parsed tree is stable");
}

// The input of the expansion targets: a code with the size it expands to in front, four bytes
// little-endian.
inline std::vector<uint8_t> WithStatedSize(int32_t stated, const std::vector<uint8_t>& code) {
    // Sized once and filled, not grown by an insert: GCC 12 warns falsely (-Warray-bounds) about
    // inserting into a four-byte vector on 32-bit targets.
    std::vector<uint8_t> input(4 + code.size());
    std::memcpy(input.data(), &stated, 4);
    std::copy(code.begin(), code.end(), input.begin() + 4);
    return input;
}

// The most an expansion target expands a code of that many bytes to: what the settings loader
// allows (48 bytes a code byte, a 60-byte match in 10 bits, and one match), but never more than
// 64 KiB: instrumented for fuzzing, with the model's checks, the decoder runs some seventy times
// slower, and a 64 KiB code stated to its full 3 MB would take over ten seconds a run, far past the
// fuzzer's time limit.
inline constexpr int64_t kExpansionLimit = 1 << 16;

inline int64_t ExpansionBound(int64_t codeSize) {
    return std::min(48 * codeSize + 60, kExpansionLimit);
}

// LZH expansion with a stated size (see WithStatedSize). Returns what the decoder wrote, or nothing
// when the input is too short or states more than the bound, so that the decoder does not run; a
// stated size of 0 or less runs it to write nothing.
inline std::optional<std::vector<uint8_t>> ExpandLzhOutput(const uint8_t* data, size_t size) {
    if (size < 4)
        return std::nullopt;
    int32_t stated;
    std::memcpy(&stated, data, 4);
    if (stated > ExpansionBound(static_cast<int64_t>(size) - 4))
        return std::nullopt;
    TMemoryStream source = StreamOf(data + 4, size - 4);
    TMemoryStream target;
    TStreamReader reader(&source, 4096);
    TStreamWriter writer(&target, 4096);
    LZHDecompress(&reader, &writer, stated);
    writer.Flush();
    Require(stated <= 0 || target.GetSize() >= stated, "expansion yields at least the stated size");
    Require(target.GetSize() <= (stated > 0 ? stated : 0) + 59, "expansion overruns by less than one match");
    return target.Bytes();
}

inline void ExpandLzh(const uint8_t* data, size_t size) {
    ExpandLzhOutput(data, size);
}

// Any bytes compress and expand to themselves.
inline void RoundTripLzh(const uint8_t* data, size_t size) {
    TMemoryStream source = StreamOf(data, size);
    TMemoryStream code;
    {
        TStreamReader reader(&source, 4096);
        TStreamWriter writer(&code, 4096);
        LZHCompress(&reader, &writer);
        writer.Flush();
    }
    code.SetPosition(0);
    TMemoryStream plain;
    TStreamReader reader(&code, 4096);
    TStreamWriter writer(&plain, 4096);
    LZHDecompress(&reader, &writer, static_cast<int64_t>(size));
    writer.Flush();
    Require(plain.GetSize() >= static_cast<int64_t>(size), "expanded at least the input size");
    Require(size == 0 || std::memcmp(plain.Memory(), data, size) == 0, "compress then expand gives the input");
}

// Reads small numbers off the fuzz input.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    bool Empty() const { return FPos >= FSize; }
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    std::string Bytes(size_t count) {
        std::string text;
        while (count-- > 0 && !Empty())
            text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// A tree built from the input saves and loads to an equal tree, through the whole container.
inline void RoundTripTree(const uint8_t* data, size_t size) {
    // Names differ in case, script and prefix so that ordering and lookup are exercised.
    static const char* const names[] = {
        "A",        "a",    "B",        "Script1", "Script10", "Script2", "APIKey", "APIURL",        "\xC0\xE1", // Аб
        "\xE0\xC1", "\xA8", "\xB8\xE5", "Name",    "x y",      "_",       "1",      "ScriptLibrary", "License"};
    constexpr size_t nameCount = sizeof(names) / sizeof(names[0]);
    TInput in(data, size);
    TParamSection root("\\");
    try {
        while (!in.Empty()) {
            const uint8_t op = in.Byte();
            std::string path = names[in.Byte() % nameCount];
            for (int depth = op >> 5; depth > 0; --depth)
                path = std::string(names[in.Byte() % nameCount]) + "\\" + path;
            switch (op & 3) {
            case 0: {
                auto& value = root.GetValue(path, true, static_cast<TParamValueKind>(in.Byte() % 6));
                value.SetAsString(in.Bytes(in.Byte() % 24));
                break;
            }
            case 1:
                if (root.ValueExists(path))
                    root.DestroyValue(path);
                break;
            case 2:
                root.GetSection(path, true);
                break;
            default: {
                auto& value = root.GetValue(path, true, static_cast<TParamValueKind>(in.Byte() % 6));
                value.SetAsInteger(static_cast<int32_t>(in.Byte() * 0x01010101u));
                break;
            }
            }
        }
    } catch (const Exception&) {
        // Conversion errors of hex text leave a valid tree; carry on with what was built.
    }
    const auto bytes = TreeBytes(root);
    TMemoryStream file;
    SaveSettingsStream(root, file, TKestrelSettingsHelper::Seed);
    file.SetPosition(0);
    const auto loaded = LoadSettingsStream(file, TKestrelSettingsHelper::Seed);
    Require(TreeBytes(*loaded) == bytes, "a saved tree loads back equal");
}

} // namespace fuzztargets
