#include "LZH.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int N = TLZHEngine::N;
constexpr int F = TLZHEngine::F;
constexpr int THRESHOLD = TLZHEngine::THRESHOLD;
constexpr int NIL = TLZHEngine::NIL;
constexpr int NCHAR = TLZHEngine::NCHAR;
constexpr int T = TLZHEngine::T;
constexpr int R = TLZHEngine::R;
constexpr int TEXT_SIZE = N + F - 1;

// Position prefix code: the upper six bits of a position get a canonical code of 3 to 8 bits.
struct TPositionTables {
    std::array<uint8_t, 64> PosLen{};
    std::array<uint8_t, 64> PosCode{}; // left-aligned in a byte
    std::array<uint8_t, 256> DCode{};  // u whose code prefixes the next eight bits
    std::array<uint8_t, 256> DLen{};
};

constexpr TPositionTables MakePositionTables() {
    TPositionTables t;
    // How many values of u take each code length from 3 to 8.
    constexpr int counts[] = {1, 3, 8, 12, 24, 16};
    int u = 0;
    unsigned code = 0;
    int len = 3;
    for (int group = 0; group < 6; ++group, ++len) {
        for (int n = 0; n < counts[group]; ++n, ++u) {
            t.PosLen[u] = static_cast<uint8_t>(len);
            t.PosCode[u] = static_cast<uint8_t>(code << (8 - len));
            ++code;
        }
        code <<= 1;
    }
    for (u = 0; u < 64; ++u) {
        const int span = 1 << (8 - t.PosLen[u]);
        for (int b = t.PosCode[u]; b < t.PosCode[u] + span; ++b) {
            t.DCode[b] = static_cast<uint8_t>(u);
            t.DLen[b] = t.PosLen[u];
        }
    }
    return t;
}

constexpr TPositionTables kPos = MakePositionTables();

static_assert(kPos.PosCode[1] == 0x20 && kPos.PosCode[4] == 0x50 && kPos.PosCode[5] == 0x58);
static_assert(kPos.PosCode[62] == 0xFE && kPos.PosCode[63] == 0xFF);
static_assert(kPos.DLen[0x1F] == 3 && kPos.DCode[0x2F] == 1 && kPos.DCode[0xF0] == 48);

// Compares key bytes 1 to F - 1 with the node's bytes. Returns the number of leading bytes that
// agree (F when all do) and sets cmp to key byte minus node byte at the first difference.
inline int CompareKeys(const uint8_t* key, const uint8_t* node, int& cmp) {
    static_assert(F - 1 == 7 * 8 + 3, "the word-wise compare assumes a 59-byte tail");
    int i = 1;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i < 57; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, key + i, 8);
            std::memcpy(&b, node + i, 8);
            if (a != b) {
                i += std::countr_zero(a ^ b) >> 3;
                cmp = key[i] - node[i];
                return i;
            }
        }
        // Bytes 57 to 59, with byte 56 (already equal) in front.
        uint32_t a, b;
        std::memcpy(&a, key + 56, 4);
        std::memcpy(&b, node + 56, 4);
        if (a != b) {
            i = 56 + (std::countr_zero(a ^ b) >> 3);
            cmp = key[i] - node[i];
            return i;
        }
        cmp = 0;
        return F;
    } else {
        for (; i < F; ++i)
            if ((cmp = key[i] - node[i]) != 0)
                return i;
        return F;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDataWriter

void TDataWriter::PutCode(int len, uint16_t code) {
    // Longer requests go on with zero bits, as if the code word were extended on the right.
    while (len > 16) {
        PutCode(16, code);
        code = 0;
        len -= 16;
    }
    if (len <= 0)
        return;
    code = static_cast<uint16_t>(code & (0xFFFFu << (16 - len)));
    BitBuf = static_cast<uint16_t>(BitBuf | (code >> BitCount));
    BitCount = static_cast<uint8_t>(BitCount + len);
    if (BitCount >= 8) {
        WriteByte(static_cast<uint8_t>(BitBuf >> 8));
        BitCount = static_cast<uint8_t>(BitCount - 8);
        if (BitCount >= 8) {
            WriteByte(static_cast<uint8_t>(BitBuf));
            BitCount = static_cast<uint8_t>(BitCount - 8);
            BitBuf = static_cast<uint16_t>(code << (len - BitCount));
        } else {
            BitBuf = static_cast<uint16_t>(BitBuf << 8);
        }
    }
}

void TDataWriter::FlushBits() {
    if (BitCount != 0) {
        WriteByte(static_cast<uint8_t>(BitBuf >> 8));
        BitCount = 0;
        BitBuf = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Stream adapters

namespace {

int32_t RoundedCapacity(int32_t bufferSize) {
    if (bufferSize <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>((int64_t{bufferSize} + 15) & ~int64_t{15}, 0x7FFFFFF0));
}

} // namespace

TStreamReader::TStreamReader(TStream* stream, int32_t bufferSize) : Stream(stream) {
    KR_ASSERT(stream != nullptr, "TStreamReader: Stream not assigned!");
    Capacity = RoundedCapacity(bufferSize);
    if (Capacity > 0)
        Buffer.reset(new uint8_t[static_cast<size_t>(Capacity)]);
}

bool TStreamReader::ReadByte(uint8_t& value) {
    if (Capacity == 0)
        return Stream->Read(&value, 1) == 1;
    if (Position == Count)
        Fill();
    if (Position >= Count)
        return false;
    value = Buffer[static_cast<size_t>(Position++)];
    return true;
}

void TStreamReader::Fill() {
    const int64_t n = Stream->Read(Buffer.get(), Capacity);
    Count = static_cast<int32_t>(std::clamp<int64_t>(n, 0, Capacity));
    Position = 0;
}

int32_t TStreamReader::Size() const {
    return static_cast<int32_t>(Stream->GetSize());
}

TStreamWriter::TStreamWriter(TStream* stream, int32_t bufferSize) : Stream(stream) {
    KR_ASSERT(stream != nullptr, "TStreamReader: Stream not assigned!");
    Capacity = RoundedCapacity(bufferSize);
    if (Capacity > 0)
        Buffer.reset(new uint8_t[static_cast<size_t>(Capacity)]);
}

TStreamWriter::~TStreamWriter() {
    try {
        TStreamWriter::Flush();
    } catch (...) {
        // Flush() is how a caller learns of write errors; here only a last attempt is made.
    }
}

void TStreamWriter::WriteByte(uint8_t value) {
    if (Capacity == 0) {
        Stream->WriteBuffer(&value, 1);
        return;
    }
    if (Length == Capacity)
        Flush();
    Buffer[static_cast<size_t>(Length++)] = value;
}

void TStreamWriter::Flush() {
    if (Length <= 0)
        return;
    const int32_t n = Length;
    Length = 0;
    Stream->WriteBuffer(Buffer.get(), n);
}

// ---------------------------------------------------------------------------------------------
// TLZHEngine

TLZHEngine::TLZHEngine(TDataReader* reader, TDataWriter* writer) : Reader(reader), Writer(writer) {
    KR_ASSERT(reader != nullptr && writer != nullptr, "TLZHEngine: no reader or no writer!");
    // The whole text buffer starts at zero, which makes the compressor's output deterministic.
    TextBuf.reset(new uint8_t[TEXT_SIZE]());
    LeftSon.reset(new int16_t[N + 1]());
    Dad.reset(new int16_t[N + 1]());
    RightSon.reset(new int16_t[N + 257]());
    Freq.reset(new uint16_t[T + 1]());
    Parent.reset(new int16_t[T + NCHAR]());
    Son.reset(new int16_t[T]());
}

TLZHEngine::~TLZHEngine() = default;

void TLZHEngine::InitTree() {
    std::fill(&RightSon[N + 1], &RightSon[N + 257], static_cast<int16_t>(NIL));
    std::fill(&Dad[0], &Dad[N + 1], static_cast<int16_t>(NIL));
}

void TLZHEngine::InsertNode(int r) {
    int16_t* const leftSon = LeftSon.get();
    int16_t* const rightSon = RightSon.get();
    int16_t* const dad = Dad.get();
    const uint8_t* const key = &TextBuf[static_cast<size_t>(r)];
    int cmp = 1;
    int p = N + 1 + key[0];
    rightSon[r] = leftSon[r] = NIL;
    int matchLength = 0;
    int matchPosition = MatchPosition;
    for (;;) {
        if (cmp >= 0) {
            if (rightSon[p] != NIL) {
                p = rightSon[p];
            } else {
                rightSon[p] = static_cast<int16_t>(r);
                dad[r] = static_cast<int16_t>(p);
                break;
            }
        } else {
            if (leftSon[p] != NIL) {
                p = leftSon[p];
            } else {
                leftSon[p] = static_cast<int16_t>(r);
                dad[r] = static_cast<int16_t>(p);
                break;
            }
        }
        const int i = CompareKeys(key, &TextBuf[static_cast<size_t>(p)], cmp);
        if (i > THRESHOLD) {
            const int d = ((r - p) & (N - 1)) - 1;
            if (i > matchLength) {
                matchPosition = d;
                matchLength = i;
                if (matchLength >= F)
                    break;
            } else if (i == matchLength && d < matchPosition) {
                matchPosition = d;
            }
        }
    }
    MatchLength = static_cast<int16_t>(matchLength);
    MatchPosition = static_cast<int16_t>(matchPosition);
    if (matchLength < F)
        return;
    // A full-length match: node r takes the place of p, which leaves the tree.
    dad[r] = dad[p];
    leftSon[r] = leftSon[p];
    rightSon[r] = rightSon[p];
    dad[leftSon[p]] = static_cast<int16_t>(r);
    dad[rightSon[p]] = static_cast<int16_t>(r);
    if (rightSon[dad[p]] == p)
        rightSon[dad[p]] = static_cast<int16_t>(r);
    else
        leftSon[dad[p]] = static_cast<int16_t>(r);
    dad[p] = NIL;
}

void TLZHEngine::DeleteNode(int p) {
    int16_t* const leftSon = LeftSon.get();
    int16_t* const rightSon = RightSon.get();
    int16_t* const dad = Dad.get();
    if (dad[p] == NIL)
        return;
    int q;
    if (rightSon[p] == NIL) {
        q = leftSon[p];
    } else if (leftSon[p] == NIL) {
        q = rightSon[p];
    } else {
        q = leftSon[p];
        if (rightSon[q] != NIL) {
            do {
                q = rightSon[q];
            } while (rightSon[q] != NIL);
            rightSon[dad[q]] = leftSon[q];
            dad[leftSon[q]] = dad[q];
            leftSon[q] = leftSon[p];
            dad[leftSon[p]] = static_cast<int16_t>(q);
        }
        rightSon[q] = rightSon[p];
        dad[rightSon[p]] = static_cast<int16_t>(q);
    }
    dad[q] = dad[p];
    if (rightSon[dad[p]] == p)
        rightSon[dad[p]] = static_cast<int16_t>(q);
    else
        leftSon[dad[p]] = static_cast<int16_t>(q);
    dad[p] = NIL;
}

void TLZHEngine::InitHuffman() {
    for (int i = 0; i < NCHAR; ++i) {
        Freq[i] = 1;
        Son[i] = static_cast<int16_t>(i + T);
        Parent[i + T] = static_cast<int16_t>(i);
    }
    for (int i = 0, j = NCHAR; j <= R; i += 2, ++j) {
        Freq[j] = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
        Son[j] = static_cast<int16_t>(i);
        Parent[i] = Parent[i + 1] = static_cast<int16_t>(j);
    }
    Freq[T] = 0xFFFF;
    Parent[R] = 0;
}

void TLZHEngine::RebuildTree() {
    uint16_t* const freq = Freq.get();
    int16_t* const son = Son.get();
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (son[i] >= T) {
            freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
            son[j] = son[i];
            ++j;
        }
    }
    for (int i = 0, j2 = NCHAR; j2 < T; i += 2, ++j2) {
        const uint16_t f = static_cast<uint16_t>(freq[i] + freq[i + 1]);
        freq[j2] = f;
        int k = j2;
        while (f < freq[k - 1])
            --k;
        std::memmove(&freq[k + 1], &freq[k], static_cast<size_t>(j2 - k) * sizeof(freq[0]));
        std::memmove(&son[k + 1], &son[k], static_cast<size_t>(j2 - k) * sizeof(son[0]));
        freq[k] = f;
        son[k] = static_cast<int16_t>(i);
    }
    for (int i = 0; i < T; ++i) {
        const int k = son[i];
        if (k >= T)
            Parent[k] = static_cast<int16_t>(i);
        else
            Parent[k] = Parent[k + 1] = static_cast<int16_t>(i);
    }
}

void TLZHEngine::UpdateFreq(int sym) {
    if (Freq[R] == MAXFREQ)
        RebuildTree();
    uint16_t* const freq = Freq.get();
    int16_t* const son = Son.get();
    int16_t* const parent = Parent.get();
    int x = parent[sym + T];
    do {
        const uint16_t k = ++freq[x];
        if (k > freq[x + 1]) {
            // Frequencies are non-decreasing, so x + 1 up to l all hold k - 1; the sentinel at T
            // ends the scan.
            int l = x + 1;
            while (k > freq[l + 1])
                ++l;
            freq[x] = freq[l];
            freq[l] = k;
            const int i = son[x];
            parent[i] = static_cast<int16_t>(l);
            if (i < T)
                parent[i + 1] = static_cast<int16_t>(l);
            const int j = son[l];
            son[l] = static_cast<int16_t>(i);
            parent[j] = static_cast<int16_t>(x);
            if (j < T)
                parent[j + 1] = static_cast<int16_t>(x);
            son[x] = static_cast<int16_t>(j);
            x = l;
        }
        x = parent[x];
    } while (x != 0);
}

void TLZHEngine::EncodeChar(int sym) {
    // The path is collected leaf first; the root edge ends up in the top bit. Paths longer than a
    // word (only with extremely skewed statistics) spill into earlier words.
    uint64_t spilled[T / 64 + 1];
    int spills = 0;
    uint64_t bits = 0;
    int n = 0;
    const int16_t* const parent = Parent.get();
    int k = parent[sym + T];
    do {
        bits = (bits >> 1) | (static_cast<uint64_t>(k & 1) << 63);
        if (++n == 64) {
            spilled[spills++] = bits;
            bits = 0;
            n = 0;
        }
        k = parent[k];
    } while (k != R);

    auto put = [this](uint64_t word, int count) {
        while (count > 0) {
            const int len = std::min(count, 16);
            Writer->PutCode(len, static_cast<uint16_t>(word >> 48));
            word <<= 16;
            count -= len;
        }
    };
    put(bits, n);
    while (spills > 0)
        put(spilled[--spills], 64);
    UpdateFreq(sym);
}

void TLZHEngine::EncodePosition(int position) {
    const int u = (position >> 6) & 63;
    Writer->PutCode(kPos.PosLen[u], static_cast<uint16_t>(kPos.PosCode[u] << 8));
    Writer->PutCode(6, static_cast<uint16_t>((position & 63) << 10));
}

int TLZHEngine::DecodeChar() {
    const int16_t* const son = Son.get();
    int c = son[R];
    while (c < T)
        c = son[c + Reader->GetBit()];
    c -= T;
    UpdateFreq(c);
    return c;
}

int TLZHEngine::DecodePosition() {
    int i = Reader->Get8Bits();
    const int high = kPos.DCode[i];
    int n = kPos.DLen[i] - 2;
    while (n-- > 0)
        i = (i << 1) + Reader->GetBit();
    return (high << 6) | (i & 63);
}

int TLZHEngine::CodeLength(int sym) const {
    int n = 0;
    for (int k = Parent[sym + T]; k != R; k = Parent[k])
        ++n;
    return n;
}

void TLZHEngine::Compress() {
    InitHuffman();
    InitTree();
    uint8_t* const text = TextBuf.get();
    std::memset(text, ' ', N - F);
    int s = 0;
    int r = N - F;
    int len = 0;
    uint8_t c = 0;
    while (len < F && Reader->ReadByte(c))
        text[r + len++] = c;
    for (int i = 1; i <= F; ++i)
        InsertNode(r - i);
    InsertNode(r);
    do {
        if (MatchLength > len)
            MatchLength = static_cast<int16_t>(len);
        if (MatchLength <= THRESHOLD) {
            MatchLength = 1;
            EncodeChar(text[r]);
        } else {
            EncodeChar(MatchLength + 255 - THRESHOLD);
            EncodePosition(MatchPosition);
        }
        const int last = MatchLength;
        int i = 0;
        for (; i < last && Reader->ReadByte(c); ++i) {
            DeleteNode(s);
            text[s] = c;
            if (s < F - 1)
                text[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
        }
        for (; i < last; ++i) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len != 0)
                InsertNode(r);
        }
    } while (len > 0);
    Writer->FlushBits();
}

void TLZHEngine::Decompress(int64_t size) {
    InitHuffman();
    uint8_t* const text = TextBuf.get();
    std::memset(text, ' ', N - F);
    int r = N - F;
    int64_t count = 0;
    while (count < size) {
        const int c = DecodeChar();
        if (c < 256) {
            Writer->WriteByte(static_cast<uint8_t>(c));
            text[r] = static_cast<uint8_t>(c);
            r = (r + 1) & (N - 1);
            ++count;
        } else {
            const int start = (r - DecodePosition() - 1) & (N - 1);
            const int length = c - 255 + THRESHOLD;
            for (int k = 0; k < length; ++k) {
                const uint8_t b = text[(start + k) & (N - 1)];
                Writer->WriteByte(b);
                text[r] = b;
                r = (r + 1) & (N - 1);
            }
            count += length;
        }
    }
}

// ---------------------------------------------------------------------------------------------

void LZHCompress(TDataReader* reader, TDataWriter* writer) {
    TLZHEngine engine(reader, writer);
    engine.Compress();
}

void LZHDecompress(TDataReader* reader, TDataWriter* writer, int64_t size) {
    TLZHEngine engine(reader, writer);
    engine.Decompress(size);
}
