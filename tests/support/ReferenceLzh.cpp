/*
 * Compresses bytes by LZ77 over a 4096-byte ring with an adaptive Huffman code, and expands them
 * again. TEncoder keeps the ring's strings in binary trees to find the longest earlier match of
 * the look-ahead. It codes a literal or a match length as one symbol through TModel, and a match
 * position through TPositionCode's fixed code for its upper six bits, with the lower six plain.
 * Expand walks its own TModel and ring and updates the model after each symbol as the encoder
 * does, so both trees stay in step.
 */
#include "ReferenceLzh.h"

#include <array>
#include <memory>

namespace referencelzh {
namespace {

constexpr int N = 4096;                    // ring buffer
constexpr int F = 60;                      // look-ahead, longest match
constexpr int THRESHOLD = 2;               // a match is longer than this
constexpr int NIL = N;                     // empty link of the search trees
// Symbols 0 to 255 are bytes; 256 to 313 are match lengths 3 to 60.
constexpr int NCHAR = 256 - THRESHOLD + F; // literals and match lengths
constexpr int T = NCHAR * 2 - 1;           // nodes of the Huffman tree
constexpr int R = T - 1;                   // its root
// When the root's count, the sum of all leaf counts, reaches this, Update first halves the counts.
constexpr unsigned MAXFREQ = 0x8000;

// The fixed prefix code of the upper six bits of a position: canonical codes of the lengths below,
// assigned in increasing order from all zeros, and its decoding table for the next eight bits.
struct TPositionCode {
    std::array<int, 64> Len{};
    std::array<int, 64> Code{}; // left-aligned in a byte
    std::array<int, 256> DCode{};
    std::array<int, 256> DLen{};

    TPositionCode() {
        // One code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8: 1/8 + 3/16 + 8/32 +
        // 12/64 + 24/128 + 16/256 = 1, so the codes fill the code space and every byte starts with
        // exactly one of them.
        for (int u = 0; u < 64; ++u)
            Len[u] = u < 1 ? 3 : u < 4 ? 4 : u < 12 ? 5 : u < 24 ? 6 : u < 48 ? 7 : 8;
        int code = 0;
        for (int u = 0; u < 64; ++u) {
            if (u > 0)
                code = (code + 1) << (Len[u] - Len[u - 1]);
            Code[u] = code << (8 - Len[u]);
        }
        for (int u = 0; u < 64; ++u)
            for (int b = 0; b < 256; ++b)
                if ((b >> (8 - Len[u])) == (Code[u] >> (8 - Len[u]))) {
                    DCode[b] = u;
                    DLen[b] = Len[u];
                }
    }
};

const TPositionCode kPosition;

class TBitWriter {
public:
    void PutBit(int bit) {
        FByte = (FByte << 1) | bit;
        if (++FCount == 8) {
            Out.push_back(static_cast<uint8_t>(FByte));
            FByte = 0;
            FCount = 0;
        }
    }
    // The top count bits of a 16-bit code word, most significant first.
    void PutCode(int count, unsigned code) {
        for (int i = 0; i < count; ++i)
            PutBit((code >> (15 - i)) & 1);
    }
    void Flush() {
        while (FCount != 0)
            PutBit(0);
    }
    std::vector<uint8_t> Out;

private:
    int FByte = 0;
    int FCount = 0;
};

class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    // Zero bits past the end.
    int GetBit() {
        const size_t byte = FBit / 8;
        const int bit = byte < FSize ? (FData[byte] >> (7 - FBit % 8)) & 1 : 0;
        ++FBit;
        return bit;
    }
    int Get8Bits() {
        int bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 1) | GetBit();
        return bits;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FBit = 0;
};

// The adaptive Huffman model: node frequencies in non-decreasing order, each inner node's two
// children side by side at Son and Son + 1, leaves marked by T + symbol.
class TModel {
public:
    // Leaves take positions 0 to NCHAR − 1 with count 1, and each inner node takes the next pair,
    // so counts start sorted and the last one built, at R, is the root.
    TModel() {
        for (int i = 0; i < NCHAR; ++i) {
            Freq[i] = 1;
            Son[i] = i + T;
            Parent[i + T] = i;
        }
        for (int i = 0, j = NCHAR; j <= R; i += 2, ++j) {
            Freq[j] = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
            Son[j] = i;
            Parent[i] = Parent[i + 1] = j;
        }
        // A sentinel above any count that stops Update's scan; the root's parent 0 ends its climb.
        Freq[T] = 0xFFFF;
        Parent[R] = 0;
    }

    void Update(int sym) {
        if (Freq[R] == MAXFREQ)
            Rebuild();
        int x = Parent[sym + T];
        do {
            const uint16_t k = ++Freq[x];
            // The nodes from x + 1 up to l all hold k − 1, so swapping x with l restores the
            // order: l gets k, x gets k − 1, and their subtrees trade places. Both children of an
            // inner pair, or the single entry of a leaf (Son ≥ T), take the new parent.
            if (k > Freq[x + 1]) {
                // The last node above x whose frequency is below k.
                int m = x + 1;
                while (Freq[m] < k)
                    ++m;
                const int l = m - 1;
                Freq[x] = Freq[l];
                Freq[l] = k;
                const int i = Son[x];
                Parent[i] = l;
                if (i < T)
                    Parent[i + 1] = l;
                const int j = Son[l];
                Son[l] = i;
                Parent[j] = x;
                if (j < T)
                    Parent[j + 1] = x;
                Son[x] = j;
                x = l;
            }
            x = Parent[x];
        } while (x != 0);
    }

    std::array<uint16_t, T + 1> Freq{};
    std::array<int, T + NCHAR> Parent{};
    std::array<int, T> Son{};

private:
    void Rebuild() {
        // Leaves are gathered to the front with counts halved, rounding up so none reaches zero.
        // Each inner node is then insertion-sorted into place, and parents are rewritten from Son
        // last.
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (Son[i] >= T) {
                Freq[j] = static_cast<uint16_t>((Freq[i] + 1) / 2);
                Son[j] = Son[i];
                ++j;
            }
        }
        for (int i = 0, node = NCHAR; node < T; i += 2, ++node) {
            const uint16_t f = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
            Freq[node] = f;
            int k = node;
            while (f < Freq[k - 1])
                --k;
            for (int m = node; m > k; --m) {
                Freq[m] = Freq[m - 1];
                Son[m] = Son[m - 1];
            }
            Freq[k] = f;
            Son[k] = i;
        }
        for (int i = 0; i < T; ++i) {
            const int k = Son[i];
            if (k >= T)
                Parent[k] = i;
            else
                Parent[k] = Parent[k + 1] = i;
        }
    }
};

class TEncoder {
public:
    std::vector<uint8_t> Run(const uint8_t* data, size_t size) {
        // Tree roots for each first byte sit at N + 1 + byte; FDad's slot at NIL takes writes made
        // through empty links.
        for (int i = N + 1; i <= N + 256; ++i)
            FRight[i] = NIL;
        for (int i = 0; i <= N; ++i)
            FDad[i] = NIL;
        // Expand starts its ring with the same spaces, so a match into them decodes alike.
        for (int i = 0; i < N - F; ++i)
            FText[i] = ' ';
        size_t next = 0;
        int s = 0;
        int r = N - F;
        int len = 0;
        while (len < F && next < size)
            FText[r + len++] = data[next++];
        // The F strings before r go into the trees so that early input can match them; inserting r
        // leaves the first match in FMatchLength and FMatchPosition.
        for (int i = 1; i <= F; ++i)
            InsertNode(r - i);
        InsertNode(r);
        do {
            // Near the end of input a match may not run past the bytes left in the look-ahead.
            if (FMatchLength > len)
                FMatchLength = len;
            if (FMatchLength <= THRESHOLD) {
                FMatchLength = 1;
                EncodeChar(FText[r]);
            } else {
                EncodeChar(FMatchLength + 255 - THRESHOLD);
                EncodePosition(FMatchPosition);
            }
            // Slides by the coded bytes: the oldest string leaves the trees, the new byte takes
            // its slot, and inserting the new r finds the next match.
            const int last = FMatchLength;
            int i = 0;
            for (; i < last && next < size; ++i) {
                const uint8_t c = data[next++];
                DeleteNode(s);
                FText[s] = c;
                // The first F − 1 bytes are mirrored past N, so a comparison of F bytes near the
                // ring's end reads on without wrapping.
                if (s < F - 1)
                    FText[s + N] = c;
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                InsertNode(r);
            }
            // Once input is used up, the window still slides and len shrinks, and nothing is
            // inserted once it is empty.
            for (; i < last; ++i) {
                DeleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len != 0)
                    InsertNode(r);
            }
        } while (len > 0);
        FBits.Flush();
        return FBits.Out;
    }

private:
    void InsertNode(int r) {
        int cmp = 1;
        const uint8_t* key = &FText[r];
        int p = N + 1 + key[0];
        FRight[r] = FLeft[r] = NIL;
        FMatchLength = 0;
        while (FMatchLength < F) {
            if (cmp >= 0) {
                if (FRight[p] == NIL) {
                    FRight[p] = r;
                    FDad[r] = p;
                    return;
                }
                p = FRight[p];
            } else {
                if (FLeft[p] == NIL) {
                    FLeft[p] = r;
                    FDad[r] = p;
                    return;
                }
                p = FLeft[p];
            }
            int i = 1;
            for (; i < F; ++i) {
                cmp = key[i] - FText[p + i];
                if (cmp != 0)
                    break;
            }
            if (i > THRESHOLD) {
                // The distance back minus one: the string right behind r gives 0, and Expand adds
                // the one back.
                const int d = ((r - p) & (N - 1)) - 1;
                if (i > FMatchLength) {
                    FMatchPosition = d;
                    FMatchLength = i;
                }
                // Of equal-length matches the nearest wins.
                if (FMatchLength < F && i == FMatchLength && d < FMatchPosition)
                    FMatchPosition = d;
            }
        }
        // A full-length match: r takes the place of p.
        FDad[r] = FDad[p];
        FLeft[r] = FLeft[p];
        FRight[r] = FRight[p];
        FDad[FLeft[p]] = r;
        FDad[FRight[p]] = r;
        if (FRight[FDad[p]] == p)
            FRight[FDad[p]] = r;
        else
            FLeft[FDad[p]] = r;
        FDad[p] = NIL;
    }

    // A node with two children gives way to its in-order predecessor, the rightmost node of its
    // left subtree, which is first unlinked from its own place.
    void DeleteNode(int p) {
        if (FDad[p] == NIL)
            return;
        int q;
        if (FRight[p] == NIL) {
            q = FLeft[p];
        } else if (FLeft[p] == NIL) {
            q = FRight[p];
        } else {
            q = FLeft[p];
            if (FRight[q] != NIL) {
                do
                    q = FRight[q];
                while (FRight[q] != NIL);
                FRight[FDad[q]] = FLeft[q];
                FDad[FLeft[q]] = FDad[q];
                FLeft[q] = FLeft[p];
                FDad[FLeft[p]] = q;
            }
            FRight[q] = FRight[p];
            FDad[FRight[p]] = q;
        }
        FDad[q] = FDad[p];
        if (FRight[FDad[p]] == p)
            FRight[FDad[p]] = q;
        else
            FLeft[FDad[p]] = q;
        FDad[p] = NIL;
    }

    // The path from the root to the symbol's leaf: 1 where it goes to the second child.
    void EncodeChar(int sym) {
        // Collected leaf first, written root first; no path is longer than the tree has nodes.
        std::array<int, T> up;
        int n = 0;
        int k = FModel.Parent[sym + T];
        do {
            // This is 1 when the node sits at the odd position of its pair, the second child.
            up[n++] = k & 1;
            k = FModel.Parent[k];
        } while (k != R);
        while (n > 0)
            FBits.PutBit(up[--n]);
        // The model changes after the code is out, the same order in which Expand decodes and
        // updates.
        FModel.Update(sym);
    }

    void EncodePosition(int position) {
        const int u = position >> 6;
        // Code sits left-aligned in a byte, so << 8 puts it at the top of the 16-bit word PutCode
        // reads; the low six bits follow plain.
        FBits.PutCode(kPosition.Len[u], static_cast<unsigned>(kPosition.Code[u]) << 8);
        FBits.PutCode(6, static_cast<unsigned>(position & 63) << 10);
    }

    std::array<uint8_t, N + F - 1> FText{};
    std::array<int, N + 1> FLeft{};
    std::array<int, N + 257> FRight{};
    std::array<int, N + 1> FDad{};
    int FMatchPosition = 0;
    int FMatchLength = 0;
    TModel FModel;
    TBitWriter FBits;
};

} // namespace

std::vector<uint8_t> Compress(const uint8_t* data, size_t size) {
    // Some 60 kB of arrays: not on the stack.
    const auto encoder = std::make_unique<TEncoder>();
    return encoder->Run(data, size);
}

std::vector<uint8_t> Expand(const uint8_t* code, size_t codeSize, int64_t size) {
    TModel model;
    TBitReader bits(code, codeSize);
    std::array<uint8_t, N> text{};
    for (int i = 0; i < N - F; ++i)
        text[i] = ' ';
    int r = N - F;
    std::vector<uint8_t> out;
    int64_t count = 0;
    while (count < size) {
        // Each bit picks the first or second node of the pair at Son, until a leaf marker, T +
        // symbol, appears.
        int c = model.Son[R];
        while (c < T)
            c = model.Son[c + bits.GetBit()];
        c -= T;
        model.Update(c);
        if (c < 256) {
            out.push_back(static_cast<uint8_t>(c));
            text[r] = static_cast<uint8_t>(c);
            r = (r + 1) & (N - 1);
            ++count;
        } else {
            // Eight bits hold the code and the start of the low six; the code used DLen of them,
            // so DLen − 2 more bits complete the six. With a 3-bit code one more bit is read.
            int i = bits.Get8Bits();
            const int high = kPosition.DCode[i];
            for (int n = kPosition.DLen[i] - 2; n > 0; --n)
                i = (i << 1) + bits.GetBit();
            const int position = (high << 6) | (i & 63);
            const int start = (r - position - 1) & (N - 1);
            // Symbol 256 copies 3 bytes. The copy goes byte by byte through the ring, so a match
            // overlapping its own output repeats it, and count may pass size.
            for (int k = 0; k < c - 255 + THRESHOLD; ++k) {
                const uint8_t b = text[(start + k) & (N - 1)];
                out.push_back(b);
                text[r] = b;
                r = (r + 1) & (N - 1);
                ++count;
            }
        }
    }
    return out;
}

} // namespace referencelzh
