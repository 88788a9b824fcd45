// Words for refused input: one "info string" line each, the refused text quoted and cut short.
#pragma once

#include <string>

namespace velkoro {

// The text as it came when it is a short word (1 to 40 printable characters, no blank); otherwise in double
// quotes, cut after 40 characters ("..."), each unprintable byte as '?'. An echo of the interface's own input
// stays one short line whatever it held.
std::string shown(const char* text);

// Prints "info string " and the formatted text as one line, flushed at once.
[[gnu::format(printf, 1, 2)]] void refusal(const char* format, ...);

}  // namespace velkoro
