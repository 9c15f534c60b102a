// The codec layers on standard input and output.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "Classes.h"
#include "LZH.h"

// Byte source over an input stream, read in large blocks.
class TInputByteReader : public TDataReader {
public:
    explicit TInputByteReader(std::istream& in);
    bool ReadByte(uint8_t& value) override;

private:
    std::istream& FIn;
    std::vector<char> FBuffer;
    size_t FPosition = 0;
    size_t FCount = 0;
};

// Byte sink over an output stream that passes on at most limit bytes and drops the rest.
class TOutputByteWriter : public TDataWriter {
public:
    TOutputByteWriter(std::ostream& out, int64_t limit);
    void WriteByte(uint8_t value) override;
    // Writes what is buffered; EWriteError when the output refuses it.
    void Flush();

private:
    std::ostream& FOut;
    int64_t FLeft;
    std::vector<char> FBuffer;
};

// Write-only stream over an output stream, for the scrambling writer.
class TOutputStream : public TStream {
public:
    explicit TOutputStream(std::ostream& out) : FOut(out) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FWritten; }

private:
    std::ostream& FOut;
    int64_t FWritten = 0;
};
