// The settings commands in-process: show, get, set, delete, passwd, init and the password gate.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "AnsiStrings.h"
#include "CliTestSupport.h"
#include "ParamStore.h"
#include "PasswordRecord.h"
#include "SettingsFile.h"

using clitest::RunTool;
using clitest::TRunResult;
using clitest::TSettingsCopy;
using testsupport::DataPath;
using testsupport::ReadBytes;

namespace {

// The exact standard error text every command prints after a wrong password.
const char* const kWrongPassword = "Неверный пароль!\n";

// The command line with the file and the password taken from standard input.
std::vector<std::string> On(const TSettingsCopy& copy, std::vector<std::string> command) {
    // The global options go before the command here; CliUsage below checks that they may also
    // follow it.
    std::vector<std::string> args{"--file", copy.File(), "--password-stdin"};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

// The password line goes to standard input with its line end. The result keeps the tool's trailing
// line break.
std::string Get(const TSettingsCopy& copy, const std::string& path, const std::string& password = "1234") {
    const TRunResult result = RunTool(On(copy, {"get", path}), password + "\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    return result.Out;
}

// Loads the copy directly with the plug-in seed, bypassing the tool, to check what the tool wrote.
std::unique_ptr<TParamSection> LoadCopy(const TSettingsCopy& copy) {
    return LoadSettingsFile(copy.File(), TKestrelSettingsHelper::Seed);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// show and get

TEST(CliShow, JsonIsTheReferenceJsonByteForByte) {
    // The JSON must match the reference byte for byte, and nothing may go to standard error.
    TSettingsCopy copy;
    const TRunResult result = RunTool(On(copy, {"show", "--json"}), "1234\n");
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, clitest::KestrelJson());
    EXPECT_EQ(result.Err, "");
}

TEST(CliShow, ListingIndentsSectionsAndQuotesText) {
    TSettingsCopy copy;
    const TRunResult result = RunTool(On(copy, {"show"}), "1234\n");
    ASSERT_EQ(result.Status, 0) << result.Err;
    // rfind with position 0 returning 0 checks that the listing starts with these two lines. The
    // finds below check Cyrillic text, Int64, Boolean and an indented Binary value inside a
    // section.
    EXPECT_EQ(result.Out.rfind("ActionDiscountCode: Integer = 103\nAPIKey: String = \"Zq8WfLmN3vRc7XbK5sPd\"\n", 0), 0u)
        << result.Out;
    EXPECT_NE(result.Out.find("\nPointOfContact: String = \"Ресторан №5\"\n"), std::string::npos);
    EXPECT_NE(result.Out.find("\nClearingCardCode: Int64 = 9000000000000000001\n"), std::string::npos);
    EXPECT_NE(result.Out.find("\nWriteLog: Boolean = True\nLicense\\\n  Password: Binary = 0B30557A"),
              std::string::npos);
}

TEST(CliShow, ListingEscapesLineBreaksInText) {
    TSettingsCopy copy;
    TParamSection root;
    // The tree written here has no password record, so show runs without --password-stdin. The
    // expected listing escapes the line break as \n, quotes as \" and the backslash as \\.
    root.GetValue("Note", true, TParamValueKind::String).SetAsString("a\nb \"c\" \\");
    SaveSettingsFile(copy.File(), root, TKestrelSettingsHelper::Seed);
    const TRunResult result = RunTool({"--file", copy.File(), "show"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "Note: String = \"a\\nb \\\"c\\\" \\\\\"\n");
}

TEST(CliGet, PrintsTheValueTextOnOneLine) {
    TSettingsCopy copy;
    const struct {
        const char* Path;
        const char* Text;
    } cases[] = {
        {"APIKey", "Zq5LuVnN7tGz7MuY1rDi\n"},
        {"pointofcontact", "Ресторан №5\n"}, // names ignore letter case, text comes back as UTF-8
        {"\\CleanOldOrders", "True\n"},
        {"ClearingCardCode", "9000000000000000001\n"},
        {"License\\Password\\",
         "0B30557A9FC4E90E33587DA2C7EC11365B80A5CAEF14395E83A8CDF2173C618681DC9BDB52D04DC20036DBD8313ED055FB20456A8FB"
         "4D9FE23486D92B7DC01264B7095BADF04294E7398BDE2072C51769BC0E50A2F54799EC3E80D32577CA1C6\n"},
    };
    // The cases cover names matched regardless of letter case, leading and trailing backslashes in
    // a path, and text returned as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(Get(copy, c.Path), c.Text) << c.Path;
}

// What get prints, set takes back to the same value; --json shows any text unambiguously.
TEST(CliGet, OutputThatSetTakesBackToTheSameValue) {
    TSettingsCopy copy;
    TParamSection root;
    // The values include the largest double, a sum with no exact short form and the smallest
    // negative denormal, so printing must be exact enough to read back the same bits.
    const double floats[] = {std::numeric_limits<double>::max(), 0.1 + 0.2, -std::numeric_limits<double>::denorm_min(),
                             1.5, 1e20};
    for (size_t i = 0; i < std::size(floats); ++i)
        root.GetValue("F" + std::to_string(i), true, TParamValueKind::Float).SetFloat(floats[i]);
    root.GetValue("Lines", true, TParamValueKind::String).SetAsString("a\r\nb\n");
    SaveSettingsFile(copy.File(), root, TKestrelSettingsHelper::Seed);

    for (size_t i = 0; i < std::size(floats); ++i) {
        const std::string name = "F" + std::to_string(i);
        SCOPED_TRACE(name);
        const TRunResult got = RunTool({"--file", copy.File(), "get", name});
        ASSERT_EQ(got.Status, 0) << got.Err;
        // The trailing line break is cut before the text is given to set.
        const std::string text = got.Out.substr(0, got.Out.size() - 1);
        const TRunResult set = RunTool({"--file", copy.File(), "set", name, text});
        ASSERT_EQ(set.Status, 0) << text << ": " << set.Err;
        const double back = LoadCopy(copy)->GetValue(name).GetFloat();
        // memcmp compares bit patterns, so even the sign of the negative denormal must survive the
        // round trip.
        EXPECT_EQ(std::memcmp(&back, &floats[i], sizeof back), 0) << text;
    }
    EXPECT_EQ(RunTool({"--file", copy.File(), "get", "F3"}).Out, "1.5\n"); // the editor's text where it suffices
    // The largest double prints with all its digits and an uppercase E exponent.
    EXPECT_EQ(RunTool({"--file", copy.File(), "get", "F0"}).Out, "1.7976931348623157E308\n");

    // --json escapes the carriage return and line feed, which the plain form would print raw.
    const TRunResult json = RunTool({"--file", copy.File(), "get", "--json", "Lines"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    EXPECT_EQ(json.Out, "{\"kind\":\"String\",\"value\":\"a\\r\\nb\\n\"}\n");
}

TEST(CliGet, MissingOrMalformedPathFailsWithStatus1) {
    TSettingsCopy copy;
    // The paths are an unknown value, an unknown value in a section, an unknown section, a value
    // used as a section, an empty path element, a bare separator, and a name with characters
    // outside the code page. Each must give status 1 and no output.
    for (const char* path : {"Nope", "License\\Nope", "Nope\\APIKey", "APIKey\\Deeper", "A\\\\x", "\\", "Ключ😀"}) {
        const TRunResult result = RunTool(On(copy, {"get", path}), "1234\n");
        EXPECT_EQ(result.Status, 1) << path;
        EXPECT_EQ(result.Out, "") << path;
        EXPECT_NE(result.Err, "") << path;
    }
}

// ---------------------------------------------------------------------------------------------
// set and delete

TEST(CliSet, StoresTextThroughTheValueKind) {
    TSettingsCopy copy;
    const struct {
        std::vector<std::string> Args;
        const char* Path;
        const char* Text;
        TParamValueKind Kind;
    } cases[] = {
        {{"ProxyPort", "8080"}, "ProxyPort", "8080\n", TParamValueKind::Integer},
        {{"ProxyPort", "-1", "--kind", "String"}, "ProxyPort", "-1\n", TParamValueKind::Integer}, // kind only creates
        {{"Extra\\Flag", "true", "--kind", "Boolean"}, "extra\\flag", "True\n", TParamValueKind::Boolean},
        {{"Extra\\Big", "-9223372036854775808", "--kind", "int64"},
         "Extra\\Big",
         "-9223372036854775808\n",
         TParamValueKind::Int64},
        {{"Extra\\Ratio", "2.5", "--kind", "Float"}, "Extra\\Ratio", "2.5\n", TParamValueKind::Float},
        {{"Extra\\Blob", "00ab10", "--kind", "Binary"}, "Extra\\Blob", "00AB10\n", TParamValueKind::Binary},
        {{"Extra\\Hex", "$7FFFFFFF", "--kind", "Integer"}, "Extra\\Hex", "2147483647\n", TParamValueKind::Integer},
        {{"Приветствие", "Добрый день"}, "ПРИВЕТСТВИЕ", "Добрый день\n", TParamValueKind::String},
        {{"GuestIdPrefix", ""}, "GuestIdPrefix", "\n", TParamValueKind::String},
    };
    // All cases run on the same copy in order, so later ones see the changes of earlier ones.
    for (const auto& c : cases) {
        std::vector<std::string> command{"set"};
        command.insert(command.end(), c.Args.begin(), c.Args.end());
        const TRunResult result = RunTool(On(copy, command), "1234\n");
        ASSERT_EQ(result.Status, 0) << c.Path << ": " << result.Err;
        EXPECT_EQ(Get(copy, c.Path), c.Text) << c.Path;
        // The path is passed through Utf8ToAnsi before the lookup in the directly loaded tree.
        EXPECT_EQ(LoadCopy(copy)->GetValue(Utf8ToAnsi(c.Path)).Kind(), c.Kind) << c.Path;
    }
    // The other values and the password record are untouched.
    EXPECT_EQ(Get(copy, "APIKey"), "Zq5LuVnN7tGz7MuY1rDi\n");
}

TEST(CliSet, RefusesTextTheKindCannotHoldAndLeavesTheFile) {
    TSettingsCopy copy;
    const std::vector<uint8_t> before = copy.Bytes();
    // Status 1 cases fail on content: numbers out of range or malformed, a trailing blank, "yes"
    // or "1" for a Boolean, bad Binary digits, a second decimal point, text outside the code page,
    // the password record under any spelling of its path, and an empty path element. Status 64
    // cases are an unknown kind and a missing value.
    const struct {
        std::vector<std::string> Args;
        int Status;
    } cases[] = {
        {{"ProxyPort", "abc"}, 1},
        {{"ProxyPort", "2147483648"}, 1},
        {{"ProxyPort", "12 "}, 1},
        {{"UseProxy", "yes"}, 1},
        {{"UseProxy", "1"}, 1},
        {{"ClearingCardCode", "9223372036854775808"}, 1},
        {{"New", "ABC", "--kind", "Binary"}, 1},
        {{"New", "0G", "--kind", "Binary"}, 1},
        {{"New", "1.5.2", "--kind", "Float"}, 1},
        {{"APIKey", "ключ 😀"}, 1},
        {{"License\\Password", "00"}, 1},
        {{"\\license\\PASSWORD\\", "00", "--kind", "Binary"}, 1},
        {{"A\\\\B", "1"}, 1},
        {{"New", "1", "--kind", "Text"}, 64},
        {{"New"}, 64},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command{"set"};
        command.insert(command.end(), c.Args.begin(), c.Args.end());
        const TRunResult result = RunTool(On(copy, command), "1234\n");
        EXPECT_EQ(result.Status, c.Status) << c.Args[0] << ": " << result.Err;
        EXPECT_NE(result.Err, "") << c.Args[0];
    }
    // After all refusals the bytes are unchanged, so no failed set wrote anything.
    EXPECT_EQ(copy.Bytes(), before);
}

TEST(CliDelete, RemovesTheValueOnly) {
    TSettingsCopy copy;
    // The name is matched regardless of letter case. The neighbouring value and the password
    // record must remain.
    ASSERT_EQ(RunTool(On(copy, {"delete", "apikey"}), "1234\n").Status, 0);
    const auto tree = LoadCopy(copy);
    EXPECT_FALSE(tree->ValueExists("APIKey"));
    EXPECT_TRUE(tree->ValueExists("APIURL"));
    EXPECT_TRUE(tree->ValueExists(PasswordValuePath));

    const std::vector<uint8_t> before = copy.Bytes();
    // Deleting the value again, deleting a section, deleting the password record, and a path under
    // a missing section all fail with status 1 and leave the bytes as they were.
    for (const char* path : {"APIKey", "License", "License\\Password", "Nope\\x"}) {
        const TRunResult result = RunTool(On(copy, {"delete", path}), "1234\n");
        EXPECT_EQ(result.Status, 1) << path;
        EXPECT_NE(result.Err, "") << path;
    }
    EXPECT_EQ(copy.Bytes(), before);
}

// ---------------------------------------------------------------------------------------------
// The password gate

TEST(CliPassword, WrongPasswordFailsEveryCommandAndChangesNothing) {
    TSettingsCopy copy;
    const std::vector<uint8_t> before = copy.Bytes();
    const std::string json = copy.Path("in.json");
    testsupport::WriteBytes(json, ReadBytes(DataPath("settings/empty-root.json")));
    // Every command, reading or writing, goes through the password check.
    const std::vector<std::vector<std::string>> commands = {
        {"show"},   {"show", "--json"}, {"get", "APIKey"}, {"set", "APIKey", "x"}, {"delete", "APIKey"},
        {"export"}, {"import", json},   {"passwd"},
    };
    // Letter case counts; an entry the code page cannot hold cannot match either.
    for (const char* password : {"12345", "", "123", "1234 ", "１２３４"}) {
        for (const auto& command : commands) {
            // The second line gives passwd a new password to take if the check let it through.
            const TRunResult result = RunTool(On(copy, command), std::string(password) + "\nabcd\n");
            EXPECT_EQ(result.Status, 1) << command[0] << " with '" << password << "'";
            EXPECT_EQ(result.Err, kWrongPassword) << command[0];
            EXPECT_EQ(result.Out, "") << command[0];
        }
    }
    EXPECT_EQ(copy.Bytes(), before);
}

TEST(CliPassword, StdinWithoutAPasswordLineFails) {
    TSettingsCopy copy;
    // Empty input holds no password line at all, so the command fails without output.
    const TRunResult result = RunTool(On(copy, {"get", "APIKey"}), "");
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err, "");
}

TEST(CliPassword, WindowsLineEndOfThePasswordLineIsNotPartOfIt) {
    TSettingsCopy copy;
    // The carriage return before the line feed is dropped, so "1234" still matches.
    const TRunResult result = RunTool(On(copy, {"get", "ProxyPort"}), "1234\r\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "3128\n");
}

TEST(CliPassword, AskedOnTheTerminalWithoutStdinOption) {
    TSettingsCopy copy;
    // One answer and no prompts yet. Exactly one prompt must be shown, with this text.
    clitest::TFakeTerminal terminal{{"1234"}, {}};
    const TRunResult result = clitest::RunWithTerminal({"--file", copy.File(), "get", "ProxyPort"}, terminal);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "3128\n");
    EXPECT_EQ(terminal.Prompts, std::vector<std::string>{"Введите пароль: "});
}

TEST(CliPassword, NoTerminalIsAUsageErrorAndEndOfInputASilentCancel) {
    TSettingsCopy copy;
    clitest::TFakeTerminal none;
    none.NoTerminal = true;
    // With no terminal and no --password-stdin the status is 64, and the message names that
    // option.
    const TRunResult noTerminal = clitest::RunWithTerminal({"--file", copy.File(), "show"}, none);
    EXPECT_EQ(noTerminal.Status, 64);
    EXPECT_NE(noTerminal.Err.find("--password-stdin"), std::string::npos);

    clitest::TFakeTerminal closed; // no answers: the user typed end of input
    const TRunResult cancelled = clitest::RunWithTerminal({"--file", copy.File(), "show"}, closed);
    EXPECT_EQ(cancelled.Status, 1);
    EXPECT_EQ(cancelled.Out, "");
    EXPECT_EQ(cancelled.Err, "");
}

TEST(CliPassword, FileWithoutARecordOpensWithoutAsking) {
    // empty-root.dat holds no password record, so it is read without any prompt.
    TSettingsCopy copy("settings/empty-root.dat");
    clitest::TFakeTerminal terminal;
    const TRunResult result = clitest::RunWithTerminal({"--file", copy.File(), "show", "--json"}, terminal);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, clitest::ReadText(DataPath("settings/empty-root.json")));
    EXPECT_TRUE(terminal.Prompts.empty());
}

TEST(CliPassword, DamagedRecordIsADamagedFile) {
    TSettingsCopy copy;
    const struct {
        TParamValueKind Kind;
        const char* Text;
    } records[] = {
        {TParamValueKind::String, "1234"}, {TParamValueKind::Binary, "0B30557A"}, // a record cut short
    };
    // A String record, and a Binary record much shorter than a real one, both make the file count
    // as damaged (status 2) rather than as a wrong password.
    for (const auto& record : records) {
        TParamSection root;
        root.GetValue(PasswordValuePath, true, record.Kind).SetAsString(record.Text);
        SaveSettingsFile(copy.File(), root, TKestrelSettingsHelper::Seed);
        const TRunResult result = RunTool(On(copy, {"show"}), "1234\n");
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err.rfind("Испорчен файл настроек", 0), 0u) << result.Err;
    }
}

// ---------------------------------------------------------------------------------------------
// Missing and damaged files

TEST(CliSettingsFile, MissingUnreadableOrDamagedFileGivesStatus2) {
    TSettingsCopy copy;
    const std::vector<uint8_t> good = copy.Bytes();
    const std::string missing = copy.Path("none.dat");
    std::filesystem::create_directory(copy.Path("folder.dat"));

    // The damage cases are a cut to 300 bytes, an empty file, one byte flipped at offset 200, and
    // the unscrambled tree stored as the file. Each gives status 2 with the message starting
    // "Испорчен файл настроек".
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged = {
        {"cut.dat", std::vector<uint8_t>(good.begin(), good.begin() + 300)},
        {"empty.dat", {}},
        {"flipped.dat",
         [&] {
             auto bytes = good;
             bytes[200] ^= 0x5A;
             return bytes;
         }()},
        {"plain.dat", testsupport::ReadBytes(DataPath("settings/kestrel-1234.tree"))},
    };
    for (const auto& [name, bytes] : damaged) {
        testsupport::WriteBytes(copy.Path(name), bytes);
        const TRunResult result = RunTool({"--file", copy.Path(name), "--password-stdin", "show"}, "1234\n");
        EXPECT_EQ(result.Status, 2) << name;
        EXPECT_EQ(result.Err.rfind("Испорчен файл настроек", 0), 0u) << name << ": " << result.Err;
        EXPECT_EQ(result.Out, "") << name;
    }
    // A missing file and a folder with a settings file name both fail with status 2, even for set,
    // and the missing file is not created.
    for (const std::string& file : {missing, copy.Path("folder.dat")}) {
        const TRunResult result = RunTool({"--file", file, "--password-stdin", "set", "A", "1"}, "1234\n");
        EXPECT_EQ(result.Status, 2) << file;
        EXPECT_NE(result.Err, "") << file;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(CliSettingsFile, ReadingCommandsLeaveTheFileAsItWas) {
    TSettingsCopy copy;
    const auto before = copy.Bytes();
    // The modification time is checked as well, since rewriting identical bytes would still pass
    // the byte comparison.
    const auto modified = std::filesystem::last_write_time(copy.File());
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"show"}, {"show", "--json"}, {"get", "APIKey"}, {"export"}})
        ASSERT_EQ(RunTool(On(copy, command), "1234\n").Status, 0) << command[0];
    EXPECT_EQ(copy.Bytes(), before);
    EXPECT_EQ(std::filesystem::last_write_time(copy.File()), modified);
}

// ---------------------------------------------------------------------------------------------
// passwd and init

TEST(CliPasswd, NewPasswordFromStdinReplacesTheOld) {
    TSettingsCopy copy;
    // The second input line is the new password. Afterwards it opens the file, and the old one
    // gets the wrong-password error.
    ASSERT_EQ(RunTool(On(copy, {"passwd"}), "1234\nНовый пароль\n").Status, 0);
    EXPECT_EQ(Get(copy, "ProxyPort", "Новый пароль"), "3128\n");
    EXPECT_EQ(RunTool(On(copy, {"get", "ProxyPort"}), "1234\n").Err, kWrongPassword);
    // Only the record changed.
    clitest::TSettingsCopy original;
    // With the password record removed from both trees, their serialized forms must be equal, so
    // passwd changed nothing else.
    auto tree = LoadCopy(copy);
    tree->DestroyValue(PasswordValuePath);
    auto reference = LoadCopy(original);
    reference->DestroyValue(PasswordValuePath);
    TMemoryStream a;
    TMemoryStream b;
    tree->SaveToStream(a);
    reference->SaveToStream(b);
    EXPECT_EQ(a.Bytes(), b.Bytes());
}

TEST(CliPasswd, TerminalAsksCurrentThenNewTwice) {
    // The answers go current, new, repeat. A mismatch or a too-short new password fails. Blanks
    // and Cyrillic letters count as characters, so four Cyrillic letters pass though they are
    // eight UTF-8 bytes. A missing repeat cancels with no message.
    const struct {
        std::deque<std::string> Answers;
        int Status;
        const char* Err;
    } cases[] = {
        {{"1234", "abcd", "abcd"}, 0, ""},
        {{"1234", "abcd", "abcD"}, 1, "Пароли не совпадают\n"},
        {{"1234", "abc", "xyz"}, 1, "Слишком короткий пароль\n"}, // length is checked first
        {{"1234", "    ", "    "}, 0, ""},                        // blanks count
        {{"1234", "абвг", "абвг"}, 0, ""},                        // four characters, eight bytes of UTF-8
        {{"1234", "abcd"}, 1, ""},                                // cancelled at the repeat
        {{"4321"}, 1, kWrongPassword},
    };
    for (const auto& c : cases) {
        TSettingsCopy copy;
        const auto before = copy.Bytes();
        clitest::TFakeTerminal terminal{c.Answers, {}};
        const TRunResult result = clitest::RunWithTerminal({"--file", copy.File(), "passwd"}, terminal);
        EXPECT_EQ(result.Status, c.Status) << c.Answers.size() << ": " << result.Err;
        EXPECT_EQ(result.Err, c.Err);
        // On success all three prompts appear in order and the new password opens the file. On any
        // failure the file is byte for byte as before.
        if (c.Status == 0) {
            EXPECT_EQ(terminal.Prompts,
                      (std::vector<std::string>{"Введите пароль: ", "Новый пароль: ", "Повторите пароль: "}));
            EXPECT_EQ(Get(copy, "ProxyPort", c.Answers[1]), "3128\n");
        } else {
            EXPECT_EQ(copy.Bytes(), before);
        }
    }
}

TEST(CliPasswd, RefusesUnfitNewPasswordsFromStdin) {
    TSettingsCopy copy;
    const auto before = copy.Bytes();
    // From standard input the new password is the second line. A short one, a missing line and one
    // with a character outside Windows-1251 all fail with status 1.
    const struct {
        const char* Input;
        const char* Err;
    } cases[] = {
        {"1234\nabc\n", "Слишком короткий пароль\n"},
        {"1234\n", nullptr},          // no line for the new password
        {"1234\nпароль😀\n", nullptr}, // not representable in Windows-1251
    };
    for (const auto& c : cases) {
        const TRunResult result = RunTool(On(copy, {"passwd"}), c.Input);
        EXPECT_EQ(result.Status, 1) << c.Input;
        if (c.Err)
            EXPECT_EQ(result.Err, c.Err);
        else
            EXPECT_NE(result.Err, "");
    }
    EXPECT_EQ(copy.Bytes(), before);
}

TEST(CliPasswd, GivesAFileWithoutARecordItsFirstPassword) {
    TSettingsCopy copy("settings/empty-root.dat");
    // Scripts send two lines whatever the file; the first is not used here.
    ASSERT_EQ(RunTool(On(copy, {"passwd"}), "\nsecret\n").Status, 0);
    EXPECT_TRUE(LoadCopy(copy)->ValueExists(PasswordValuePath));
    EXPECT_EQ(RunTool(On(copy, {"show"}), "wrong\n").Status, 1);
    EXPECT_EQ(RunTool(On(copy, {"show"}), "secret\n").Status, 0);

    // A script that sends only the new password gets an error, not a password it did not mean.
    TSettingsCopy open("settings/empty-root.dat");
    const auto before = open.Bytes();
    // With a single line there is no second line for the new password, so the run fails and the
    // file stays as it was.
    EXPECT_EQ(RunTool(On(open, {"passwd"}), "secret\n").Status, 1);
    EXPECT_EQ(open.Bytes(), before);
}

TEST(CliInit, CreatesAFileHoldingOnlyAPasswordRecord) {
    testsupport::TempDir dir;
    const std::string file = dir.File("krsettings.dat");
    const TRunResult result = RunTool({"--file", file, "--password-stdin", "init"}, "Пароль\n");
    ASSERT_EQ(result.Status, 0) << result.Err;

    const auto tree = LoadSettingsFile(file, TKestrelSettingsHelper::Seed);
    // The new tree holds only the License section with one Binary value of 96 bytes, the password
    // record.
    ASSERT_EQ(tree->ValueCount(), 0);
    ASSERT_EQ(tree->SectionCount(), 1);
    const TParamSection& license = tree->GetSection("License", false);
    EXPECT_EQ(license.SectionCount(), 0);
    ASSERT_EQ(license.ValueCount(), 1);
    EXPECT_EQ(license.Values(0).Kind(), TParamValueKind::Binary);
    EXPECT_EQ(license.Values(0).DataSize(), 96);

    EXPECT_EQ(RunTool({"--file", file, "--password-stdin", "show"}, "Пароль\n").Status, 0);
    // Letter case counts: the lower-case spelling of the same word is refused.
    EXPECT_EQ(RunTool({"--file", file, "--password-stdin", "show"}, "пароль\n").Status, 1);
}

TEST(CliInit, TerminalAsksTwice) {
    testsupport::TempDir dir;
    const std::string file = dir.File("krsettings.dat");
    clitest::TFakeTerminal terminal{{"abcd", "abce"}, {}};
    // Different answers stop init before any file is written; matching answers then create the
    // file.
    EXPECT_EQ(clitest::RunWithTerminal({"--file", file, "init"}, terminal).Err, "Пароли не совпадают\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    clitest::TFakeTerminal again{{"abcd", "abcd"}, {}};
    EXPECT_EQ(clitest::RunWithTerminal({"--file", file, "init"}, again).Status, 0);
    EXPECT_EQ(RunTool({"--file", file, "--password-stdin", "get", "License\\Password"}, "abcd\n").Status, 0);
}

TEST(CliInit, RefusesToOverwriteAndToTakeAShortPassword) {
    TSettingsCopy copy;
    const auto before = copy.Bytes();
    // init refuses an existing file even with a fitting password. A short password is refused
    // before a new file is created.
    const TRunResult existing = RunTool(On(copy, {"init"}), "abcdef\n");
    EXPECT_EQ(existing.Status, 1);
    EXPECT_NE(existing.Err, "");
    EXPECT_EQ(copy.Bytes(), before);

    const std::string fresh = copy.Path("new.dat");
    const TRunResult shortPassword = RunTool({"--file", fresh, "--password-stdin", "init"}, "abc\n");
    EXPECT_EQ(shortPassword.Status, 1);
    EXPECT_EQ(shortPassword.Err, "Слишком короткий пароль\n");
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// ---------------------------------------------------------------------------------------------
// Usage

TEST(CliUsage, WrongUsageGivesStatus64AndHelpStatus0) {
    // The cases are no command, an unknown command, get without a path, an unknown show option,
    // codec without or with an incomplete subcommand, and a --password option. Each must give
    // status 64. --help alone gives status 0 and text naming show.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"frobnicate"},
                                                 {"get"},
                                                 {"show", "--xml"},
                                                 {"codec"},
                                                 {"codec", "expand"},
                                                 {"--password", "1234", "show"}}) {
        const TRunResult result = RunTool(args);
        EXPECT_EQ(result.Status, 64) << (args.empty() ? "" : args[0]);
        EXPECT_NE(result.Err, "");
    }
    const TRunResult help = RunTool({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("show"), std::string::npos);
}

TEST(CliUsage, GlobalOptionsMayFollowTheCommand) {
    TSettingsCopy copy;
    // Options placed after the command's own arguments are still taken as global options.
    const TRunResult result = RunTool({"get", "ProxyPort", "--file", copy.File(), "--password-stdin"}, "1234\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "3128\n");
}
