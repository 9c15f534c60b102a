/*
 * Raw stream filters over the file's layers: compress, expand to an exact size, or scramble with a
 * seed. Each reads bytes from in until it ends and writes to out, flushing its writer before
 * returning.
 */
#include <istream>
#include <limits>
#include <ostream>

#include "Commands.h"
#include "SecuredStore.h"
#include "StdStreams.h"

void CodecCompress(std::istream& in, std::ostream& out) {
    TInputByteReader reader(in);
    // The largest int64_t as limit leaves the compressed output unbounded.
    TOutputByteWriter writer(out, std::numeric_limits<int64_t>::max());
    LZHCompress(&reader, &writer);
    writer.Flush();
}

void CodecExpand(std::istream& in, std::ostream& out, int64_t size) {
    TInputByteReader reader(in);
    // The decoder may finish a match past size; the expansion is exactly size bytes.
    TOutputByteWriter writer(out, size);
    LZHDecompress(&reader, &writer, size);
    writer.Flush();
}

void CodecScramble(std::istream& in, std::ostream& out, uint32_t seed) {
    TInputByteReader reader(in);
    TOutputStream stream(out);
    TSecureWriter writer(&stream, false, seed);
    uint8_t byte = 0;
    while (reader.ReadByte(byte))
        writer.WriteByte(byte);
    writer.Flush();
    // A failed flush of the std::ostream is raised as EWriteError, so a full disk or closed pipe
    // does not pass silently.
    if (!out.flush())
        throw EWriteError();
}
