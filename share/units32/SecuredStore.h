// The settings file body: a 32-bit length and the LZH code of the data, XORed with a keyed mask
// stream in blocks of 4096 bytes (one mask per started 4-byte word of a block).
#pragma once

#include <cstdint>
#include <memory>

#include "Classes.h"
#include "LZH.h"
#include "RandomFibonachi.h"

// Byte sink that scrambles whole blocks into a stream.
//
// Call Flush() when done: the last block is written there, and that is where a write error
// reaches the caller. The destructor writes a block still pending as a last resort but swallows
// any error, because an exception must not leave a destructor.
class TSecureWriter : public TDataWriter {
public:
    static constexpr int32_t BlockSize = 4096;

    // seed: the helper's signed 32-bit seed as a bit pattern. With ownsStream the writer destroys
    // the stream when it goes.
    TSecureWriter(TStream* stream, bool ownsStream, uint32_t seed);
    ~TSecureWriter() override;

    void WriteByte(uint8_t value) override;
    // Scrambles and writes the buffered bytes as one complete write (EWriteError otherwise). A
    // failed block is dropped: its masks are spent, so writing it again would give garbage.
    void Flush();
    // Least significant byte first.
    void WriteInt32(int32_t value);

private:
    std::unique_ptr<TRandomGenerator> Generator;
    TStream* Stream;
    std::unique_ptr<uint8_t[]> Buffer;
    int32_t Capacity = BlockSize;
    int32_t Length = 0;
    bool OwnsStream;
};

// Byte source that reads and unscrambles a stream block by block. The stream must deliver full
// 4096-byte blocks until its end, or the masks no longer line up with the writer's.
class TSecureReader : public TDataReader {
public:
    static constexpr int32_t BlockSize = 4096;

    TSecureReader(TStream* stream, bool ownsStream, uint32_t seed);
    ~TSecureReader() override;

    bool ReadByte(uint8_t& value) override;
    // Reads and unscrambles the next block once the current one is used up. A read that brings
    // nothing marks the end of the stream, which is not read again: past it the decoder asks for a
    // byte per eight bits it decodes.
    void Fill();
    // Least significant byte first; 0 when the source ends before four bytes.
    int32_t ReadInt32();

private:
    std::unique_ptr<TRandomGenerator> Generator;
    TStream* Stream;
    std::unique_ptr<uint8_t[]> Buffer;
    int32_t Capacity = BlockSize;
    int32_t Count = 0; // valid bytes in Buffer; Next is the position of the next one
    bool OwnsStream;
    bool AtEnd = false;
};

// Writes the complete body for the data of source (positioned at its start) to target.
void SaveSecureStream(TStream& source, TStream& target, uint32_t seed);
// Appends the data of the body in source to target at its position. A file of fewer than four
// bytes or with a negative length gives no data. A stated length that the code cannot possibly
// expand to marks a damaged file and raises EReadError before anything is decoded.
void LoadSecureStream(TStream& source, TStream& target, uint32_t seed);
