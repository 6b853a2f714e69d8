// Numbers from the environment: digits, or 0x and hex digits, and nothing else.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/strict_number.h"
#include "platform/testing.h"

using platform::NumberForm;
using platform::readNumber;

namespace {

TEST(StrictNumber, DigitsOrHexOnlyWithinSixtyFourBits) {
    EXPECT_EQ(readNumber("0", NumberForm::decimal), 0u);
    // UINT64_MAX must parse exactly, while the bad list below holds values one past it and beyond,
    // and a 17-hex-digit value, which is 65 bits.
    EXPECT_EQ(readNumber("18446744073709551615", NumberForm::decimal), UINT64_MAX);
    EXPECT_EQ(readNumber("0x1fF", NumberForm::decimalOrHex), 0x1FFu);
    EXPECT_EQ(readNumber("0XFFFFFFFFFFFFFFFF", NumberForm::decimalOrHex), UINT64_MAX);
    // The same text is accepted under decimalOrHex but not under decimal.
    EXPECT_FALSE(readNumber("0x1F", NumberForm::decimal)) << "hex only where the form allows it";
    // Signs, spaces, exponents, empty hex, digits after a leading zero and overflow are all
    // rejected, with no partial parse.
    for (const char* bad :
         {"", "-1", "+12", " 12", "12 ", "1e3", "18446744073709551616", "18446744073709551624", "0x", "0x-1",
          "0x 1", "0x1FFFFFFFFFFFFFFFF", "0xG", "00x1"}) {
        EXPECT_FALSE(readNumber(bad, NumberForm::decimalOrHex)) << bad;
    }
}

// Unset or out-of-range values yield nothing. A refused value is reported on standard error once,
// even when it is read twice.
TEST(StrictNumber, EnvironmentKeepsTheDefaultAndSaysSoOncePerValue) {
    const auto read = [] {
        return platform::environmentNumber("STRICT_NUMBER_TEST", NumberForm::decimal, 1, 100);
    };
    ::unsetenv("STRICT_NUMBER_TEST");
    {
        platform::testing::StandardErrorCapture errors;
        EXPECT_FALSE(read());
        ::setenv("STRICT_NUMBER_TEST", "42", 1);
        EXPECT_EQ(read(), 42u);
        // An unset variable is not a refusal, so it produces no message.
        EXPECT_EQ(errors.text(), "") << "neither unset nor a number in range is refused";
    }
    for (const char* refused : {"0", "101", " 12"}) {
        ::setenv("STRICT_NUMBER_TEST", refused, 1);
        platform::testing::StandardErrorCapture errors;
        EXPECT_FALSE(read()) << refused;
        // The second read of the same value adds no second message.
        EXPECT_FALSE(read()) << refused;
        EXPECT_EQ(errors.text(), "refused STRICT_NUMBER_TEST=" + std::string(refused) +
                                     ": not a number in range; the default is kept\n");
    }
    ::unsetenv("STRICT_NUMBER_TEST");
}

}  // namespace
