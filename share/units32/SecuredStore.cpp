#include "SecuredStore.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

namespace {

// XORs one mask per started 4-byte word into the block, low byte of the mask first.
void ScrambleBlock(TRandomGenerator& generator, uint8_t* data, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint32_t mask = generator.NextMask();
        data[i] ^= static_cast<uint8_t>(mask);
        data[i + 1] ^= static_cast<uint8_t>(mask >> 8);
        data[i + 2] ^= static_cast<uint8_t>(mask >> 16);
        data[i + 3] ^= static_cast<uint8_t>(mask >> 24);
    }
    if (i < count) {
        const uint32_t mask = generator.NextMask();
        for (int shift = 0; i < count; ++i, shift += 8)
            data[i] ^= static_cast<uint8_t>(mask >> shift);
    }
}

// The most data that codeSize bytes of LZH code can expand to. The cheapest symbol per byte is a
// 60-byte match: at least one bit of Huffman code and nine of position, so 48 bytes per code byte;
// the slack covers the last partial byte.
int64_t MaxExpandedSize(int64_t codeSize) {
    if (codeSize <= 0)
        return 60;
    if (codeSize > (INT64_MAX - 60) / 48)
        return INT64_MAX;
    return codeSize * 48 + 60;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSecureWriter

TSecureWriter::TSecureWriter(TStream* stream, bool ownsStream, uint32_t seed) : Stream(stream), OwnsStream(ownsStream) {
    KR_ASSERT(stream != nullptr, "Assertion failure");
    Generator = std::make_unique<TRandomGenerator>(seed);
    Buffer.reset(new uint8_t[BlockSize]);
}

TSecureWriter::~TSecureWriter() {
    try {
        Flush();
    } catch (...) {
        // Flush() is how a caller learns of write errors; here only a last attempt is made.
    }
    if (OwnsStream)
        delete Stream;
}

void TSecureWriter::WriteByte(uint8_t value) {
    if (Length == Capacity)
        Flush();
    Buffer[static_cast<size_t>(Length++)] = value;
}

void TSecureWriter::Flush() {
    if (Length <= 0)
        return;
    const int32_t n = Length;
    Length = 0;
    ScrambleBlock(*Generator, Buffer.get(), n);
    Stream->WriteBuffer(Buffer.get(), n);
}

void TSecureWriter::WriteInt32(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        WriteByte(static_cast<uint8_t>(bits >> shift));
}

// ---------------------------------------------------------------------------------------------
// TSecureReader

TSecureReader::TSecureReader(TStream* stream, bool ownsStream, uint32_t seed) : Stream(stream), OwnsStream(ownsStream) {
    KR_ASSERT(stream != nullptr, "Assertion failure");
    Generator = std::make_unique<TRandomGenerator>(seed);
    Buffer.reset(new uint8_t[BlockSize]);
}

TSecureReader::~TSecureReader() {
    if (OwnsStream)
        delete Stream;
}

bool TSecureReader::ReadByte(uint8_t& value) {
    if (Next == Limit)
        Fill();
    if (Next == Limit)
        return false;
    value = *Next++;
    return true;
}

void TSecureReader::Fill() {
    if (Next != Limit || AtEnd)
        return;
    const int64_t n = Stream->Read(Buffer.get(), Capacity);
    AtEnd = n <= 0;
    Count = static_cast<int32_t>(std::clamp<int64_t>(n, 0, Capacity));
    if (Count > 0)
        ScrambleBlock(*Generator, Buffer.get(), Count);
    Next = Buffer.get();
    Limit = Next + Count;
}

int32_t TSecureReader::ReadInt32() {
    uint32_t bits = 0;
    bool complete = true;
    for (int shift = 0; shift < 32; shift += 8) {
        uint8_t b = 0;
        if (ReadByte(b))
            bits |= static_cast<uint32_t>(b) << shift;
        else
            complete = false;
    }
    return complete ? static_cast<int32_t>(bits) : 0;
}

// ---------------------------------------------------------------------------------------------

void SaveSecureStream(TStream& source, TStream& target, uint32_t seed) {
    // The length field has 31 bits; a larger body could only be stored wrongly.
    if (source.GetSize() > INT32_MAX)
        throw EWriteError();
    TStreamReader reader(&source, 4096);
    TSecureWriter writer(&target, false, seed);
    writer.WriteInt32(reader.Size());
    LZHCompress(&reader, &writer);
    writer.Flush();
}

void LoadSecureStream(TStream& source, TStream& target, uint32_t seed) {
    const int64_t codeSize = source.GetSize() - source.GetPosition() - 4;
    TSecureReader reader(&source, false, seed);
    TStreamWriter writer(&target, 4096);
    const int32_t length = reader.ReadInt32();
    // Garbage from a damaged file or a wrong seed must not make the decoder run for long or fill
    // the memory: no genuine code expands that far.
    if (length > MaxExpandedSize(codeSize))
        throw EReadError();
    // A memory target takes the data in one piece instead of growing by copies; a match may run
    // up to F - 1 bytes past the length.
    if (length > 0 && typeid(target) == typeid(TMemoryStream)) {
        auto& memory = static_cast<TMemoryStream&>(target);
        memory.Reserve(memory.GetPosition() + length + TLZHEngine::F - 1);
    }
    LZHDecompress(&reader, &writer, length);
    writer.Flush();
}
