// Where the line reader's characters come from: descriptor 0 natively, the page's messages in a web build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velkoro {

// Blocks until characters come or the input ends; copies at most `room` of them to `to` and returns how many,
// 0 once the input has ended.
size_t input_source_read(char* to, size_t room);

// True when input_source_read would not block, after waiting at most `microseconds` for that.
bool input_source_ready(int64_t microseconds);

}  // namespace velkoro
