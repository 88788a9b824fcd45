// Decimal numbers read digit by digit, saturating instead of overflowing, whatever the text holds.
#include "protocol/number.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "protocol/refusal.h"

namespace velkoro {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_clock(const char* keyword) {
    for (const char* clock : {"wtime", "btime", "winc", "binc"})
        if (strcmp(keyword, clock) == 0) return true;
    return false;
}

}  // namespace

std::optional<int64_t> leading_number(const char* text, const char** rest) {
    while (is_blank(*text)) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // A sign with no digit behind it, as in "-" or "+x", gives nothing, and the caller's `rest`
    // stays untouched.
    if (!is_digit(*text)) return std::nullopt;
    // Counted towards the negative end, which has room for one more than the positive one.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; is_digit(*text); ++text) {
        const int digit = *text - '0';
        // The test comes before the multiplication, so value * 10 - digit cannot overflow. At
        // -922337203685477580 a digit 8 lands exactly on lowest, while a 9 moves the bound to
        // -922337203685477579 and saturates; later digits then keep it at lowest.
        value = value < (lowest + digit) / 10 ? lowest : value * 10 - digit;
    }
    if (rest) *rest = text;
    if (negative) return value;
    // lowest has no positive counterpart, so negating it would overflow; it becomes the maximum
    // instead.
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

std::optional<int64_t> whole_number(const char* text, int64_t minimum, int64_t maximum) {
    const char* rest = text;
    const std::optional<int64_t> value = leading_number(text, &rest);
    if (!value) return std::nullopt;
    while (is_blank(*rest)) ++rest;
    // An overlong number arrives here saturated, so bounds inside the ends of int64_t refuse it;
    // it cannot wrap round into the range.
    if (*rest != '\0' || *value < minimum || *value > maximum) return std::nullopt;
    return value;
}

std::optional<int64_t> go_value(const char* keyword, const char* word, int64_t limit) {
    if (!*word) {
        refusal("go %s without a value: the limit is ignored", keyword);
        return std::nullopt;
    }
    const bool clock = is_clock(keyword);
    const char* rest = word;
    const std::optional<int64_t> value = leading_number(word, &rest);
    // `*rest` catches what follows the digits: 1e6 stops at the e, 2.5 at the point. A -3 passes
    // for wtime but not for depth.
    if (!value || *rest || (*value < 0 && !clock)) {
        refusal("go %s %s refused, not a %s: the limit is ignored", keyword, shown(word).c_str(),
                clock ? "number" : "whole number");
        return std::nullopt;
    }
    return std::clamp(*value, -limit, limit);
}

}  // namespace velkoro
