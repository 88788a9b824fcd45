// The null move.
#include "search/conventions.h"

#include "board/zobrist.h"
#include "eval/network_state.h"
#include "search/histories.h"
#include "search/transposition.h"

namespace velkoro {

// The tick comes first: its poll may throw search_abort, and at this point no board state has
// changed yet. The new record is then filled from the old one, so cancel_null only has to step
// back.
void make_null(search_worker& w) {
    node_tick(w);
    ply_null_made(w);
    ++w.move_null_number;
    board_state& b = w.board;
    dynamic_record* const r = b.current;
    dynamic_record* const n = r + 1;
    // Kept because cancel_null restores material_flags from it.
    r->saved_flags = r->material_flags;
    n->key = r->key ^ zobrist_move_white;
    n->pawn_key = r->pawn_key;
    n->material = r->material;
    n->static_score = r->static_score;
    n->castle = r->castle;
    n->reversible = static_cast<uint8_t>(r->reversible + 1);
    n->en_passant = r->en_passant;
    n->captured = r->captured;
    n->white_attack = r->white_attack;
    n->black_attack = r->black_attack;
    n->white_xray = r->white_xray;
    n->black_xray = r->black_xray;
    // Neither king is attacked after a pass from a position not in check; copying keeps no stale check sets.
    n->white_in_check = r->white_in_check;
    n->black_in_check = r->black_in_check;
    b.position.white_to_move ^= 1;
    b.current = n;
    // The en passant right lapses with the pass, so its file leaves the key too.
    if (n->en_passant) {
        n->key ^= zobrist_ep[n->en_passant & 7];
        n->en_passant = 0;
    }
    // Seen from the other side, less 5: a score of 30 becomes -35.
    n->valuation_score = -r->valuation_score - 5;
    n->positional_score = r->positional_score;
    n->lazy_count = r->lazy_count;
    // Clears the null bits of both colours, so null_allowed refuses a second pass in a row.
    n->material_flags = static_cast<uint8_t>(r->material_flags & ~3);
    // Move 0 tells node_cut that no recapture square exists here.
    n->move = 0;
    ++b.stack_height;
    b.stack[b.stack_height] = n->key;
    zobrist_prefetch(w.table, n->key);
    network_follow_null(b);
}

void cancel_null(search_worker& w) {
    board_state& b = w.board;
    --b.stack_height;
    --b.current;
    b.position.white_to_move ^= 1;
    b.current->material_flags = b.current->saved_flags;
}

}  // namespace velkoro
