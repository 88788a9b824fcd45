// The one reader of decimal numbers for commands, options and arguments.
#pragma once

#include <cstdint>
#include <optional>

namespace velkoro {

// A decimal number, perhaps signed, at the start of `text` after any blanks, saturated at the range of int64_t;
// nothing when no digit comes. `rest`, when given, is set to the first character after the number.
std::optional<int64_t> leading_number(const char* text, const char** rest = nullptr);

// A number with nothing after it but blanks, within [minimum, maximum]; nothing for anything else.
std::optional<int64_t> whole_number(const char* text, int64_t minimum, int64_t maximum);

// The value word of a go limit, saturated at -limit and limit: a whole number, or for the clocks and increments
// (wtime, btime, winc, binc) any integer, as an overdrawn clock may be sent. Anything else (1e6, abc, -3, 2.5)
// is said in one line and gives nothing, so that the limit is ignored rather than read as its first digits.
std::optional<int64_t> go_value(const char* keyword, const char* word, int64_t limit);

}  // namespace velkoro
