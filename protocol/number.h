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

}  // namespace velkoro
