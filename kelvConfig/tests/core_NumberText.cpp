// The forms a caller narrows the number scanner to: each form takes what it
// names and refuses the rest, and the same text reads the same value under
// every form that takes it.
#include "core/base/NumberText.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace {

// kelvctl's register addresses and values.
constexpr NumberForm CommandLineForm{
    .blanksAround = false, .sign = false, .maxDecimalDigits = 10, .maxHexDigits = 8, .finalLineBreak = true};
// kelvctl's key file line.
constexpr NumberForm KeyLineForm{
    .blanksAround = false, .sign = false, .upperCaseHexPrefix = false, .maxDecimalDigits = 5, .maxHexDigits = 4};

TEST(NumberText, EachFormTakesWhatItNamesAndNothingElse) {
    struct Case {
        const char *text;
        std::optional<qint64> wide; // the default form
        std::optional<qint64> commandLine;
        std::optional<qint64> keyLine;
    };
    const Case cases[] = {
        {"0x1f", 31, 31, 31},
        {"0X1F", 31, 31, {}},
        {"65535", 65535, 65535, 65535},
        {"012345", 12345, 12345, {}}, // six digits
        {"0x0000ffff", 0xFFFF, 0xFFFF, {}},
        {"9999999999", 9999999999, 9999999999, {}},
        {"09999999999", 9999999999, {}, {}},
        {"0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF, {}},
        {"0x100000000", 0x100000000, {}, {}},
        {" 5", 5, {}, {}},
        {"5 ", 5, {}, {}},
        {"5\n", 5, 5, {}},
        {"0x5\n", 5, 5, {}},
        {"5\n\n", 5, {}, {}},
        {"-5", -5, {}, {}},
        {"+5", 5, {}, {}},
        {"", {}, {}, {}},
        {"0x", {}, {}, {}},
        {"\n", {}, {}, {}},
        {"12a", {}, {}, {}},
        {"0x1g", {}, {}, {}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(wholeNumber(text), c.wide) << c.text;
        EXPECT_EQ(wholeNumber(text, CommandLineForm), c.commandLine) << c.text;
        EXPECT_EQ(wholeNumber(text, KeyLineForm), c.keyLine) << c.text;
    }
}

} // namespace
