// The "eval" command: the full-window evaluation of the current position and the parts it is made of.
#include "protocol/eval_command.h"

#include <cstdio>

#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "eval/network_state.h"
#include "eval/pawn.h"
#include "eval/terms.h"
#include "protocol/engine.h"

namespace velkoro {

namespace {

void print_packed(const char* name, packed_score score) {
    printf("info string %s %d/%d\n", name, packed_opening(score), packed_endgame(score));
}

// A full evaluation of the current position, not one the cache remembers (perhaps from the other evaluation).
void evaluate_afresh(board_state& b, eval_state& e) {
    e.value_zobrist[b.current->key & (value_zobrist_size - 1)] = 0;
    valuation(b, e, valuation_lowest, valuation_highest, 0);
}

}  // namespace

void eval_command() {
    // The terms always, then the network's score when it is the one in use.
    board_state& b = game_board();
    eval_state& ev = engine_worker().eval;
    const bool network = network_active;
    network_active = false;
    evaluate_afresh(b, ev);
    dynamic_record* d = b.current;
    const int phase = material_phase(d->material);
    if (d->material & material_outside_table) {
        printf("info string material %d (counted)\n", value_material(b.position));
    } else {
        const material_entry& m = MATERIAL[material_signature(d->material)];
        printf("info string material %d sengo %d\n", m.value, m.sengo);
    }
    printf("info string phase %d material flags %d\n", phase, d->material_flags);
    const pawn_zobrist_entry* e = &ev.pawn_zobrist[d->pawn_key & pawn_zobrist_mask];
    if (e->key == d->pawn_key) {
        print_packed("pawns", e->score);
        print_packed("white shelter", e->white_king_danger);
        print_packed("black shelter", e->black_king_danger);
    }
    print_packed("piece-square", d->static_score);
    if (phase != 0 && e->key == d->pawn_key) {
        print_packed("pieces", piece_terms(b, e));
    }
    printf("info string positional %d (White's view)\n", d->positional_score);
    if (network) {
        printf("info string terms eval %d\n", d->valuation_score);
        network_active = true;
        network_refresh(b);
        evaluate_afresh(b, ev);
        printf("info string network eval %d\n", d->valuation_score);
    }
    printf("info string eval %d\n", d->valuation_score);
    fflush(stdout);
}

}  // namespace velkoro
