// Characters of the page's messages (or of Node's standard input), queued by the script around the engine.
// A wait hands the event loop its turn, so that the messages sent during a search come in at its polls.
#include <emscripten.h>

#include "protocol/input_source.h"

namespace {

// Copies at most `room` waiting bytes to `to`: how many, 0 when none wait, -1 once the input has ended.
EM_JS(int, velkoro_input_take, (char* to, int room), { return Module.velkoroInput.take(to, room); });

// 1 when bytes wait or the input has ended.
EM_JS(int, velkoro_input_pending, (), { return Module.velkoroInput.pending(); });

// Returns when input comes, or after `milliseconds` (negative: no limit; 0: once other events had their turn).
EM_ASYNC_JS(void, velkoro_input_wait, (double milliseconds), { await Module.velkoroInput.wait(milliseconds); });

}  // namespace

namespace velkoro {

size_t input_source_read(char* to, size_t room) {
    const int most = room < (1u << 30) ? static_cast<int>(room) : (1 << 30);
    for (;;) {
        int got = velkoro_input_take(to, most);
        if (got > 0) return static_cast<size_t>(got);
        if (got < 0) return 0;
        velkoro_input_wait(-1);
    }
}

bool input_source_ready(int64_t microseconds) {
    if (velkoro_input_pending()) return true;
    velkoro_input_wait(static_cast<double>(microseconds) / 1000.0);
    return velkoro_input_pending() != 0;
}

}  // namespace velkoro
