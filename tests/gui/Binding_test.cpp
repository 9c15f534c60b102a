// The binding of controls to settings by Hint and Tag: the fill, check and store walks, the check
// helpers and their messages, and the digit filter.
#include <limits>

#include <gtest/gtest.h>

#include "TestForms.h"
#include "platform/gui/Dialogs.h"
#include "share/units32/NumberText.h"

using namespace formtest;
using guitest::ExpectDialog;
using guitest::Press;
using guitest::SeenDialogs;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// These are the limits of the 64-bit range. CheckIntegerText cases use them as bounds, so the edge
// values can be tested at exactly the largest and smallest int64.
constexpr int64_t MaxInt64 = std::numeric_limits<int64_t>::max();
constexpr int64_t MinInt64 = std::numeric_limits<int64_t>::min();

// Turns UTF-8 test text into the ANSI form that the settings tree holds. Expected stored values
// can then be compared with what StoreControlsTo wrote, while the controls themselves show UTF-8.
std::string Ansi(const std::string& utf8) {
    return Utf8ToAnsi(utf8);
}

// Each test gets a fresh form started over its own temporary directory with the tree from
// TreeWithPassword. TearDown resets the form first, so it is gone before the base class's teardown
// runs.
class BindingTest : public FormTest {
protected:
    void SetUp() override { form = StartForm(dir, *TreeWithPassword()); }
    void TearDown() override {
        form.reset();
        FormTest::TearDown();
    }

    // Texts that pass every check.
    void MakeValid() {
        form->EditAddress->SetText("https://a.example");
        form->EditCode->SetText("5");
        // The optional code, the comment memo and the read-only edit may stay empty without
        // failing any check.
        form->EditOptional->SetText("");
        form->EditCard->SetText("1");
        form->MemoNotes->SetText("n");
        form->MemoComment->SetText("");
        form->EditReadOnly->SetText("");
        // EditNoLabel must hold text: when it is empty, the check reports it by its Hint, as a
        // case below shows.
        form->EditNoLabel->SetText("x");
    }

    TempDir dir;
    TComponentPtr<TTestSettingsForm> form;
};

// ---------------------------------------------------------------------------------------------
// Fill

TEST_F(BindingTest, FillCopiesEveryControlClassFromTheTree) {
    // The tree holds one value per control Hint, with a kind matching what the control stores. A
    // value is also keyed by the label's Hint, to show that labels are not filled.
    TParamSection tree;
    // The value is stored in ANSI form, so the fill must convert it back to UTF-8 before it
    // reaches the edit text.
    tree.GetValue("APIURL", true, TParamValueKind::String).SetAsString(Ansi("Привет, мир"));
    tree.GetValue("BonusDiscountCode", true, TParamValueKind::Integer).SetAsInteger(255);
    // A string value in a number edit is copied as it is; the fill neither converts nor checks it.
    tree.GetValue("OptionalCode", true, TParamValueKind::String).SetAsString("text in a number field");
    // This is a value beyond 32 bits; the store test reads "$5000000000000000" into the same
    // number.
    tree.GetValue("ClearingCardCode", true, TParamValueKind::Int64).SetInt64(5764607523034234880);
    tree.GetValue("Notes", true, TParamValueKind::String).SetAsString(Ansi("строка 1\r\nстрока 2"));
    tree.GetValue("WriteLog", true, TParamValueKind::Boolean).SetAsBoolean(true);
    tree.GetValue("LogLevel", true, TParamValueKind::Integer).SetAsInteger(2);
    tree.GetValue("HiddenCode", true, TParamValueKind::Integer).SetAsInteger(9);
    tree.GetValue("DisabledText", true, TParamValueKind::String).SetAsString("d");
    tree.GetValue("ReadOnlyText", true, TParamValueKind::String).SetAsString("ro");
    tree.GetValue(Ansi("Подсказка для метки"), true, TParamValueKind::String).SetAsString("not for the label");

    // Reset so that the count covers only this fill.
    form->LogClicks = 0;
    form->FillControlsFrom(tree);
    EXPECT_EQ(form->EditAddress->Text(), "Привет, мир");
    EXPECT_EQ(form->EditCode->Text(), "255");
    EXPECT_EQ(form->EditOptional->Text(), "text in a number field");
    EXPECT_EQ(form->EditCard->Text(), "5764607523034234880");
    EXPECT_EQ(form->MemoNotes->Text(), "строка 1\r\nстрока 2");
    EXPECT_TRUE(form->CheckBoxLog->Checked());
    // Once by the change of state, once more by the fill itself.
    EXPECT_EQ(form->LogClicks, 2);
    // The radio group's enabled state follows the log check box: it is enabled after WriteLog is
    // true here and disabled after the empty fill below.
    EXPECT_TRUE(form->RadioGroupLevel->Enabled());
    EXPECT_EQ(form->RadioGroupLevel->ItemIndex(), 2);
    // Hidden and disabled controls are filled as well.
    EXPECT_EQ(form->EditHidden->Text(), "9");
    EXPECT_EQ(form->EditDisabled->Text(), "d");
    EXPECT_EQ(form->EditReadOnly->Text(), "ro");
    // The label keeps its own caption; the tree value under its Hint is ignored.
    EXPECT_EQ(form->LabelInfo->Caption(), "Справка");

    // Missing values: empty texts, an unchecked box whose handler still runs, the first item.
    form->LogClicks = 0;
    // With an empty section every bound control is reset: texts become empty, the box is unchecked
    // and the group shows index 0.
    form->FillControlsFrom(TParamSection());
    EXPECT_EQ(form->EditAddress->Text(), "");
    EXPECT_EQ(form->EditCard->Text(), "");
    EXPECT_EQ(form->MemoNotes->Text(), "");
    EXPECT_FALSE(form->CheckBoxLog->Checked());
    EXPECT_EQ(form->LogClicks, 2);
    EXPECT_FALSE(form->RadioGroupLevel->Enabled());
    EXPECT_EQ(form->RadioGroupLevel->ItemIndex(), 0);

    form->LogClicks = 0;
    // The box is already unchecked, so only the fill's own call to the handler remains. That call
    // disables the group enabled by hand here.
    form->RadioGroupLevel->SetEnabled(true);
    form->FillControlsFrom(TParamSection());
    EXPECT_EQ(form->LogClicks, 1) << "the handler runs although the state did not change";
    EXPECT_FALSE(form->RadioGroupLevel->Enabled());
}

TEST_F(BindingTest, FillOfRadioGroupClampsTheStoredIndex) {
    // Each pair is a stored index and the index shown. Values past the last index, 2 here, clamp
    // to 2, and any negative value becomes -1, meaning no selection.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {7, 2}, {-1, -1}, {-3, -1}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        TParamSection tree;
        tree.GetValue("LogLevel", true, TParamValueKind::Integer).SetAsInteger(stored);
        form->FillControlsFrom(tree);
        EXPECT_EQ(form->RadioGroupLevel->ItemIndex(), shown);
    }
}

TEST_F(BindingTest, LoadingIsNoChangeButTypingIs) {
    // The fill done at start-up must leave the form unmodified.
    EXPECT_FALSE(form->Modified()) << "the fill at start-up counted as a change";
    // Setting FLoading directly acts like a fill in progress: text set meanwhile must not mark the
    // form modified.
    form->FLoading = true;
    form->EditAddress->SetText("while loading");
    EXPECT_FALSE(form->Modified());
    form->FLoading = false;
    form->Show();
    // TypeText sends real keys to the shown form, so the change handler runs as it would for a
    // user.
    TestDriver::TypeText(form->EditAddress, "x");
    EXPECT_TRUE(form->Modified());
}

// ---------------------------------------------------------------------------------------------
// Store

TEST_F(BindingTest, StoreConvertsTextsByTag) {
    // Each case holds the control, the text set into it, the kind expected for a new value in an
    // empty section, and that value read back as a string.
    struct Case {
        const char* what;
        TWinControl* control;
        std::string text;
        TParamValueKind kind;
        std::string stored; // GetAsString of the new value
    };
    // The kind of a new value follows the control: code edits give Integer, the card edit gives
    // Int64, and the rest give String. A "$" prefix reads hexadecimal, so "$FF" becomes 255, and
    // leading blanks are accepted.
    const Case cases[] = {
        {"text", form->EditAddress, "Привет", TParamValueKind::String, Ansi("Привет")},
        {"hexadecimal code", form->EditCode, "$FF", TParamValueKind::Integer, "255"},
        {"code after blanks", form->EditCode, "  42", TParamValueKind::Integer, "42"},
        {"optional code", form->EditOptional, "7", TParamValueKind::Integer, "7"},
        {"64-bit hexadecimal", form->EditCard, "$5000000000000000", TParamValueKind::Int64, "5764607523034234880"},
        {"largest 64-bit number", form->EditCard, "9223372036854775807", TParamValueKind::Int64, "9223372036854775807"},
        {"read-only edit", form->EditReadOnly, "только чтение", TParamValueKind::String, Ansi("только чтение")},
        {"required memo holds text", form->MemoNotes, "строка\r\nещё", TParamValueKind::String, Ansi("строка\r\nещё")},
        {"memo", form->MemoComment, "c", TParamValueKind::String, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty fill and a fresh section, so the text of an earlier case
        // cannot leak into the result.
        form->FillControlsFrom(TParamSection());
        c.control->SetText(c.text);
        TParamSection section;
        form->StoreControlsTo(section);
        // Values are named by the control's Hint in ANSI form, so the lookup converts the Hint the
        // same way.
        const TParamValue* value = section.FindValue(Ansi(c.control->Hint()));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Kind(), c.kind);
        EXPECT_EQ(value->GetAsString(), c.stored);
    }
}

TEST_F(BindingTest, StoreOfCheckBoxAndRadioGroup) {
    form->CheckBoxLog->SetChecked(true);
    // Index -1 (no selection) is stored as the Integer -1 and is not dropped.
    form->RadioGroupLevel->SetItemIndex(-1);
    TParamSection section;
    form->StoreControlsTo(section);
    ASSERT_TRUE(section.ValueExists("WriteLog"));
    EXPECT_EQ(section.GetValue("WriteLog").Kind(), TParamValueKind::Boolean);
    EXPECT_TRUE(section.ReadBoolean("WriteLog", false));
    ASSERT_TRUE(section.ValueExists("LogLevel"));
    EXPECT_EQ(section.GetValue("LogLevel").Kind(), TParamValueKind::Integer);
    EXPECT_EQ(section.ReadInteger("LogLevel", 0), -1);

    form->CheckBoxLog->SetChecked(false);
    form->RadioGroupLevel->SetItemIndex(1);
    // The same section is reused, so it shows which earlier values survive this second store.
    form->StoreControlsTo(section);
    EXPECT_FALSE(section.ReadBoolean("WriteLog", true));
    // Disabled with the log switched off: its value stays.
    EXPECT_EQ(section.ReadInteger("LogLevel", 0), -1);
}

TEST_F(BindingTest, StoreRemovesEmptiedValuesAndLeavesTheRest) {
    // The section is prepared with values for an emptied edit, a hidden edit, a disabled edit, a
    // name bound to no control, and two bound values whose kinds differ from the edits' own.
    TParamSection section;
    section.GetValue("APIURL", true, TParamValueKind::String).SetAsString("old");
    section.GetValue("HiddenCode", true, TParamValueKind::Integer).SetAsInteger(9);
    section.GetValue("DisabledText", true, TParamValueKind::String).SetAsString("d");
    section.GetValue("Unbound", true, TParamValueKind::String).SetAsString("u");
    // An existing value keeps its kind; the text is converted to it.
    section.GetValue("BonusDiscountCode", true, TParamValueKind::String).SetAsString("old");
    section.GetValue("ClearingCardCode", true, TParamValueKind::Integer).SetAsInteger(1);

    // The emptied address removes APIURL. The hidden edit's bad number and the disabled edit's
    // empty text are ignored, because those controls are skipped.
    form->EditAddress->SetText("");
    form->EditHidden->SetText("not a number");
    form->EditDisabled->SetText("");
    // BonusDiscountCode already exists as a String, so "$FF" is kept as text rather than 255.
    // ClearingCardCode is an Integer, so "12" is stored as the Integer 12.
    form->EditCode->SetText("$FF");
    form->EditCard->SetText("12");
    form->StoreControlsTo(section);

    EXPECT_FALSE(section.ValueExists("APIURL"));
    EXPECT_EQ(section.ReadInteger("HiddenCode", 0), 9);
    EXPECT_EQ(section.ReadString("DisabledText", ""), "d");
    EXPECT_EQ(section.ReadString("Unbound", ""), "u");
    EXPECT_EQ(section.GetValue("BonusDiscountCode").Kind(), TParamValueKind::String);
    EXPECT_EQ(section.ReadString("BonusDiscountCode", ""), "$FF");
    EXPECT_EQ(section.GetValue("ClearingCardCode").Kind(), TParamValueKind::Integer);
    EXPECT_EQ(section.ReadInteger("ClearingCardCode", 0), 12);
    // A label is never bound, whatever its Hint says.
    EXPECT_FALSE(section.ValueExists(Ansi("Подсказка для метки")));
    // Empty edits without a value add nothing.
    EXPECT_FALSE(section.ValueExists("OptionalCode"));
}

TEST_F(BindingTest, StoreRefusesTextOutsideTheCodePageInsteadOfReplacingIt) {
    TParamSection section;
    section.GetValue("APIURL", true, TParamValueKind::String).SetAsString("old");
    form->EditAddress->SetText("адрес 😀");
    // The emoji has no form in the ANSI code page. The conversion throws EConvertError before the
    // value is written, so APIURL keeps "old".
    EXPECT_THROW(form->StoreControlsTo(section), EConvertError);
    EXPECT_EQ(section.ReadString("APIURL", ""), "old");
}

// ---------------------------------------------------------------------------------------------
// Check

TEST(CheckIntegerTextTest, MessagesAndBounds) {
    // An empty message means the text is accepted.
    struct Case {
        std::string text;
        int64_t min, max;
        std::string caption;
        std::string message; // "" when accepted
    };
    // Taken from the cases: a trailing blank is rejected but leading blanks and "+" are not, and
    // both "$" and "0x" read hexadecimal. One past the int64 maximum counts as not a number.
    // "$FFFFFFFFFFFFFFFF" reads as -1 and so falls below 0, while seventeen hex digits overflow. A
    // caption holding "%" is inserted as it is.
    const Case cases[] = {
        {"", 0, MaxInt64, "Код", "Укажите Код"},
        {"abc", 0, MaxInt64, "Код", "Неверное значение для Код, введите число"},
        {"42 ", 0, MaxInt64, "Код", "Неверное значение для Код, введите число"},
        {"  42", 0, MaxInt64, "Код", ""},
        {"+42", 0, MaxInt64, "Код", ""},
        {"$FF", 0, MaxInt64, "Код", ""},
        {"0x10", 0, MaxInt64, "Код", ""},
        {"$", 0, MaxInt64, "Код", "Неверное значение для Код, введите число"},
        {"-5", 0, MaxInt64, "Код", "Слишком маленькое значение для Код, введите значение не меньше 0"},
        {"101", 0, 100, "Код", "Слишком большое значение для Код, введите значение не более 100"},
        {"-10", -5, 5, "Код", "Слишком маленькое значение для Код, введите значение не меньше -5"},
        {"9223372036854775807", 0, MaxInt64, "Код", ""},
        {"9223372036854775808", 0, MaxInt64, "Код", "Неверное значение для Код, введите число"},
        {"-9223372036854775808", MinInt64, 0, "Код", ""},
        {"$FFFFFFFFFFFFFFFF", 0, MaxInt64, "Код", "Слишком маленькое значение для Код, введите значение не меньше 0"},
        {"$10000000000000000", 0, MaxInt64, "Код", "Неверное значение для Код, введите число"},
        {"", 0, MaxInt64, "", "Укажите %s"},
        {"", 0, MaxInt64, "Скидка 5%", "Укажите Скидка 5%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // The message is preset to prove that CheckIntegerText overwrites it, leaving it empty on
        // success.
        std::string message = "left over";
        EXPECT_EQ(CheckIntegerText(c.text, c.caption, message, c.min, c.max), c.message.empty());
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(BindingTest, FindCaptionLabelByName) {
    // Labels are matched to controls; EditNoLabel and the check box have no matching label, so the
    // result is nullptr.
    EXPECT_EQ(form->FindCaptionLabel(form->EditAddress), form->LabelAddress);
    EXPECT_EQ(form->FindCaptionLabel(form->MemoNotes), form->LabelNotes);
    EXPECT_EQ(form->FindCaptionLabel(form->EditNoLabel), nullptr);
    EXPECT_EQ(form->FindCaptionLabel(form->CheckBoxLog), nullptr);
}

TEST_F(BindingTest, CheckReportsTheFirstFaultInComponentOrderAndFocusesIt) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string message;
        TWinControl* control;
    };
    // In each case the form starts valid and one change makes it fail. The code edit is capped at
    // 2147483647 whether the number is written in decimal or as "$80000000". The caption comes
    // from the label, or from the Hint when there is none. A code page fault names the character
    // and its code point, and in the comment memo only "✓" is reported.
    const Case cases[] = {
        {"empty text", [&] { form->EditAddress->SetText(""); }, "Укажите Адрес сервера", form->EditAddress},
        {"empty code", [&] { form->EditCode->SetText(""); }, "Укажите Код скидки", form->EditCode},
        {"negative code", [&] { form->EditCode->SetText("-5"); },
         "Слишком маленькое значение для Код скидки, введите значение не меньше 0", form->EditCode},
        {"trailing blank", [&] { form->EditCode->SetText("42 "); }, "Неверное значение для Код скидки, введите число",
         form->EditCode},
        {"code beyond 32 bits", [&] { form->EditCode->SetText("2147483648"); },
         "Слишком большое значение для Код скидки, введите значение не более 2147483647", form->EditCode},
        {"hexadecimal code beyond 32 bits", [&] { form->EditCode->SetText("$80000000"); },
         "Слишком большое значение для Код скидки, введите значение не более 2147483647", form->EditCode},
        {"optional code not a number", [&] { form->EditOptional->SetText("abc"); },
         "Неверное значение для Необязательный код, введите число", form->EditOptional},
        {"optional code beyond 32 bits", [&] { form->EditOptional->SetText("3000000000"); },
         "Слишком большое значение для Необязательный код, введите значение не более 2147483647", form->EditOptional},
        {"card number beyond 64 bits", [&] { form->EditCard->SetText("9223372036854775808"); },
         "Неверное значение для Номер карты, введите число", form->EditCard},
        {"negative card number", [&] { form->EditCard->SetText("-1"); },
         "Слишком маленькое значение для Номер карты, введите значение не меньше 0", form->EditCard},
        {"empty required memo", [&] { form->MemoNotes->SetText(""); }, "Укажите Заметки", form->MemoNotes},
        {"edit without a label is named by its Hint", [&] { form->EditNoLabel->SetText(""); }, "Укажите NoLabelText",
         form->EditNoLabel},
        {"emoji in a text", [&] { form->EditAddress->SetText("адрес 😀"); },
         "Символ «😀» (U+1F600) нельзя сохранить в кодировке Windows-1251. Исправьте поле «Адрес сервера»",
         form->EditAddress},
        {"Chinese in a read-only edit", [&] { form->EditReadOnly->SetText("中"); },
         "Символ «中» (U+4E2D) нельзя сохранить в кодировке Windows-1251. Исправьте поле «Только чтение»",
         form->EditReadOnly},
        {"symbol in an unchecked memo", [&] { form->MemoComment->SetText("€ да ✓"); },
         "Символ «✓» (U+2713) нельзя сохранить в кодировке Windows-1251. Исправьте поле «Комментарий»",
         form->MemoComment},
        {"two faults: the first in component order",
         [&] {
             // EditNoLabel is emptied first, yet EditCode is reported, because faults are found in
             // component order, not in the order of the changes.
             form->EditNoLabel->SetText("");
             form->EditCode->SetText("");
         },
         "Укажите Код скидки", form->EditCode},
        {"code point check comes with its own field's turn",
         [&] {
             // The address comes before the code in component order. Its code point fault is
             // reported in its own turn, ahead of the code's bad number, rather than in a later
             // pass.
             form->EditCode->SetText("x");
             form->EditAddress->SetText("😀");
         },
         "Символ «😀» (U+1F600) нельзя сохранить в кодировке Windows-1251. Исправьте поле «Адрес сервера»",
         form->EditAddress},
    };
    form->Show();
    // The form must be active before focus can be checked.
    ASSERT_TRUE(guitest::WaitFor([&] { return form->Active(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeValid();
        c.change();
        // The answer is queued before ValidateControls, because the modal dialog blocks until it
        // is pressed.
        ExpectDialog("Внимание", Press("OK"));
        EXPECT_FALSE(form->ValidateControls());
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Text, c.message);
        EXPECT_EQ(SeenDialogs()[0].Buttons, std::vector<std::string>{"OK"});
        guitest::VerifyDialogs();
        EXPECT_EQ(form->ActiveControl(), c.control);
        // Focus arrives through the message loop, so the test waits for it.
        EXPECT_TRUE(guitest::WaitFor([&] { return c.control->Focused(); }));
    }
}

TEST_F(BindingTest, CheckPassesValidTextsAndSkipsHiddenDisabledAndUnchecked) {
    form->Show();
    MakeValid();
    form->EditOptional->SetText("");
    form->EditCard->SetText("$5000000000000000");
    form->EditCode->SetText("2147483647");
    // The hidden edit's bad number and the disabled edit's empty text pass, because those controls
    // are not checked.
    form->EditHidden->SetText("not a number");
    form->EditDisabled->SetText("");
    // "€" and "№" exist in Windows-1251, so this memo passes the code page check.
    form->MemoComment->SetText("€ и № можно");
    form->EditReadOnly->SetText("");
    EXPECT_TRUE(form->ValidateControls());
    EXPECT_TRUE(SeenDialogs().empty());
}

TEST_F(BindingTest, IntegerBoundFollowsTheKindOfAnExistingValue) {
    form->Show();
    MakeValid();
    // Params() is the form's live settings tree. Making ClearingCardCode an Integer limits the
    // card edit to 32 bits, and making BonusDiscountCode Int64 widens the code edit.
    form->Params()->GetValue("ClearingCardCode", true, TParamValueKind::Integer).SetAsInteger(1);
    form->Params()->GetValue("BonusDiscountCode", true, TParamValueKind::Int64).SetInt64(1);

    // A 64-bit edit bound to a 32-bit value: a larger number would become 0.
    form->EditCard->SetText("3000000000");
    ExpectDialog("Внимание", Press("OK"));
    EXPECT_FALSE(form->ValidateControls());
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].Text, "Слишком большое значение для Номер карты, введите значение не более 2147483647");
    guitest::VerifyDialogs();

    // A 32-bit edit bound to a 64-bit value holds it whole.
    form->EditCard->SetText("1");
    form->EditCode->SetText("3000000000");
    EXPECT_TRUE(form->ValidateControls());
    // The value is saved to the file and read back, to show it was written as Int64 without being
    // cut to 32 bits.
    form->SaveSettings();
    EXPECT_EQ(ReadSettings(dir)->GetValue("BonusDiscountCode").GetInt64(), 3000000000);
}

TEST_F(BindingTest, TextOutsideTheCodePageIsNeverWritten) {
    form->Show();
    MakeValid();
    form->EditNoLabel->SetText("ok");
    ASSERT_TRUE(form->SaveSettings());
    // The file bytes are kept so the failed save can be shown to leave the file untouched byte for
    // byte.
    const auto before = ReadBytes(SettingsFileIn(dir));

    form->EditNoLabel->SetText("эмодзи 🙂");
    ExpectDialog("Подтвердите", Press("&Да"));
    ExpectDialog("Внимание", Press("OK"));
    // Closing a modified form first asks to save. Answering "&Да" runs the check, which shows the
    // warning and keeps the form open.
    form->Close();
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs()[1].Text,
              "Символ «🙂» (U+1F642) нельзя сохранить в кодировке Windows-1251. "
              "Исправьте "
              "поле «NoLabelText»");
    guitest::VerifyDialogs();
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->ActiveControl(), form->EditNoLabel);
    EXPECT_EQ(ReadBytes(SettingsFileIn(dir)), before);
    // The in-memory tree also still holds the last good text.
    EXPECT_EQ(form->Params()->ReadString("NoLabelText", ""), "ok");
}

// ---------------------------------------------------------------------------------------------
// Digit filter

TEST_F(BindingTest, DigitFilterLetsOnlyDigitsAndControlKeysThrough) {
    // Digits and the control keys backspace, enter, escape and Ctrl+V (0x16) pass. Everything else
    // is blocked: signs, "$", blank, "/" and ":" just outside '0'..'9', DEL and high bytes.
    const std::pair<char, bool> keys[] = {
        {'0', true},  {'9', true},  {'\b', true},    {'\r', true},    {'\x1b', true}, {'\x16', true},
        {'a', false}, {' ', false}, {'-', false},    {'$', false},    {'+', false},   {'\xe0', false},
        {'/', false}, {':', false}, {'\x7f', false}, {'\xff', false},
    };
    for (const auto& [key, passes] : keys) {
        // The key is traced as an unsigned code so high bytes show as 0 to 255.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(key)));
        char k = key;
        // A blocked key is cleared by writing '\0' into it.
        form->DigitsOnlyKeyPress(form->EditCode, k);
        EXPECT_EQ(k, passes ? key : '\0');
    }
}

TEST_F(BindingTest, DigitFilterOnRealKeys) {
    form->Show();
    form->EditCode->SetText("");
    // Only the digits get through, so "1a2б3 -$4" becomes "1234".
    TestDriver::TypeText(form->EditCode, "1a2б3 -$4");
    EXPECT_EQ(form->EditCode->Text(), "1234");
    // Backspace passes the filter and removes the last digit.
    TestDriver::PressKey(form->EditCode, TestDriver::TKey::Backspace);
    EXPECT_EQ(form->EditCode->Text(), "123");
    // Edits without the filter take everything.
    form->EditAddress->SetText("");
    TestDriver::TypeText(form->EditAddress, "1a б");
    EXPECT_EQ(form->EditAddress->Text(), "1a б");
    // Only typing is filtered; other text is judged on save.
    form->EditCode->SetText("abc");
    EXPECT_EQ(form->EditCode->Text(), "abc");
}

} // namespace
