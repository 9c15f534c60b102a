// A stream decorator that accepts a fixed number of bytes and then fails every write, as a full
// disk does; reads pass through.
#pragma once

#include "Classes.h"

namespace testsupport {

class FailingStream : public TStream {
public:
    FailingStream(TStream& inner, int64_t writableBytes) : FInner(inner), FLeft(writableBytes) {}

    int64_t Read(void* buffer, int64_t count) override { return FInner.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t n = count < FLeft ? count : FLeft;
        const int64_t written = n > 0 ? FInner.Write(buffer, n) : 0;
        FLeft -= written;
        return written;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FInner.Seek(offset, origin); }
    int64_t GetSize() override { return FInner.GetSize(); }

private:
    TStream& FInner;
    int64_t FLeft;
};

} // namespace testsupport
