// export and import: the JSON form of the tree, its exact round trip and what import refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "AnsiStrings.h"
#include "CliTestSupport.h"
#include "JsonTree.h"
#include "ParamStore.h"
#include "PasswordRecord.h"
#include "SettingsFile.h"

using clitest::RunTool;
using clitest::TRunResult;
using clitest::TSettingsCopy;
using testsupport::DataPath;

namespace {

// Builds the argument list for a run against the copy's settings file. The file option and the
// stdin-password flag come before the command words, so every run made through it must supply the
// password as the first line of standard input.
std::vector<std::string> On(const TSettingsCopy& copy, std::vector<std::string> command) {
    std::vector<std::string> args{"--file", copy.File(), "--password-stdin"};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

// With no target named, export writes to standard output. A non-zero status is recorded as a test
// failure together with the tool's error text, but the output is still returned so the caller can
// go on comparing.
std::string Export(const TSettingsCopy& copy) {
    const TRunResult result = RunTool(On(copy, {"export"}), "1234\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    return result.Out;
}

// Writes the JSON text to in.json beside the copy, byte for byte with no re-encoding, so tests can
// also feed text that is not valid UTF-8. The result is returned unchecked so that refusal tests
// can inspect the status and error text.
TRunResult ImportText(const TSettingsCopy& copy, const std::string& json) {
    const std::string file = copy.Path("in.json");
    testsupport::WriteBytes(file, std::vector<uint8_t>(json.begin(), json.end()));
    return RunTool(On(copy, {"import", file}), "1234\n");
}

// 192 hex digits spell 96 bytes. The test below uses this to put a record value into the JSON that
// differs from the one in the file.
std::string Hex96(char digit) {
    return std::string(192, digit);
}

} // namespace

TEST(CliExport, ToStandardOutputOrAFileIsTheReferenceJson) {
    TSettingsCopy copy;
    // Standard output must equal the reference JSON exactly, byte for byte.
    EXPECT_EQ(Export(copy), clitest::KestrelJson());

    const std::string file = copy.Path("out.json");
    // Pre-filling the target shows that export replaces an existing file rather than appending to
    // it or refusing.
    testsupport::WriteBytes(file, {'o', 'l', 'd'});
    const TRunResult result = RunTool(On(copy, {"export", file}), "1234\n");
    ASSERT_EQ(result.Status, 0) << result.Err;
    // When a target file is named, nothing goes to standard output.
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(clitest::ReadText(file), clitest::KestrelJson());
}

TEST(CliExport, ThenImportReproducesTheFileBytes) {
    TSettingsCopy copy;
    // The copy starts out as this reference file, so its bytes are exactly what the import must
    // restore.
    const std::vector<uint8_t> original = testsupport::ReadBytes(DataPath("settings/kestrel-1234.dat"));
    const std::string file = copy.Path("out.json");
    ASSERT_EQ(RunTool(On(copy, {"export", file}), "1234\n").Status, 0);
    // Spoil the file first, so the import has to bring everything back.
    ASSERT_EQ(RunTool(On(copy, {"delete", "APIKey"}), "1234\n").Status, 0);
    ASSERT_EQ(RunTool(On(copy, {"set", "New\\Value", "1"}), "1234\n").Status, 0);
    // Guard: without a real change to the file, the final equality would prove nothing.
    ASSERT_NE(copy.Bytes(), original);

    const TRunResult result = RunTool(On(copy, {"import", file}), "1234\n");
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Import replaces the whole tree rather than merging: New\Value must be gone and APIKey back,
    // down to identical file bytes.
    EXPECT_EQ(copy.Bytes(), original);
}

TEST(CliImport, FromStandardInputAfterThePasswordLine) {
    TSettingsCopy copy;
    // With "-" as the input name, the JSON is read from the same standard input stream, after the
    // password line.
    const TRunResult result =
        RunTool(On(copy, {"import", "-"}), "1234\n" + clitest::ReadText(DataPath("settings/empty-root.json")));
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Everything is gone but the password record.
    const auto tree = LoadSettingsFile(copy.File(), TKestrelSettingsHelper::Seed);
    EXPECT_EQ(tree->ValueCount(), 0);
    ASSERT_EQ(tree->SectionCount(), 1);
    EXPECT_EQ(tree->GetSection("License", false).ValueCount(), 1);
    // The password still opens the file after import, so the surviving record is the file's own
    // one.
    EXPECT_EQ(RunTool(On(copy, {"get", "License\\Password"}), "1234\n").Status, 0);
}

TEST(CliImport, EveryKindRoundTripsExactly) {
    TSettingsCopy copy;
    // Every named kind is tested at its edges, plus two numeric kinds that have no name (7 and
    // 255). Names and strings carry non-ASCII text that must map to the file's single-byte
    // encoding.
    const std::string json = R"({
 "values": [
  {"name": "", "kind": "String", "value": ""},
  {"name": "b0", "kind": "Boolean", "value": false},
  {"name": "b1", "kind": "Boolean", "value": true},
  {"name": "bin", "kind": "Binary", "value": "00ab10FF"},
  {"name": "binEmpty", "kind": "Binary", "value": ""},
  {"name": "f1", "kind": "Float", "value": 0.1},
  {"name": "f2", "kind": "Float", "value": -0.0},
  {"name": "f3", "kind": "Float", "value": 5e-324},
  {"name": "f4", "kind": "Float", "value": 1.7976931348623157e308},
  {"name": "f5", "kind": "Float", "value": "NaN"},
  {"name": "f6", "kind": "Float", "value": "-Infinity"},
  {"name": "f7", "kind": "Float", "value": 3},
  {"name": "i1", "kind": "Integer", "value": -2147483648},
  {"name": "i2", "kind": "Integer", "value": 2147483647},
  {"name": "l1", "kind": "Int64", "value": -9223372036854775808},
  {"name": "l2", "kind": "Int64", "value": 9223372036854775807},
  {"name": "s", "kind": "String", "value": "Ёлка\t\"№\" \\ \u0098€"},
  {"name": "x7", "kind": 7, "value": 4294967295},
  {"name": "x255", "kind": 255, "value": -1}
 ],
 "sections": [
  {"name": "Пустой", "values": [], "sections": [
   {"name": "Back\\slash", "values": [{"name": "v", "kind": "Integer", "value": 1}], "sections": []}
  ]}
 ]
})";
    const TRunResult result = ImportText(copy, json);
    ASSERT_EQ(result.Status, 0) << result.Err;

    const auto tree = LoadSettingsFile(copy.File(), TKestrelSettingsHelper::Seed);
    // Linear search by exact name. It throws rather than returning a reference to nothing, so a
    // missing value fails the test instead of crashing it.
    const auto value = [&](const char* name) -> const TParamValue& {
        for (int i = 0; i < tree->ValueCount(); ++i)
            if (tree->ValueNames(i) == name)
                return tree->Values(i);
        throw std::runtime_error(std::string("no value ") + name);
    };
    // true without a word field is stored as the word -1, with all bits set.
    EXPECT_EQ(value("b1").DataWord(), -1);
    // Binary hex is read case-insensitively ("00ab10FF") and reads back in upper case.
    EXPECT_EQ(value("bin").GetAsString(), "00AB10FF");
    EXPECT_EQ(value("binEmpty").DataSize(), 0);
    // 0.1 must come back as the exact same double, so import must parse decimal text to the
    // nearest double.
    EXPECT_EQ(value("f1").GetFloat(), 0.1);
    // -0.0 compares equal to 0.0, so the sign bit is checked directly.
    EXPECT_TRUE(std::signbit(value("f2").GetFloat()));
    EXPECT_EQ(value("f3").GetFloat(), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(value("f4").GetFloat(), std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isnan(value("f5").GetFloat()));
    EXPECT_EQ(value("f6").GetFloat(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(value("i1").GetAsInteger(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(value("l1").GetInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(value("l2").GetInt64(), std::numeric_limits<int64_t>::max());
    // The expected bytes are the single-byte forms of the UTF-8 input; tab, quote and backslash
    // pass through unchanged.
    EXPECT_EQ(value("s").GetAsString(), "\xA8\xEB\xEA\xE0\t\"\xB9\" \\ \x98\x88");
    // Numeric kinds are kept as given. x7's value 4294967295 is stored as the word -1, the same 32
    // bits read as signed.
    EXPECT_EQ(static_cast<int>(value("x7").Kind()), 7);
    EXPECT_EQ(value("x7").DataWord(), -1);
    EXPECT_EQ(static_cast<int>(value("x255").Kind()), 255);
    // Section lookup takes names in the file's encoding, so the UTF-8 literal is converted first.
    const TParamSection& empty = tree->GetSection(Utf8ToAnsi("Пустой"), false);
    EXPECT_EQ(empty.ValueCount(), 0);
    // The backslash is kept inside the section name rather than being split as a path separator,
    // unlike the New\Value path given on the command line.
    EXPECT_EQ(empty.SectionNames(0), "Back\\slash");
    const TParamSection& inner = empty.Sections(0);
    EXPECT_EQ(inner.Values(0).GetAsInteger(), 1);

    // Export gives the same content back, in the tree's order, and importing that is a fixed point.
    const std::string exported = Export(copy);
    const TJson again = TJson::parse(exported);
    // The same name lookup as above, applied to the exported JSON array.
    const auto exportedValue = [&](const char* name) -> const TJson& {
        for (const TJson& item : again["values"])
            if (item["name"] == name)
                return item;
        throw std::runtime_error(std::string("no exported value ") + name);
    };
    EXPECT_EQ(again["values"][0]["name"], ""); // file order: the empty name sorts first
    EXPECT_EQ(exportedValue("bin")["value"], "00AB10FF");
    // The exported number must parse back to exactly 0.1, so export must write enough digits for a
    // round trip.
    EXPECT_EQ(exportedValue("f1")["value"].get<double>(), 0.1);
    // Non-finite floats are written as strings, because JSON numbers cannot hold them.
    EXPECT_EQ(exportedValue("f5")["value"], "NaN");
    EXPECT_EQ(exportedValue("f6")["value"], "-Infinity");
    EXPECT_EQ(exportedValue("l1")["value"].get<int64_t>(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(exportedValue("x7")["kind"], 7);
    // Words of numeric kinds are exported as unsigned 32-bit numbers. x7, imported as 4294967295,
    // and x255, imported as -1, both come out as 4294967295. So only the stored bits survive, not
    // the input spelling.
    EXPECT_EQ(exportedValue("x7")["value"], 4294967295u);
    EXPECT_EQ(exportedValue("x255")["value"], 4294967295u);
    const std::vector<uint8_t> bytes = copy.Bytes();
    ASSERT_EQ(ImportText(copy, exported).Status, 0);
    // Comparing file bytes catches any drift in value order, name encoding or value bits between
    // the two imports.
    EXPECT_EQ(copy.Bytes(), bytes);
}

// Words and NaN payloads that plain JSON cannot say travel in extra fields, so that export and
// import keep every stored bit.
TEST(CliImport, BooleanWordsAndNaNPayloadsRoundTripBitForBit) {
    TSettingsCopy copy;
    // b1 and bMin are true values whose stored word is not -1. The three NaNs differ only in their
    // bit patterns.
    const std::string json = R"({
 "values": [
  {"name": "b1", "kind": "Boolean", "value": true, "word": 1},
  {"name": "bMin", "kind": "Boolean", "value": true, "word": -2147483648},
  {"name": "bTrue", "kind": "Boolean", "value": true},
  {"name": "nQuiet", "kind": "Float", "value": "NaN"},
  {"name": "nSignalling", "kind": "Float", "value": "NaN", "bits": "7FF0000000000001"},
  {"name": "nNegative", "kind": "Float", "value": "NaN", "bits": "FFF8000000000000"}
 ],
 "sections": []
})";
    ASSERT_EQ(ImportText(copy, json).Status, 0);
    const auto tree = LoadSettingsFile(copy.File(), TKestrelSettingsHelper::Seed);
    // Reads the raw 64-bit pattern, because NaNs compare unequal and cannot be checked by value.
    const auto bits = [&](const char* name) { return tree->GetValue(name).GetFloatBits(); };
    EXPECT_EQ(tree->GetValue("b1").DataWord(), 1);
    EXPECT_EQ(tree->GetValue("bMin").DataWord(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(tree->GetValue("bTrue").DataWord(), -1);
    // A NaN given without bits gets the quiet pattern 0x7FF8000000000000.
    EXPECT_EQ(bits("nQuiet"), 0x7FF8000000000000u);
    EXPECT_EQ(bits("nSignalling"), 0x7FF0000000000001u);
    EXPECT_EQ(bits("nNegative"), 0xFFF8000000000000u);

    const TJson exported = TJson::parse(Export(copy));
    // For each value, names the extra key its export must carry and the expected content.
    const struct {
        const char* Name;
        const char* Key;
        TJson Expected; // null: the key is absent
    } fields[] = {
        {"b1", "word", 1},
        {"bMin", "word", -2147483648LL},
        {"bTrue", "word", nullptr},
        {"nQuiet", "bits", nullptr},
        {"nSignalling", "bits", "7FF0000000000001"},
        {"nNegative", "bits", "FFF8000000000000"},
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.Name);
        const auto item = std::find_if(exported["values"].begin(), exported["values"].end(),
                                       [&](const TJson& value) { return value["name"] == field.Name; });
        ASSERT_NE(item, exported["values"].end());
        // A missing key is turned into JSON null, so one comparison covers both the present and
        // the absent cases of the table.
        EXPECT_EQ(item->contains(field.Key) ? (*item)[field.Key] : TJson(nullptr), field.Expected);
    }
    const std::vector<uint8_t> bytes = copy.Bytes();
    // Re-importing the exported JSON, serialized again by dump(), must give identical bytes. This
    // shows that word and bits carry every stored bit.
    ASSERT_EQ(ImportText(copy, exported.dump()).Status, 0);
    EXPECT_EQ(copy.Bytes(), bytes);

    // The extra fields must agree with the value and belong to their kind.
    const struct {
        const char* Value;
        const char* Message;
    } refused[] = {
        {R"({"name": "b", "kind": "Boolean", "value": false, "word": 1})",
         "/values/0/word: слово 1 не согласуется со значением false"},
        {R"({"name": "b", "kind": "Boolean", "value": true, "word": 4294967295})",
         "/values/0/word: ожидается целое число от -2147483648 до 2147483647"},
        {R"({"name": "f", "kind": "Float", "value": 1.5, "bits": "7FF0000000000001"})",
         "/values/0/bits: биты задаются только для значения \"NaN\""},
        {R"({"name": "f", "kind": "Float", "value": "NaN", "bits": "3FF0000000000000"})",
         "/values/0/bits: ожидаются 16 шестнадцатеричных цифр числа NaN"},
        {R"({"name": "f", "kind": "Float", "value": "NaN", "bits": "7FF00001"})",
         "/values/0/bits: ожидаются 16 шестнадцатеричных цифр числа NaN"},
        {R"({"name": "s", "kind": "String", "value": "x", "word": 1})",
         "/values/0: лишний ключ \"word\": он бывает только у вида Boolean"},
        {R"({"name": "i", "kind": "Integer", "value": 1, "bits": "00"})",
         "/values/0: лишний ключ \"bits\": он бывает только у вида Float"},
    };
    // Each case is wrapped as the only root value, so every message path starts with /values/0.
    // The exact error text is checked, including its fixed prefix and the trailing newline, along
    // with status 1.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Value);
        const TRunResult result = ImportText(copy, std::string(R"({"values": [)") + c.Value + R"(], "sections": []})");
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, std::string("Неверный JSON настроек, ") + c.Message + "\n");
    }
    // None of the refused imports touched the file, so import checks the extra fields before
    // anything is written.
    EXPECT_EQ(copy.Bytes(), bytes);
}

TEST(CliImport, KeepsTheFilesPasswordRecord) {
    // The JSON's record gives way to the file's own.
    TSettingsCopy copy;
    // The reference JSON is taken to hold the password record as the first value of its first
    // section; that value is overwritten here.
    TJson json = TJson::parse(clitest::KestrelJson());
    json["sections"][0]["values"][0]["value"] = Hex96('A');
    ASSERT_EQ(ImportText(copy, json.dump()).Status, 0);
    // The file's bytes equal the reference file's, so the record value from the JSON was ignored.
    EXPECT_EQ(copy.Bytes(), testsupport::ReadBytes(DataPath("settings/kestrel-1234.dat")));

    // A file without a record stays without one, whatever the JSON holds.
    TSettingsCopy open("settings/empty-root.dat");
    const std::string file = open.Path("in.json");
    testsupport::WriteBytes(file, testsupport::ReadBytes(DataPath("settings/kestrel-1234.json")));
    // There is no password option or standard input here, because this file has no record.
    ASSERT_EQ(RunTool({"--file", open.File(), "import", file}).Status, 0);
    const auto tree = LoadSettingsFile(open.File(), TKestrelSettingsHelper::Seed);
    // The record present in the JSON is not created, while ordinary values such as APIKey are
    // imported.
    EXPECT_FALSE(tree->ValueExists(PasswordValuePath));
    EXPECT_EQ(tree->ReadString("APIKey", ""), "Zq5LuVnN7tGz7MuY1rDi");
}

TEST(CliImport, RefusesJsonOfAnotherFormSayingWhereAndChangesNothing) {
    // Each case pairs refused JSON with text the error must contain: the parse-error prefix, or
    // the path to the offending node. The cases include duplicate keys, wrong case in kind names,
    // value ranges, names that clash only by letter case at the second entry, characters with no
    // single-byte form, and an overflowing 1e999, which is refused at parse time.
    const struct {
        const char* Json;
        const char* Where; // expected in the message
    } cases[] = {
        {"{", "Неверный JSON"},
        {"", "Неверный JSON"},
        {R"({"values": [], "sections": []} x)", "Неверный JSON"},
        {"[]", "корень"},
        {R"({"values": []})", "нет ключа \"sections\""},
        {R"({"values": [], "sections": [], "name": "root"})", "лишний ключ \"name\""},
        {R"({"values": [], "values": [], "sections": []})", "повторяющийся ключ \"values\""},
        {R"({"values": {}, "sections": []})", "/values: "},
        {R"({"values": [1], "sections": []})", "/values/0: "},
        {R"({"values": [{"name": "a", "kind": "Integer"}], "sections": []})", "нет ключа \"value\""},
        {R"({"values": [{"name": "a", "kind": "Integer", "value": 1, "note": ""}], "sections": []})",
         "лишний ключ \"note\""},
        {R"({"values": [{"name": 5, "kind": "Integer", "value": 1}], "sections": []})", "/values/0/name"},
        {R"({"values": [{"name": "a", "kind": "Text", "value": "x"}], "sections": []})", "/values/0/kind"},
        {R"({"values": [{"name": "a", "kind": "integer", "value": 1}], "sections": []})", "/values/0/kind"},
        {R"({"values": [{"name": "a", "kind": 3, "value": "x"}], "sections": []})", "/values/0/kind"},
        {R"({"values": [{"name": "a", "kind": 256, "value": 0}], "sections": []})", "/values/0/kind"},
        {R"({"values": [{"name": "a", "kind": 7, "value": 4294967296}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Boolean", "value": "true"}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Boolean", "value": 1}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Integer", "value": 2147483648}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Integer", "value": 1.5}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Integer", "value": "1"}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Int64", "value": 9223372036854775808}], "sections": []})",
         "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Float", "value": "1.5"}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Float", "value": 1e999}], "sections": []})", "Неверный JSON"},
        {R"({"values": [{"name": "a", "kind": "String", "value": null}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Binary", "value": "ABC"}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "Binary", "value": "0G"}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "a", "kind": "String", "value": "😀"}], "sections": []})", "U+1F600"},
        {R"({"values": [{"name": "ключ", "kind": "String", "value": "中"}], "sections": []})", "/values/0/value"},
        {R"({"values": [{"name": "日本", "kind": "String", "value": "x"}], "sections": []})", "/values/0/name"},
        {R"({"values": [{"name": "Ключ", "kind": "String", "value": "1"},
                        {"name": "КЛЮЧ", "kind": "Integer", "value": 2}], "sections": []})",
         "/values/1/name"},
        {R"({"values": [], "sections": [{"name": "S", "values": [], "sections": []},
                                        {"name": "s", "values": [], "sections": []}]})",
         "/sections/1/name"},
        {R"({"values": [], "sections": [{"values": [], "sections": []}]})", "/sections/0: нет ключа \"name\""},
        {R"({"values": [], "sections": [{"name": "S", "values": [], "sections": [
             {"name": "T", "values": [{"name": "v", "kind": "Int64", "value": true}], "sections": []}]}]})",
         "/sections/0/sections/0/values/0/value"},
    };
    TSettingsCopy copy;
    const std::vector<uint8_t> before = copy.Bytes();
    // All cases run on the same copy; each must exit with status 1 and name where the input went
    // wrong.
    for (const auto& c : cases) {
        const TRunResult result = ImportText(copy, c.Json);
        EXPECT_EQ(result.Status, 1) << c.Json;
        EXPECT_NE(result.Err.find(c.Where), std::string::npos) << c.Json << "\n" << result.Err;
    }
    // Checked once at the end: no refused import changed the file at any point.
    EXPECT_EQ(copy.Bytes(), before);
}

TEST(CliImport, ByteStreamsThatAreNotUtf8AreRefused) {
    TSettingsCopy copy;
    const auto before = copy.Bytes();
    // "Привет" in Windows-1251 bytes inside the JSON text: not UTF-8.
    const TRunResult result = ImportText(
        copy, "{\"values\": [{\"name\": \"a\", \"kind\": \"String\", \"value\": \"\xCF\xF0\xE8\"}], \"sections\": []}");
    // The raw bytes fail UTF-8 decoding and are reported as invalid JSON, rather than being read
    // as single-byte text.
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("Неверный JSON"), std::string::npos) << result.Err;
    EXPECT_EQ(copy.Bytes(), before);
}

TEST(CliImport, NestingDeeperThanTheFileAllowsIsRefused) {
    // Builds a root holding depth nested sections, each the only child of the one above it. It
    // closes the sections depth times, then closes the root.
    const auto nested = [](int depth) {
        std::string json = R"({"values": [], "sections": [)";
        for (int i = 0; i < depth; ++i)
            json += R"({"name": "s", "values": [], "sections": [)";
        for (int i = 0; i < depth; ++i)
            json += "]}";
        return json + "]}";
    };
    TSettingsCopy copy;
    // kMaxStreamDepth levels must be accepted; one level more must be refused with a nesting
    // message.
    const TRunResult deepest = ImportText(copy, nested(TParamSection::kMaxStreamDepth));
    EXPECT_EQ(deepest.Status, 0) << deepest.Err;
    // The snapshot is taken after the deepest accepted import, so the refused one is measured
    // against that state.
    const auto before = copy.Bytes();
    const TRunResult tooDeep = ImportText(copy, nested(TParamSection::kMaxStreamDepth + 1));
    EXPECT_EQ(tooDeep.Status, 1);
    EXPECT_NE(tooDeep.Err.find("вложенность"), std::string::npos) << tooDeep.Err;
    EXPECT_EQ(copy.Bytes(), before);
}

TEST(CliImport, MissingInputFileFailsWithoutChange) {
    TSettingsCopy copy;
    const auto before = copy.Bytes();
    // none.json is never created; the run must fail with non-empty error text and leave the file
    // untouched.
    const TRunResult result = RunTool(On(copy, {"import", copy.Path("none.json")}), "1234\n");
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err, "");
    EXPECT_EQ(copy.Bytes(), before);
}
