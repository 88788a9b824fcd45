// Fuzz target: each input is a sequence of command lines handed to parse as the command loop would.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/geometry.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "movegen/generators.h"
#include "protocol/go.h"
#include "protocol/input.h"
#include "protocol/options.h"
#include "protocol/uci.h"
#include "protocol/startup.h"

using namespace velkoro;

namespace {

char line[input_line_size];

bool starts(const char* text, const char* word) { return strncmp(text, word, strlen(word)) == 0; }

// Lines the harness keeps away from parse: "quit" ends the process, a real search on "go" or "bench" would
// take seconds or run without bound, and a Hash option can ask for gigabytes.
bool handed_on(const char* text) {
    if (strcmp(text, "quit") == 0) return false;
    if (starts(text, "bench")) return false;  // a fixed-depth search of several positions: seconds per input
    if (starts(text, "go") && !starts(text, "go perft ")) return false;
    if (starts(text, "setoption") && strstr(text, "Hash")) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!freopen("/dev/null", "w", stdout)) return 0;
    engine_initialization();
    perft_depth_limit = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    new_game_reset();
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    while (text < end) {
        const char* feed = static_cast<const char*>(memchr(text, '\n', static_cast<size_t>(end - text)));
        size_t length = static_cast<size_t>((feed ? feed : end) - text);
        // The reader hands out at most 65535 characters at once, the last of them dropped like a line feed.
        size_t kept = length < input_line_size - 1 ? length : input_line_size - 2;
        memcpy(line, text, kept);
        line[kept] = '\0';
        if (handed_on(line)) parse(line);
        text += length + (feed ? 1 : 0);
    }
    return 0;
}
