// The settings tree: typed values (TParamValue) held by name in sections (TParamSection), addressed
// by backslash paths, and the tree's binary stream form.
//
// Names and String payloads are Windows-1251 bytes exactly as the settings file holds them; use
// Utf8ToAnsi / AnsiToUtf8 (AnsiStrings.h) at the user-interface boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes.h"

// Kind code of a value, one byte in the stream. Codes above 5 come only from foreign or damaged
// streams; such a value keeps a 4-byte data word and converts to nothing.
enum class TParamValueKind : uint8_t { Boolean = 0, Integer = 1, Float = 2, String = 3, Binary = 4, Int64 = 5 };

// "Boolean", "Integer", "Float", "String", "Binary", "Int64", indexed by code.
extern const char* const ParamValueKindNames[6];
// The table entry for kind; empty for codes above 5.
std::string_view ParamValueKindName(TParamValueKind kind);
// Inverse of ParamValueKindName, exact and case-sensitive.
bool TryParamValueKindFromName(std::string_view name, TParamValueKind& kind);

class TParamValue {
public:
    // Create: the kind's zero content (false, 0, 0.0, empty text or bytes, 64-bit 0).
    explicit TParamValue(TParamValueKind kind);
    TParamValue(const TParamValue&) = delete;
    TParamValue& operator=(const TParamValue&) = delete;
    ~TParamValue();

    // A deep copy: same kind, own copy of the payload.
    static std::unique_ptr<TParamValue> CreateCopy(const TParamValue& source);
    // Reads the kind byte and payload of one value entry. Raises EReadError "Stream read error"
    // when the stream ends early, when a payload is longer than what is left in the stream, and
    // for a Float or Int64 payload whose size is not 8.
    static std::unique_ptr<TParamValue> CreateFromStream(TStream& stream);
    // Writes the kind byte and payload; EWriteError when the stream refuses bytes.
    void SaveToStream(TStream& stream) const;

    TParamValueKind Kind() const { return FKind; }
    // Bytes of the payload block: 8 for Float and Int64, the length for String and Binary, 0 for
    // the kinds whose value lives in the data word (Boolean, Integer, codes above 5).
    int32_t DataSize() const;
    // The data word of Boolean (0 false, -1 as written for true, any non-zero reads true), Integer
    // and codes above 5; 0 for the other kinds.
    int32_t DataWord() const { return IsFixed() || IsVariable() ? 0 : FData; }
    // The payload block (kinds 2 to 5), nullptr when DataSize() is 0.
    const uint8_t* DataBlock() const;

    bool GetAsBoolean() const;
    int32_t GetAsInteger() const;
    std::string GetAsString() const;
    // Copies up to maxCount payload bytes into buffer and returns DataSize(). Asserts
    // "TParamValue.GetBinary: buffer not assigned" when bytes are due and buffer is null.
    int32_t GetBinary(void* buffer, int32_t maxCount) const;

    // Boolean only ("Invalid value type for SetAsBoolean").
    void SetAsBoolean(bool flag);
    void SetAsInteger(int32_t number);
    void SetAsString(std::string_view text);
    // Binary only ("Invalid value type for SetBinary"); count <= 0 empties the value.
    void SetBinary(const void* buffer, int32_t count);
    // Binary only ("Invalid value type for SetBinaryFromString"): two hexadecimal digits per byte, a
    // final unpaired character ignored; EConvertError "'$zz' is not a valid integer value" for a bad
    // pair, with the bytes before it converted and those after it zero.
    void SetBinaryFromString(std::string_view hexText);

    // Typed access without conversion, for tools that need the exact number (command line, JSON).
    // Float only / Int64 only: assertion "Invalid value type for GetFloat" etc. otherwise.
    double GetFloat() const;
    void SetFloat(double number);
    // The Float's stored bit pattern. A double returned by value travels through the x87 stack on
    // 32-bit x86, which turns a signalling NaN quiet; the bits keep it.
    uint64_t GetFloatBits() const;
    int64_t GetInt64() const;
    void SetInt64(int64_t number);

private:
    friend class TParamStreamIO;
    friend class TParamSection;

    // Same kind: takes over a copy of source's content.
    void CopyFrom(const TParamValue& source);
    bool IsFixed() const { return FKind == TParamValueKind::Float || FKind == TParamValueKind::Int64; }
    bool IsVariable() const { return FKind == TParamValueKind::String || FKind == TParamValueKind::Binary; }
    const char* Bytes() const { return IsFixed() ? reinterpret_cast<const char*>(FFixed) : FHeap; }
    // String and Binary: replaces the block with a copy of count bytes (none when count is 0).
    void ReplaceBlock(const void* data, size_t count);
    // String and Binary: a new uninitialised block of count bytes in place of the old one.
    char* ResizeBlock(size_t count);
    // String and Binary: the uninitialised block of count bytes (not 0) for content being read or
    // copied in, given by the section's pool, which frees it with the section; a block of its own
    // when pooled is null.
    char* PlaceBlock(char* pooled, size_t count);
    // The value's own block, not one in a pool.
    void FreeBlock() noexcept;
    int64_t FixedBits() const;
    void SetFixedBits(int64_t bits);

    // Kept small: a settings file may hold very many values.
    TParamValueKind FKind;
    bool FPooled = false;  // FHeap lies in the section's pool
    int32_t FDataSize = 0; // bytes of the payload of kinds 2 to 5
    union {
        int32_t FData;     // Boolean, Integer and codes above 5
        uint8_t FFixed[8]; // Float and Int64, little-endian
        char* FHeap;       // String and Binary; nullptr when FDataSize is 0
    };
};

// A section would lie deeper below its root than TParamSection::kMaxStreamDepth levels. Raised
// before anything in the tree changes.
class ESectionDepthError : public Exception {
public:
    // path: the absolute path of the first section that would be too deep.
    explicit ESectionDepthError(std::string_view path);
};

class TParamSection {
public:
    // Sections nest at most this many levels below the section that roots a tree (one made by the
    // constructor): a stream nested deeper is not loaded ("Stream read error"), and creating a
    // deeper section by path or copy raises ESectionDepthError, so every tree can be loaded again.
    static constexpr int kMaxStreamDepth = 256;

    // A root is "\". The path must begin and end with "\" (assertion "Invalid SelfPath").
    explicit TParamSection(std::string selfPath = "\\");
    TParamSection(const TParamSection&) = delete;
    TParamSection& operator=(const TParamSection&) = delete;
    ~TParamSection();

    // Frees every value and every subsection; SelfPath stays.
    void Clear();
    // Built from the names on the way down from the root: stored in every section, the paths of a
    // deep chain would take memory with the square of its depth.
    std::string SelfPath() const;
    // Levels below the root of its tree: 0 for a root.
    int Depth() const { return FDepth; }
    // The last component of SelfPath; empty for a root.
    std::string Name() const;

    // Children by 0-based index in sorted order.
    int SectionCount() const { return static_cast<int>(FSections.size()); }
    int ValueCount() const { return static_cast<int>(FValues.size()); }
    // Empty text for an index out of range.
    const std::string& SectionNames(int index) const;
    const std::string& ValueNames(int index) const;
    // Exception "TParamSection: Cannot get section by index %d" / "... value by index %d".
    TParamSection& Sections(int index) const;
    TParamValue& Values(int index) const;

    // Access by path: components separated by "\"; a leading "\" makes the path absolute, and then
    // it must begin with this section's SelfPath (letter case significant). Malformed paths raise
    // the assertions "Empty section or value path", "Invalid absolute path for subsection" and
    // "Empty section or value name".
    //
    // Exception "TParamSection: Cannot get section <path>" when missing and not created. Creating
    // sections deeper than kMaxStreamDepth raises ESectionDepthError before any is created.
    TParamSection& GetSection(std::string_view path, bool canCreate);
    // Exception "TParamSection: Cannot get value <path>" when missing and not created; kind only
    // matters when the value is created. An existing value is returned whatever its kind. Sections
    // on the way are created as by GetSection.
    TParamValue& GetValue(std::string_view path, bool canCreate, TParamValueKind kind);
    TParamValue& GetValue(std::string_view path) { return GetValue(path, false, TParamValueKind::Boolean); }
    // Never creates, never fails for a missing item.
    bool FindValue(std::string_view path, TParamValue*& value) const;
    TParamValue* FindValue(std::string_view path) const;
    // Exception "TParamSection: Cannot destroy value <path>" when missing.
    void DestroyValue(std::string_view path);
    bool SectionExists(std::string_view path) const;
    bool ValueExists(std::string_view path) const;
    bool ReadBoolean(std::string_view path, bool defaultValue) const;
    int32_t ReadInteger(std::string_view path, int32_t defaultValue) const;
    std::string ReadString(std::string_view path, std::string_view defaultValue) const;

    // Deep copy of source's contents into this section, which must be empty (assertion "Cannot
    // load values, some value or section exist!"). Paths are rebuilt under this section. A copy
    // that would nest deeper than kMaxStreamDepth raises ESectionDepthError and leaves this
    // section empty; after any other error the part copied so far stays.
    void LoadFromSection(const TParamSection& source);

    // The stream form: value count, values (name, kind, payload), section count, sections (name,
    // nested record), all little-endian, in index order.
    void SaveToStream(TStream& stream) const;
    // Reads one section record into this empty section. "Stream read error" when the stream ends
    // early, a length exceeds the bytes left, or sections nest deeper than kMaxStreamDepth;
    // "String list does not allow duplicates" for a repeated name. Entries read before an error stay.
    // Names in any order load in n log n time.
    void LoadFromStream(TStream& stream);
    // Bytes that SaveToStream writes.
    int64_t StreamSize() const;

private:
    friend class TParamStreamIO;
    friend struct TParamListName;
    struct TPathStep;

    // A value and its name, side by side in the section's pool.
    struct TValueEntry {
        TValueEntry(std::string_view name, TParamValueKind kind) : Name(name), Value(kind) {}
        std::string Name;
        TParamValue Value;
    };

    // Storage of a section's value entries and of the payloads read or copied into them, in blocks:
    // reading a large tree costs a few allocations instead of one or two per value, and the entries
    // lie in index order apart from the payloads, so a pass over them streams through memory. An
    // entry never moves, as references to values stay valid while others come and go. The slot of
    // a destroyed entry is reused; payload bytes are freed only with all the section's values.
    class TValuePool {
    public:
        TValuePool() = default;
        TValuePool(const TValuePool&) = delete;
        TValuePool& operator=(const TValuePool&) = delete;
        // The owner destroys its entries first.
        ~TValuePool() { Release(); }

        TValueEntry* Create(std::string_view name, TParamValueKind kind);
        void Destroy(TValueEntry* entry) noexcept;
        // count bytes (not 0) for a payload; nullptr for one too large to share a block.
        char* Bytes(size_t count);
        // Room for count more entries before another block is needed, as far as one block goes.
        void Reserve(size_t count);
        // Frees the blocks once every entry is destroyed.
        void Release() noexcept;
        void Swap(TValuePool& other) noexcept;

    private:
        struct TFreeSlot {
            TFreeSlot* Next;
        };
        // The unused rest of the last block of entries or of payloads.
        struct TSpace {
            std::byte* Next = nullptr;
            std::byte* End = nullptr;
            size_t LastSize = 0; // bytes of the last block
        };
        // Gives space a new block of size bytes, at most the block limit; the rest of the old one
        // goes unused.
        void NewBlock(TSpace& space, size_t size);

        std::vector<std::unique_ptr<std::byte[]>> FBlocks;
        TSpace FEntries;
        TSpace FPayloads;
        TFreeSlot* FFree = nullptr;
    };

    using TValueList = std::vector<TValueEntry*>;
    using TSectionList = std::vector<std::unique_ptr<TParamSection>>;
    class TSectionLoader;

    // A child of parent, not yet in its list.
    TParamSection(TParamSection& parent, std::string name);

    // Adds an entry made by FPool under its name; EStringListError when present, and the entry is
    // destroyed when it cannot be added. Appends without a search when the name sorts after the
    // last one, as names arrive from streams and copies.
    TParamValue& AddValue(TValueEntry* entry);
    TParamSection& AddSection(std::string name);
    std::unique_ptr<TParamSection> NewChild(std::string name) {
        return std::unique_ptr<TParamSection>(new TParamSection(*this, std::move(name)));
    }
    // Sorts the values read into FValues after the first one out of order (tail, in stream order)
    // in among the others. When a name came twice, keeps only what came before its second
    // arrival and raises EStringListError, as adding one by one would have.
    void SettleLoadedValues(std::vector<TValueEntry*>& tail);
    // A creating walk from this section, which lacks the first component of path, would make a
    // section for each further step (the last one too when lastIsSection): ESectionDepthError when
    // that goes deeper than kMaxStreamDepth. A malformed step ends the check, as the walk then
    // fails there itself.
    void CheckCreatedDepth(std::string_view path, bool lastIsSection) const;
    TParamValue* FindOwnValue(std::string_view name) const;
    TParamSection* FindOwnSection(std::string_view name) const;
    void CheckEmptyForLoad() const;
    // Destroys the values, keeping the sections.
    void ClearValues() noexcept;

    std::string FTopPath; // SelfPath of a root; empty for a child
    std::string FName;    // a child's name in its parent's list
    TParamSection* FParent = nullptr;
    int FDepth = 0;
    TSectionList FSections;
    TValuePool FPool; // before FValues, which it outlives
    TValueList FValues;
};
