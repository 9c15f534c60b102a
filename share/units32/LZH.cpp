#include "LZH.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The decoder's steps belong in its loop, where the bit state stays in registers.
#if defined(_MSC_VER)
#define KR_FORCE_INLINE __forceinline
#else
#define KR_FORCE_INLINE inline __attribute__((always_inline))
#endif

namespace {

// Debug builds, and the fuzz targets' (which define KR_LZH_CHECKS), check the adaptive model as
// they code: the shortcuts of the update below must leave it exactly as the plain walk would.
#if !defined(NDEBUG) || defined(KR_LZH_CHECKS)
constexpr bool kCheckModel = true;
#else
constexpr bool kCheckModel = false;
#endif

constexpr int N = TLZHEngine::N;
constexpr int F = TLZHEngine::F;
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

inline uint64_t ByteSwap(uint64_t v) {
#if defined(_MSC_VER)
    return _byteswap_uint64(v);
#else
    return __builtin_bswap64(v);
#endif
}

inline uint32_t ByteSwap(uint32_t v) {
#if defined(_MSC_VER)
    return _byteswap_ulong(v);
#else
    return __builtin_bswap32(v);
#endif
}

// Loads bytes so that comparing the numbers compares the bytes in order.
template <class TWord> inline TWord LoadBigEndian(const uint8_t* bytes) {
    TWord word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = ByteSwap(word);
    return word;
}

// Compares key bytes 5 to F - 1 with the node's, the first five being equal. Returns the number of
// leading bytes that agree (F when all do) and whether the key's first differing byte is the
// greater (or none differs), which sends the search to the right.
inline int CompareTail(const uint8_t* key, const uint8_t* node, int& right) {
    for (int i = 5;; i += 8) {
        // The last word overlaps the one before; its leading bytes are known to agree.
        const int at = i < F - 8 ? i : F - 8;
        const uint64_t a = LoadBigEndian<uint64_t>(key + at);
        const uint64_t b = LoadBigEndian<uint64_t>(node + at);
        if (a != b) {
            right = a > b;
            return at + (std::countl_zero(a ^ b) >> 3);
        }
        if (at == F - 8) {
            right = 1;
            return F;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDataWriter

void TDataWriter::WriteBytes(const uint8_t* data, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        WriteByte(data[i]);
}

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
    if (Capacity == 0) {
        if (AtEnd)
            return false;
        AtEnd = Stream->Read(&value, 1) != 1;
        return !AtEnd;
    }
    if (Next == Limit)
        Fill();
    if (Next == Limit)
        return false;
    value = *Next++;
    return true;
}

void TStreamReader::Fill() {
    if (AtEnd) {
        Count = 0;
        Next = Limit = Buffer.get();
        return;
    }
    const int64_t n = Stream->Read(Buffer.get(), Capacity);
    AtEnd = n <= 0;
    Count = static_cast<int32_t>(std::clamp<int64_t>(n, 0, Capacity));
    Next = Buffer.get();
    Limit = Next + Count;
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

void TStreamWriter::WriteBytes(const uint8_t* data, int32_t count) {
    if (Capacity == 0) {
        TDataWriter::WriteBytes(data, count);
        return;
    }
    // Flushes at the same points as byte by byte: a full buffer waits for the next byte.
    while (count > 0) {
        if (Length == Capacity)
            Flush();
        const int32_t n = std::min(count, Capacity - Length);
        std::memcpy(&Buffer[static_cast<size_t>(Length)], data, static_cast<size_t>(n));
        Length += n;
        data += n;
        count -= n;
    }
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

namespace {

// A node of the match search trees: its sons, and the bytes 1 to 4 of its key as a big-endian
// number, which decide most comparisons without touching the text.
struct TTreeNode {
    uint32_t Head;
    int16_t Son[2]; // left, right
};
static_assert(sizeof(TTreeNode) == 8, "a node is loaded and chosen as one word");

// Takes the right son and its node (as one word) in place of the left ones when a > b. Compilers
// turn the plain condition into a branch, which mispredicts about every other step of a search; on
// x86-64 the choice is made with conditional moves instead.
KR_FORCE_INLINE void ChooseRightIfAbove(uint32_t a, uint32_t b, int rightSon, uint64_t rightNode, int& son,
                                        uint64_t& node) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    asm("cmp %[b], %[a]\n\tcmova %[rightSon], %[son]\n\tcmova %[rightNode], %[node]"
        : [son] "+r"(son), [node] "+r"(node)
        : [a] "r"(a), [b] "r"(b), [rightSon] "r"(rightSon), [rightNode] "r"(rightNode)
        : "cc");
#else
    if (a > b) {
        son = rightSon;
        node = rightNode;
    }
#endif
}

// A node as one word, and back.
inline uint64_t NodeBits(const TTreeNode& node) {
    uint64_t bits;
    std::memcpy(&bits, &node, sizeof bits);
    return bits;
}

inline TTreeNode NodeOf(uint64_t bits) {
    TTreeNode node;
    std::memcpy(&node, &bits, sizeof node);
    return node;
}

} // namespace

// All working memory of a run in one block, so that the coder addresses every array from one base.
struct TLZHEngine::TTables {
    uint8_t TextBuf[TEXT_SIZE]; // ring, then a copy of its first F - 1 bytes
    TTreeNode Nodes[N + 257];   // N + 1 + c holds the root of keys starting with c as its right son
    int16_t Dad[N + 1];         // Dad[NIL] is scratch
    uint16_t Freq[T + 1];       // non-decreasing, sentinel 0xFFFF at T
    int16_t Parent[T + NCHAR];  // Parent[T + sym] is the leaf of sym
    int16_t Son[T];             // T or more marks a leaf (T + sym)
    // The decoder's memory of the walk that each value of the next eight bits took last time: the
    // first PrefixLength nodes of its path. PrefixValid says that the walk still is the tree's:
    // that no node it went on from has had its Son changed since. PrefixUsers[n] has the bit of
    // every prefix whose remembered walk goes on from node n, and an exchange of n forgets those
    // walks. The Son of a walk's last node is read afresh, so a leaf may change its symbol.
    uint8_t PrefixValid[256];
    uint8_t PrefixLength[256];
    int16_t PrefixNodes[256][8];
    uint64_t PrefixUsers[T][4];
    uint32_t Updates; // symbols coded, for the checks of debug builds
};

TLZHEngine::TLZHEngine(TDataReader* reader, TDataWriter* writer) : Reader(reader), Writer(writer) {
    KR_ASSERT(reader != nullptr && writer != nullptr, "TLZHEngine: no reader or no writer!");
    // Everything starts at zero; that the whole text buffer does makes the compressor's output
    // deterministic.
    Tables.reset(new TTables());
}

TLZHEngine::~TLZHEngine() = default;

void TLZHEngine::InitTree() {
    TTables& t = *Tables;
    for (int c = N + 1; c < N + 257; ++c)
        t.Nodes[c].Son[1] = NIL;
    std::fill(&t.Dad[0], &t.Dad[N + 1], static_cast<int16_t>(NIL));
}

void TLZHEngine::InsertNode(int r) {
    Insert<true>(r);
}

// Places node r in the tree of its first byte. With Track, also finds the longest match on the
// way: the longest agreement with a node on the search path, the nearest such node on a tie.
// Without it only the tree changes, for positions whose match nobody asks for.
template <bool Track> KR_FORCE_INLINE void TLZHEngine::Insert(int r) {
    TTables& t = *Tables;
    TTreeNode* const nodes = t.Nodes;
    int16_t* const dad = t.Dad;
    const uint8_t* const text = t.TextBuf;
    const uint8_t* const key = text + r;
    const uint32_t head = LoadBigEndian<uint32_t>(key + 1);
    nodes[r].Head = head;
    nodes[r].Son[0] = nodes[r].Son[1] = NIL;
    int right = 1;
    int p = N + 1 + key[0];
    // The best match as one number, (length << 12) | (N - 1 - distance), so that the longer and
    // then the nearer one is the greater and the choice needs no branch; 0 while none is longer
    // than THRESHOLD.
    unsigned best = 0;
    int next = nodes[p].Son[1];
    bool full = false;
    if (next != NIL) {
        // The nodes of both sons are fetched while the key is compared with their father's, and
        // the side is chosen without a branch: which way the key goes is hard to predict. So a
        // step costs little more than one load.
        uint64_t bits = NodeBits(nodes[next]);
        for (;;) {
            p = next;
            const TTreeNode node = NodeOf(bits);
            const int left = node.Son[0];
            const int rightSon = node.Son[1];
            const uint32_t word = node.Head;
            const uint64_t leftBits = NodeBits(nodes[left]);
            const uint64_t rightBits = NodeBits(nodes[rightSon]); // nodes[NIL] is there to be read
            unsigned i;
            if (head != word) [[likely]] {
                right = head > word;
                i = 1 + (static_cast<unsigned>(std::countl_zero(head ^ word)) >> 3);
                next = left;
                bits = leftBits;
                ChooseRightIfAbove(head, word, rightSon, rightBits, next, bits);
            } else {
                i = static_cast<unsigned>(CompareTail(key, text + p, right));
                full = i >= F;
                next = right ? rightSon : left;
                bits = right ? rightBits : leftBits;
            }
            if constexpr (Track) {
                const unsigned d = static_cast<unsigned>(((r - p) & (N - 1)) - 1);
                const unsigned candidate = ((i << 12) | (N - 1 - d)) & (0u - static_cast<unsigned>(i > THRESHOLD));
                best = best > candidate ? best : candidate;
            }
            if (full || next == NIL)
                break;
        }
    }
    if constexpr (Track) {
        MatchLength = static_cast<int16_t>(best >> 12);
        if (best != 0)
            MatchPosition = static_cast<int16_t>(N - 1 - (best & (N - 1)));
    }
    if (!full) {
        nodes[p].Son[right] = static_cast<int16_t>(r);
        dad[r] = static_cast<int16_t>(p);
        return;
    }
    // A full-length match: node r takes the place of p, which leaves the tree.
    TTreeNode& old = nodes[p];
    dad[r] = dad[p];
    nodes[r].Son[0] = old.Son[0];
    nodes[r].Son[1] = old.Son[1];
    dad[old.Son[0]] = static_cast<int16_t>(r);
    dad[old.Son[1]] = static_cast<int16_t>(r);
    TTreeNode& up = nodes[dad[p]];
    up.Son[up.Son[1] == p] = static_cast<int16_t>(r);
    dad[p] = NIL;
}

void TLZHEngine::DeleteNode(int p) {
    TTables& t = *Tables;
    TTreeNode* const nodes = t.Nodes;
    int16_t* const dad = t.Dad;
    if (dad[p] == NIL)
        return;
    TTreeNode& gone = nodes[p];
    int q;
    if (gone.Son[1] == NIL) {
        q = gone.Son[0];
    } else if (gone.Son[0] == NIL) {
        q = gone.Son[1];
    } else {
        q = gone.Son[0];
        if (nodes[q].Son[1] != NIL) {
            do {
                q = nodes[q].Son[1];
            } while (nodes[q].Son[1] != NIL);
            nodes[dad[q]].Son[1] = nodes[q].Son[0];
            dad[nodes[q].Son[0]] = dad[q];
            nodes[q].Son[0] = gone.Son[0];
            dad[gone.Son[0]] = static_cast<int16_t>(q);
        }
        nodes[q].Son[1] = gone.Son[1];
        dad[gone.Son[1]] = static_cast<int16_t>(q);
    }
    dad[q] = dad[p];
    TTreeNode& up = nodes[dad[p]];
    up.Son[up.Son[1] == p] = static_cast<int16_t>(q);
    dad[p] = NIL;
}

// ---------------------------------------------------------------------------------------------
// The model's rules

namespace {

// Checks node i of the model: its order with the next node, and its son or sons. Returns false and
// says why when a rule is broken.
bool NodeSound(const uint16_t* freq, const int16_t* parent, const int16_t* son, int i, std::string& fault) {
    constexpr int T = TLZHEngine::T;
    const auto broken = [&](const std::string& what) {
        fault = "node " + std::to_string(i) + " " + what;
        return false;
    };
    if (freq[i] > freq[i + 1])
        return broken("has the frequency " + std::to_string(freq[i]) + ", above the next node's " +
                      std::to_string(freq[i + 1]));
    const int s = son[i];
    if (s >= T) {
        if (s >= T + TLZHEngine::NCHAR)
            return broken("is a leaf of no symbol (" + std::to_string(s) + ")");
        if (parent[s] != i)
            return broken("holds symbol " + std::to_string(s - T) + ", whose leaf entry says node " +
                          std::to_string(parent[s]));
        return true;
    }
    if (s < 0 || s + 1 >= i)
        return broken("has the sons " + std::to_string(s) + " and " + std::to_string(s + 1) + ", not below it");
    if (parent[s] != i || parent[s + 1] != i)
        return broken("is not the parent its sons " + std::to_string(s) + " and " + std::to_string(s + 1) + " name");
    if (freq[i] != freq[s] + freq[s + 1])
        return broken("has the frequency " + std::to_string(freq[i]) + ", not the sum of its sons' " +
                      std::to_string(freq[s]) + " and " + std::to_string(freq[s + 1]));
    return true;
}

} // namespace

std::string TLZHEngine::ModelFault(const uint16_t* freq, const int16_t* parent, const int16_t* son) {
    if (freq[T] != 0xFFFF)
        return "the sentinel frequency is " + std::to_string(freq[T]);
    if (parent[R] != 0)
        return "the root's parent is " + std::to_string(parent[R]) + ", not 0";
    // Every son names its father, so no node has two; an inner node has two sons below it, so at
    // most 313 nodes are inner and at least 314 are leaves, whose symbols differ as each leaf entry
    // names one node: each symbol has one leaf, and all nodes form one tree under the root.
    std::string fault;
    for (int i = 0; i < T; ++i) {
        if (!NodeSound(freq, parent, son, i, fault))
            return fault;
    }
    return {};
}

std::string TLZHEngine::ModelFault() const {
    const TTables& t = *Tables;
    std::string fault = ModelFault(t.Freq, t.Parent, t.Son);
    if (!fault.empty())
        return fault;
    // A remembered walk still valid is the tree's, and every node it goes on from knows it, so that
    // an exchange there forgets it.
    for (int prefix = 0; prefix < 256; ++prefix) {
        if (!t.PrefixValid[prefix])
            continue;
        const auto broken = [prefix](const std::string& what) {
            return "the remembered walk of " + std::to_string(prefix) + " " + what;
        };
        const int length = t.PrefixLength[prefix];
        if (length < 1 || length > 8)
            return broken("has " + std::to_string(length) + " steps");
        int node = R;
        for (int i = 0; i < length; ++i) {
            if (t.Son[node] >= T)
                return broken("goes on from the leaf at node " + std::to_string(node));
            if (i > 0 && ((t.PrefixUsers[node][prefix >> 6] >> (prefix & 63)) & 1) == 0)
                return broken("goes on from node " + std::to_string(node) + ", which does not know it");
            node = t.Son[node] + ((prefix >> (7 - i)) & 1);
            if (t.PrefixNodes[prefix][i] != node)
                return broken("is not the tree's at step " + std::to_string(i));
        }
    }
    return {};
}

// After the update of each symbol: the nodes on its path at once, the whole model every 256
// symbols and at the end of a run. All of it after every symbol would make debug runs of the suite
// crawl.
KR_FORCE_INLINE void TLZHEngine::CheckModel(int sym) {
    if constexpr (kCheckModel) {
        TTables& t = *Tables;
        std::string fault;
        int x = t.Parent[sym + T];
        for (int steps = 0; fault.empty(); ++steps) {
            if (x < 0 || x >= T || steps == T) {
                fault = "the path of symbol " + std::to_string(sym) + " does not reach the root";
                break;
            }
            if (!NodeSound(t.Freq, t.Parent, t.Son, x, fault) || x == R)
                break;
            x = t.Parent[x];
        }
        if (fault.empty() && (++t.Updates & 255) == 0)
            fault = ModelFault();
        if (!fault.empty()) {
            std::fprintf(stderr, "TLZHEngine: the model is broken after symbol %d: %s\n", sym, fault.c_str());
            std::abort();
        }
    }
}

void TLZHEngine::CheckWholeModel() const {
    const std::string fault = ModelFault();
    if (!fault.empty()) {
        std::fprintf(stderr, "TLZHEngine: the model is broken: %s\n", fault.c_str());
        std::abort();
    }
}

// ---------------------------------------------------------------------------------------------
// The Huffman model

void TLZHEngine::InitHuffman() {
    TTables& t = *Tables;
    std::fill(std::begin(t.PrefixValid), std::end(t.PrefixValid), uint8_t{0});
    for (int i = 0; i < NCHAR; ++i) {
        t.Freq[i] = 1;
        t.Son[i] = static_cast<int16_t>(i + T);
        t.Parent[i + T] = static_cast<int16_t>(i);
    }
    for (int i = 0, j = NCHAR; j <= R; i += 2, ++j) {
        t.Freq[j] = static_cast<uint16_t>(t.Freq[i] + t.Freq[i + 1]);
        t.Son[j] = static_cast<int16_t>(i);
        t.Parent[i] = t.Parent[i + 1] = static_cast<int16_t>(j);
    }
    t.Freq[T] = 0xFFFF;
    t.Parent[R] = 0;
}

void TLZHEngine::RebuildTree() {
    TTables& t = *Tables;
    std::fill(std::begin(t.PrefixValid), std::end(t.PrefixValid), uint8_t{0});
    uint16_t* const freq = t.Freq;
    int16_t* const son = t.Son;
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
            t.Parent[k] = static_cast<int16_t>(i);
        else
            t.Parent[k] = t.Parent[k + 1] = static_cast<int16_t>(i);
    }
    if constexpr (kCheckModel)
        CheckWholeModel();
}

void TLZHEngine::UpdateFreq(int sym) {
    TTables& t = *Tables;
    if (t.Freq[R] == MAXFREQ)
        RebuildTree();
    UpdateFrom(t.Parent[sym + T]);
    CheckModel(sym);
}

void TLZHEngine::UpdateFrom(int x) {
    TTables& t = *Tables;
    const int16_t* const parent = t.Parent;
    do {
        const uint16_t k = ++t.Freq[x];
        if (k > t.Freq[x + 1])
            x = Exchange(x, k);
        x = parent[x];
    } while (x != 0);
}

// Node x has just been incremented to k and outranks its right neighbour: it trades places with
// l, the last node below k, so that the frequencies stay in order. Returns l.
int TLZHEngine::Exchange(int x, uint16_t k) {
    TTables& t = *Tables;
    uint16_t* const freq = t.Freq;
    int16_t* const son = t.Son;
    int16_t* const parent = t.Parent;
    // Frequencies are non-decreasing, so x + 1 up to l all hold k - 1; the sentinel at T ends the
    // scan.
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
    // The walks that go on from x or l are not the tree's any more; only internal nodes have them.
    if ((i < T) | (j < T)) {
        for (int w = 0; w < 4; ++w) {
            for (uint64_t users = t.PrefixUsers[x][w] | t.PrefixUsers[l][w]; users != 0; users &= users - 1)
                t.PrefixValid[w * 64 + std::countr_zero(users)] = 0;
        }
    }
    return l;
}

// The rest of the update of a symbol whose path the coder has just walked and raised (path[0]
// below the root, the leaf's node last, every node of it already incremented): level d outranks
// its right neighbour. Mostly the exchange is with the sibling, and the walk goes on up the path,
// where the raised counts give the answers the bottom-up walk would get: a node's right neighbour
// is never its descendant, and neither an ancestor's count nor its raising can stop an exchange's
// scan, which passes only counts below the ancestors'. An exchange that moves the walk off the
// path leads to the ordinary walk.
void TLZHEngine::ExchangeOnPath(const int16_t* path, int d, uint16_t k) {
    TTables& t = *Tables;
    uint16_t* const freq = t.Freq;
    for (;;) {
        const int x = Exchange(path[d], k);
        const int up = t.Parent[x];
        if (up != (d > 0 ? path[d - 1] : R)) {
            // The path's nodes above are no longer the symbol's ancestors.
            for (int e = 0; e < d; ++e)
                --freq[path[e]];
            UpdateFrom(up);
            return;
        }
        for (--d; d >= 0; --d) {
            const int y = path[d];
            k = freq[y];
            if (k > freq[y + 1])
                break;
        }
        if (d < 0) {
            ++freq[R];
            return;
        }
    }
}

void TLZHEngine::EncodeChar(int sym) {
    TTables& t = *Tables;
    uint16_t* const freq = t.Freq;
    const int16_t* const parent = t.Parent;
    // A symbol whose update rebuilds the tree takes the plain way.
    const bool rebuild = freq[R] == MAXFREQ;
    // The path is collected leaf first; the root edge ends up in the top bit. Paths longer than a
    // word (only with extremely skewed statistics) spill into earlier words.
    uint64_t spilled[T / 64 + 1];
    int16_t up[T];
    int spills = 0;
    uint64_t bits = 0;
    int n = 0;
    int depth = 0;
    // The model is updated on the same walk: each node is incremented, and the first (deepest)
    // one that must be exchanged is noted; the walk up from there goes on from it.
    int exchange = -1;
    int k = parent[sym + T];
    do {
        up[depth] = static_cast<int16_t>(k);
        const uint16_t f = freq[k];
        exchange = exchange < 0 && f >= freq[k + 1] ? depth : exchange;
        freq[k] = static_cast<uint16_t>(f + 1);
        ++depth;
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

    if (rebuild) {
        for (int d = 0; d < depth; ++d)
            --freq[up[d]];
        UpdateFreq(sym);
    } else if (exchange < 0) {
        ++freq[R];
    } else {
        std::reverse(up, up + depth);
        const int level = depth - 1 - exchange;
        ExchangeOnPath(up, level, freq[up[level]]);
    }
    CheckModel(sym);
}

void TLZHEngine::EncodePosition(int position) {
    const int u = (position >> 6) & 63;
    Writer->PutCode(kPos.PosLen[u], static_cast<uint16_t>(kPos.PosCode[u] << 8));
    Writer->PutCode(6, static_cast<uint16_t>((position & 63) << 10));
}

// GetBit and Get8Bits with the reader's bit state held in registers.
struct TLZHEngine::TBitSource {
    TDataReader* Reader;
    uint32_t Buf; // only the low 16 bits count
    int Count;

    explicit TBitSource(TDataReader* reader) : Reader(reader), Buf(reader->BitBuf), Count(reader->BitCount) {}
    void Store() {
        Reader->BitBuf = static_cast<uint16_t>(Buf);
        Reader->BitCount = static_cast<uint8_t>(Count);
    }
    void Fill() {
        while (Count <= 8) {
            uint8_t value = 0;
            if (Reader->Next != Reader->Limit)
                value = *Reader->Next++;
            else if (!Reader->ReadByte(value))
                value = 0;
            Buf |= static_cast<uint32_t>(value) << (8 - Count);
            Count += 8;
        }
    }
    int Bit() {
        Fill();
        const int bit = static_cast<int>((Buf >> 15) & 1);
        Buf <<= 1;
        --Count;
        return bit;
    }
    int Bits8() {
        Fill();
        const int bits = static_cast<int>((Buf >> 8) & 0xFF);
        Buf <<= 8;
        Count -= 8;
        return bits;
    }
    // The next eight bits, left in place; Skip then takes up to eight of them.
    unsigned Peek8() {
        Fill();
        return (Buf >> 8) & 0xFF;
    }
    void Skip(int n) {
        Buf <<= n;
        Count -= n;
    }
};

// The same bits taken from the reader's buffer eight bytes at a time, for as long as the buffer
// holds more than the longest symbol: no call, and no test for the end of the source per bit.
struct TLZHEngine::TWideBits {
    // Bytes that a symbol with its position can need at most, with the eight of a refill.
    static constexpr int MARGIN = T / 8 + 24;

    uint64_t Acc; // bits not yet taken, most significant first; the top Avail of them count
    int Avail;
    const uint8_t* Next;
    const uint8_t* Stop; // MARGIN before the end of the reader's buffer

    static bool Possible(const TDataReader* reader) { return reader->Limit - reader->Next >= MARGIN; }
    bool Enough() const { return Next <= Stop; }

    explicit TWideBits(const TBitSource& bits)
        : Acc(static_cast<uint64_t>(bits.Buf & 0xFFFF) << 48), Avail(bits.Count), Next(bits.Reader->Next),
          Stop(bits.Reader->Limit - MARGIN) {}
    // Gives the whole bytes not yet taken back to the reader, as the narrow source would hold them.
    void Store(TBitSource& bits) {
        while (Avail > 16) {
            Avail -= 8;
            --Next;
        }
        bits.Buf = static_cast<uint32_t>(Acc >> 48) & (0xFFFFu << (16 - Avail)) & 0xFFFF;
        bits.Count = Avail;
        bits.Reader->Next = Next;
    }
    // At least 56 bits in hand. The bits below Avail are zero or the very bits the load brings
    // again, so the load can simply be or-ed in.
    void Refill() {
        Acc |= LoadBigEndian<uint64_t>(Next) >> Avail;
        Next += (63 - Avail) >> 3;
        Avail |= 56;
    }
    unsigned Peek8() const { return static_cast<unsigned>(Acc >> 56); }
    void Skip(int n) {
        Acc <<= n;
        Avail -= n;
    }
    int Bit() {
        if (Avail == 0)
            Refill();
        const int bit = static_cast<int>(Acc >> 63);
        Skip(1);
        return bit;
    }
    int Position() {
        if (Avail < 14)
            Refill();
        const unsigned i = Peek8();
        const int length = kPos.DLen[i];
        const int position = (kPos.DCode[i] << 6) | static_cast<int>((Acc << length) >> 58);
        Skip(length + 6);
        return position;
    }
};

int TLZHEngine::DecodeChar() {
    TBitSource bits(Reader);
    const int c = DecodeSymbol(bits);
    bits.Store();
    return c;
}

int TLZHEngine::DecodePosition() {
    TBitSource bits(Reader);
    const int p = DecodePosition(bits);
    bits.Store();
    return p;
}

template <class TBits> KR_FORCE_INLINE int TLZHEngine::DecodeSymbol(TBits& bits) {
    TTables& t = *Tables;
    const int16_t* const son = t.Son;
    uint16_t* const freq = t.Freq;
    // A symbol whose update rebuilds the tree takes the plain way.
    const bool rebuild = freq[R] == MAXFREQ;
    int16_t path[T];
    // The update of the model is done on the way down: every node of the path is incremented at
    // once, and the deepest node that must be exchanged is noted. Checking top-down gives the
    // answers of the bottom-up walk: a node's right neighbour is never below it on the path, and
    // an ancestor's frequency exceeds the node's either way.
    int exchange = -1;
    // The first edges come from the remembered walk of the next eight bits while it is valid:
    // reading them takes independent loads, where the walk is a chain of them.
    const unsigned prefix = bits.Peek8();
    int depth = 0;
    int c;
    const bool known = t.PrefixValid[prefix] != 0;
    if (known) {
        depth = t.PrefixLength[prefix];
        const int16_t* const nodes = t.PrefixNodes[prefix];
        for (int i = 0; i < depth; ++i) {
            const int node = nodes[i];
            const uint16_t f = freq[node];
            exchange = f >= freq[node + 1] ? i : exchange;
            freq[node] = static_cast<uint16_t>(f + 1);
        }
        c = son[nodes[depth - 1]];
        bits.Skip(depth);
        if ((c < T) | (exchange >= 0) | rebuild)
            std::memcpy(path, nodes, sizeof t.PrefixNodes[prefix]);
    } else {
        c = son[R];
    }
    while (c < T) {
        const int node = c + bits.Bit();
        path[depth] = static_cast<int16_t>(node);
        const uint16_t f = freq[node];
        exchange = f >= freq[node + 1] ? depth : exchange;
        freq[node] = static_cast<uint16_t>(f + 1);
        ++depth;
        c = son[node];
    }
    if (!known) {
        // The walk is remembered before the update, whose exchanges may forget it at once.
        const uint64_t bit = uint64_t{1} << (prefix & 63);
        const unsigned word = prefix >> 6;
        for (int i = 0; i + 1 < t.PrefixLength[prefix]; ++i)
            t.PrefixUsers[t.PrefixNodes[prefix][i]][word] &= ~bit;
        const int remembered = std::min(depth, 8);
        t.PrefixLength[prefix] = static_cast<uint8_t>(remembered);
        std::copy(path, path + remembered, t.PrefixNodes[prefix]);
        std::fill(t.PrefixNodes[prefix] + remembered, t.PrefixNodes[prefix] + 8, int16_t{0});
        for (int i = 0; i + 1 < remembered; ++i)
            t.PrefixUsers[path[i]][word] |= bit;
        t.PrefixValid[prefix] = 1;
    }
    c -= T;
    if (rebuild) {
        for (int d = 0; d < depth; ++d)
            --freq[path[d]];
        UpdateFreq(c);
    } else if (exchange < 0) {
        ++freq[R];
    } else {
        // Below the exchange the walk was right; from there the bottom-up walk takes over.
        ExchangeOnPath(path, exchange, freq[path[exchange]]);
    }
    CheckModel(c);
    return c;
}

KR_FORCE_INLINE int TLZHEngine::DecodePosition(TBitSource& bits) {
    int i = bits.Bits8();
    const int high = kPos.DCode[i];
    int n = kPos.DLen[i] - 2;
    while (n-- > 0)
        i = (i << 1) + bits.Bit();
    return (high << 6) | (i & 63);
}

uint8_t* TLZHEngine::GetTextBuf() {
    TTables& t = *Tables;
    return t.TextBuf;
}

int TLZHEngine::CodeLength(int sym) const {
    const TTables& t = *Tables;
    int n = 0;
    for (int k = t.Parent[sym + T]; k != R; k = t.Parent[k])
        ++n;
    return n;
}

// ReadByte, taking buffered bytes without a call.
inline bool TLZHEngine::ReadSourceByte(TDataReader* reader, uint8_t& value) {
    if (reader->Next != reader->Limit) {
        value = *reader->Next++;
        return true;
    }
    return reader->ReadByte(value);
}

void TLZHEngine::Compress() {
    TTables& t = *Tables;
    InitHuffman();
    InitTree();
    uint8_t* const text = t.TextBuf;
    std::memset(text, ' ', N - F);
    int s = 0;
    int r = N - F;
    int len = 0;
    uint8_t c = 0;
    while (len < F && ReadSourceByte(Reader, c))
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
        // Only the last insertion's match is used.
        for (; i < last && ReadSourceByte(Reader, c); ++i) {
            DeleteNode(s);
            text[s] = c;
            if (s < F - 1)
                text[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (i + 1 < last)
                Insert<false>(r);
            else
                Insert<true>(r);
        }
        for (; i < last; ++i) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len != 0)
                Insert<true>(r);
        }
    } while (len > 0);
    Writer->FlushBits();
    if constexpr (kCheckModel)
        CheckWholeModel();
}

void TLZHEngine::Decompress(int64_t size) {
    TTables& t = *Tables;
    InitHuffman();
    uint8_t* const text = t.TextBuf;
    std::memset(text, ' ', N - F);
    int r = N - F;
    // The output goes to the writer from the ring, a stretch at a time: whenever the ring wraps,
    // and at the end.
    int pending = r;
    int64_t count = 0;
    const auto emit = [&](int c, int position) {
        if (c < 256) {
            text[r] = static_cast<uint8_t>(c);
            r = (r + 1) & (N - 1);
            if (r == 0) {
                Writer->WriteBytes(text + pending, N - pending);
                pending = 0;
            }
            ++count;
            return;
        }
        int from = (r - position - 1) & (N - 1);
        const int length = c - 255 + THRESHOLD;
        // Byte by byte: the source may overlap the bytes being written.
        for (int k = 0; k < length; ++k) {
            text[r] = text[from];
            from = (from + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (r == 0) {
                Writer->WriteBytes(text + pending, N - pending);
                pending = 0;
            }
        }
        count += length;
    };
    TBitSource bits(Reader);
    while (count < size) {
        if (TWideBits::Possible(Reader)) {
            TWideBits wide(bits);
            do {
                wide.Refill();
                const int c = DecodeSymbol(wide);
                emit(c, c < 256 ? 0 : wide.Position());
            } while (count < size && wide.Enough());
            wide.Store(bits);
        } else {
            const int c = DecodeSymbol(bits);
            emit(c, c < 256 ? 0 : DecodePosition(bits));
        }
    }
    bits.Store();
    if (r > pending)
        Writer->WriteBytes(text + pending, r - pending);
    if constexpr (kCheckModel)
        CheckWholeModel();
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
