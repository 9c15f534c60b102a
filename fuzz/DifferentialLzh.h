// The optimised LZH codec against the plain one of the tests, both ways on the same input: the
// code is fixed bit for bit, so any difference in what either writes or decodes is a fault, also
// one of the adaptive model that the optimised encoder and decoder share and a round trip misses.
#pragma once

#include "FuzzTargets.h"
#include "ReferenceLzh.h"

namespace fuzztargets {

// Reader buffer sizes that steer the optimised decoder through its bit inputs: the loader's
// buffer, none (a call per byte), one too small for the eight-byte input, and one that leaves it
// for the narrow one at every buffer end.
inline constexpr int32_t kDifferentialBuffers[] = {4096, 0, 16, 128};

inline std::vector<uint8_t> OptimisedCompress(const uint8_t* data, size_t size, int32_t readerBuffer) {
    TMemoryStream source = StreamOf(data, size);
    TMemoryStream code;
    TStreamReader reader(&source, readerBuffer);
    TStreamWriter writer(&code, 4096);
    LZHCompress(&reader, &writer);
    writer.Flush();
    return code.Bytes();
}

inline std::vector<uint8_t> OptimisedExpand(const uint8_t* code, size_t codeSize, int64_t size, int32_t readerBuffer,
                                            int32_t writerBuffer) {
    TMemoryStream source = StreamOf(code, codeSize);
    TMemoryStream plain;
    TStreamReader reader(&source, readerBuffer);
    TStreamWriter writer(&plain, writerBuffer);
    LZHDecompress(&reader, &writer, size);
    writer.Flush();
    return plain.Bytes();
}

// Input: a byte of options (bits 0 and 1 the reader buffer of kDifferentialBuffers, bit 2 an
// unbuffered writer for the expansion), a stated size as for ExpandLzh, then the bytes that are
// compressed and, taken as a code, expanded. The expansion size is the stated one modulo one more
// than ExpansionBound, so that every input runs the decoder. Returns the expansion both codecs
// agreed on, or nothing for an input shorter than its header. (The model's rebuild, at the 32455th
// symbol, comes with the compression of long inputs; the expansion stays below it.)
inline std::optional<std::vector<uint8_t>> DifferentialLzhOutput(const uint8_t* data, size_t size) {
    if (size < 5)
        return std::nullopt;
    const uint8_t options = data[0];
    const int32_t readerBuffer = kDifferentialBuffers[options & 3];
    const int32_t writerBuffer = options & 4 ? 0 : 4096;
    uint32_t stated;
    std::memcpy(&stated, data + 1, 4);
    const uint8_t* const payload = data + 5;
    const size_t payloadSize = size - 5;
    const int64_t expanded = stated % (ExpansionBound(static_cast<int64_t>(payloadSize)) + 1);

    const std::vector<uint8_t> code = referencelzh::Compress(payload, payloadSize);
    Require(OptimisedCompress(payload, payloadSize, readerBuffer) == code, "both codecs write the same code");
    Require(referencelzh::Expand(code, static_cast<int64_t>(payloadSize)) ==
                std::vector<uint8_t>(payload, payload + payloadSize),
            "the code expands to its input");

    auto plain = OptimisedExpand(payload, payloadSize, expanded, readerBuffer, writerBuffer);
    Require(plain == referencelzh::Expand(payload, payloadSize, expanded), "both codecs decode any bytes alike");
    return plain;
}

inline void DifferentialLzh(const uint8_t* data, size_t size) {
    DifferentialLzhOutput(data, size);
}

} // namespace fuzztargets
