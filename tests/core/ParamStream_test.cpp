#include "ParamStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AnsiStrings.h"
#include "Classes.h"
#include "FailingStream.h"
#include "SysUtils.h"
#include "TestData.h"

namespace {

using K = TParamValueKind;
using testsupport::HexBytes;

// Little-endian stream bytes, built field by field.
class TBytes {
public:
    TBytes& I32(int32_t value) {
        for (int i = 0; i < 4; ++i)
            FBytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        return *this;
    }
    TBytes& U8(uint8_t value) {
        FBytes.push_back(value);
        return *this;
    }
    TBytes& Name(const std::string& name) {
        I32(static_cast<int32_t>(name.size()));
        FBytes.insert(FBytes.end(), name.begin(), name.end());
        return *this;
    }
    TBytes& Hex(const std::string& hex) {
        const auto bytes = HexBytes(hex);
        FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
};

std::vector<uint8_t> Save(const TParamSection& section) {
    TMemoryStream stream;
    section.SaveToStream(stream);
    return stream.Bytes();
}

std::vector<uint8_t> Save(const TParamValue& value) {
    TMemoryStream stream;
    value.SaveToStream(stream);
    return stream.Bytes();
}

// Loads bytes into root; returns the stream position afterwards.
int64_t Load(TParamSection& root, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.Assign(bytes);
    root.LoadFromStream(stream);
    return stream.GetPosition();
}

// The same through a stream that is not a memory stream, read field by field.
int64_t LoadThrough(TParamSection& root, const std::vector<uint8_t>& bytes) {
    TMemoryStream memory;
    memory.Assign(bytes);
    testsupport::FailingStream stream(memory, 0);
    root.LoadFromStream(stream);
    return stream.GetPosition();
}

void ExpectLoadError(const std::vector<uint8_t>& bytes, const std::string& text) {
    for (const auto load : {Load, LoadThrough}) {
        TParamSection root;
        try {
            load(root, bytes);
            ADD_FAILURE() << "no error, expected: " << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), text);
        }
    }
}

const char* const kReadError = "Stream read error";

// The tree of the worked example: Integer A = 5 at the root, String S\N = "ab".
const char* const kWorkedExample = "01 00 00 00  01 00 00 00 41  01 05 00 00 00"
                                   "01 00 00 00  01 00 00 00 53"
                                   "01 00 00 00  01 00 00 00 4E  03 02 00 00 00 61 62  00 00 00 00";

TEST(ParamStream, EmptyRootIsEightZeroBytes) {
    const TParamSection root;
    EXPECT_EQ(Save(root), std::vector<uint8_t>(8, 0));
    TParamSection loaded;
    EXPECT_EQ(Load(loaded, std::vector<uint8_t>(8, 0)), 8);
    EXPECT_EQ(loaded.ValueCount() + loaded.SectionCount(), 0);
}

TEST(ParamStream, WorkedExampleBothWays) {
    TParamSection root;
    root.GetValue("S\\N", true, K::String).SetAsString("ab");
    root.GetValue("A", true, K::Integer).SetAsInteger(5);
    const std::vector<uint8_t> expected = HexBytes(kWorkedExample);
    ASSERT_EQ(expected.size(), 43u);
    EXPECT_EQ(Save(root), expected);
    EXPECT_EQ(root.StreamSize(), 43);

    TParamSection loaded;
    EXPECT_EQ(Load(loaded, expected), 43);
    EXPECT_EQ(loaded.ValueCount(), 1);
    EXPECT_EQ(loaded.ValueNames(0), "A");
    EXPECT_EQ(loaded.Values(0).Kind(), K::Integer);
    EXPECT_EQ(loaded.Values(0).GetAsInteger(), 5);
    ASSERT_EQ(loaded.SectionCount(), 1);
    const TParamSection& s = loaded.Sections(0);
    EXPECT_EQ(s.SelfPath(), "\\S\\");
    EXPECT_EQ(s.ValueNames(0), "N");
    EXPECT_EQ(s.Values(0).Kind(), K::String);
    EXPECT_EQ(s.Values(0).GetAsString(), "ab");
    EXPECT_EQ(s.SectionCount(), 0);
}

TEST(ParamStream, WritesInSortedOrder) {
    TParamSection root;
    root.GetValue("b", true, K::Integer);
    root.GetValue("A", true, K::Integer);
    root.GetSection("b", true);
    root.GetSection("A", true);
    EXPECT_EQ(Save(root), TBytes()
                              .I32(2)
                              .Name("A")
                              .U8(1)
                              .I32(0)
                              .Name("b")
                              .U8(1)
                              .I32(0)
                              .I32(2)
                              .Name("A")
                              .I32(0)
                              .I32(0)
                              .Name("b")
                              .I32(0)
                              .I32(0)
                              .Get());

    // A foreign stream in another order reads into sorted lists.
    TParamSection loaded;
    Load(loaded, TBytes().I32(2).Name("b").U8(1).I32(2).Name("A").U8(1).I32(1).I32(0).Get());
    EXPECT_EQ(loaded.ValueNames(0), "A");
    EXPECT_EQ(loaded.ValueNames(1), "b");
    EXPECT_EQ(loaded.ReadInteger("b", 0), 2);
}

TEST(ParamStream, ValuePayloads) {
    struct TCase {
        const char* Title;
        std::function<void(TParamValue&)> Fill;
        K Kind;
        const char* Bytes;
    };
    const TCase cases[] = {
        {"false", [](TParamValue&) {}, K::Boolean, "00 00000000"},
        {"true", [](TParamValue& v) { v.SetAsBoolean(true); }, K::Boolean, "00 FFFFFFFF"},
        {"integer", [](TParamValue& v) { v.SetAsInteger(-2); }, K::Integer, "01 FEFFFFFF"},
        {"float", [](TParamValue& v) { v.SetFloat(2.5); }, K::Float, "02 08000000 0000000000000440"},
        {"empty text", [](TParamValue&) {}, K::String, "03 00000000"},
        {"text", [](TParamValue& v) { v.SetAsString("ab"); }, K::String, "03 02000000 6162"},
        {"empty bytes", [](TParamValue&) {}, K::Binary, "04 00000000"},
        {"bytes", [](TParamValue& v) { v.SetBinaryFromString("01FF"); }, K::Binary, "04 02000000 01FF"},
        {"int64", [](TParamValue& v) { v.SetInt64(-2); }, K::Int64, "05 08000000 FEFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TParamValue value(c.Kind);
        c.Fill(value);
        const auto bytes = HexBytes(c.Bytes);
        EXPECT_EQ(Save(value), bytes);

        TMemoryStream stream;
        stream.Assign(bytes);
        const auto read = TParamValue::CreateFromStream(stream);
        EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(read->Kind(), c.Kind);
        EXPECT_EQ(read->GetAsString(), value.GetAsString());
        EXPECT_EQ(Save(*read), bytes);
    }
}

// Texts and bytes of a loaded section share blocks held by the section, up to a size. Each section
// starts its blocks with a payload of one size around the limits, and each payload has its own
// content, so that an overlap or an overrun shows.
TEST(ParamStream, PayloadsOfAnySizeStayApart) {
    const int sizes[] = {1, 255, 256, 257, 300, 511, 512, 513, 4000, 70000};
    const auto content = [](int size, int seed) {
        std::string bytes(static_cast<size_t>(size), '\0');
        for (int i = 0; i < size; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>('a' + (i + 7 * seed) % 26);
        return bytes;
    };
    TParamSection source;
    for (const int size : sizes) {
        TParamSection& section = source.GetSection("S" + std::to_string(size), true);
        section.GetValue("b", true, K::Binary).SetBinary(content(size, 1).data(), size);
        section.GetValue("s", true, K::String).SetAsString(content(size, 2));
        section.GetValue("t", true, K::String).SetAsString(content(size, 3));
    }
    const auto bytes = Save(source);
    for (const auto load : {Load, LoadThrough}) {
        TParamSection root;
        load(root, bytes);
        EXPECT_EQ(Save(root), bytes);

        // Replacing or removing a value leaves the others as they were; a copy shares nothing.
        for (const int size : sizes) {
            TParamSection& section = root.GetSection("S" + std::to_string(size), false);
            section.GetValue("b").SetBinary("\x01", 1);
            section.DestroyValue("s");
        }
        TParamSection copy;
        copy.LoadFromSection(root);
        root.Clear();
        for (const int size : sizes) {
            SCOPED_TRACE(size);
            const TParamSection& section = copy.GetSection("S" + std::to_string(size), false);
            ASSERT_EQ(section.ValueCount(), 2);
            EXPECT_EQ(section.ReadString("b", ""), "01");
            EXPECT_EQ(section.ReadString("t", ""), content(size, 3));
        }
    }
}

TEST(ParamStream, AnyNonZeroFlagReadsTrueAndIsKept) {
    TParamSection root;
    const auto bytes = TBytes().I32(1).Name("f").U8(0).I32(1).I32(0).Get();
    Load(root, bytes);
    EXPECT_TRUE(root.ReadBoolean("f", false));
    EXPECT_EQ(root.ReadString("f", ""), "True");
    EXPECT_EQ(root.GetValue("f").DataWord(), 1);
    EXPECT_EQ(Save(root), bytes);
}

TEST(ParamStream, OddButReadableEntries) {
    struct TCase {
        const char* Title;
        std::vector<uint8_t> Bytes;
        bool SameBytesBack;
        std::function<void(TParamSection&)> Check;
    };
    const TCase cases[] = {
        {"unknown kind keeps its word", TBytes().I32(1).Name("u").U8(9).Hex("01020304").I32(0).Get(), true,
         [](TParamSection& root) {
             const TParamValue& u = root.GetValue("u");
             EXPECT_EQ(static_cast<int>(u.Kind()), 9);
             EXPECT_EQ(u.DataWord(), 0x04030201);
             EXPECT_EQ(u.DataSize(), 0);
             EXPECT_EQ(u.GetAsString(), "");
         }},
        {"empty name", TBytes().I32(1).Name("").U8(1).I32(7).I32(1).Name("").I32(0).I32(0).Get(), true,
         [](TParamSection& root) {
             EXPECT_EQ(root.ValueNames(0), "");
             EXPECT_EQ(root.Values(0).GetAsInteger(), 7);
             EXPECT_EQ(root.Sections(0).SelfPath(), "\\\\");
         }},
        {"backslash in a name", TBytes().I32(0).I32(1).Name("a\\b").I32(1).Name("v").U8(1).I32(3).I32(0).Get(), true,
         [](TParamSection& root) {
             EXPECT_EQ(root.SectionNames(0), "a\\b");
             EXPECT_EQ(root.Sections(0).SelfPath(), "\\a\\b\\");
             EXPECT_EQ(root.Sections(0).ReadInteger("v", 0), 3);
             EXPECT_FALSE(root.SectionExists("a\\b"));
         }},
        {"negative text size carries no bytes",
         TBytes().I32(2).Name("s").U8(3).I32(-1).Name("t").U8(3).Name("x").I32(0).Get(), false,
         [](TParamSection& root) {
             EXPECT_EQ(root.GetValue("s").DataSize(), 0);
             EXPECT_EQ(root.ReadString("t", ""), "x");
         }},
        {"negative counts", TBytes().I32(-1).I32(-5).Get(), false,
         [](TParamSection& root) { EXPECT_EQ(root.ValueCount() + root.SectionCount(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TParamSection root;
        EXPECT_EQ(Load(root, c.Bytes), static_cast<int64_t>(c.Bytes.size()));
        c.Check(root);
        if (c.SameBytesBack) {
            EXPECT_EQ(Save(root), c.Bytes);
        }
    }
}

TEST(ParamStream, TrailingBytesAreNotRead) {
    auto bytes = HexBytes(kWorkedExample);
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    TParamSection root;
    EXPECT_EQ(Load(root, bytes), 43);
    EXPECT_EQ(root.ReadString("S\\N", ""), "ab");
}

TEST(ParamStream, ReadsAndWritesAtTheCurrentPosition) {
    TParamSection root;
    root.GetValue("A", true, K::Integer).SetAsInteger(5);
    TMemoryStream stream;
    stream.WriteBuffer("xyz", 3);
    root.SaveToStream(stream);
    EXPECT_EQ(stream.GetSize(), 3 + 18);
    stream.SetPosition(3);
    TParamSection loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.ReadInteger("A", 0), 5);
    EXPECT_EQ(stream.GetPosition(), 21);

    // Writing inside longer content overwrites without cutting it short.
    TMemoryStream longer;
    longer.Assign(std::vector<uint8_t>(100, 0xEE));
    longer.SetPosition(3);
    root.SaveToStream(longer);
    EXPECT_EQ(longer.GetPosition(), 21);
    EXPECT_EQ(longer.GetSize(), 100);
    EXPECT_EQ(longer.Bytes()[21], 0xEE);
}

TEST(ParamStream, EveryCutFails) {
    for (const auto& bytes :
         {HexBytes(kWorkedExample), testsupport::ReadBytes(testsupport::DataPath("settings/kestrel-1234.tree"))}) {
        for (size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            ExpectLoadError(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), kReadError);
        }
    }
    for (size_t length = 0; length < 5; ++length) {
        SCOPED_TRACE(length);
        TMemoryStream stream;
        stream.Assign(HexBytes("03 02000000 61"));
        stream.SetSize(static_cast<int64_t>(length));
        try {
            TParamValue::CreateFromStream(stream);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), kReadError);
        }
    }
}

TEST(ParamStream, DamagedLengthsFailBeforeAllocating) {
    const struct {
        const char* Title;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"negative name length", TBytes().I32(1).I32(-1).U8(1).I32(0).I32(0).Get()},
        {"huge name length", TBytes().I32(1).I32(0x7FFFFFFF).Hex("41 01 00000000 00000000").Get()},
        {"name one past the end", TBytes().I32(1).I32(10).Hex("41 01 00000000 00").Get()},
        {"huge text", TBytes().I32(1).Name("s").U8(3).I32(0x7FFFFFFF).Hex("6162").I32(0).Get()},
        {"huge bytes", TBytes().I32(1).Name("b").U8(4).I32(0x7FFFFFF0).I32(0).Get()},
        {"float of 4 bytes", TBytes().I32(1).Name("f").U8(2).I32(4).Hex("00000000").I32(0).Get()},
        {"float of 0 bytes", TBytes().I32(1).Name("f").U8(2).I32(0).I32(0).Get()},
        {"int64 of 16 bytes",
         TBytes().I32(1).Name("i").U8(5).I32(16).Hex("00000000000000000000000000000000").I32(0).Get()},
        {"int64 of -8 bytes", TBytes().I32(1).Name("i").U8(5).I32(-8).I32(0).Get()},
        {"huge value count", TBytes().I32(0x7FFFFFFF).Get()},
        {"huge section count", TBytes().I32(0).I32(0x7FFFFFFF).Get()},
        {"huge section name", TBytes().I32(0).I32(1).I32(0x40000000).I32(0).I32(0).Get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        ExpectLoadError(c.Bytes, kReadError);
    }
}

TEST(ParamStream, DuplicateNamesFail) {
    const struct {
        const char* Title;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"values", TBytes().I32(2).Name("x").U8(1).I32(1).Name("X").U8(1).I32(2).I32(0).Get()},
        {"values out of order",
         TBytes().I32(3).Name("x").U8(1).I32(1).Name("a").U8(1).I32(2).Name("X").U8(1).I32(3).I32(0).Get()},
        {"sections",
         TBytes().I32(1).Name("x").U8(1).I32(1).I32(2).Name("S").I32(0).I32(0).Name("s").I32(0).I32(0).Get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        ExpectLoadError(c.Bytes, "String list does not allow duplicates");
    }
    // What was read before the error stays.
    TParamSection root;
    EXPECT_THROW(Load(root, cases[0].Bytes), EStringListError);
    EXPECT_EQ(root.ValueCount(), 1);
    EXPECT_EQ(root.ReadInteger("x", 0), 1);
}

// A record of Integer values (value i holds i) and subsections (section i holds the value v = i),
// with the stream offset at which each entry, or part of one, is complete.
struct TFlatStream {
    std::vector<uint8_t> Bytes;
    std::vector<std::string> Values;
    std::vector<std::string> Sections;
    std::vector<size_t> ValueEnds;
    size_t SectionCountEnd = 0;
    std::vector<size_t> NameEnds;  // a section's name
    std::vector<size_t> InnerEnds; // its value v
    std::vector<size_t> SectionEnds;
};

TFlatStream Flat(const std::vector<std::string>& values, const std::vector<std::string>& sections) {
    TFlatStream flat;
    flat.Values = values;
    flat.Sections = sections;
    TBytes bytes;
    bytes.I32(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        bytes.Name(values[i]).U8(1).I32(static_cast<int32_t>(i));
        flat.ValueEnds.push_back(bytes.Get().size());
    }
    bytes.I32(static_cast<int32_t>(sections.size()));
    flat.SectionCountEnd = bytes.Get().size();
    for (size_t i = 0; i < sections.size(); ++i) {
        bytes.Name(sections[i]);
        flat.NameEnds.push_back(bytes.Get().size());
        bytes.I32(1).Name("v").U8(1).I32(static_cast<int32_t>(i));
        flat.InnerEnds.push_back(bytes.Get().size());
        bytes.I32(0);
        flat.SectionEnds.push_back(bytes.Get().size());
    }
    flat.Bytes = bytes.Get();
    return flat;
}

struct TOutcome {
    std::vector<uint8_t> Tree; // of what was read
    std::string Error;         // empty when the load succeeded
};

// Reading the first length bytes entry by entry into sorted lists, adding each entry as it comes:
// the end of the bytes or a name already there stops it.
TOutcome AddOneByOne(const TFlatStream& flat, size_t length) {
    TParamSection root;
    const auto stop = [&](const char* error) { return TOutcome{Save(root), error}; };
    const char* const duplicate = "String list does not allow duplicates";
    if (length < 4)
        return stop(kReadError);
    for (size_t i = 0; i < flat.Values.size(); ++i) {
        if (length < flat.ValueEnds[i])
            return stop(kReadError);
        if (root.ValueExists(flat.Values[i]))
            return stop(duplicate);
        root.GetValue(flat.Values[i], true, K::Integer).SetAsInteger(static_cast<int32_t>(i));
    }
    if (length < flat.SectionCountEnd)
        return stop(kReadError);
    for (size_t i = 0; i < flat.Sections.size(); ++i) {
        if (length < flat.NameEnds[i])
            return stop(kReadError);
        if (root.SectionExists(flat.Sections[i]))
            return stop(duplicate);
        TParamSection& child = root.GetSection(flat.Sections[i], true);
        if (length < flat.InnerEnds[i])
            return stop(kReadError);
        child.GetValue("v", true, K::Integer).SetAsInteger(static_cast<int32_t>(i));
        if (length < flat.SectionEnds[i])
            return stop(kReadError);
    }
    return stop("");
}

TOutcome LoadOutcome(int64_t (*load)(TParamSection&, const std::vector<uint8_t>&), const std::vector<uint8_t>& bytes) {
    TParamSection root;
    std::string error;
    try {
        load(root, bytes);
    } catch (const Exception& e) {
        error = e.Message();
    }
    return {Save(root), error};
}

// Names arrive in any order; duplicates (letter case aside) are likely.
std::vector<std::string> Arrivals(std::mt19937& random, size_t count) {
    static const char* const pool[] = {"a",
                                       "A",
                                       "b",
                                       "ab",
                                       "AB",
                                       "c",
                                       "Script1",
                                       "script1",
                                       "Script10",
                                       "z",
                                       "\xC6\xF3\xEA" /* Жук */,
                                       "\xE6\xF3\xEA" /* жук */,
                                       "_",
                                       "1"};
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(random() % 3 ? "n" + std::to_string(random() % 1000) : pool[random() % std::size(pool)]);
    switch (random() % 4) {
    case 0:
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return AnsiCompareText(a, b) < 0; });
        break;
    case 1:
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return AnsiCompareText(a, b) > 0; });
        break;
    case 2: // ascending, then descending
        std::sort(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count / 2),
                  [](const auto& a, const auto& b) { return AnsiCompareText(a, b) < 0; });
        std::sort(names.begin() + static_cast<std::ptrdiff_t>(count / 2), names.end(),
                  [](const auto& a, const auto& b) { return AnsiCompareText(a, b) > 0; });
        break;
    default:
        break;
    }
    return names;
}

TEST(ParamStream, AnyArrivalOrderLoadsAsAddingOneByOne) {
    std::mt19937 random(11);
    for (int round = 0; round < 150; ++round) {
        const TFlatStream flat = Flat(Arrivals(random, random() % 24), Arrivals(random, random() % 12));
        for (size_t length = 0; length <= flat.Bytes.size(); ++length) {
            const TOutcome expected = AddOneByOne(flat, length);
            const std::vector<uint8_t> bytes(flat.Bytes.begin(),
                                             flat.Bytes.begin() + static_cast<std::ptrdiff_t>(length));
            for (const auto load : {Load, LoadThrough}) {
                const TOutcome outcome = LoadOutcome(load, bytes);
                if (outcome.Error != expected.Error || outcome.Tree != expected.Tree) {
                    ADD_FAILURE() << "round " << round << ", " << length << " of " << flat.Bytes.size()
                                  << " bytes: error \"" << outcome.Error << "\", expected \"" << expected.Error << "\"";
                    return;
                }
            }
        }
    }
}

TEST(ParamStream, LoadNeedsAnEmptySection) {
    TMemoryStream stream;
    stream.Assign(HexBytes(kWorkedExample));
    for (const bool withValue : {true, false}) {
        SCOPED_TRACE(withValue ? "value" : "section");
        TParamSection root;
        if (withValue)
            root.GetValue("v", true, K::Integer);
        else
            root.GetSection("s", true);
        try {
            root.LoadFromStream(stream);
            ADD_FAILURE() << "no error";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message().rfind("Cannot load values, some value or section exist! (ParamStore.cpp, line ", 0),
                      0u)
                << e.Message();
        }
        EXPECT_EQ(stream.GetPosition(), 0) << "nothing read";
        EXPECT_EQ(root.ValueCount() + root.SectionCount(), 1);
    }
}

// Sections nested depth levels below the root, one value at the bottom.
std::vector<uint8_t> Nested(int depth) {
    TBytes exact;
    for (int i = 0; i < depth; ++i)
        exact.I32(0).I32(1).Name("n");
    exact.I32(1).Name("v").U8(1).I32(depth).I32(0);
    return exact.Get();
}

TEST(ParamStream, NestingIsBounded) {
    const int limit = TParamSection::kMaxStreamDepth;
    TParamSection root;
    const auto deepest = Nested(limit);
    EXPECT_EQ(Load(root, deepest), static_cast<int64_t>(deepest.size()));
    std::string path;
    for (int i = 0; i < limit; ++i)
        path += "n\\";
    EXPECT_EQ(root.ReadInteger(path + "v", 0), limit);
    EXPECT_EQ(Save(root), deepest);

    ExpectLoadError(Nested(limit + 1), kReadError);
    ExpectLoadError(Nested(100000), kReadError);
}

TEST(ParamStream, WriteFailureIsReported) {
    TParamSection root;
    root.GetValue("Text", true, K::String).SetAsString(std::string(100000, 'x'));
    root.GetValue("S\\x", true, K::Integer);
    for (const int64_t writable : {0, 10, 70000}) {
        SCOPED_TRACE(writable);
        TMemoryStream memory;
        testsupport::FailingStream stream(memory, writable);
        try {
            root.SaveToStream(stream);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Stream write error");
        }
    }
}

// The decoded trees: values and sections in file order, kinds by name, texts in UTF-8, bytes as hex.
void ExpectSameTree(const TParamSection& section, const nlohmann::json& expected) {
    SCOPED_TRACE(section.SelfPath());
    const auto& values = expected.at("values");
    ASSERT_EQ(section.ValueCount(), static_cast<int>(values.size()));
    for (int i = 0; i < section.ValueCount(); ++i) {
        const auto& e = values[static_cast<size_t>(i)];
        const TParamValue& value = section.Values(i);
        SCOPED_TRACE(e.at("name").get<std::string>());
        EXPECT_EQ(AnsiToUtf8(section.ValueNames(i)), e.at("name").get<std::string>());
        const std::string kind = e.at("kind").get<std::string>();
        ASSERT_EQ(ParamValueKindName(value.Kind()), kind);
        const auto& v = e.at("value");
        if (kind == "Boolean")
            EXPECT_EQ(value.GetAsBoolean(), v.get<bool>());
        else if (kind == "Integer")
            EXPECT_EQ(value.GetAsInteger(), v.get<int32_t>());
        else if (kind == "Int64")
            EXPECT_EQ(value.GetInt64(), v.get<int64_t>());
        else if (kind == "Float")
            EXPECT_EQ(value.GetFloat(), v.get<double>());
        else if (kind == "String")
            EXPECT_EQ(AnsiToUtf8(value.GetAsString()), v.get<std::string>());
        else
            EXPECT_EQ(value.GetAsString(), v.get<std::string>());
    }
    const auto& sections = expected.at("sections");
    ASSERT_EQ(section.SectionCount(), static_cast<int>(sections.size()));
    for (int i = 0; i < section.SectionCount(); ++i) {
        EXPECT_EQ(AnsiToUtf8(section.SectionNames(i)), sections[static_cast<size_t>(i)].at("name").get<std::string>());
        ExpectSameTree(section.Sections(i), sections[static_cast<size_t>(i)]);
    }
}

TEST(ParamStream, Fixtures) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::DataPath("settings"))) {
        if (entry.path().extension() != ".tree")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const auto bytes = testsupport::ReadBytes(entry.path());
        std::ifstream jsonFile(std::filesystem::path(entry.path()).replace_extension(".json"));
        ASSERT_TRUE(jsonFile.good());
        const nlohmann::json expected = nlohmann::json::parse(jsonFile);

        TParamSection root;
        EXPECT_EQ(Load(root, bytes), static_cast<int64_t>(bytes.size()));
        ExpectSameTree(root, expected);
        TParamSection throughStream;
        EXPECT_EQ(LoadThrough(throughStream, bytes), static_cast<int64_t>(bytes.size()));
        ExpectSameTree(throughStream, expected);
        EXPECT_EQ(Save(root), bytes);
        EXPECT_EQ(root.StreamSize(), static_cast<int64_t>(bytes.size()));

        TParamSection copy;
        copy.LoadFromSection(root);
        EXPECT_EQ(Save(copy), bytes);
        ++checked;
    }
    EXPECT_GE(checked, 2) << "fixtures missing";
}

TEST(ParamStream, FixtureHoldsThePasswordRecord) {
    TParamSection root;
    Load(root, testsupport::ReadBytes(testsupport::DataPath("settings/kestrel-1234.tree")));
    uint8_t record[96];
    EXPECT_EQ(root.GetValue("License\\Password").GetBinary(record, 96), 96);
    EXPECT_EQ(record[0], 0x0B);
    EXPECT_EQ(record[95], 0xC6);
}

} // namespace
