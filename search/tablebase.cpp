// Endgame tables through Debian's Fathom prober: loading, the search's probes, the ranking of the root moves.
#include "search/tablebase.h"

#include <algorithm>
#include <mutex>

#include "search/transposition.h"
#include "search/worker.h"

#ifdef VELKORO_SYZYGY
#include <tbprobe.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

namespace velkoro {

tablebase_settings tablebase_options;
int tablebase_men = 0;
int tablebase_depth = 2;
std::atomic<uint64_t> tablebase_hits{0};

namespace {

int largest = 0;

// The prober's root calls share state inside the library: one thread at a time (the solo threads of the data
// generator each start searches). Loading takes the same lock.
std::mutex root_mutex;

// A probed result that the search trusts for this many half-plies more than the node's own depth.
constexpr int stored_depth_bonus = 12;
constexpr int stored_depth_maximum = 250;

// Scores of the search beyond this are mates it proved; the root shows them rather than the tables' result.
constexpr int32_t proved_mate = score_mate - 1000;

#ifdef VELKORO_SYZYGY

// A win the fifty-move rule spoils scores this much at the root, as 2 * wdl does in the search's probe.
constexpr int32_t spoilt_draw = 2;

// The position as the prober takes it: colour sets and kind sets, squares numbered a1 = 0 as here.
struct board_sets {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
};
board_sets sets_of(const position_record& p) {
    const bitboard* b = p.bitboard;
    return {b[white_occupancy],
            b[black_occupancy],
            b[white_king] | b[black_king],
            b[white_queen] | b[black_queen],
            b[white_rook] | b[black_rook],
            b[white_bishop_light] | b[white_bishop_dark] | b[black_bishop_light] | b[black_bishop_dark],
            b[white_knight] | b[black_knight],
            b[white_pawn] | b[black_pawn]};
}

// The prober's promotion piece as the special field of a move code; 0 for no promotion.
constexpr int promotion_special(unsigned promotes) {
    switch (promotes) {
        case TB_PROMOTES_QUEEN:
            return special_promote_queen;
        case TB_PROMOTES_ROOK:
            return special_promote_rook;
        case TB_PROMOTES_BISHOP:
            return special_promote_bishop;
        case TB_PROMOTES_KNIGHT:
            return special_promote_knight;
        default:
            return 0;
    }
}

// The prober's score of a root move in this engine's scale: a win or loss within reach of mate scores as one at
// the root; a win the fifty-move rule spoils and a loss it saves (the prober scores them hundreds of centipawns
// off zero) are draws, a hair off it as in the search; a draw is 0.
int32_t root_score(int32_t tb_score) {
    constexpr int32_t decided = TB_VALUE_MATE - 2 * TB_MAX_MATE_PLY;
    if (tb_score >= decided) return score_tablebase_win;
    if (tb_score <= -decided) return -score_tablebase_win;
    return tb_score > 0 ? spoilt_draw : tb_score < 0 ? -spoilt_draw : 0;
}

// A position of the game since the last capture or pawn move stood there before: the prober then ranks by the
// distance to zeroing alone, so that the win makes progress instead of going round.
bool game_repeated(const board_state& b) {
    const int reversible = b.current->reversible;
    const int top = b.stack_height;
    for (int i = top; i >= 4 && top - i <= reversible; --i)
        for (int j = i - 4; j >= 0 && top - j <= reversible; j -= 2)
            if (b.stack[i] != 0 && b.stack[i] == b.stack[j]) return true;
    return false;
}

// The prober reports every unmapping of a table it had mapped as a failure ("munmap: " and whatever errno held
// on standard error): its test of munmap's result is the wrong way round. Loading unmaps the tables the last
// load probed, so its standard error goes to a scratch file for the call and comes back without those lines.
bool tables_init(const char* path) {
    fflush(stderr);
    FILE* scratch = tmpfile();
    const int saved = scratch ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(scratch), STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (scratch) fclose(scratch);
        return tb_init(path);
    }
    const bool loaded = tb_init(path);
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    rewind(scratch);
    char line[512];
    while (fgets(line, sizeof line, scratch))
        if (strncmp(line, "munmap: ", 8) != 0) fputs(line, stderr);
    fclose(scratch);
    return loaded;
}

#endif

// The promotion piece of a move code, 0 for none.
constexpr int promotion_of(uint32_t move) {
    const int special = move_special_of(move);
    return special >= special_promote_knight ? special : 0;
}

// The tables' entry of a root move: origin, destination and promotion piece agree (their codes carry no mark for
// en passant or castling).
int root_index(const tablebase_root_ranks& ranks, uint32_t move) {
    for (int i = 0; i < ranks.count; ++i) {
        const uint32_t entry = ranks.move[i];
        if (move_from(entry) == move_from(move) && move_to(entry) == move_to(move) &&
            promotion_of(entry) == promotion_of(move))
            return i;
    }
    return -1;
}

// A root move's result from its score in the tables.
int outcome_of(int32_t table_value) {
    return table_value >= score_tablebase_win ? 1 : table_value <= -score_tablebase_win ? -1 : 0;
}

}  // namespace

bool tablebase_built() {
#ifdef VELKORO_SYZYGY
    return true;
#else
    return false;
#endif
}

int tablebase_load([[maybe_unused]] const char* path) {
    std::lock_guard lock(root_mutex);
    largest = 0;
#ifdef VELKORO_SYZYGY
    // An empty path leaves the prober with no table: it frees what it had but keeps its old count of men,
    // so the count is not read then (the search would probe tables that are gone).
    if (tables_init(path) && path[0] != '\0') largest = static_cast<int>(TB_LARGEST);
#endif
    tablebase_limits_update();
    return largest;
}

int tablebase_largest() { return largest; }

void tablebase_limits_update() {
    tablebase_men = std::min(largest, tablebase_options.probe_limit);
    tablebase_depth = ply_depth * tablebase_options.probe_depth;
}

int tablebase_wdl([[maybe_unused]] const board_state& b) {
#ifdef VELKORO_SYZYGY
    const board_sets s = sets_of(b.position);
    const unsigned result = tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns, 0,
                                         0, b.current->en_passant, b.position.white_to_move != 0);
    if (result == TB_RESULT_FAILED) return tablebase_failed;
    return static_cast<int>(result) - TB_DRAW;
#else
    return tablebase_failed;
#endif
}

bool tablebase_verdict([[maybe_unused]] const board_state& b, [[maybe_unused]] int& wdl, [[maybe_unused]] int& dtz) {
#ifdef VELKORO_SYZYGY
    const dynamic_record* const d = b.current;
    if (!largest || d->castle || square_count(b.position.occupied) > largest) return false;
    const board_sets s = sets_of(b.position);
    std::lock_guard lock(root_mutex);
    const unsigned result = tb_probe_root(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns,
                                          d->reversible, 0, d->en_passant, b.position.white_to_move != 0, nullptr);
    if (result == TB_RESULT_FAILED) return false;
    if (result == TB_RESULT_CHECKMATE) {
        wdl = -2;  // the side to move is mated
        dtz = 0;
        return true;
    }
    wdl = static_cast<int>(TB_GET_WDL(result)) - TB_DRAW;
    dtz = static_cast<int>(TB_GET_DTZ(result));
    return true;
#else
    return false;
#endif
}

int tablebase_node_value(search_worker& w, int alpha, int beta, int depth) {
    const int wdl = tablebase_wdl(w.board);
    if (wdl == tablebase_failed) return probe_miss;
    tablebase_hits.fetch_add(1, std::memory_order_relaxed);
    // Under the fifty-move rule a spoilt win and a saved loss are draws, a hair off zero.
    const int draw_band = tablebase_options.rule50 ? 1 : 0;
    const uint64_t key = w.board.current->key;
    const int here = ply(w);
    const int stored_depth = std::min(depth + stored_depth_bonus, stored_depth_maximum);
    if (wdl > draw_band) {
        // A win: at least this much, perhaps a mate the search can still find.
        const int value = score_tablebase_win - here;
        if (value < beta) return probe_miss;
        store_lower_moveless(w.table, here, key, stored_depth, value);
        return value;
    }
    if (wdl < -draw_band) {
        const int value = here - score_tablebase_win;
        if (value > alpha) return probe_miss;
        store_upper(w.table, here, key, stored_depth, value);
        return value;
    }
    const int value = 2 * wdl * draw_band;
    store_lower_moveless(w.table, here, key, stored_depth, value);
    store_upper(w.table, here, key, stored_depth, value);
    return value;
}

void tablebase_rank_root(search_worker& w) {
    tablebase_root_ranks& ranks = w.tablebase;
    tablebase_hits.store(0, std::memory_order_relaxed);
    ranks.count = 0;
#ifdef VELKORO_SYZYGY
    const board_state& b = w.board;
    if (!tablebase_men || b.current->castle || square_count(b.position.occupied) > tablebase_men) return;
    const bool repeated = game_repeated(b);
    const board_sets s = sets_of(b.position);
    const unsigned rule50 = b.current->reversible;
    const unsigned en_passant = b.current->en_passant;
    const bool white = b.position.white_to_move != 0;
    std::lock_guard lock(root_mutex);
    // Too large for a search thread's frame; the lock makes it one root's at a time.
    static TbRootMoves moves;
    moves.size = 0;
    int ranked = tb_probe_root_dtz(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns, rule50,
                                   0, en_passant, white, repeated, tablebase_options.rule50, &moves);
    // Without the distance tables the win-draw-loss ones still tell which moves keep the result.
    if (!ranked)
        ranked = tb_probe_root_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights, s.pawns, rule50,
                                   0, en_passant, white, tablebase_options.rule50, &moves);
    if (!ranked || moves.size == 0) return;
    const int count = std::min(static_cast<int>(moves.size), tablebase_root_capacity);
    for (int i = 0; i < count; ++i) {
        const TbRootMove& m = moves.moves[i];
        ranks.move[i] = make_move(static_cast<int>(TB_MOVE_FROM(m.move)), static_cast<int>(TB_MOVE_TO(m.move)),
                                  promotion_special(TB_MOVE_PROMOTES(m.move)));
        ranks.rank[i] = m.tbRank;
        ranks.value[i] = root_score(m.tbScore);
    }
    ranks.count = count;
    tablebase_hits.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
#endif
}

int tablebase_root_filter(const tablebase_root_ranks& ranks, uint32_t* list, int count, bool keep_all) {
    if (!tablebase_root_active(ranks) || count == 0 || keep_all) return count;
    int32_t best = INT32_MIN;
    for (int i = 0; i < count; ++i) best = std::max(best, tablebase_root_rank(ranks, list[i]));
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (tablebase_root_rank(ranks, list[i]) == best) list[kept++] = list[i];
    list[kept] = 0;
    return kept;
}

int32_t tablebase_root_rank(const tablebase_root_ranks& ranks, uint32_t move) {
    const int i = root_index(ranks, move);
    return i < 0 ? 0 : ranks.rank[i];
}

int tablebase_root_outcome(const tablebase_root_ranks& ranks, uint32_t move) {
    const int i = root_index(ranks, move);
    return i < 0 ? tablebase_failed : outcome_of(ranks.value[i]);
}

int32_t tablebase_root_value(const tablebase_root_ranks& ranks, uint32_t move, int32_t value) {
    const int i = root_index(ranks, move);
    if (i < 0) return value;
    // Only a mate the search proved, for the side the tables say wins, stands beside their result.
    const int outcome = outcome_of(ranks.value[i]);
    const bool mate = value >= proved_mate && value <= score_mate;
    const bool mated = value <= -proved_mate && value >= -score_mate;
    return (mate && outcome == 1) || (mated && outcome == -1) ? value : ranks.value[i];
}

}  // namespace velkoro
