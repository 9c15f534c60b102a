#include "ParamStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <typeinfo>

#include "AnsiStrings.h"
#include "NumberText.h"
#include "SysUtils.h"

const char* const ParamValueKindNames[6] = {"Boolean", "Integer", "Float", "String", "Binary", "Int64"};

std::string_view ParamValueKindName(TParamValueKind kind) {
    const auto code = static_cast<uint8_t>(kind);
    return code < 6 ? ParamValueKindNames[code] : std::string_view();
}

bool TryParamValueKindFromName(std::string_view name, TParamValueKind& kind) {
    for (uint8_t code = 0; code < 6; ++code)
        if (name == ParamValueKindNames[code]) {
            kind = static_cast<TParamValueKind>(code);
            return true;
        }
    return false;
}

namespace {

const char* const kDuplicateName = "String list does not allow duplicates";
const char* const kSectionNotEmpty = "Cannot load values, some value or section exist!";

// Kinds whose payload lives in a block preceded by its size in the stream.
bool HasBlock(TParamValueKind kind) {
    const auto code = static_cast<uint8_t>(kind);
    return code >= 2 && code <= 5;
}

void PutInt32(uint8_t* out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetInt32(const uint8_t* in) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// Whole-number magnitude at most 2147483647, else 0: -2147483648 also gives 0.
int32_t Narrow(int64_t value) {
    return value >= -2147483647 && value <= 2147483647 ? static_cast<int32_t>(value) : 0;
}

// Rounds halves to the even neighbour, independent of the floating-point environment. A result that
// is not a 64-bit integer (NaN, infinities, huge magnitudes) gives 0, as narrowing would anyway.
int64_t RoundToInt64(double value) {
    if (!(std::fabs(value) < 9223372036854775808.0))
        return 0;
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return static_cast<int64_t>(whole);
}

// Reads the tree's fields, refusing any length beyond the bytes left in the stream before
// allocating for it, so a damaged stream cannot exhaust memory. A memory stream is read in place
// (its position is brought up to date when the reader goes, also after an error).
class TTreeReader {
public:
    explicit TTreeReader(TStream& stream) : FStream(stream) {
        FStart = stream.GetPosition();
        const int64_t left = stream.GetSize() - FStart;
        FLeft = left > 0 ? left : 0;
        // Only a plain memory stream: a derived one may do more in Read.
        if (typeid(stream) == typeid(TMemoryStream) && FStart >= 0)
            FMemory = static_cast<TMemoryStream&>(stream).Memory() + FStart;
    }
    ~TTreeReader() {
        if (FMemory)
            FStream.SetPosition(FStart + FDone);
    }
    TTreeReader(const TTreeReader&) = delete;
    TTreeReader& operator=(const TTreeReader&) = delete;

    int64_t Left() const { return FLeft; }

    void CheckLength(int64_t count) const {
        if (count < 0 || count > FLeft)
            throw EReadError();
    }

    void Read(void* buffer, int64_t count) {
        CheckLength(count);
        if (FMemory) {
            std::memcpy(buffer, FMemory + FDone, static_cast<size_t>(count));
        } else {
            FStream.ReadBuffer(buffer, count);
        }
        FDone += count;
        FLeft -= count;
    }

    int32_t ReadInt32() {
        uint8_t bytes[4];
        if (FMemory && FLeft >= 4) {
            std::memcpy(bytes, FMemory + FDone, 4);
            FDone += 4;
            FLeft -= 4;
        } else {
            Read(bytes, 4);
        }
        return GetInt32(bytes);
    }

    uint8_t ReadByte() {
        uint8_t byte;
        Read(&byte, 1);
        return byte;
    }

    // A length-prefixed text; a negative length cannot be read and fails.
    void ReadText(std::string& out, int32_t count) {
        CheckLength(count);
        out.resize(static_cast<size_t>(count));
        Read(out.data(), count);
    }

    // The same, seen in place in a memory stream, else read into scratch; valid until the next read.
    std::string_view ReadTextView(int32_t count, std::string& scratch) {
        if (!FMemory) {
            ReadText(scratch, count);
            return scratch;
        }
        CheckLength(count);
        const std::string_view text(reinterpret_cast<const char*>(FMemory + FDone), static_cast<size_t>(count));
        FDone += count;
        FLeft -= count;
        return text;
    }

private:
    TStream& FStream;
    const uint8_t* FMemory = nullptr;
    int64_t FStart = 0;
    int64_t FDone = 0;
    int64_t FLeft = 0;
};

// Collects the output in large pieces so a tree of many small fields costs few stream calls.
class TTreeWriter {
public:
    explicit TTreeWriter(TStream& stream) : FStream(stream) {}

    void WriteInt32(int32_t value) {
        uint8_t bytes[4];
        PutInt32(bytes, value);
        Write(bytes, 4);
    }

    void WriteByte(uint8_t value) { Write(&value, 1); }

    void WriteText(const std::string& text) {
        WriteInt32(static_cast<int32_t>(text.size()));
        Write(text.data(), text.size());
    }

    void Write(const void* data, size_t count) {
        if (FBuffer.size() + count > kChunk)
            Flush();
        if (count >= kChunk)
            FStream.WriteBuffer(data, static_cast<int64_t>(count));
        else
            FBuffer.append(static_cast<const char*>(data), count);
    }

    void Flush() {
        if (!FBuffer.empty()) {
            FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
            FBuffer.clear();
        }
    }

private:
    static constexpr size_t kChunk = 64 * 1024;
    TStream& FStream;
    std::string FBuffer;
};

// Sorts by less; a run already in either order, as streams of other writers may hold, takes a
// pass. Equal elements must not occur.
template <typename TIt, typename TLess> void SortArrivals(TIt begin, TIt end, TLess less) {
    if (std::is_sorted(begin, end, less))
        return;
    if (std::is_sorted(begin, end, [&](const auto& a, const auto& b) { return less(b, a); })) {
        std::reverse(begin, end);
        return;
    }
    std::sort(begin, end, less);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TParamValue

TParamValue::TParamValue(TParamValueKind kind) : FKind(kind) {
    if (IsFixed()) {
        std::memset(FFixed, 0, sizeof FFixed);
        FDataSize = 8;
    } else if (IsVariable()) {
        FHeap = nullptr;
    } else {
        FData = 0;
    }
}

TParamValue::~TParamValue() {
    FreeBlock();
}

void TParamValue::FreeBlock() noexcept {
    if (IsVariable() && !FPooled)
        delete[] FHeap;
}

std::unique_ptr<TParamValue> TParamValue::CreateCopy(const TParamValue& source) {
    auto copy = std::make_unique<TParamValue>(source.FKind);
    copy->CopyFrom(source);
    return copy;
}

void TParamValue::CopyFrom(const TParamValue& source) {
    if (source.IsFixed())
        std::memcpy(FFixed, source.FFixed, sizeof FFixed);
    else if (source.IsVariable())
        ReplaceBlock(source.FHeap, static_cast<size_t>(source.FDataSize));
    else
        FData = source.FData;
}

int32_t TParamValue::DataSize() const {
    return FDataSize;
}

const uint8_t* TParamValue::DataBlock() const {
    return FDataSize > 0 ? reinterpret_cast<const uint8_t*>(Bytes()) : nullptr;
}

char* TParamValue::ResizeBlock(size_t count) {
    // The size is stored as a signed 32-bit count, as in the stream.
    if (count > static_cast<size_t>(INT32_MAX))
        throw EOutOfMemory();
    char* block = count > 0 ? new char[count] : nullptr;
    FreeBlock();
    FHeap = block;
    FPooled = false;
    FDataSize = static_cast<int32_t>(count);
    return block;
}

char* TParamValue::PlaceBlock(char* pooled, size_t count) {
    if (!pooled)
        return ResizeBlock(count);
    FreeBlock();
    FHeap = pooled;
    FPooled = true;
    FDataSize = static_cast<int32_t>(count);
    return pooled;
}

void TParamValue::ReplaceBlock(const void* data, size_t count) {
    // The source may lie in the old block: copy before freeing it.
    if (count > static_cast<size_t>(INT32_MAX))
        throw EOutOfMemory();
    char* block = count > 0 ? new char[count] : nullptr;
    if (count > 0)
        std::memcpy(block, data, count);
    FreeBlock();
    FHeap = block;
    FPooled = false;
    FDataSize = static_cast<int32_t>(count);
}

int64_t TParamValue::FixedBits() const {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(FFixed[i]) << (8 * i);
    return static_cast<int64_t>(bits);
}

void TParamValue::SetFixedBits(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        FFixed[i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool TParamValue::GetAsBoolean() const {
    switch (FKind) {
    case TParamValueKind::Boolean:
    case TParamValueKind::Integer:
        return FData != 0;
    case TParamValueKind::Float:
        return GetFloat() != 0.0;
    case TParamValueKind::String:
    case TParamValueKind::Binary:
        return FDataSize > 0;
    case TParamValueKind::Int64:
        return FixedBits() != 0;
    }
    return false;
}

int32_t TParamValue::GetAsInteger() const {
    switch (FKind) {
    case TParamValueKind::Integer:
        return FData;
    case TParamValueKind::Float:
        return Narrow(RoundToInt64(GetFloat()));
    case TParamValueKind::String: {
        int32_t number = 0;
        return TryStrToInt(std::string_view(FHeap, static_cast<size_t>(FDataSize)), number) ? number : 0;
    }
    case TParamValueKind::Int64:
        return Narrow(FixedBits());
    case TParamValueKind::Boolean:
    case TParamValueKind::Binary:
        break;
    }
    return 0;
}

std::string TParamValue::GetAsString() const {
    switch (FKind) {
    case TParamValueKind::Boolean:
        return FData != 0 ? "True" : "False";
    case TParamValueKind::Integer:
        return IntToStr(FData);
    case TParamValueKind::Float:
        return FloatToStr(GetFloat());
    case TParamValueKind::String:
        return std::string(FHeap, static_cast<size_t>(FDataSize));
    case TParamValueKind::Binary: {
        static const char digits[] = "0123456789ABCDEF";
        std::string text(static_cast<size_t>(FDataSize) * 2, '0');
        for (int32_t i = 0; i < FDataSize; ++i) {
            const auto byte = static_cast<uint8_t>(FHeap[i]);
            text[2 * i] = digits[byte >> 4];
            text[2 * i + 1] = digits[byte & 0x0F];
        }
        return text;
    }
    case TParamValueKind::Int64:
        return IntToStr(FixedBits());
    }
    return std::string();
}

int32_t TParamValue::GetBinary(void* buffer, int32_t maxCount) const {
    const int32_t size = DataSize();
    const int32_t count = std::min(size, maxCount);
    if (count > 0) {
        KR_ASSERT(buffer != nullptr, "TParamValue.GetBinary: buffer not assigned");
        std::memcpy(buffer, Bytes(), static_cast<size_t>(count));
    }
    return size;
}

void TParamValue::SetAsBoolean(bool flag) {
    KR_ASSERT(FKind == TParamValueKind::Boolean, "Invalid value type for SetAsBoolean");
    FData = flag ? -1 : 0;
}

void TParamValue::SetAsInteger(int32_t number) {
    switch (FKind) {
    case TParamValueKind::Boolean:
        FData = number > 0 ? -1 : 0;
        break;
    case TParamValueKind::Integer:
        FData = number;
        break;
    case TParamValueKind::Float:
        SetFloat(number);
        break;
    case TParamValueKind::String: {
        const std::string text = IntToStr(number);
        ReplaceBlock(text.data(), text.size());
        break;
    }
    case TParamValueKind::Binary: {
        uint8_t bytes[4];
        PutInt32(bytes, number);
        SetBinary(bytes, 4);
        break;
    }
    case TParamValueKind::Int64:
        SetFixedBits(number);
        break;
    }
}

void TParamValue::SetAsString(std::string_view text) {
    switch (FKind) {
    case TParamValueKind::Boolean:
        FData = text.size() >= 4 && AnsiSameText(text.substr(0, 4), "True") ? -1 : 0;
        break;
    case TParamValueKind::Integer: {
        int32_t number = 0;
        FData = TryStrToInt(text, number) ? number : 0;
        break;
    }
    case TParamValueKind::Float: {
        double number = 0.0;
        SetFloat(TryStrToFloat(text, number) ? number : 0.0);
        break;
    }
    case TParamValueKind::String:
        ReplaceBlock(text.data(), text.size());
        break;
    case TParamValueKind::Binary:
        SetBinaryFromString(text);
        break;
    case TParamValueKind::Int64: {
        int64_t number = 0;
        SetFixedBits(TryStrToInt64(text, number) ? number : 0);
        break;
    }
    }
}

void TParamValue::SetBinary(const void* buffer, int32_t count) {
    KR_ASSERT(FKind == TParamValueKind::Binary, "Invalid value type for SetBinary");
    KR_ASSERT(count <= 0 || buffer != nullptr, "TParamValue.SetBinary: buffer not assigned");
    ReplaceBlock(buffer, count > 0 ? static_cast<size_t>(count) : 0);
}

void TParamValue::SetBinaryFromString(std::string_view hexText) {
    KR_ASSERT(FKind == TParamValueKind::Binary, "Invalid value type for SetBinaryFromString");
    const size_t count = hexText.size() / 2;
    char* block = ResizeBlock(count);
    // Bytes after a bad pair stay zero.
    if (count > 0)
        std::memset(block, 0, count);
    for (size_t i = 0; i < count; ++i) {
        const int high = HexDigitValue(hexText[2 * i]);
        const int low = HexDigitValue(hexText[2 * i + 1]);
        if (high < 0 || low < 0) {
            // The strict conversion reports the pair with its "$".
            std::string pair = "$";
            pair.append(hexText.substr(2 * i, 2));
            block[i] = static_cast<char>(StrToInt(pair));
        } else {
            block[i] = static_cast<char>(high * 16 + low);
        }
    }
}

double TParamValue::GetFloat() const {
    KR_ASSERT(FKind == TParamValueKind::Float, "Invalid value type for GetFloat");
    return std::bit_cast<double>(FixedBits());
}

uint64_t TParamValue::GetFloatBits() const {
    KR_ASSERT(FKind == TParamValueKind::Float, "Invalid value type for GetFloat");
    return static_cast<uint64_t>(FixedBits());
}

void TParamValue::SetFloat(double number) {
    KR_ASSERT(FKind == TParamValueKind::Float, "Invalid value type for SetFloat");
    SetFixedBits(std::bit_cast<int64_t>(number));
}

int64_t TParamValue::GetInt64() const {
    KR_ASSERT(FKind == TParamValueKind::Int64, "Invalid value type for GetInt64");
    return FixedBits();
}

void TParamValue::SetInt64(int64_t number) {
    KR_ASSERT(FKind == TParamValueKind::Int64, "Invalid value type for SetInt64");
    SetFixedBits(number);
}

// ---------------------------------------------------------------------------------------------
// Stream form

// The readers and writers of both classes, with access to their fields.
class TParamStreamIO {
public:
    static TParamValueKind ReadKind(TTreeReader& reader) { return static_cast<TParamValueKind>(reader.ReadByte()); }

    // The payload that follows the kind byte; a String or Binary block goes into pool when given.
    static void ReadPayload(TTreeReader& reader, TParamValue& value, TParamSection::TValuePool* pool) {
        if (HasBlock(value.FKind)) {
            const int32_t size = reader.ReadInt32();
            // Float and Int64 hold exactly 8 bytes; any other size would be read past.
            if (value.IsFixed()) {
                if (size != 8)
                    throw EReadError();
                reader.Read(value.FFixed, 8);
            } else if (size > 0) {
                // Checked against the bytes left before the block is allocated.
                reader.CheckLength(size);
                const auto count = static_cast<size_t>(size);
                reader.Read(value.PlaceBlock(pool ? pool->Bytes(count) : nullptr, count), size);
            }
            // A String or Binary count of 0 or less carries no bytes.
        } else {
            value.FData = reader.ReadInt32();
        }
    }

    static void WriteValue(TTreeWriter& writer, const TParamValue& value) {
        writer.WriteByte(static_cast<uint8_t>(value.FKind));
        if (HasBlock(value.FKind)) {
            writer.WriteInt32(value.FDataSize);
            writer.Write(value.Bytes(), static_cast<size_t>(value.FDataSize));
        } else {
            writer.WriteInt32(value.FData);
        }
    }

    // The values and the section count of one record; the subsections follow separately.
    static void WriteRecordHead(TTreeWriter& writer, const TParamSection& section) {
        writer.WriteInt32(static_cast<int32_t>(section.FValues.size()));
        for (const auto& entry : section.FValues) {
            writer.WriteText(entry->Name);
            WriteValue(writer, entry->Value);
        }
        writer.WriteInt32(static_cast<int32_t>(section.FSections.size()));
    }

    // Reads the values of one record into section and returns its section count.
    static int32_t ReadRecordHead(TTreeReader& reader, TParamSection& section) {
        const int32_t valueCount = reader.ReadInt32();
        // The smallest value entry takes 9 bytes: reserve only what the stream can really hold.
        if (valueCount > 0 && valueCount <= reader.Left() / 9) {
            const auto count = static_cast<size_t>(valueCount);
            section.FValues.reserve(section.FValues.size() + count);
            section.FPool.Reserve(count);
        }
        // Names in order, as the writer puts them, are appended; from the first one out of order on
        // they are sorted in at the end.
        TParamSection::TValueList& list = section.FValues;
        std::vector<TParamSection::TValueEntry*> tail;
        std::string scratch;
        try {
            for (int32_t i = 0; i < valueCount; ++i) {
                const std::string_view name = reader.ReadTextView(reader.ReadInt32(), scratch);
                // The whole entry is read before it is added under its name.
                TParamSection::TValueEntry* entry = section.FPool.Create(name, ReadKind(reader));
                try {
                    ReadPayload(reader, entry->Value, &section.FPool);
                    if (tail.empty() && (list.empty() || AnsiCompareText(list.back()->Name, entry->Name) < 0))
                        list.push_back(entry);
                    else
                        tail.push_back(entry);
                } catch (...) {
                    section.FPool.Destroy(entry);
                    throw;
                }
            }
        } catch (...) {
            // A name that came twice before this error is the error that one-by-one adding meets.
            section.SettleLoadedValues(tail);
            throw;
        }
        section.SettleLoadedValues(tail);
        const int32_t sectionCount = reader.ReadInt32();
        if (sectionCount > 0 && sectionCount <= reader.Left() / 12)
            section.FSections.reserve(section.FSections.size() + static_cast<size_t>(sectionCount));
        return sectionCount;
    }
};

std::unique_ptr<TParamValue> TParamValue::CreateFromStream(TStream& stream) {
    TTreeReader reader(stream);
    auto value = std::make_unique<TParamValue>(TParamStreamIO::ReadKind(reader));
    TParamStreamIO::ReadPayload(reader, *value, nullptr);
    return value;
}

void TParamValue::SaveToStream(TStream& stream) const {
    TTreeWriter writer(stream);
    TParamStreamIO::WriteValue(writer, *this);
    writer.Flush();
}

// ---------------------------------------------------------------------------------------------
// TParamSection

ESectionDepthError::ESectionDepthError(std::string_view path)
    : Exception(Format("TParamSection: Sections nested deeper than %d levels: %.*s", TParamSection::kMaxStreamDepth,
                       static_cast<int>(path.size()), path.data())) {}

TParamSection::TParamSection(std::string selfPath) : FTopPath(std::move(selfPath)) {
    KR_ASSERT(!FTopPath.empty() && FTopPath.front() == '\\' && FTopPath.back() == '\\', "Invalid SelfPath");
}

TParamSection::TParamSection(TParamSection& parent, std::string name)
    : FName(std::move(name)), FParent(&parent), FDepth(parent.FDepth + 1) {}

TParamSection::~TParamSection() {
    Clear();
}

void TParamSection::ClearValues() noexcept {
    for (TValueEntry* entry : FValues)
        std::destroy_at(entry);
    FValues.clear();
    FPool.Release();
}

void TParamSection::Clear() {
    ClearValues();
    // Frees the subtree level by level rather than by nested destructors, so depth costs no stack.
    std::vector<std::unique_ptr<TParamSection>> pending;
    for (auto& child : FSections)
        pending.push_back(std::move(child));
    FSections.clear();
    while (!pending.empty()) {
        std::unique_ptr<TParamSection> section = std::move(pending.back());
        pending.pop_back();
        section->ClearValues();
        for (auto& child : section->FSections)
            pending.push_back(std::move(child));
        section->FSections.clear();
    }
}

std::string TParamSection::SelfPath() const {
    if (!FParent)
        return FTopPath;
    size_t length = 0;
    const TParamSection* root = this;
    for (; root->FParent; root = root->FParent)
        length += root->FName.size() + 1;
    std::string path(root->FTopPath.size() + length, '\\');
    // Filled from the end, each name followed by its backslash.
    size_t end = path.size();
    for (const TParamSection* s = this; s->FParent; s = s->FParent) {
        end -= s->FName.size() + 1;
        std::memcpy(path.data() + end, s->FName.data(), s->FName.size());
    }
    std::memcpy(path.data(), root->FTopPath.data(), root->FTopPath.size());
    return path;
}

std::string TParamSection::Name() const {
    // The last component of SelfPath: a name read from a stream may hold a backslash.
    if (FParent)
        return FName.substr(FName.rfind('\\') + 1);
    if (FTopPath.size() < 2)
        return std::string();
    const size_t start = FTopPath.rfind('\\', FTopPath.size() - 2);
    return FTopPath.substr(start + 1, FTopPath.size() - start - 2);
}

namespace {

const std::string kNoName;

} // namespace

// The names of the entries of both lists.
struct TParamListName {
    static const std::string& Of(const TParamSection::TValueEntry* entry) { return entry->Name; }
    static const std::string& Of(const std::unique_ptr<TParamSection>& child) { return child->FName; }
};

namespace {

template <typename TEntry> const std::string& NameOf(const TEntry& entry) {
    return TParamListName::Of(entry);
}

template <typename TList> auto LowerBound(TList& list, std::string_view name) {
    return std::lower_bound(list.begin(), list.end(), name, [](const auto& entry, std::string_view key) {
        return AnsiCompareText(NameOf(entry), key) < 0;
    });
}

// The entry named name, or list.end().
template <typename TList> auto Find(TList& list, std::string_view name) {
    const auto it = LowerBound(list, name);
    return it != list.end() && AnsiCompareText(NameOf(*it), name) == 0 ? it : list.end();
}

template <typename TList, typename TEntry> TEntry& Insert(TList& list, TEntry entry) {
    if (list.empty() || AnsiCompareText(NameOf(list.back()), NameOf(entry)) < 0)
        return list.emplace_back(std::move(entry));
    const auto it = LowerBound(list, NameOf(entry));
    if (it != list.end() && AnsiCompareText(NameOf(*it), NameOf(entry)) == 0)
        throw EStringListError(kDuplicateName);
    return *list.insert(it, std::move(entry));
}

} // namespace

const std::string& TParamSection::SectionNames(int index) const {
    return index >= 0 && index < SectionCount() ? FSections[static_cast<size_t>(index)]->FName : kNoName;
}

const std::string& TParamSection::ValueNames(int index) const {
    return index >= 0 && index < ValueCount() ? FValues[static_cast<size_t>(index)]->Name : kNoName;
}

TParamSection& TParamSection::Sections(int index) const {
    if (index < 0 || index >= SectionCount())
        throw Exception(Format("TParamSection: Cannot get section by index %d", index));
    return *FSections[static_cast<size_t>(index)];
}

TParamValue& TParamSection::Values(int index) const {
    if (index < 0 || index >= ValueCount())
        throw Exception(Format("TParamSection: Cannot get value by index %d", index));
    return FValues[static_cast<size_t>(index)]->Value;
}

TParamValue& TParamSection::AddValue(TValueEntry* entry) {
    try {
        return Insert(FValues, entry)->Value;
    } catch (...) {
        FPool.Destroy(entry);
        throw;
    }
}

TParamSection& TParamSection::AddSection(std::string name) {
    return *Insert(FSections, NewChild(std::move(name)));
}

TParamValue* TParamSection::FindOwnValue(std::string_view name) const {
    const auto it = Find(FValues, name);
    return it != FValues.end() ? &(*it)->Value : nullptr;
}

TParamSection* TParamSection::FindOwnSection(std::string_view name) const {
    const auto it = Find(FSections, name);
    return it != FSections.end() ? it->get() : nullptr;
}

namespace {

// Blocks start small, as most sections hold a few values, and grow up to a size the allocator
// still serves from its heap rather than mapping each block apart. Larger payloads get blocks of
// their own.
constexpr size_t kFirstPoolBlock = 256;
constexpr size_t kMaxPoolBlock = 64 * 1024 - 64;
constexpr size_t kMaxPooledPayload = 512;

} // namespace

TParamSection::TValueEntry* TParamSection::TValuePool::Create(std::string_view name, TParamValueKind kind) {
    // Blocks of bytes from new are aligned for an entry, and a free slot holds a pointer.
    static_assert(alignof(TValueEntry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    static_assert(sizeof(TValueEntry) >= sizeof(TFreeSlot) && alignof(TValueEntry) >= alignof(TFreeSlot));
    void* slot;
    if (FFree) {
        slot = FFree;
        FFree = FFree->Next;
    } else {
        if (FEntries.Next == FEntries.End)
            Reserve(std::max(FEntries.LastSize * 2, kFirstPoolBlock) / sizeof(TValueEntry));
        slot = FEntries.Next;
        FEntries.Next += sizeof(TValueEntry);
    }
    try {
        return ::new (slot) TValueEntry(name, kind);
    } catch (...) {
        FFree = ::new (slot) TFreeSlot{FFree};
        throw;
    }
}

void TParamSection::TValuePool::Destroy(TValueEntry* entry) noexcept {
    std::destroy_at(entry);
    FFree = ::new (static_cast<void*>(entry)) TFreeSlot{FFree};
}

char* TParamSection::TValuePool::Bytes(size_t count) {
    if (count > kMaxPooledPayload)
        return nullptr;
    if (static_cast<size_t>(FPayloads.End - FPayloads.Next) < count)
        NewBlock(FPayloads, std::max({FPayloads.LastSize * 2, kFirstPoolBlock, count}));
    char* bytes = reinterpret_cast<char*>(FPayloads.Next);
    FPayloads.Next += count;
    return bytes;
}

void TParamSection::TValuePool::Reserve(size_t count) {
    // Whole entries per block, so that each starts aligned.
    const size_t size = std::min(count, kMaxPoolBlock / sizeof(TValueEntry)) * sizeof(TValueEntry);
    if (static_cast<size_t>(FEntries.End - FEntries.Next) < size)
        NewBlock(FEntries, size);
}

void TParamSection::TValuePool::NewBlock(TSpace& space, size_t size) {
    size = std::min(size, kMaxPoolBlock);
    FBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    space.Next = FBlocks.back().get();
    space.End = space.Next + size;
    space.LastSize = size;
}

void TParamSection::TValuePool::Release() noexcept {
    FBlocks.clear();
    FEntries = TSpace();
    FPayloads = TSpace();
    FFree = nullptr;
}

void TParamSection::TValuePool::Swap(TValuePool& other) noexcept {
    FBlocks.swap(other.FBlocks);
    std::swap(FEntries, other.FEntries);
    std::swap(FPayloads, other.FPayloads);
    std::swap(FFree, other.FFree);
}

namespace {

// Splits path at a section whose own path is selfPath into its first component and the remainder.
// Returns the assertion text of a malformed path, or nullptr. selfPath is only needed for a path
// that begins with "\\".
const char* SplitPath(std::string_view selfPath, std::string_view path, std::string_view& first,
                      std::string_view& rest) {
    if (path.empty())
        return "Empty section or value path";
    size_t start = 0;
    if (path.front() == '\\') {
        // The absolute prefix must be the section's own path, letter case included.
        if (path.substr(0, selfPath.size()) != selfPath)
            return "Invalid absolute path for subsection";
        start = selfPath.size();
    }
    const size_t separator = path.find('\\', start);
    if (separator == std::string_view::npos) {
        first = path.substr(start);
        rest = std::string_view();
    } else {
        first = path.substr(start, separator - start);
        rest = path.substr(separator + 1);
    }
    return first.empty() ? "Empty section or value name" : nullptr;
}

} // namespace

// One level of a path: the first component and the remainder, checked against this section.
struct TParamSection::TPathStep {
    std::string_view First;
    std::string_view Rest;

    TPathStep(const TParamSection& section, std::string_view path) {
        // Only an absolute path needs the section's own path, which a child builds.
        std::string built;
        std::string_view self;
        if (!path.empty() && path.front() == '\\') {
            if (section.FParent)
                built = section.SelfPath();
            self = section.FParent ? std::string_view(built) : std::string_view(section.FTopPath);
        }
        const char* const error = SplitPath(self, path, First, Rest);
        KR_ASSERT(error == nullptr, error);
    }
};

void TParamSection::CheckCreatedDepth(std::string_view path, bool lastIsSection) const {
    // Each created level takes at least one backslash but the last: most paths are clearly short.
    const auto levels = static_cast<size_t>(std::count(path.begin(), path.end(), '\\')) + 1;
    if (static_cast<size_t>(FDepth) + levels <= static_cast<size_t>(kMaxStreamDepth))
        return;
    // The walk is followed step by step with the paths that the created sections would have; the
    // levels beyond the limit are never looked at.
    std::string self = SelfPath();
    int depth = FDepth;
    for (;;) {
        std::string_view first;
        std::string_view rest;
        if (SplitPath(self, path, first, rest) != nullptr || (rest.empty() && !lastIsSection))
            return;
        self.append(first);
        self += '\\';
        if (++depth > kMaxStreamDepth)
            throw ESectionDepthError(self);
        if (rest.empty())
            return;
        path = rest;
    }
}

// Every path operation walks one component per level; a failure names the path as handed to the
// level where the lookup failed.

TParamSection& TParamSection::GetSection(std::string_view path, bool canCreate) {
    TParamSection* section = this;
    bool checked = false;
    for (;;) {
        const TPathStep step(*section, path);
        TParamSection* child = section->FindOwnSection(step.First);
        if (!child) {
            if (!canCreate)
                throw Exception("TParamSection: Cannot get section " + std::string(path));
            // Every later level is new as well: the depth is checked once, before the first.
            if (!checked)
                section->CheckCreatedDepth(path, true);
            checked = true;
            child = &section->AddSection(std::string(step.First));
        }
        if (step.Rest.empty())
            return *child;
        section = child;
        path = step.Rest;
    }
}

TParamValue& TParamSection::GetValue(std::string_view path, bool canCreate, TParamValueKind kind) {
    TParamSection* section = this;
    bool checked = false;
    for (;;) {
        const TPathStep step(*section, path);
        if (step.Rest.empty()) {
            if (TParamValue* value = section->FindOwnValue(step.First))
                return *value;
            if (!canCreate)
                throw Exception("TParamSection: Cannot get value " + std::string(path));
            return section->AddValue(section->FPool.Create(step.First, kind));
        }
        TParamSection* child = section->FindOwnSection(step.First);
        if (!child) {
            if (!canCreate)
                throw Exception("TParamSection: Cannot get value " + std::string(path));
            // Every later level is new as well: the depth is checked once, before the first.
            if (!checked)
                section->CheckCreatedDepth(path, false);
            checked = true;
            child = &section->AddSection(std::string(step.First));
        }
        section = child;
        path = step.Rest;
    }
}

bool TParamSection::FindValue(std::string_view path, TParamValue*& value) const {
    TParamValue* found = FindValue(path);
    if (found)
        value = found;
    return found != nullptr;
}

TParamValue* TParamSection::FindValue(std::string_view path) const {
    const TParamSection* section = this;
    for (;;) {
        const TPathStep step(*section, path);
        if (step.Rest.empty())
            return section->FindOwnValue(step.First);
        section = section->FindOwnSection(step.First);
        if (!section)
            return nullptr;
        path = step.Rest;
    }
}

void TParamSection::DestroyValue(std::string_view path) {
    TParamSection* section = this;
    for (;;) {
        const TPathStep step(*section, path);
        if (step.Rest.empty()) {
            const auto it = Find(section->FValues, step.First);
            if (it == section->FValues.end())
                throw Exception("TParamSection: Cannot destroy value " + std::string(path));
            TValueEntry* const entry = *it;
            section->FValues.erase(it);
            section->FPool.Destroy(entry);
            return;
        }
        TParamSection* child = section->FindOwnSection(step.First);
        if (!child)
            throw Exception("TParamSection: Cannot destroy value " + std::string(path));
        section = child;
        path = step.Rest;
    }
}

bool TParamSection::SectionExists(std::string_view path) const {
    const TParamSection* section = this;
    for (;;) {
        const TPathStep step(*section, path);
        section = section->FindOwnSection(step.First);
        if (!section)
            return false;
        if (step.Rest.empty())
            return true;
        path = step.Rest;
    }
}

bool TParamSection::ValueExists(std::string_view path) const {
    return FindValue(path) != nullptr;
}

bool TParamSection::ReadBoolean(std::string_view path, bool defaultValue) const {
    const TParamValue* value = FindValue(path);
    return value ? value->GetAsBoolean() : defaultValue;
}

int32_t TParamSection::ReadInteger(std::string_view path, int32_t defaultValue) const {
    const TParamValue* value = FindValue(path);
    return value ? value->GetAsInteger() : defaultValue;
}

std::string TParamSection::ReadString(std::string_view path, std::string_view defaultValue) const {
    const TParamValue* value = FindValue(path);
    return value ? value->GetAsString() : std::string(defaultValue);
}

void TParamSection::CheckEmptyForLoad() const {
    KR_ASSERT(FValues.empty(), kSectionNotEmpty);
    KR_ASSERT(FSections.empty(), kSectionNotEmpty);
}

void TParamSection::LoadFromSection(const TParamSection& source) {
    CheckEmptyForLoad();
    // The copy is built apart and moved in at the end, so copying an ancestor of this section
    // cannot feed on its own output. It is copied level by level with a work list, so depth costs
    // no stack. It stands at this section's place, so its depths are the ones the copies will have.
    TParamSection copy(SelfPath());
    copy.FDepth = FDepth;
    const auto adopt = [&] {
        // The empty lists go to the copy, which frees them.
        FPool.Swap(copy.FPool);
        FValues.swap(copy.FValues);
        FSections.swap(copy.FSections);
        for (const auto& child : FSections)
            child->FParent = this;
    };
    try {
        std::vector<std::pair<TParamSection*, const TParamSection*>> pending{{&copy, &source}};
        while (!pending.empty()) {
            const auto [target, from] = pending.back();
            pending.pop_back();
            target->FPool.Reserve(from->FValues.size());
            for (const TValueEntry* entry : from->FValues) {
                const TParamValue& value = entry->Value;
                TValueEntry* const duplicate = target->FPool.Create(entry->Name, value.Kind());
                try {
                    if (value.IsVariable() && value.FDataSize > 0) {
                        const auto count = static_cast<size_t>(value.FDataSize);
                        char* block = duplicate->Value.PlaceBlock(target->FPool.Bytes(count), count);
                        std::memcpy(block, value.FHeap, count);
                    } else {
                        duplicate->Value.CopyFrom(value);
                    }
                } catch (...) {
                    target->FPool.Destroy(duplicate);
                    throw;
                }
                target->AddValue(duplicate);
            }
            for (const auto& child : from->FSections) {
                if (target->FDepth >= kMaxStreamDepth)
                    throw ESectionDepthError(target->SelfPath() + child->FName + '\\');
                pending.emplace_back(&target->AddSection(child->FName), child.get());
            }
        }
    } catch (const ESectionDepthError&) {
        // Nothing of a copy that could not be loaded again is kept.
        throw;
    } catch (...) {
        // What was copied so far stays, as with any failed load.
        adopt();
        throw;
    }
    adopt();
}

int64_t TParamSection::StreamSize() const {
    int64_t size = 0;
    std::vector<const TParamSection*> pending{this};
    while (!pending.empty()) {
        const TParamSection* section = pending.back();
        pending.pop_back();
        size += 8; // the two counts
        for (const auto& entry : section->FValues)
            size += 4 + static_cast<int64_t>(entry->Name.size()) + 1 + 4 + entry->Value.DataSize();
        for (const auto& child : section->FSections) {
            size += 4 + static_cast<int64_t>(child->FName.size());
            pending.push_back(child.get());
        }
    }
    return size;
}

void TParamSection::SaveToStream(TStream& stream) const {
    // A memory stream gets room for the whole tree at once instead of growing (and copying) as it
    // fills.
    if (typeid(stream) == typeid(TMemoryStream)) {
        auto& memory = static_cast<TMemoryStream&>(stream);
        const int64_t position = memory.GetPosition();
        if (position >= 0)
            memory.Reserve(position + StreamSize());
    }
    TTreeWriter writer(stream);
    // Depth first, as the nesting of the records requires, with an explicit stack.
    struct TFrame {
        const TParamSection* Section;
        size_t Next;
    };
    TParamStreamIO::WriteRecordHead(writer, *this);
    std::vector<TFrame> stack{{this, 0}};
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.Next == frame.Section->FSections.size()) {
            stack.pop_back();
            continue;
        }
        const auto& child = frame.Section->FSections[frame.Next++];
        writer.WriteText(child->FName);
        TParamStreamIO::WriteRecordHead(writer, *child);
        stack.push_back({child.get(), 0});
    }
    writer.Flush();
}

void TParamSection::SettleLoadedValues(std::vector<TValueEntry*>& tail) {
    if (tail.empty())
        return;
    // Each entry with its place in the stream: those in FValues came first, in order.
    struct TArrival {
        TValueEntry* Entry;
        size_t Order;
    };
    std::vector<TArrival> sorted;
    std::vector<TArrival> merged;
    try {
        sorted.reserve(tail.size());
        merged.reserve(FValues.size() + tail.size());
    } catch (...) {
        for (TValueEntry* entry : tail)
            FPool.Destroy(entry);
        tail.clear();
        throw;
    }
    for (TValueEntry* entry : tail)
        sorted.push_back({entry, FValues.size() + sorted.size()});
    tail.clear();
    // A repeated name sorts right after its first arrival.
    SortArrivals(sorted.begin(), sorted.end(), [](const TArrival& a, const TArrival& b) {
        const int order = AnsiCompareText(a.Entry->Name, b.Entry->Name);
        return order != 0 ? order < 0 : a.Order < b.Order;
    });
    // The first arrival of a name that was there already: where adding one by one stops.
    size_t stop = SIZE_MAX;
    for (size_t j = 1; j < sorted.size(); ++j)
        if (AnsiCompareText(sorted[j - 1].Entry->Name, sorted[j].Entry->Name) == 0)
            stop = std::min(stop, sorted[j].Order);
    size_t i = 0;
    size_t j = 0;
    while (i < FValues.size() && j < sorted.size()) {
        const int order = AnsiCompareText(FValues[i]->Name, sorted[j].Entry->Name);
        if (order == 0)
            stop = std::min(stop, sorted[j].Order);
        if (order <= 0) {
            merged.push_back({FValues[i], i});
            ++i;
        } else {
            merged.push_back(sorted[j++]);
        }
    }
    for (; i < FValues.size(); ++i)
        merged.push_back({FValues[i], i});
    merged.insert(merged.end(), sorted.begin() + static_cast<std::ptrdiff_t>(j), sorted.end());
    // No more room is needed: the list only keeps its size or shrinks.
    FValues.clear();
    for (const TArrival& arrival : merged) {
        if (arrival.Order < stop)
            FValues.push_back(arrival.Entry);
        else
            FPool.Destroy(arrival.Entry);
    }
    if (stop != SIZE_MAX)
        throw EStringListError(kDuplicateName);
}

// Adds the subsections of a record as a stream brings them. Names in order, as the writer puts
// them, are appended; the others are appended too and looked up in an index of their own, and all
// are sorted in place when the record ends. A repeated name is refused when it comes, as adding
// one by one does.
class TParamSection::TSectionLoader {
public:
    explicit TSectionLoader(TParamSection& section) : FSection(&section), FSorted(section.FSections.size()) {}

    TParamSection& Section() const { return *FSection; }

    TParamSection& Add(std::string name) {
        TSectionList& list = FSection->FSections;
        std::unique_ptr<TParamSection> child = FSection->NewChild(std::move(name));
        const std::string& childName = child->FName;
        if (FTail.empty() && (list.empty() || AnsiCompareText(list.back()->FName, childName) < 0)) {
            list.push_back(std::move(child));
            FSorted = list.size();
            return *list.back();
        }
        const auto sortedEnd = list.begin() + static_cast<std::ptrdiff_t>(FSorted);
        const auto it = std::lower_bound(list.begin(), sortedEnd, childName, [](const auto& entry, const auto& key) {
            return AnsiCompareText(entry->FName, key) < 0;
        });
        if ((it != sortedEnd && AnsiCompareText((*it)->FName, childName) == 0) || !FTail.insert(childName).second)
            throw EStringListError(kDuplicateName);
        try {
            list.push_back(std::move(child));
        } catch (...) {
            FTail.erase(childName);
            throw;
        }
        return *list.back();
    }

    // Sorts the subsections that came out of order in among the others.
    void Settle() {
        TSectionList& list = FSection->FSections;
        if (FSorted == list.size())
            return;
        const auto less = [](const std::unique_ptr<TParamSection>& a, const std::unique_ptr<TParamSection>& b) {
            return AnsiCompareText(a->FName, b->FName) < 0;
        };
        const auto middle = list.begin() + static_cast<std::ptrdiff_t>(FSorted);
        SortArrivals(middle, list.end(), less);
        std::inplace_merge(list.begin(), middle, list.end(), less);
        FTail.clear();
        FSorted = list.size();
    }

private:
    struct TLess {
        bool operator()(std::string_view a, std::string_view b) const { return AnsiCompareText(a, b) < 0; }
    };

    TParamSection* FSection;
    size_t FSorted; // the first FSorted subsections are in order
    std::set<std::string_view, TLess> FTail;
};

void TParamSection::LoadFromStream(TStream& stream) {
    CheckEmptyForLoad();
    TTreeReader reader(stream);
    struct TFrame {
        TSectionLoader Children;
        int32_t Left; // subsection entries still to read
    };
    // The record being read and its ancestors.
    std::vector<TFrame> stack;
    try {
        const int32_t sectionCount = TParamStreamIO::ReadRecordHead(reader, *this);
        stack.push_back({TSectionLoader(*this), sectionCount});
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            if (frame.Left <= 0) {
                frame.Children.Settle();
                stack.pop_back();
                continue;
            }
            --frame.Left;
            if (frame.Children.Section().FDepth >= kMaxStreamDepth)
                throw EReadError();
            std::string name;
            reader.ReadText(name, reader.ReadInt32());
            TParamSection& child = frame.Children.Add(std::move(name));
            const int32_t childSections = TParamStreamIO::ReadRecordHead(reader, child);
            stack.push_back({TSectionLoader(child), childSections});
        }
    } catch (...) {
        // What was read stays, in order.
        for (TFrame& frame : stack)
            frame.Children.Settle();
        throw;
    }
}
