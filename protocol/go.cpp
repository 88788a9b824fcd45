// The go and ponderhit commands: a search under the line's limits, or the "go perft N" count.
#include "protocol/go.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/setup.h"
#include "movegen/perft.h"
#include "protocol/commands.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/limits.h"
#include "protocol/notation.h"
#include "protocol/number.h"
#include "protocol/options.h"
#include "protocol/position_command.h"
#include "protocol/refusal.h"
#include "protocol/report.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/parameters.h"
#include "search/root.h"
#include "search/strength.h"
#include "search/threads.h"

namespace velkoro {

int perft_depth_limit = perft_depth_maximum;

namespace {

void print_divide_line(uint16_t move, uint64_t nodes, void*) {
    char text[8];
    printf("%s: %" PRIu64 "\n", move_notation(move, text), nodes);
}

}  // namespace

bool go_perft(const char* line) {
    char word[word_size];
    const char* text = read_word(line, word, sizeof word);  // "go"
    text = read_word(text, word, sizeof word);
    if (strcmp(word, "perft") != 0) return false;
    read_word(text, word, sizeof word);
    const std::optional<int64_t> depth = whole_number(word, 0, perft_depth_limit);
    if (!depth) {
        refusal("go perft %s refused: the depth is a whole number from 0 to %d", shown(word).c_str(),
                perft_depth_limit);
        return true;
    }
    // A position that cannot be searched has no moves to count.
    const uint64_t total =
        unsearchable_reason() ? 0 : perft_divide(game_board(), static_cast<int>(*depth), print_divide_line, nullptr);
    printf("Nodes searched: %" PRIu64 "\n", total);
    fflush(stdout);
    return true;
}

void go(char* line) {
    if (go_perft(line)) return;
    search_worker& w = engine_worker();
    search_shared& shared = engine_shared();
    const search_request request = request_of_go(line);
    reports_start();
    const char* unsearchable = unsearchable_reason();
    if (!unsearchable) {
        // A level is defined by the nodes one thread spends: helpers would make it depend on the Threads option.
        const bool helpers = shared.helpers_enabled;
        if (request.elo) shared.helpers_enabled = false;
        search(w, request);
        shared.helpers_enabled = helpers;
        return;
    }
    // A position that cannot be searched still gets its answer, since the interface waits for one, and why.
    refusal("the position cannot be searched: %s", unsearchable);
    w.root.root_move = 0;
    w.root.ponder_move = 0;
    print_best_move(0, 0);
}

void ponderhit() {
    search_worker& w = engine_worker();
    w.limits.pondering = 0;
    if (MPH == 3) search_halt(w, halt_ponderhit);
    if (MPH == 2 && w.root.EASY) search_halt(w, halt_ponderhit_easy);
    // "Never": the thinking time counts from now, as if the search had started with the ponderhit; otherwise a
    // share of the time pondered counts as thought already.
    const int64_t now = clock_();
    w.limits.clock = MPH == 1 ? now - 10000 : now - (now - w.limits.clock) * PARAMETERS.ponderhit_keep / 100;
}

}  // namespace velkoro
