// The walk of a principal variation through the PV table.
#include "search/variation.h"

#include "board/make.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "search/draw.h"
#include "search/root.h"
#include "search/transposition.h"
#include "search/worker.h"

namespace velkoro {

namespace {

// Makes a move of the side to move unless it leaves the mover's king attacked (a stored move is only a
// pseudo-legal one).
bool make_checked(board_state& b, uint32_t move) {
    const uint16_t code = static_cast<uint16_t>(move & move_code_mask);
    return b.position.white_to_move ? make_legal<White>(b, code) : make_legal<Black>(b, code);
}

uint32_t pv_table_move(const table_view& t, uint64_t key) {
    const table_slot* bucket = pv_bucket_of(t, key);
    for (int i = 0; i < zobrist_bucket; ++i) {
        const zobrist_pv_entry e = pv_entry_read(bucket[i]);
        if (e.key == key) return e.move;
    }
    return 0;
}

bool valid_here(const board_state& b, uint32_t move) {
    return b.position.white_to_move ? ensure_white(b, move) : ensure_black(b, move);
}

}  // namespace

int principal_variation(search_worker& w, uint32_t first, uint16_t* moves) {
    board_state& b = w.board;
    int count = 0;
    moves[count++] = static_cast<uint16_t>(first & move_code_mask);
    make_checked(b, first);
    for (int i = 1; i < pv_length_maximum && !draw_tests(b); ++i) {
        const uint32_t next = pv_table_move(w.table, b.current->key);
        if (next == 0 || !valid_here(b, next)) break;
        if (!make_checked(b, next)) break;
        moves[count++] = static_cast<uint16_t>(next & move_code_mask);
        if (i == 1 && first == static_cast<uint32_t>(w.root.root_move))
            w.root.ponder_move = static_cast<int32_t>(next & move_code_mask);
    }
    unwind_to_root(w);
    return count;
}

}  // namespace velkoro
