// LZHUF compression: LZSS over a 4096-byte window with binary search trees, adaptive Huffman
// coding of literals and match lengths, and a fixed prefix code for match positions. The code is
// shared with the plug-in that reads the settings file, so every bit of it is fixed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"

// Abstract byte source with most-significant-bit-first bit input on top of it.
class TDataReader {
public:
    TDataReader() = default;
    virtual ~TDataReader() = default;
    TDataReader(const TDataReader&) = delete;
    TDataReader& operator=(const TDataReader&) = delete;

    // Delivers the next byte and returns true, or returns false at the end of the source.
    virtual bool ReadByte(uint8_t& value) = 0;

    // Past the end of the source both deliver zero bits; neither ever fails.
    int GetBit() {
        FillBits();
        const int bit = BitBuf >> 15;
        BitBuf = static_cast<uint16_t>(BitBuf << 1);
        --BitCount;
        return bit;
    }
    int Get8Bits() {
        FillBits();
        const int bits = BitBuf >> 8;
        BitBuf = static_cast<uint16_t>(BitBuf << 8);
        BitCount = static_cast<uint8_t>(BitCount - 8);
        return bits;
    }

protected:
    uint16_t BitBuf = 0;  // bits not yet consumed, left-aligned
    uint8_t BitCount = 0; // number of valid bits in BitBuf
    // Bytes of the source that a buffered reader already holds, Next up to Limit: the bit input
    // takes them without a call and asks ReadByte only when they are used up. A reader that sets
    // them delivers its bytes from Next in ReadByte as well.
    const uint8_t* Next = nullptr;
    const uint8_t* Limit = nullptr;

private:
    friend class TLZHEngine; // its decoder keeps the bit state in registers while it walks the tree

    // Keeps at least nine bits in hand, so up to two source bytes ahead of what was delivered.
    void FillBits() {
        while (BitCount <= 8) {
            uint8_t value = 0;
            if (Next != Limit)
                value = *Next++;
            else if (!ReadByte(value))
                value = 0;
            BitBuf = static_cast<uint16_t>(BitBuf | (value << (8 - BitCount)));
            BitCount = static_cast<uint8_t>(BitCount + 8);
        }
    }
};

// Abstract byte sink with most-significant-bit-first bit output on top of it.
class TDataWriter {
public:
    TDataWriter() = default;
    virtual ~TDataWriter() = default;
    TDataWriter(const TDataWriter&) = delete;
    TDataWriter& operator=(const TDataWriter&) = delete;

    virtual void WriteByte(uint8_t value) = 0;
    // Appends count bytes: the same as that many WriteByte calls, which is what it does unless a
    // sink has a faster way.
    virtual void WriteBytes(const uint8_t* data, int32_t count);

    // Appends the top len bits (1 to 16) of code, most significant first.
    void PutCode(int len, uint16_t code);
    // Pads the pending bits with zeros to a whole byte and writes it; nothing when none is pending.
    void FlushBits();

protected:
    uint8_t BitCount = 0; // number of pending bits
    uint16_t BitBuf = 0;  // pending bits, left-aligned
};

// Byte source over a stream, optionally buffered. The stream is borrowed.
class TStreamReader : public TDataReader {
public:
    // A buffer size above 0 is rounded up to a multiple of 16; 0 or less reads byte by byte.
    TStreamReader(TStream* stream, int32_t bufferSize);

    bool ReadByte(uint8_t& value) override;
    // Reads the next buffer load: one read of up to Capacity bytes. A read that brings nothing
    // marks the end of the stream, which is not read again.
    virtual void Fill();
    // Total size of the stream, not the remainder after its position.
    int32_t Size() const;

protected:
    TStream* Stream;
    std::unique_ptr<uint8_t[]> Buffer;
    int32_t Capacity = 0;
    int32_t Count = 0; // valid bytes in Buffer; Next is the position of the next one
    bool AtEnd = false;
};

// Byte sink over a stream, optionally buffered. The stream is borrowed.
//
// Call Flush() when done: it is the only place a pending write error reaches the caller. The
// destructor writes what is still pending as a last resort and swallows any error, because an
// exception must not leave a destructor (it may run while another one unwinds the stack).
class TStreamWriter : public TDataWriter {
public:
    // A buffer size above 0 is rounded up to a multiple of 16; 0 or less writes byte by byte.
    TStreamWriter(TStream* stream, int32_t bufferSize);
    ~TStreamWriter() override;

    void WriteByte(uint8_t value) override;
    void WriteBytes(const uint8_t* data, int32_t count) override;
    // Writes the buffered bytes as one complete write; raises EWriteError when it does not complete.
    // A failed block is dropped rather than written again later.
    virtual void Flush();

protected:
    TStream* Stream;
    std::unique_ptr<uint8_t[]> Buffer;
    int32_t Capacity = 0;
    int32_t Length = 0;
};

// Coder state of one compression or decompression run. LZHCompress and LZHDecompress are the
// entry points; the individual steps are public so that the model can be exercised directly.
class TLZHEngine {
public:
    static constexpr int N = 4096;                    // ring buffer size
    static constexpr int F = 60;                      // look-ahead, longest match
    static constexpr int THRESHOLD = 2;               // a match is longer than this
    static constexpr int NIL = N;                     // empty link of the search trees
    static constexpr int NCHAR = 256 - THRESHOLD + F; // Huffman symbols: 256 literals, 58 lengths
    static constexpr int T = NCHAR * 2 - 1;           // Huffman tree nodes
    static constexpr int R = T - 1;                   // the root node
    static constexpr unsigned MAXFREQ = 0x8000;

    TLZHEngine(TDataReader* reader, TDataWriter* writer);
    ~TLZHEngine();
    TLZHEngine(const TLZHEngine&) = delete;
    TLZHEngine& operator=(const TLZHEngine&) = delete;

    void Compress();
    void Decompress(int64_t size);

    void InitTree();
    void InsertNode(int r);
    void DeleteNode(int p);
    void InitHuffman();
    void RebuildTree();
    void UpdateFreq(int sym);
    void EncodeChar(int sym);
    void EncodePosition(int position);
    int DecodeChar();
    int DecodePosition();

    // Number of edges from the root to the leaf of sym: the length of its current code.
    int CodeLength(int sym) const;

    // The first broken rule of the adaptive model, or an empty text while it is sound. Debug builds
    // (and builds defining KR_LZH_CHECKS) check it as they code and abort on a fault.
    std::string ModelFault() const;
    // The rules over bare arrays (Freq: T + 1 entries, Parent: T + NCHAR, Son: T): frequencies
    // non-decreasing up to the sentinel 0xFFFF; the root's parent 0; every inner node the sum of its
    // two sons, which lie below it and name it their parent; every leaf a symbol's, whose entry in
    // Parent names it. The engine's own check adds the decoder's remembered walks.
    static std::string ModelFault(const uint16_t* freq, const int16_t* parent, const int16_t* son);
    int16_t GetMatchPosition() const { return MatchPosition; }
    int16_t GetMatchLength() const { return MatchLength; }
    uint8_t* GetTextBuf();

private:
    struct TBitSource;
    struct TWideBits;
    static bool ReadSourceByte(TDataReader* reader, uint8_t& value);
    template <bool Track> void Insert(int r);
    template <class TBits> int DecodeSymbol(TBits& bits);
    int DecodePosition(TBitSource& bits);
    void UpdateFrom(int node);
    int Exchange(int node, uint16_t freq);
    void ExchangeOnPath(const int16_t* path, int depth, uint16_t freq);
    void CheckModel(int sym);
    void CheckWholeModel() const;

    TDataReader* Reader;
    TDataWriter* Writer;
    int16_t MatchPosition = 0;
    int16_t MatchLength = 0;
    struct TTables; // text ring, search trees, Huffman model
    std::unique_ptr<TTables> Tables;
};

// Reads the reader to its end and writes the complete code, including its last partial byte.
void LZHCompress(TDataReader* reader, TDataWriter* writer);
// Decodes until at least size bytes have been written; a size of 0 or less decodes nothing.
void LZHDecompress(TDataReader* reader, TDataWriter* writer, int64_t size);
