// Line input through the engine's own buffer over the input source (standard input natively).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velkoro {

// Room for the longest line handled at once: 65535 characters and the terminating NUL.
constexpr size_t input_line_size = 65536;

// Reads the next line into `line` (input_line_size bytes), without its line end; blocks until a
// whole line, a full piece of 65535 characters, or end of input arrives. A line longer than that
// is handed out in pieces of 65535 characters, each losing its last character as if it were the
// line feed. Returns false at end of input once every buffered character has been handed out.
bool read_line(char* line);

// True when a call of read_line would not block: a whole line (or a full piece) is buffered, or input has
// ended. Takes in what the source has ready, waiting for it at most `microseconds` (by default not at all);
// a part of a line stays buffered until its rest.
bool input_waiting(int64_t microseconds = 0);

// True once the source has reported end of input and the buffer holds nothing more.
bool input_exhausted();

}  // namespace velkoro
