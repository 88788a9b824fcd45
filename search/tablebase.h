// Endgame tables: loading, the win-draw-loss probe of the search and the root moves ranked by distance to zeroing.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace velkoro {

struct search_worker;

// False when the engine was built without the table prober: no table is ever loaded.
bool tablebase_built();

// What the options ask of the tables; changed only while no search runs.
struct tablebase_settings {
    int probe_depth = 1;  // plies a node must still have for the search to probe
    bool rule50 = true;   // wins and losses the fifty-move rule turns into draws count as draws
    int probe_limit = 7;  // most men a probed position may have
};
extern tablebase_settings tablebase_options;

// Loads the tables of the ':'-separated folders of `path` in place of those loaded; an empty path unloads them.
// Returns the men of the largest table found, 0 for none. Only while no search runs.
int tablebase_load(const char* path);
// Men of the largest table loaded, 0 when none.
int tablebase_largest();
// Applies tablebase_options to what the search probes; called after a load or an option's change.
void tablebase_limits_update();

// Most men a position may have to be probed (the largest table within the probe limit; 0: no probes), and the
// least depth in half-plies of a probing node.
extern int tablebase_men;
extern int tablebase_depth;

// A table win at ply p scores score_tablebase_win - p: below every mate score, above every evaluation, and
// counted from the node in the transposition table as a mate score is.
constexpr int32_t score_tablebase_win = 28000;

// Positions probed during the running search, summed over its threads.
extern std::atomic<uint64_t> tablebase_hits;

// Win-draw-loss of the board's position for the side to move, as if its fifty-move counter had just been reset:
// -2 loss, -1 loss the fifty-move rule saves, 0 draw, 1 win the rule spoils, 2 win; tablebase_failed when the
// tables do not know it. Safe with any number of threads.
constexpr int tablebase_failed = -100;
int tablebase_wdl(const board_state& b);

// The tables' verdict on the board's position with its own fifty-move counter: win-draw-loss as above and the
// distance to zeroing in plies. False when they do not know it. Not during a search.
bool tablebase_verdict(const board_state& b, int& wdl, int& dtz);

// The search may probe here: tables loaded, the fifty-move counter just reset (a capture or a pawn move), no
// castling rights, few enough men and enough depth left.
inline bool tablebase_probe_due(const board_state& b, int depth) {
    return tablebase_men && b.current->reversible == 0 && b.current->castle == 0 && depth >= tablebase_depth &&
           square_count(b.position.occupied) <= tablebase_men;
}
// Probes the worker's position in the window (alpha, beta) of a node of `depth` half-plies (alpha = beta - 1 for
// a null-window node): the score that answers the node, stored in the transposition table with its bound, or
// probe_miss when the tables do not know the position or their bound does not decide the node.
int tablebase_node_value(search_worker& w, int alpha, int beta, int depth);

// The root moves as the tables rank them. Filled by the thread that starts a search (count 0 when the root is
// not in the tables), copied by its helpers.
constexpr int tablebase_root_capacity = 256;
struct tablebase_root_ranks {
    int count;
    uint16_t move[tablebase_root_capacity];
    int32_t rank[tablebase_root_capacity];   // higher is better; equal ranks keep the same result
    int32_t value[tablebase_root_capacity];  // the result as a score
};

// Ranks the root moves of the worker's position, the root of the search about to start; the game's repetitions
// (on the repetition stack) and the fifty-move counter count. Also starts the search's hit count.
void tablebase_rank_root(search_worker& w);
inline bool tablebase_root_active(const tablebase_root_ranks& ranks) { return ranks.count > 0; }

// Of the `count` root moves in `list` (bare codes, ended by 0), keeps those of the best rank among them; with
// `keep_all` (several lines asked for) keeps every move. Returns the count kept.
int tablebase_root_filter(const tablebase_root_ranks& ranks, uint32_t* list, int count, bool keep_all);
// The rank of a root move, 0 when the root is not in the tables.
int32_t tablebase_root_rank(const tablebase_root_ranks& ranks, uint32_t move);
// The tables' result of a root move for the side to move: 1 win, 0 draw (the fifty-move rule's draws too when it
// counts), -1 loss; tablebase_failed when the root is not in the tables.
int tablebase_root_outcome(const tablebase_root_ranks& ranks, uint32_t move);
// The score to show for a root move the search scored `value`: the tables' result, unless the search proved a
// mate that agrees with it; `value` itself when the root is not in the tables.
int32_t tablebase_root_value(const tablebase_root_ranks& ranks, uint32_t move, int32_t value);

}  // namespace velkoro
