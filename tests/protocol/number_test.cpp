// The number reader of commands and options: signs, blanks, saturation at the ends of the range, refusals.
#include "protocol/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using velkoro::go_value;
using velkoro::leading_number;
using velkoro::whole_number;

// Runs the protocol's number readers over tables of texts and expected results. leading_number
// takes the number at the front of a text and reports where it stops; whole_number wants the full
// text to be one number within given bounds; go_value also prints a line when it refuses. An empty
// optional stands for a refusal in the three tables. These two constants are the ends at which
// leading_number saturates.
constexpr int64_t highest = std::numeric_limits<int64_t>::max();
constexpr int64_t lowest = std::numeric_limits<int64_t>::min();

// The rest column counts from the start of the text, leading blanks included: in "  -7 moves" two
// blanks, the sign and one digit make 4. Digits beyond the range are still consumed, so 30 digits
// give highest with a rest of 30.
TEST(Number, LeadingNumberReadsDigitsAndSaturates) {
    const struct {
        const char* text;
        std::optional<int64_t> value;
        size_t rest;  // where the number ends
    } cases[] = {
        {"42", 42, 2},
        {"  -7 moves", -7, 4},
        {"+15x", 15, 3},
        {"007", 7, 3},
        {"9223372036854775807", highest, 19},
        {"9223372036854775808", highest, 19},
        {"-9223372036854775808", lowest, 20},
        {"-99999999999999999999999", lowest, 24},
        {"123456789012345678901234567890", highest, 30},
        {"", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {"+-3", std::nullopt, 0},
        {"x12", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const char* rest = nullptr;
        EXPECT_EQ(leading_number(c.text, &rest), c.value) << c.text;
        // A refused row makes no demand on the pointer; its rest of 0 is not compared.
        if (c.value) {
            EXPECT_EQ(static_cast<size_t>(rest - c.text), c.rest) << c.text;
        }
    }
}

TEST(Number, WholeNumberTakesOnlyANumberInItsRange) {
    const struct {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"4", 4},
        {"65536", 65536},
        {" 16 ", 16},
        {"3", std::nullopt},
        {"65537", std::nullopt},
        {"32abc", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-4", std::nullopt},
    };
    // Both bounds belong to the range: 4 and 65536 pass, 3 and 65537 do not. A number too large
    // for int64_t is refused here, not cut to the upper bound.
    for (const auto& c : cases) EXPECT_EQ(whole_number(c.text, 4, 65536), c.value) << c.text;
}

// A go limit is a whole number (the clocks may be overdrawn, so any integer), saturated at the limit; anything else
// is said and ignored, never read as the digits it starts with.
TEST(Number, GoValuesAreWholeNumbersOrSaidAndIgnored) {
    const struct {
        const char* keyword;
        const char* word;
        std::optional<int64_t> value;
        const char* said;
    } cases[] = {
        {"depth", "12", 12, ""},
        {"nodes", "0", 0, ""},
        {"nodes", "99999999999", 1000, ""},
        {"wtime", "-250", -250, ""},
        {"binc", "-99999999999", -1000, ""},
        {"nodes", "1e6", std::nullopt, "info string go nodes 1e6 refused, not a whole number: the limit is ignored\n"},
        {"depth", "abc", std::nullopt, "info string go depth abc refused, not a whole number: the limit is ignored\n"},
        {"depth", "-3", std::nullopt, "info string go depth -3 refused, not a whole number: the limit is ignored\n"},
        {"movetime", "2.5", std::nullopt,
         "info string go movetime 2.5 refused, not a whole number: the limit is ignored\n"},
        {"wtime", "1000ms", std::nullopt, "info string go wtime 1000ms refused, not a number: the limit is ignored\n"},
        {"mate", "", std::nullopt, "info string go mate without a value: the limit is ignored\n"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        // With a limit of 1000, 99999999999 becomes 1000 and -99999999999 becomes -1000, both in
        // silence. A minus sign is taken for wtime and binc but refused for depth.
        EXPECT_EQ(go_value(c.keyword, c.word, 1000), c.value) << c.keyword << " " << c.word;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.said) << c.keyword << " " << c.word;
    }
}

}  // namespace
