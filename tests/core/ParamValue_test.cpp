#include "ParamStore.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NumberText.h"
#include "SysUtils.h"

namespace {

using K = TParamValueKind;

void ExpectAssertion(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no assertion failure, expected: " << text;
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind(text + " (ParamStore.cpp, line ", 0), 0u) << e.Message();
    }
}

std::vector<uint8_t> Payload(const TParamValue& value) {
    std::vector<uint8_t> bytes(static_cast<size_t>(value.GetBinary(nullptr, 0)));
    value.GetBinary(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

std::unique_ptr<TParamValue> Binary(std::vector<uint8_t> bytes) {
    auto value = std::make_unique<TParamValue>(K::Binary);
    value->SetBinary(bytes.data(), static_cast<int32_t>(bytes.size()));
    return value;
}

// Float text follows the user's decimal separator; the tests pin it.
class ParamValue : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = DecimalSeparator();
        SetDecimalSeparator('.');
    }
    void TearDown() override { SetDecimalSeparator(FSaved); }

private:
    char FSaved = '.';
};

TEST_F(ParamValue, KindNames) {
    const char* const names[] = {"Boolean", "Integer", "Float", "String", "Binary", "Int64"};
    for (uint8_t code = 0; code < 6; ++code) {
        EXPECT_EQ(ParamValueKindName(static_cast<K>(code)), names[code]);
        TParamValueKind kind{};
        ASSERT_TRUE(TryParamValueKindFromName(names[code], kind));
        EXPECT_EQ(static_cast<uint8_t>(kind), code);
    }
    EXPECT_EQ(ParamValueKindName(static_cast<K>(6)), "");
    TParamValueKind kind{};
    EXPECT_FALSE(TryParamValueKindFromName("boolean", kind));
    EXPECT_FALSE(TryParamValueKindFromName("", kind));
}

TEST_F(ParamValue, CreateGivesZeroContent) {
    struct TCase {
        K Kind;
        bool AsBoolean;
        const char* AsString;
        int32_t DataSize;
    };
    const TCase cases[] = {
        {K::Boolean, false, "False", 0}, {K::Integer, false, "0", 0}, {K::Float, false, "0", 8},
        {K::String, false, "", 0},       {K::Binary, false, "", 0},   {K::Int64, false, "0", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ParamValueKindName(c.Kind));
        const TParamValue value(c.Kind);
        EXPECT_EQ(value.Kind(), c.Kind);
        EXPECT_EQ(value.GetAsBoolean(), c.AsBoolean);
        EXPECT_EQ(value.GetAsInteger(), 0);
        EXPECT_EQ(value.GetAsString(), c.AsString);
        EXPECT_EQ(value.DataSize(), c.DataSize);
        EXPECT_EQ(value.DataWord(), 0);
        EXPECT_EQ(value.DataBlock() != nullptr, c.DataSize > 0);
    }
}

TEST_F(ParamValue, GetBinaryCopiesRawPayload) {
    const TParamValue zero(K::Float);
    uint8_t buffer[16];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(zero.GetBinary(buffer, 16), 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buffer[i], i < 8 ? 0 : 0x5A) << i;

    TParamValue text(K::String);
    text.SetAsString("abcdef");
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(text.GetBinary(buffer, 3), 6) << "returns the size, not the bytes copied";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abc\x5A");

    TParamValue integer(K::Integer);
    integer.SetAsInteger(7);
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(integer.GetBinary(buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0x5A);

    TParamValue number(K::Int64);
    number.SetInt64(0x0102030405060708);
    EXPECT_EQ(Payload(number), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(ParamValue, GetBinaryWithoutBuffer) {
    for (uint8_t code = 0; code < 6; ++code) {
        TParamValue value(static_cast<K>(code));
        EXPECT_EQ(value.GetBinary(nullptr, 0), value.DataSize());
    }
    const TParamValue empty(K::Binary);
    EXPECT_EQ(empty.GetBinary(nullptr, 4), 0);
    const auto full = Binary({1, 2, 3});
    ExpectAssertion([&] { full->GetBinary(nullptr, 4); }, "TParamValue.GetBinary: buffer not assigned");
}

TEST_F(ParamValue, Boolean) {
    TParamValue value(K::Boolean);
    value.SetAsBoolean(true);
    EXPECT_EQ(value.DataWord(), -1);
    EXPECT_TRUE(value.GetAsBoolean());
    EXPECT_EQ(value.GetAsString(), "True");
    EXPECT_EQ(value.GetAsInteger(), 0) << "a Boolean never reads as a number";
    value.SetAsBoolean(false);
    EXPECT_EQ(value.DataWord(), 0);
    EXPECT_EQ(value.GetAsString(), "False");

    const struct {
        int32_t Number;
        bool Flag;
    } numbers[] = {{-5, false}, {0, false}, {1, true}, {2147483647, true}, {-2147483647 - 1, false}};
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.Number);
        value.SetAsInteger(c.Number);
        EXPECT_EQ(value.GetAsBoolean(), c.Flag);
        EXPECT_EQ(value.DataWord(), c.Flag ? -1 : 0);
    }

    const struct {
        const char* Text;
        bool Flag;
    } texts[] = {{"tRuE", true}, {"TRUE", true}, {"true", true}, {"Trueish", true}, {"1", false},
                 {"Yes", false}, {"Tru", false}, {"", false},    {" True", false},  {"False", false}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.Text);
        value.SetAsString(c.Text);
        EXPECT_EQ(value.GetAsBoolean(), c.Flag);
        EXPECT_EQ(value.DataWord(), c.Flag ? -1 : 0);
    }
}

TEST_F(ParamValue, AsBooleanOfOtherKinds) {
    TParamValue text(K::String);
    text.SetAsString("False");
    EXPECT_TRUE(text.GetAsBoolean()) << "any non-empty text is true";
    text.SetAsString("");
    EXPECT_FALSE(text.GetAsBoolean());

    TParamValue number(K::Integer);
    number.SetAsInteger(-3);
    EXPECT_TRUE(number.GetAsBoolean());

    TParamValue real(K::Float);
    real.SetFloat(0.25);
    EXPECT_TRUE(real.GetAsBoolean());
    real.SetFloat(-0.0);
    EXPECT_FALSE(real.GetAsBoolean());

    TParamValue big(K::Int64);
    big.SetInt64(int64_t{1} << 40);
    EXPECT_TRUE(big.GetAsBoolean());

    EXPECT_TRUE(Binary({0})->GetAsBoolean());
    EXPECT_FALSE(Binary({})->GetAsBoolean());
}

TEST_F(ParamValue, FloatToIntegerRoundsHalvesToEven) {
    const struct {
        double Value;
        int32_t Integer;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.6, 3},
        {-0.4, 0},
        {2147483647.0, 2147483647},
        {2147483647.4, 2147483647},
        {-2147483647.0, -2147483647},
        {-2147483648.0, 0},
        {2147483647.5, 0},
        {3e9, 0},
        {-3e9, 0},
        {1e300, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    TParamValue value(K::Float);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        value.SetFloat(c.Value);
        EXPECT_EQ(value.GetAsInteger(), c.Integer);
    }
}

TEST_F(ParamValue, Int64NarrowsToZeroOutsideIntegerRange) {
    const struct {
        int64_t Value;
        int32_t Integer;
    } cases[] = {
        {2147483647, 2147483647}, {2147483648LL, 0}, {-2147483647, -2147483647},
        {-2147483648LL, 0},       {-1, -1},          {std::numeric_limits<int64_t>::min(), 0},
        {int64_t{1} << 32, 0},
    };
    TParamValue value(K::Int64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        value.SetInt64(c.Value);
        EXPECT_EQ(value.GetAsInteger(), c.Integer);
        EXPECT_EQ(value.GetAsString(), IntToStr(c.Value));
    }
}

TEST_F(ParamValue, StringToInteger) {
    const struct {
        const char* Text;
        int32_t Integer;
    } cases[] = {{"42", 42}, {"  -7", -7}, {"$FF", 255}, {"abc", 0}, {"42 ", 0}, {"", 0}, {"2147483648", 0}};
    TParamValue value(K::String);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        value.SetAsString(c.Text);
        EXPECT_EQ(value.GetAsInteger(), c.Integer);
    }
    EXPECT_EQ(Binary({1, 0, 0, 0})->GetAsInteger(), 0);
}

TEST_F(ParamValue, SetAsIntegerByKind) {
    struct TCase {
        K Kind;
        const char* Text;
        int32_t Integer;
    };
    const TCase cases[] = {
        {K::Integer, "-5", -5}, {K::Float, "-5", -5},       {K::String, "-5", -5},
        {K::Int64, "-5", -5},   {K::Binary, "FBFFFFFF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ParamValueKindName(c.Kind));
        TParamValue value(c.Kind);
        value.SetAsInteger(-5);
        EXPECT_EQ(value.GetAsString(), c.Text);
        EXPECT_EQ(value.GetAsInteger(), c.Integer);
    }
    TParamValue wide(K::Int64);
    wide.SetAsInteger(-5);
    EXPECT_EQ(wide.GetInt64(), -5) << "sign-extended";
    TParamValue real(K::Float);
    real.SetAsInteger(-2147483647 - 1);
    EXPECT_EQ(real.GetFloat(), -2147483648.0);

    TParamValue text(K::String);
    text.SetAsInteger(2147483647);
    EXPECT_EQ(text.DataSize(), 10);

    TParamValue bytes(K::Binary);
    bytes.SetAsInteger(258);
    EXPECT_EQ(Payload(bytes), (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(bytes.GetAsString(), "02010000");
}

TEST_F(ParamValue, SetAsStringByKind) {
    struct TCase {
        K Kind;
        const char* Text;
        const char* Back;
    };
    const TCase cases[] = {
        {K::Integer, "42", "42"},
        {K::Integer, "$FFFFFFFF", "-1"},
        {K::Integer, "2147483648", "0"},
        {K::Integer, "forty", "0"},
        {K::Integer, "", "0"},
        {K::Int64, "9223372036854775807", "9223372036854775807"},
        {K::Int64, "$5000000000000000", "5764607523034234880"},
        {K::Int64, "9223372036854775808", "0"},
        {K::Int64, " 42 ", "0"},
        {K::Float, "2.5", "2.5"},
        {K::Float, "-1e-3", "-0.001"},
        {K::Float, "2,5", "0"},
        {K::Float, "abc", "0"},
        {K::String, "any text", "any text"},
        {K::String, "", ""},
        {K::Binary, "00ab10", "00AB10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ParamValueKindName(c.Kind)) + " " + c.Text);
        TParamValue value(c.Kind);
        value.SetAsString(c.Text);
        EXPECT_EQ(value.GetAsString(), c.Back);
    }
    TParamValue text(K::String);
    text.SetAsString(std::string("a\0b", 3));
    EXPECT_EQ(text.DataSize(), 3);
    EXPECT_EQ(text.GetAsString(), std::string("a\0b", 3));
    text.SetAsString("");
    EXPECT_EQ(text.DataSize(), 0);
    EXPECT_EQ(text.DataBlock(), nullptr);
}

TEST_F(ParamValue, FloatTextUsesTheDecimalSeparator) {
    SetDecimalSeparator(',');
    TParamValue value(K::Float);
    value.SetAsString("3,25");
    EXPECT_EQ(value.GetFloat(), 3.25);
    EXPECT_EQ(value.GetAsString(), "3,25");
    value.SetAsString("3.25");
    EXPECT_EQ(value.GetFloat(), 0.0);
}

TEST_F(ParamValue, BinaryHexText) {
    EXPECT_EQ(Binary({0x00, 0xAB, 0x10})->GetAsString(), "00AB10");
    const struct {
        const char* Hex;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"00ab10", {0x00, 0xAB, 0x10}},
        {"00AB10", {0x00, 0xAB, 0x10}},
        {"ABC", {0xAB}},
        {"0a0A", {0x0A, 0x0A}},
        {"F", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hex);
        const auto value = Binary({9, 9, 9, 9, 9});
        value->SetBinaryFromString(c.Hex);
        EXPECT_EQ(value->DataSize(), static_cast<int32_t>(c.Bytes.size()));
        EXPECT_EQ(Payload(*value), c.Bytes);
    }
    // The hex text of any bytes stores them back.
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<uint8_t>(b));
    TParamValue copy(K::Binary);
    copy.SetBinaryFromString(Binary(all)->GetAsString());
    EXPECT_EQ(Payload(copy), all);
}

TEST_F(ParamValue, BinaryHexTextWithABadPair) {
    const struct {
        const char* Hex;
        const char* Message;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"01zz02", "'$zz' is not a valid integer value", {0x01, 0x00, 0x00}},
        {"0g", "'$0g' is not a valid integer value", {0x00}},
        {"AB 1", "'$ 1' is not a valid integer value", {0xAB, 0x00}},
        {"-1", "'$-1' is not a valid integer value", {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hex);
        const auto value = Binary({9, 9, 9, 9, 9});
        try {
            value->SetBinaryFromString(c.Hex);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(Payload(*value), c.Bytes);
    }
}

TEST_F(ParamValue, SetBinary) {
    const auto owner = Binary({1, 2, 3});
    TParamValue& value = *owner;
    const uint8_t bytes[] = {7, 8};
    value.SetBinary(bytes, 2);
    EXPECT_EQ(Payload(value), (std::vector<uint8_t>{7, 8}));
    value.SetBinary(nullptr, 0);
    EXPECT_EQ(value.DataSize(), 0);
    value.SetBinary(bytes, 2);
    value.SetBinary(bytes, -3);
    EXPECT_EQ(value.DataSize(), 0) << "a negative count leaves no payload";
    EXPECT_EQ(value.DataBlock(), nullptr);

    value.SetBinary(bytes, 2);
    ExpectAssertion([&] { value.SetBinary(nullptr, 4); }, "TParamValue.SetBinary: buffer not assigned");
    EXPECT_EQ(Payload(value), (std::vector<uint8_t>{7, 8})) << "the old payload stays";
}

TEST_F(ParamValue, KindChecksLeaveTheValueAlone) {
    TParamValue integer(K::Integer);
    integer.SetAsInteger(17);
    const uint8_t bytes[] = {1};
    ExpectAssertion([&] { integer.SetBinary(bytes, 1); }, "Invalid value type for SetBinary");
    ExpectAssertion([&] { integer.SetBinaryFromString("01"); }, "Invalid value type for SetBinaryFromString");
    ExpectAssertion([&] { integer.SetAsBoolean(true); }, "Invalid value type for SetAsBoolean");
    EXPECT_EQ(integer.GetAsInteger(), 17);
    EXPECT_EQ(integer.DataSize(), 0);

    TParamValue text(K::String);
    text.SetAsString("keep");
    ExpectAssertion([&] { text.SetBinary(bytes, 1); }, "Invalid value type for SetBinary");
    ExpectAssertion([&] { text.GetFloat(); }, "Invalid value type for GetFloat");
    ExpectAssertion([&] { text.GetFloatBits(); }, "Invalid value type for GetFloat");
    ExpectAssertion([&] { text.SetFloat(1.0); }, "Invalid value type for SetFloat");
    ExpectAssertion([&] { text.GetInt64(); }, "Invalid value type for GetInt64");
    ExpectAssertion([&] { text.SetInt64(1); }, "Invalid value type for SetInt64");
    EXPECT_EQ(text.GetAsString(), "keep");
}

TEST_F(ParamValue, CreateCopyIsIndependent) {
    const auto sourceOwner = Binary({1, 2, 3});
    const TParamValue& source = *sourceOwner;
    auto copy = TParamValue::CreateCopy(source);
    EXPECT_EQ(copy->Kind(), K::Binary);
    EXPECT_EQ(Payload(*copy), Payload(source));
    EXPECT_NE(copy->DataBlock(), source.DataBlock());
    const uint8_t other[] = {9};
    copy->SetBinary(other, 1);
    EXPECT_EQ(Payload(source), (std::vector<uint8_t>{1, 2, 3}));

    TParamValue flag(K::Boolean);
    flag.SetAsBoolean(true);
    EXPECT_EQ(TParamValue::CreateCopy(flag)->DataWord(), -1);
    TParamValue real(K::Float);
    real.SetFloat(-0.5);
    EXPECT_EQ(TParamValue::CreateCopy(real)->GetFloat(), -0.5);
    EXPECT_EQ(TParamValue::CreateCopy(real)->GetFloatBits(), 0xBFE0000000000000u);
}

TEST_F(ParamValue, UnknownKindCodesConvertToNothing) {
    TParamValue value(static_cast<K>(9));
    EXPECT_EQ(value.DataSize(), 0);
    value.SetAsInteger(5);
    value.SetAsString("True");
    EXPECT_FALSE(value.GetAsBoolean());
    EXPECT_EQ(value.GetAsInteger(), 0);
    EXPECT_EQ(value.GetAsString(), "");
    EXPECT_EQ(value.DataWord(), 0);
    ExpectAssertion([&] { value.SetAsBoolean(true); }, "Invalid value type for SetAsBoolean");
}

} // namespace
