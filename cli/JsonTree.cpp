/*
 * Converts a parameter tree to JSON and back. Export walks the tree recursively: SectionToJson
 * gives each section its values and sections arrays, and ValueToJson writes each value's kind and
 * value, adding a word or bits key only where the plain value would lose information. Import
 * parses the text while TDuplicateKeyWatch observes every parse event. TJsonTreeReader then checks
 * the parsed document against the same form and writes the tree's binary stream form into a memory
 * stream, which TParamSection::LoadFromStream reads back as the result. Every failure is an
 * EJsonTreeError naming the JSON pointer of the offending place.
 */
#include "JsonTree.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <set>
#include <vector>

#include "AnsiStrings.h"
#include "Classes.h"

namespace {

// JSON numbers cannot hold non-finite values, so these exact texts stand for them on export, and
// ReadFloat accepts only these spellings.
constexpr const char* kNaNText = "NaN";
constexpr const char* kInfinityText = "Infinity";
constexpr const char* kMinusInfinityText = "-Infinity";

// Two upper-case digits per byte in order, e.g. bytes 0x0A 0xFF give "0AFF"; a size of 0 gives "".
std::string HexText(const uint8_t* data, int32_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(size) * 2);
    for (int32_t i = 0; i < size; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0x0F]);
    }
    return text;
}

// Both letter cases are accepted on reading; -1 tells ReadHex the character is not a digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

TJson FloatToJson(double number) {
    if (std::isnan(number))
        return kNaNText;
    if (std::isinf(number))
        return number > 0 ? kInfinityText : kMinusInfinityText;
    return number;
}

// Copies the raw bit pattern through memcpy, which keeps the NaN payload that a numeric conversion
// would not.
uint64_t DoubleBits(double number) {
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

// A NaN whose bits differ from this default quiet NaN gets an extra "bits" key on export.
const uint64_t kQuietNaNBits = DoubleBits(std::numeric_limits<double>::quiet_NaN());

// Most significant byte first, so the text reads as the 64-bit number in hex; ReadValue rebuilds
// the pattern by shifting in the bytes in the same order.
std::string BitsText(uint64_t bits) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    return HexText(bytes, 8);
}

} // namespace

TJson ValueToJson(const std::string& name, const TParamValue& value) {
    TJson json = TJson::object();
    json["name"] = AnsiToUtf8(name);
    const std::string_view kindName = ParamValueKindName(value.Kind());
    // A kind without a name is written as its number, which ReadValue accepts only from 6 to 255.
    if (kindName.empty())
        json["kind"] = static_cast<unsigned>(value.Kind());
    else
        json["kind"] = std::string(kindName);

    TJson& data = json["value"];
    switch (value.Kind()) {
    case TParamValueKind::Boolean:
        data = value.GetAsBoolean();
        // Only the words 0 and -1 follow from the boolean alone; any other stored word, e.g. 5, is
        // kept as "word": 5 next to "value": true.
        if (value.DataWord() != 0 && value.DataWord() != -1)
            json["word"] = value.DataWord();
        break;
    case TParamValueKind::Integer:
        data = value.DataWord();
        break;
    case TParamValueKind::Float: {
        const double number = value.GetFloat();
        data = FloatToJson(number);
        if (const uint64_t bits = value.GetFloatBits(); std::isnan(number) && bits != kQuietNaNBits)
            json["bits"] = BitsText(bits);
        break;
    }
    case TParamValueKind::String:
        data = AnsiToUtf8(
            std::string_view(reinterpret_cast<const char*>(value.DataBlock()), static_cast<size_t>(value.DataSize())));
        break;
    case TParamValueKind::Binary:
        data = HexText(value.DataBlock(), value.DataSize());
        break;
    case TParamValueKind::Int64:
        data = value.GetInt64();
        break;
    default:
        // Unknown kinds keep only their word, shown unsigned, so -1 appears as 4294967295; the
        // reader accepts both readings back.
        data = static_cast<uint32_t>(value.DataWord());
        break;
    }
    return json;
}

namespace {

// name is null only for the root, which therefore has no "name" key, matching the keys ReadSection
// demands of the root.
TJson SectionToJson(const TParamSection& section, const std::string* name) {
    TJson json = TJson::object();
    if (name)
        json["name"] = AnsiToUtf8(*name);
    TJson values = TJson::array();
    for (int i = 0; i < section.ValueCount(); ++i)
        values.push_back(ValueToJson(section.ValueNames(i), section.Values(i)));
    TJson sections = TJson::array();
    for (int i = 0; i < section.SectionCount(); ++i)
        sections.push_back(SectionToJson(section.Sections(i), &section.SectionNames(i)));
    json["values"] = std::move(values);
    json["sections"] = std::move(sections);
    return json;
}

// An empty pointer names the root.
[[noreturn]] void Fail(const std::string& pointer, const std::string& reason) {
    throw EJsonTreeError("Неверный JSON настроек, " + (pointer.empty() ? std::string("корень") : pointer) + ": " +
                         reason);
}

// Orders names by AnsiCompareText, so names differing only in letter case, e.g. "Foo" and "FOO",
// count as one and a second is rejected as a duplicate.
struct TAnsiLess {
    bool operator()(const std::string& a, const std::string& b) const { return AnsiCompareText(a, b) < 0; }
};

// Checks the JSON against the tree's form and writes the tree's stream form as it goes, so the
// section reader, not a second copy of its rules, builds the tree.
class TJsonTreeReader {
public:
    explicit TJsonTreeReader(TStream& out) : FOut(out) {}

    // Writes the stream form in this order: value count, each value, section count, then each
    // section's name followed by its own contents. LoadFromStream reads it in that order, so the
    // order of these writes cannot change.
    void ReadSection(const TJson& json, const std::string& pointer, bool isRoot, int depth) {
        if (!json.is_object())
            Fail(pointer, "ожидается объект раздела");
        if (isRoot)
            CheckKeys(json, pointer, {"values", "sections"});
        else
            CheckKeys(json, pointer, {"name", "values", "sections"});
        const TJson& values = ArrayAt(json, pointer, "values");
        const TJson& sections = ArrayAt(json, pointer, "sections");
        // A section at depth kMaxStreamDepth or deeper may still hold values but no subsections,
        // since the root counts as depth 0.
        if (!sections.empty() && depth >= TParamSection::kMaxStreamDepth)
            Fail(pointer + "/sections", "слишком глубокая вложенность разделов");

        WriteInt32(static_cast<int32_t>(values.size()));
        std::set<std::string, TAnsiLess> valueNames;
        for (size_t i = 0; i < values.size(); ++i)
            ReadValue(values[i], pointer + "/values/" + std::to_string(i), valueNames);

        WriteInt32(static_cast<int32_t>(sections.size()));
        std::set<std::string, TAnsiLess> sectionNames;
        for (size_t i = 0; i < sections.size(); ++i) {
            const std::string item = pointer + "/sections/" + std::to_string(i);
            if (!sections[i].is_object())
                Fail(item, "ожидается объект раздела");
            // The name goes out before the recursive call so it precedes that section's contents
            // in the stream.
            WriteName(ReadName(sections[i], item, sectionNames));
            ReadSection(sections[i], item, false, depth + 1);
        }
    }

private:
    // Validates one value and writes its name and body. Boolean words, NaN bits and foreign kinds
    // are written by hand, and the other cases go through TParamValue::SaveToStream.
    void ReadValue(const TJson& json, const std::string& pointer, std::set<std::string, TAnsiLess>& names) {
        if (!json.is_object())
            Fail(pointer, "ожидается объект значения");
        // "word" and "bits" pass this check for any kind; the checks below then allow each only
        // with its own kind.
        CheckKeys(json, pointer, {"name", "kind", "value"}, {"word", "bits"});
        const std::string name = ReadName(json, pointer, names);
        const TJson& kindJson = json.at("kind");
        const TJson& data = json.at("value");
        const std::string valuePointer = pointer + "/value";

        TParamValueKind kind{};
        if (kindJson.is_string()) {
            if (!TryParamValueKindFromName(kindJson.get_ref<const std::string&>(), kind))
                Fail(pointer + "/kind", "неизвестный вид значения " + kindJson.dump() +
                                            " (Boolean, Integer, Float, String, Binary, Int64 или код больше 5)");
            if (kind != TParamValueKind::Boolean && json.contains("word"))
                Fail(pointer, "лишний ключ \"word\": он бывает только у вида Boolean");
            if (kind != TParamValueKind::Float && json.contains("bits"))
                Fail(pointer, "лишний ключ \"bits\": он бывает только у вида Float");
        } else if (kindJson.is_number_integer() && !IsNegative(kindJson) && kindJson.get<uint64_t>() > 5 &&
                   kindJson.get<uint64_t>() <= 255) {
            // A foreign kind may carry only the three required keys.
            CheckKeys(json, pointer, {"name", "kind", "value"});
            // A foreign kind: only its 32-bit word is kept, exactly as the stream holds it.
            const int64_t word = IntegerIn(data, valuePointer, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<uint32_t>::max(), "32-битное слово");
            WriteName(name);
            const uint8_t code = static_cast<uint8_t>(kindJson.get<uint64_t>());
            FOut.WriteBuffer(&code, 1);
            WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(word)));
            return;
        } else {
            // Codes 0 to 5, negatives, fractions and other types end here, because the named kinds
            // must be given by name.
            Fail(pointer + "/kind",
                 "вид значения задаётся именем (Boolean, Integer, Float, String, Binary, Int64) или кодом от 6 до 255");
        }

        TParamValue value(kind);
        switch (kind) {
        case TParamValueKind::Boolean: {
            if (!data.is_boolean())
                Fail(valuePointer, "ожидается true или false");
            const auto word = json.find("word");
            if (word == json.end()) {
                value.SetAsBoolean(data.get<bool>());
                break;
            }
            // The stored word as it was: the stream form is written here, as the value has no
            // setter for a word other than the editor's own.
            const int32_t stored =
                static_cast<int32_t>(IntegerIn(*word, pointer + "/word", std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max(), "целое число"));
            // The word must agree with the flag: "value": true with word 0 fails, and false with
            // word 5 fails; any other int32 consistent with the flag is accepted.
            if ((stored != 0) != data.get<bool>())
                Fail(pointer + "/word",
                     "слово " + std::to_string(stored) + " не согласуется со значением " + data.dump());
            WriteName(name);
            const uint8_t code = static_cast<uint8_t>(kind);
            FOut.WriteBuffer(&code, 1);
            WriteInt32(stored);
            return;
        }
        case TParamValueKind::Integer:
            value.SetAsInteger(static_cast<int32_t>(IntegerIn(data, valuePointer, std::numeric_limits<int32_t>::min(),
                                                              std::numeric_limits<int32_t>::max(), "целое число")));
            break;
        case TParamValueKind::Int64:
            // The upper bound is the int64 maximum passed as unsigned, so the unsigned branch of
            // IntegerIn rejects anything beyond it.
            value.SetInt64(IntegerIn(data, valuePointer, std::numeric_limits<int64_t>::min(),
                                     static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), "целое число"));
            break;
        case TParamValueKind::Float: {
            const double number = ReadFloat(data, valuePointer);
            const auto bits = json.find("bits");
            if (bits == json.end()) {
                value.SetFloat(number);
                break;
            }
            // "bits" is accepted only beside "NaN", since only a NaN has bits that its value does
            // not fix.
            if (!std::isnan(number))
                Fail(pointer + "/bits", "биты задаются только для значения \"NaN\"");
            const std::vector<uint8_t> bytes = ReadHex(*bits, pointer + "/bits");
            uint64_t pattern = 0;
            for (uint8_t byte : bytes)
                pattern = pattern << 8 | byte;
            double stored = 0;
            std::memcpy(&stored, &pattern, sizeof stored);
            // More or fewer than eight bytes, or bits that do not form a NaN, are refused; the
            // size test also catches texts whose extra leading bytes were shifted out of pattern.
            if (bytes.size() != 8 || !std::isnan(stored))
                Fail(pointer + "/bits", "ожидаются 16 шестнадцатеричных цифр числа NaN");
            // Written as bytes: a NaN passed around as a double may lose its payload on some CPUs.
            WriteName(name);
            const uint8_t code = static_cast<uint8_t>(kind);
            FOut.WriteBuffer(&code, 1);
            // A size of 8 and then the bytes least significant first, the reverse of the order in
            // the JSON text.
            WriteInt32(8);
            uint8_t little[8];
            for (int i = 0; i < 8; ++i)
                little[i] = static_cast<uint8_t>(pattern >> (8 * i));
            FOut.WriteBuffer(little, 8);
            return;
        }
        case TParamValueKind::String:
            if (!data.is_string())
                Fail(valuePointer, "ожидается текст");
            // The UTF-8 text must convert to Windows-1251, or Fail reports why.
            value.SetAsString(AnsiText(data.get_ref<const std::string&>(), valuePointer));
            break;
        case TParamValueKind::Binary: {
            // An empty hex text gives a zero-length binary value.
            const std::vector<uint8_t> bytes = ReadHex(data, valuePointer);
            value.SetBinary(bytes.data(), static_cast<int32_t>(bytes.size()));
            break;
        }
        }
        WriteName(name);
        // The value writes its own kind and data after the name.
        value.SaveToStream(FOut);
    }

    static bool IsNegative(const TJson& json) {
        return json.is_number_integer() && !json.is_number_unsigned() && json.get<int64_t>() < 0;
    }

    // Unsigned JSON integers are compared only with high, and signed ones with low and, when
    // non-negative, with high; e.g. 3000000000 passes for a 32-bit word but fails for Integer.
    // Fractional numbers fail is_number_integer.
    static int64_t IntegerIn(const TJson& json, const std::string& pointer, int64_t low, uint64_t high,
                             const char* what) {
        const std::string range =
            std::string("ожидается ") + what + " от " + std::to_string(low) + " до " + std::to_string(high);
        if (!json.is_number_integer())
            Fail(pointer, range);
        if (json.is_number_unsigned()) {
            const uint64_t number = json.get<uint64_t>();
            if (number > high)
                Fail(pointer, range);
            return static_cast<int64_t>(number);
        }
        const int64_t number = json.get<int64_t>();
        if (number < low || (number >= 0 && static_cast<uint64_t>(number) > high))
            Fail(pointer, range);
        return number;
    }

    static double ReadFloat(const TJson& json, const std::string& pointer) {
        // Any JSON number, integer or not, is taken as a double.
        if (json.is_number())
            return json.get<double>();
        if (json.is_string()) {
            const std::string& text = json.get_ref<const std::string&>();
            if (text == kNaNText)
                return std::numeric_limits<double>::quiet_NaN();
            if (text == kInfinityText)
                return std::numeric_limits<double>::infinity();
            if (text == kMinusInfinityText)
                return -std::numeric_limits<double>::infinity();
        }
        // Fail never returns, so control does not fall off the end.
        Fail(pointer, "ожидается число или \"NaN\", \"Infinity\", \"-Infinity\"");
    }

    static std::vector<uint8_t> ReadHex(const TJson& json, const std::string& pointer) {
        if (!json.is_string())
            Fail(pointer, "ожидается шестнадцатеричный текст");
        const std::string& text = json.get_ref<const std::string&>();
        // An odd length is rejected before any digit is read.
        if (text.size() % 2 != 0)
            Fail(pointer, "нечётное число шестнадцатеричных цифр");
        std::vector<uint8_t> bytes(text.size() / 2);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const int high = HexDigit(text[2 * i]);
            const int low = HexDigit(text[2 * i + 1]);
            if (high < 0 || low < 0)
                Fail(pointer, "не шестнадцатеричная цифра в позиции " + std::to_string(high < 0 ? 2 * i : 2 * i + 1));
            bytes[i] = static_cast<uint8_t>(high * 16 + low);
        }
        return bytes;
    }

    static std::string AnsiText(const std::string& utf8, const std::string& pointer) {
        const TAnsiCheck check = CheckUtf8ForAnsi(utf8);
        if (!check)
            Fail(pointer, AnsiCheckMessage(check));
        return Utf8ToAnsi(utf8);
    }

    static std::string ReadName(const TJson& object, const std::string& pointer,
                                std::set<std::string, TAnsiLess>& names) {
        const std::string namePointer = pointer + "/name";
        const auto it = object.find("name");
        if (it == object.end())
            Fail(pointer, "нет ключа \"name\"");
        if (!it->is_string())
            Fail(namePointer, "ожидается текст");
        std::string name = AnsiText(it->get_ref<const std::string&>(), namePointer);
        // The set is per list: values and sections have separate sets, so a value and a section
        // may share a name.
        if (!names.insert(name).second)
            Fail(namePointer, "имя \"" + it->get_ref<const std::string&>() +
                                  "\" уже есть в этом списке (имена сравниваются без учёта регистра)");
        return name;
    }

    // Every key of keys is required; those of optional are allowed besides them.
    static void CheckKeys(const TJson& object, const std::string& pointer, std::initializer_list<const char*> keys,
                          std::initializer_list<const char*> optional = {}) {
        // Missing keys are reported before unexpected ones.
        for (const char* key : keys)
            if (!object.contains(key))
                Fail(pointer, std::string("нет ключа \"") + key + "\"");
        for (const auto& [key, item] : object.items()) {
            bool known = false;
            for (const char* allowed : optional)
                known = known || key == allowed;
            for (const char* expected : keys)
                known = known || key == expected;
            if (!known)
                Fail(pointer, "лишний ключ \"" + key + "\"");
        }
    }

    static const TJson& ArrayAt(const TJson& object, const std::string& pointer, const char* key) {
        // at() cannot throw here because CheckKeys has already required the key.
        const TJson& array = object.at(key);
        if (!array.is_array())
            Fail(pointer + "/" + key, "ожидается массив");
        return array;
    }

    // Little-endian, e.g. 1 becomes 01 00 00 00.
    void WriteInt32(int32_t number) {
        const uint32_t bits = static_cast<uint32_t>(number);
        const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
        FOut.WriteBuffer(bytes, 4);
    }

    // A length prefix and then the raw ANSI bytes, with no terminator.
    void WriteName(const std::string& name) {
        WriteInt32(static_cast<int32_t>(name.size()));
        FOut.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
    }

    TStream& FOut;
};

// The parser keeps the last of two equal keys without a word; the form allows no such object, so
// the keys are watched while parsing and the first repetition is reported with its place.
class TDuplicateKeyWatch {
public:
    // Always returns true, so the callback never drops anything from the parsed result. An opening
    // bracket counts as an item of the enclosing array before its own frame is pushed, and a key
    // event records the current key of the innermost object. E.g. {"a":[{"x":1,"x":2}]} reports
    // the second "x" at "/a/0".
    bool operator()(int, TJson::parse_event_t event, TJson& parsed) {
        switch (event) {
        case TJson::parse_event_t::object_start:
        case TJson::parse_event_t::array_start:
            CountArrayItem();
            FStack.push_back({event == TJson::parse_event_t::object_start, {}, {}, -1});
            break;
        case TJson::parse_event_t::object_end:
        case TJson::parse_event_t::array_end:
            if (!FStack.empty())
                FStack.pop_back();
            break;
        case TJson::parse_event_t::key:
            if (!FStack.empty() && parsed.is_string()) {
                TFrame& frame = FStack.back();
                frame.Key = parsed.get<std::string>();
                // Only the first repetition is kept; later ones do not overwrite it.
                if (!frame.Keys.insert(frame.Key).second && FFirstDuplicate.empty())
                    FFirstDuplicate = Pointer() + ": повторяющийся ключ \"" + frame.Key + "\"";
            }
            break;
        case TJson::parse_event_t::value:
            CountArrayItem();
            break;
        }
        return true;
    }

    // "<pointer>: <reason>" of the first repeated key, empty when there was none.
    const std::string& FirstDuplicate() const { return FFirstDuplicate; }

private:
    // Key holds the last key seen in an object frame, and Index the position of the last item in
    // an array frame, starting at -1 so the first item is 0.
    struct TFrame {
        bool Object;
        std::set<std::string> Keys;
        std::string Key;
        long Index;
    };

    void CountArrayItem() {
        if (!FStack.empty() && !FStack.back().Object)
            ++FStack.back().Index;
    }

    // The pointer of the object whose key repeats (the innermost frame).
    std::string Pointer() const {
        std::string pointer;
        // The innermost frame is left out because it is the object holding the repeated key, not a
        // step of the path to it.
        for (size_t i = 0; i + 1 < FStack.size(); ++i)
            pointer += "/" + (FStack[i].Object ? EscapePointer(FStack[i].Key) : std::to_string(FStack[i].Index));
        return pointer.empty() ? "корень" : pointer;
    }

    // JSON pointer escaping: "~" becomes "~0" and "/" becomes "~1", one character at a time, so
    // the two never interfere.
    static std::string EscapePointer(const std::string& key) {
        std::string escaped;
        for (char c : key) {
            if (c == '~')
                escaped += "~0";
            else if (c == '/')
                escaped += "~1";
            else
                escaped += c;
        }
        return escaped;
    }

    std::vector<TFrame> FStack;
    std::string FFirstDuplicate;
};

} // namespace

TJson TreeToJson(const TParamSection& root) {
    return SectionToJson(root, nullptr);
}

std::string TreeToJsonText(const TParamSection& root) {
    // Indented by one space, with a final line end.
    return TreeToJson(root).dump(1) + "\n";
}

std::unique_ptr<TParamSection> JsonTextToTree(std::string_view text) {
    TJson json;
    // The callback passed to parse may be copied, so the watch lives behind a shared pointer that
    // every copy shares and that stays readable after parsing.
    auto watch = std::make_shared<TDuplicateKeyWatch>();
    try {
        json = TJson::parse(text.begin(), text.end(), [watch](int depth, TJson::parse_event_t event, TJson& parsed) {
            return (*watch)(depth, event, parsed);
        });
    } catch (const nlohmann::json::exception& e) {
        throw EJsonTreeError(std::string("Неверный JSON: ") + e.what());
    }
    // A repeated key is reported only after the whole text has parsed.
    if (!watch->FirstDuplicate().empty())
        throw EJsonTreeError("Неверный JSON настроек, " + watch->FirstDuplicate());

    TMemoryStream stream;
    // The reader fails on the first mismatch, before the stream is ever loaded.
    TJsonTreeReader(stream).ReadSection(json, "", true, 0);
    // Rewound so LoadFromStream reads from the start of what was just written.
    stream.SetPosition(0);
    auto root = std::make_unique<TParamSection>();
    root->LoadFromStream(stream);
    return root;
}
