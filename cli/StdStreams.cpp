/*
 * Adapts standard streams to the codec's byte interfaces. TInputByteReader reads 64 KiB blocks and
 * hands out one byte at a time. TOutputByteWriter gathers bytes into a block of the same size and
 * writes it when the block is full or on Flush. The writer has no destructor, so the last partial
 * block reaches the output only through an explicit Flush. TOutputStream passes whole writes
 * straight through and counts them.
 */
#include "StdStreams.h"

#include <istream>
#include <ostream>

namespace {

constexpr size_t kBlockSize = 64 * 1024;

} // namespace

TInputByteReader::TInputByteReader(std::istream& in) : FIn(in), FBuffer(kBlockSize) {}

bool TInputByteReader::ReadByte(uint8_t& value) {
    // The buffer refills only when it is used up. Resetting FCount first means a failed read
    // leaves the reader empty.
    if (FPosition == FCount) {
        FPosition = 0;
        FCount = 0;
        if (FIn.good()) {
            // A short final read sets eof, yet gcount still reports its bytes, so the last partial
            // block is delivered. After that, good() is false and the next refill yields nothing.
            FIn.read(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
            FCount = static_cast<size_t>(FIn.gcount());
        }
        if (FCount == 0) {
            // An empty refill means end of input, unless the stream is bad, which is a read error.
            if (FIn.bad())
                throw EReadError();
            return false;
        }
    }
    value = static_cast<uint8_t>(FBuffer[FPosition++]);
    return true;
}

TOutputByteWriter::TOutputByteWriter(std::ostream& out, int64_t limit) : FOut(out), FLeft(limit) {
    FBuffer.reserve(kBlockSize);
}

void TOutputByteWriter::WriteByte(uint8_t value) {
    // Once limit bytes have passed, later bytes are dropped without error; a limit of 0 or less
    // drops every byte.
    if (FLeft <= 0)
        return;
    --FLeft;
    FBuffer.push_back(static_cast<char>(value));
    if (FBuffer.size() == kBlockSize)
        Flush();
}

void TOutputByteWriter::Flush() {
    if (!FBuffer.empty())
        FOut.write(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
    FBuffer.clear();
    // The check also catches an earlier failed write, because the stream's failure state stays
    // set.
    if (!FOut.flush())
        throw EWriteError();
}

int64_t TOutputStream::Write(const void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    // On failure, 0 is returned and FWritten is left unchanged.
    if (!FOut.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(count)))
        return 0;
    FWritten += count;
    return count;
}

int64_t TOutputStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Only the position queries of the writers are answered: the output runs forward only.
    if (offset == 0 && (origin == TSeekOrigin::soCurrent || origin == TSeekOrigin::soEnd))
        return FWritten;
    throw EStreamError("Output stream cannot seek");
}
