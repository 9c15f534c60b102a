/*
 * Tests TParamSection, a tree of sections and typed values addressed by backslash paths. Lookup
 * ignores letter case, but names keep the case they were created with, and children stay sorted.
 * Values and sections are separate name spaces. Malformed paths raise EAssertionFailed, missing
 * items raise Exception messages naming the unresolved remainder, and going too deep raises
 * ESectionDepthError. The depth limit kMaxStreamDepth applies alike to creation, LoadFromSection
 * and loading from a stream. Values keep their addresses while others are added and removed.
 */
#include "ParamStore.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes.h"
#include "SysUtils.h"

namespace {

using K = TParamValueKind;

// Assertion messages end with a source location, so only the prefix is compared: rfind(…, 0) == 0
// holds only when the message starts with text followed by the file marker.
void ExpectAssertion(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no assertion failure, expected: " << text;
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind(text + " (ParamStore.cpp, line ", 0), 0u) << e.Message();
    }
}

// The assertion clause comes first, so an assertion failure is reported as a failure instead of
// having its message compared as an ordinary error.
void ExpectError(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const EAssertionFailed& e) {
        ADD_FAILURE() << "assertion instead of an error: " << e.Message();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), text);
    }
}

std::vector<std::string> ValueNames(const TParamSection& section) {
    // Names come out in index order, which lets the tests check the sort order.
    std::vector<std::string> names;
    for (int i = 0; i < section.ValueCount(); ++i)
        names.push_back(section.ValueNames(i));
    return names;
}

std::vector<std::string> SectionNames(const TParamSection& section) {
    std::vector<std::string> names;
    for (int i = 0; i < section.SectionCount(); ++i)
        names.push_back(section.SectionNames(i));
    return names;
}

// A SelfPath must be non-empty and must both start and end with a backslash. The default section
// is the root "\\", whose Name is empty, and Name is otherwise the last component.
TEST(ParamSection, CreateChecksSelfPath) {
    for (const char* path : {"", "A", "\\A", "A\\"}) {
        SCOPED_TRACE(path);
        ExpectAssertion([&] { TParamSection section(path); }, "Invalid SelfPath");
    }
    const TParamSection root;
    EXPECT_EQ(root.SelfPath(), "\\");
    EXPECT_EQ(root.Name(), "");
    EXPECT_EQ(TParamSection("\\ScriptLibrary\\Script12\\").Name(), "Script12");
    EXPECT_EQ(TParamSection("\\License\\").Name(), "License");
}

TEST(ParamSection, CreatingGetValueBuildsThePath) {
    TParamSection root;
    // Creating a value also creates each missing section on its path, and a new Integer starts at
    // 0.
    TParamValue& x = root.GetValue("A\\B\\x", true, K::Integer);
    EXPECT_EQ(x.Kind(), K::Integer);
    EXPECT_EQ(x.GetAsInteger(), 0);
    EXPECT_EQ(root.GetSection("A", false).SelfPath(), "\\A\\");
    EXPECT_EQ(root.GetSection("A\\B", false).SelfPath(), "\\A\\B\\");
    EXPECT_EQ(root.GetSection("A\\B", false).Name(), "B");
    EXPECT_TRUE(root.SectionExists("A\\B"));
    EXPECT_TRUE(root.ValueExists("A\\B\\x"));
    // A value path does not count as a section, and a section path does not count as a value.
    EXPECT_FALSE(root.SectionExists("A\\B\\x"));
    EXPECT_FALSE(root.ValueExists("A\\B"));
    EXPECT_EQ(&root.GetValue("A\\B\\x"), &x);

    // The letter case given at creation is the one kept.
    TParamSection& created = root.GetSection("a\\Cc\\dD", true);
    // "a" matched the existing "A", so that level keeps "A", while the new levels keep "Cc" and
    // "dD" as typed.
    EXPECT_EQ(created.SelfPath(), "\\A\\Cc\\dD\\");
    EXPECT_EQ(&root.GetSection("A\\CC\\DD", false), &created);
}

// A trailing backslash is ignored, and a leading backslash makes the path absolute. Inside a
// subsection, an absolute path must begin with that section's SelfPath in the same case: under
// License, "\\License\\…" works, but "\\license\\…" does not, though it does from the root.
TEST(ParamSection, PathSyntax) {
    TParamSection root;
    TParamValue& password = root.GetValue("License\\Password", true, K::Binary);
    TParamValue& x = root.GetValue("A\\B\\x", true, K::String);
    TParamSection& a = root.GetSection("A", false);
    TParamSection& license = root.GetSection("License", false);

    const struct {
        TParamSection* Section;
        const char* Path;
        TParamValue* Expected;
    } found[] = {
        {&root, "A\\B\\x", &x},
        {&root, "A\\B\\x\\", &x},
        {&root, "\\A\\B\\x", &x},
        {&root, "a\\b\\X", &x},
        {&a, "B\\x", &x},
        {&a, "\\A\\B\\x", &x},
        {&root, "License\\Password", &password},
        {&root, "\\license\\Password", &password},
        {&license, "\\License\\Password", &password},
        {&license, "PASSWORD", &password},
    };
    for (const auto& c : found) {
        SCOPED_TRACE(std::string(c.Section->SelfPath()) + " " + c.Path);
        EXPECT_EQ(&c.Section->GetValue(c.Path), c.Expected);
        EXPECT_EQ(c.Section->FindValue(c.Path), c.Expected);
    }

    const struct {
        TParamSection* Section;
        const char* Path;
        const char* Assertion;
    } malformed[] = {
        {&root, "", "Empty section or value path"},
        {&root, "\\", "Empty section or value name"},
        {&root, "\\\\x", "Empty section or value name"},
        {&a, "\\B\\x", "Invalid absolute path for subsection"},
        {&a, "\\a\\B\\x", "Invalid absolute path for subsection"},
        {&license, "\\license\\Password", "Invalid absolute path for subsection"},
        {&root, "A\\\\x", "Invalid absolute path for subsection"},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(std::string(c.Section->SelfPath()) + " " + c.Path);
        TParamSection& s = *c.Section;
        const std::string path = c.Path;
        // Every entry point checks paths the same way, including ReadInteger, which otherwise
        // falls back to its default.
        ExpectAssertion([&] { s.GetValue(path); }, c.Assertion);
        ExpectAssertion([&] { s.GetValue(path, true, K::Integer); }, c.Assertion);
        ExpectAssertion([&] { s.FindValue(path); }, c.Assertion);
        ExpectAssertion([&] { s.ValueExists(path); }, c.Assertion);
        ExpectAssertion([&] { s.SectionExists(path); }, c.Assertion);
        ExpectAssertion([&] { s.GetSection(path, true); }, c.Assertion);
        ExpectAssertion([&] { s.DestroyValue(path); }, c.Assertion);
        ExpectAssertion([&] { s.ReadInteger(path, 1); }, c.Assertion);
    }
    // None of the malformed calls, the creating ones included, left a value behind in A\B.
    EXPECT_EQ(ValueNames(root.GetSection("A\\B", false)), (std::vector<std::string>{"x"}));
}

// The message gives the path still unresolved at the level where the lookup stopped. With only A
// present, that is "B\\x". An absolute path that fails at the root keeps its leading backslash, as
// "\\Z\\B" shows. FindValue and ValueExists report the same misses without throwing.
TEST(ParamSection, MissingItemsNameThePathAtTheFailingLevel) {
    TParamSection root;
    const struct {
        const char* Existing; // section created beforehand, or empty
        const char* Tail;
    } cases[] = {{"", "A\\B\\x"}, {"A", "B\\x"}, {"A\\B", "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tail);
        root.Clear();
        if (*c.Existing)
            root.GetSection(c.Existing, true);
        ExpectError([&] { root.GetValue("A\\B\\x"); }, std::string("TParamSection: Cannot get value ") + c.Tail);
        ExpectError([&] { root.DestroyValue("A\\B\\x"); },
                    std::string("TParamSection: Cannot destroy value ") + c.Tail);
        EXPECT_EQ(root.FindValue("A\\B\\x"), nullptr);
        EXPECT_FALSE(root.ValueExists("A\\B\\x"));
    }
    root.Clear();
    ExpectError([&] { root.GetSection("A\\B", false); }, "TParamSection: Cannot get section A\\B");
    root.GetSection("A", true);
    ExpectError([&] { root.GetSection("\\A\\B", false); }, "TParamSection: Cannot get section B");
    ExpectError([&] { root.GetSection("\\Z\\B", false); }, "TParamSection: Cannot get section \\Z\\B");
}

// Creation is not rolled back: sections A and B made before the malformed "\\x" remain.
TEST(ParamSection, FailingCreationKeepsWhatItMade) {
    TParamSection root;
    ExpectAssertion([&] { root.GetValue("A\\B\\\\x", true, K::Integer); }, "Invalid absolute path for subsection");
    EXPECT_TRUE(root.SectionExists("A\\B"));
    EXPECT_EQ(root.GetSection("A\\B", false).ValueCount(), 0);
}

// A creating GetValue on an existing name returns that value unchanged; the requested Binary kind
// is ignored.
TEST(ParamSection, ExistingValueKeepsItsKind) {
    TParamSection root;
    root.GetValue("Name", true, K::String).SetAsString("text");
    TParamValue& again = root.GetValue("NAME", true, K::Binary);
    EXPECT_EQ(again.Kind(), K::String);
    EXPECT_EQ(again.GetAsString(), "text");
    EXPECT_EQ(root.ValueCount(), 1);
}

// The order compares characters without regard to case and without reading numbers, so "Script10"
// sorts before "Script2" and "ActionDiscountCode" before "APIKey".
TEST(ParamSection, ChildrenStaySortedAndCaseless) {
    TParamSection root;
    for (const char* name : {"alpha", "Beta", "ALPHA2"})
        root.GetValue(name, true, K::Integer);
    EXPECT_EQ(ValueNames(root), (std::vector<std::string>{"alpha", "ALPHA2", "Beta"}));
    TParamValue* beta = nullptr;
    // This overload reports success as a bool and returns the found value through beta.
    ASSERT_TRUE(root.FindValue("BETA", beta));
    EXPECT_EQ(beta, &root.Values(2));

    for (const char* name : {"Script2", "Script10", "script1", "APIURL", "APIKey", "ActionDiscountCode"})
        root.GetSection(name, true);
    EXPECT_EQ(SectionNames(root),
              (std::vector<std::string>{"ActionDiscountCode", "APIKey", "APIURL", "script1", "Script10", "Script2"}));
    EXPECT_EQ(root.Sections(3).SelfPath(), "\\script1\\");
}

TEST(ParamSection, ValuesAndSectionsAreSeparateNameSpaces) {
    TParamSection root;
    root.GetSection("X", true).GetValue("inner", true, K::Integer);
    root.GetValue("X", true, K::Integer).SetAsInteger(5);
    EXPECT_TRUE(root.SectionExists("X"));
    EXPECT_TRUE(root.ValueExists("X"));
    root.DestroyValue("x");
    EXPECT_FALSE(root.ValueExists("X"));
    EXPECT_TRUE(root.ValueExists("X\\inner"));
    root.DestroyValue("X\\INNER");
    EXPECT_TRUE(root.SectionExists("X"));
    EXPECT_EQ(root.GetSection("X", false).ValueCount(), 0);
}

TEST(ParamSection, ValuesStayPutWhileOthersComeAndGo) {
    TParamSection root;
    TParamSection& section = root.GetSection("S", true);
    TParamValue& text = section.GetValue("m", true, K::String);
    text.SetAsString("kept text");
    // Names before and after "m", so the list shifts both ways while values fill block after block;
    // long enough to be held apart from their entries.
    const auto name = [](int i) { return (i % 2 ? "a value named " : "z value named ") + std::to_string(i); };
    const int count = 3000;
    std::vector<TParamValue*> held;
    for (int i = 0; i < count; ++i) {
        TParamValue& value = section.GetValue(name(i), true, K::Integer);
        value.SetAsInteger(i);
        held.push_back(&value);
    }
    for (int i = 0; i < count; i += 3)
        section.DestroyValue(name(i));
    // The freed places serve new values, which start with their kind's zero content.
    for (int i = 0; i < count; i += 3) {
        TParamValue& again = section.GetValue(name(i), true, K::String);
        EXPECT_EQ(again.GetAsString(), "");
        again.SetAsString(std::string(40, 'x'));
    }
    EXPECT_EQ(text.GetAsString(), "kept text");
    EXPECT_EQ(&section.GetValue("M"), &text);
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0) {
            EXPECT_EQ(section.ReadString(name(i), ""), std::string(40, 'x'));
        } else {
            EXPECT_EQ(held[static_cast<size_t>(i)]->GetAsInteger(), i);
            EXPECT_EQ(&section.GetValue(name(i)), held[static_cast<size_t>(i)]);
        }
    }
    // The 3000 named values plus "m".
    EXPECT_EQ(section.ValueCount(), count + 1);
}

// Readers return the fallback for a missing path and create nothing. Stored values are converted:
// the string "3128" reads as the integer 3128 and as true, a true Boolean reads as the string
// "True", and the same Boolean read as an integer gives 0 rather than the fallback 9.
TEST(ParamSection, ReadersFallBackWithoutCreating) {
    TParamSection root;
    EXPECT_EQ(root.ReadInteger("Missing\\Value", 42), 42);
    EXPECT_TRUE(root.ReadBoolean("Missing", true));
    EXPECT_EQ(root.ReadString("Missing\\Value", "default"), "default");
    EXPECT_EQ(root.SectionCount(), 0);
    EXPECT_EQ(root.ValueCount(), 0);

    root.GetValue("S\\Port", true, K::String).SetAsString("3128");
    root.GetValue("Flag", true, K::Boolean).SetAsBoolean(true);
    EXPECT_EQ(root.ReadInteger("s\\port", 0), 3128);
    EXPECT_EQ(root.ReadString("S\\Port", ""), "3128");
    EXPECT_TRUE(root.ReadBoolean("S\\Port", false));
    EXPECT_EQ(root.ReadString("Flag", ""), "True");
    EXPECT_EQ(root.ReadInteger("Flag", 9), 0);
}

// Sections and Values throw for an out-of-range index and name it in the message, while
// SectionNames and ValueNames return "" instead.
TEST(ParamSection, AccessByIndex) {
    TParamSection root;
    ExpectError([&] { root.Sections(0); }, "TParamSection: Cannot get section by index 0");
    ExpectError([&] { root.Values(7); }, "TParamSection: Cannot get value by index 7");
    ExpectError([&] { root.Values(-1); }, "TParamSection: Cannot get value by index -1");
    EXPECT_EQ(root.SectionNames(0), "");
    EXPECT_EQ(root.ValueNames(-1), "");

    root.GetValue("v", true, K::Integer).SetAsInteger(3);
    root.GetSection("s", true);
    EXPECT_EQ(root.Values(0).GetAsInteger(), 3);
    EXPECT_EQ(root.Sections(0).SelfPath(), "\\s\\");
    EXPECT_EQ(root.ValueNames(1), "");
    ExpectError([&] { root.Sections(1); }, "TParamSection: Cannot get section by index 1");
}

// Clear removes all values and subsections but keeps the section's own SelfPath.
TEST(ParamSection, ClearKeepsSelfPath) {
    TParamSection section("\\A\\");
    section.GetValue("B\\C\\x", true, K::Float);
    section.GetValue("y", true, K::Float);
    section.Clear();
    EXPECT_EQ(section.ValueCount(), 0);
    EXPECT_EQ(section.SectionCount(), 0);
    EXPECT_EQ(section.SelfPath(), "\\A\\");
}

// The copy rebases every SelfPath under the target, keeps empty sections and copies values by
// content. Binary data reads back through ReadString as the same text it was set from.
TEST(ParamSection, LoadFromSectionCopiesDeeply) {
    TParamSection root;
    root.GetValue("A\\n", true, K::Integer).SetAsInteger(1);
    root.GetValue("A\\Sub\\Deep\\bytes", true, K::Binary).SetBinaryFromString("0102");
    root.GetValue("A\\Sub\\t", true, K::String).SetAsString("text");
    root.GetSection("A\\Empty", true);
    TParamSection& target = root.GetSection("B\\C", true);

    target.LoadFromSection(root.GetSection("A", false));
    EXPECT_EQ(ValueNames(target), (std::vector<std::string>{"n"}));
    EXPECT_EQ(SectionNames(target), (std::vector<std::string>{"Empty", "Sub"}));
    EXPECT_EQ(target.Sections(0).SelfPath(), "\\B\\C\\Empty\\");
    EXPECT_EQ(target.GetSection("Sub\\Deep", false).SelfPath(), "\\B\\C\\Sub\\Deep\\");
    EXPECT_EQ(target.ReadString("Sub\\Deep\\bytes", ""), "0102");
    EXPECT_EQ(target.ReadString("\\B\\C\\Sub\\t", ""), "text");

    target.GetValue("Sub\\Deep\\bytes").SetBinaryFromString("FF");
    EXPECT_EQ(root.ReadString("A\\Sub\\Deep\\bytes", ""), "0102") << "the copy shares no payload";
}

// The target must be empty. Either a value or a section blocks the load, and the assertion leaves
// the target's existing item in place.
TEST(ParamSection, LoadFromSectionNeedsAnEmptyTarget) {
    TParamSection source;
    source.GetValue("a", true, K::Integer);
    for (const bool withValue : {true, false}) {
        SCOPED_TRACE(withValue ? "value" : "section");
        TParamSection target;
        if (withValue)
            target.GetValue("kept", true, K::Integer).SetAsInteger(4);
        else
            target.GetSection("kept", true);
        ExpectAssertion([&] { target.LoadFromSection(source); }, "Cannot load values, some value or section exist!");
        EXPECT_EQ(target.ValueCount() + target.SectionCount(), 1);
        EXPECT_EQ(withValue ? target.ValueNames(0) : target.SectionNames(0), "kept");
    }
}

// Loading a section from its own ancestor copies the tree as it stood before the load. The copy
// therefore holds an empty "Copy" and does not recurse without end.
TEST(ParamSection, LoadFromAnAncestorTerminates) {
    TParamSection root;
    root.GetValue("v", true, K::Integer).SetAsInteger(1);
    TParamSection& copy = root.GetSection("Copy", true);
    copy.LoadFromSection(root);
    EXPECT_EQ(copy.ReadInteger("v", 0), 1);
    EXPECT_TRUE(copy.SectionExists("Copy"));
    EXPECT_EQ(copy.GetSection("Copy", false).SelfPath(), "\\Copy\\Copy\\");
    EXPECT_EQ(copy.GetSection("Copy", false).SectionCount(), 0) << "copied as it was before the load";
}

// count components "n", backslash-separated.
std::string Chain(int count, const std::string& name = "n") {
    // For example, Chain(3) gives "n\\n\\n", and Chain(0) gives "".
    std::string path;
    for (int i = 0; i < count; ++i)
        path += (i ? "\\" : "") + name;
    return path;
}

// Counts section levels below the given section; a section without subsections has height 0, and
// values never count.
int Height(const TParamSection& section) {
    int height = 0;
    for (int i = 0; i < section.SectionCount(); ++i)
        height = std::max(height, 1 + Height(section.Sections(i)));
    return height;
}

void ExpectDepthError(const std::function<void()>& action, const std::string& tooDeep) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const ESectionDepthError& e) {
        // The message names the full absolute path of the first section that would be too deep,
        // ending in a backslash.
        EXPECT_EQ(e.Message(), "TParamSection: Sections nested deeper than 256 levels: " + tooDeep);
    }
}

// Sections may go down to depth limit. The first level beyond that throws before anything is
// created, even when part of the path already exists. In the absolute-remainder cases, the
// remainder at the first n is "\\n\\…", which matches n's own SelfPath, so the walk continues from
// n: 1 + (limit - 1) levels in all.
TEST(ParamSection, CreationStopsAtTheDepthALoadAccepts) {
    const int limit = TParamSection::kMaxStreamDepth;
    const std::string tooDeep = "\\" + Chain(limit + 1) + "\\";
    const struct {
        const char* Title;
        int Existing; // levels of "n" there beforehand
        std::string Path;
        bool Value; // the last component names a value
        int Height; // of the tree afterwards; above the limit for a refusal
    } cases[] = {
        {"sections to the limit", 0, Chain(limit), false, limit},
        {"a trailing backslash adds no level", 0, Chain(limit) + "\\", false, limit},
        {"a value below the deepest section", 0, Chain(limit) + "\\v", true, limit},
        {"one section too many", 0, Chain(limit + 1), false, limit + 1},
        {"a value below one too many", 0, Chain(limit + 1) + "\\v", true, limit + 1},
        {"far too deep", 0, Chain(100000), false, 100000},
        {"partly there", 200, Chain(limit + 1), false, limit + 1},
        {"partly there, to the limit", 200, Chain(limit) + "\\v", true, limit},
        // The remainder "\\n\\" at the first n is absolute and names n itself: no level of its own.
        {"an absolute remainder", 0, "n\\\\n\\" + Chain(limit - 1), false, limit},
        {"an absolute remainder, too deep", 0, "n\\\\n\\" + Chain(limit), false, limit + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TParamSection root;
        if (c.Existing > 0)
            root.GetSection(Chain(c.Existing), true);
        const auto create = [&] {
            if (c.Value)
                root.GetValue(c.Path, true, K::Integer);
            else
                root.GetSection(c.Path, true);
        };
        if (c.Height <= limit) {
            create();
            EXPECT_EQ(Height(root), c.Height);
            // The section at Chain(k) has a Depth of k.
            EXPECT_EQ(root.GetSection(Chain(c.Height), false).Depth(), c.Height);
            EXPECT_EQ(root.ValueExists(Chain(c.Height) + "\\v"), c.Value);
        } else {
            ExpectDepthError(create, tooDeep);
            EXPECT_EQ(Height(root), c.Existing) << "nothing created";
        }
    }
}

// Depth counts from the root of the whole tree, not from the section called. From middle at depth
// 100, limit - 100 more levels fit and limit - 99 do not. The error names the full path from the
// root.
TEST(ParamSection, DepthCountsFromTheRootOfTheTree) {
    const int limit = TParamSection::kMaxStreamDepth;
    TParamSection root;
    TParamSection& middle = root.GetSection(Chain(100, "m"), true);
    EXPECT_EQ(middle.Depth(), 100);
    middle.GetSection(Chain(limit - 100), true);
    ExpectDepthError([&] { middle.GetValue(Chain(limit - 99) + "\\v", true, K::Integer); },
                     "\\" + Chain(100, "m") + "\\" + Chain(limit - 99) + "\\");
    EXPECT_EQ(Height(root), limit);

    // A section made on its own roots its tree, whatever its path says.
    TParamSection apart("\\A\\B\\");
    EXPECT_EQ(apart.Depth(), 0);
    EXPECT_EQ(apart.GetSection(Chain(limit), true).Depth(), limit);
    EXPECT_THROW(apart.GetSection(Chain(limit + 1), true), ESectionDepthError);
}

TEST(ParamSection, MalformedPathFailsWhereTheWalkMeetsIt) {
    const int limit = TParamSection::kMaxStreamDepth;
    // Within the limit the walk creates what comes before the fault, as it always did.
    TParamSection root;
    ExpectAssertion([&] { root.GetSection(Chain(10) + "\\\\" + Chain(limit, "x"), true); },
                    "Invalid absolute path for subsection");
    // The ten sections before the doubled backslash remain.
    EXPECT_EQ(Height(root), 10);
    // Beyond it the depth is the first fault.
    root.Clear();
    ExpectDepthError([&] { root.GetSection(Chain(limit + 1) + "\\\\x", true); }, "\\" + Chain(limit + 1) + "\\");
    // With the depth fault found first, not even the first ten sections are created.
    EXPECT_EQ(root.SectionCount(), 0);
}

// A value stored right at the depth limit saves to a stream and loads back, so trees built within
// the limit stay loadable.
TEST(ParamSection, TreeAtTheLimitLoadsAgain) {
    const int limit = TParamSection::kMaxStreamDepth;
    TParamSection root;
    root.GetValue(Chain(limit) + "\\v", true, K::Integer).SetAsInteger(7);
    TMemoryStream stream;
    root.SaveToStream(stream);
    stream.SetPosition(0);
    TParamSection loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.ReadInteger(Chain(limit) + "\\v", 0), 7);
}

// A copy needs the target's depth plus the source's height to stay within the limit. At limit - 56
// plus 56 levels it fits; at limit - 55 it throws. The failed copy keeps nothing, not even the
// shallow "top" value, and the source is unchanged.
TEST(ParamSection, CopyStopsAtTheDepthALoadAccepts) {
    const int limit = TParamSection::kMaxStreamDepth;
    TParamSection source;
    source.GetValue("top", true, K::Integer);
    source.GetValue(Chain(56) + "\\v", true, K::Integer).SetAsInteger(3);
    TParamSection root;
    TParamSection& fits = root.GetSection(Chain(limit - 56, "f"), true);
    fits.LoadFromSection(source);
    EXPECT_EQ(fits.ReadInteger(Chain(56) + "\\v", 0), 3);
    EXPECT_EQ(fits.GetSection(Chain(56), false).SelfPath(), "\\" + Chain(limit - 56, "f") + "\\" + Chain(56) + "\\");

    TParamSection& tooLow = root.GetSection(Chain(limit - 55, "t"), true);
    ExpectDepthError([&] { tooLow.LoadFromSection(source); }, "\\" + Chain(limit - 55, "t") + "\\" + Chain(56) + "\\");
    EXPECT_EQ(tooLow.ValueCount() + tooLow.SectionCount(), 0) << "nothing of the copy is kept";
    EXPECT_EQ(Height(source), 56);
}

} // namespace
