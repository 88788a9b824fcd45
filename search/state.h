// What one search thread keeps while it searches: the per-ply stack and the move histories.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "movegen/picker.h"
#include "search/conventions.h"
#include "search/parameters.h"

namespace velkoro {

// A continuation history for the move made at one ply: the score of each reply by [piece code][destination].
using continuation_table = int16_t[16][64];

// One ply of the search as the node there fills it in and its descendants read it.
struct ply_state {
    continuation_table* continuation;  // the histories of the replies to the move made here
    int32_t static_eval;               // the node's own evaluation; no_score when in check or not known
    uint16_t move;                     // the move made from here (0: a null move, or none yet)
    uint16_t killer_1;
    uint16_t killer_2;
    bool improving;  // the static evaluation beats the one two plies before
};

// Plies before the root that the look-back of the first plies reads, and room past the deepest ply.
constexpr int ply_stack_before = 4;
constexpr int ply_stack_size = ply_stack_before + ply_maximum + 16;

struct search_state {
    ply_state stack[ply_stack_size];
    int16_t butterfly[2][64][64];             // quiet moves by [side][origin][destination]
    continuation_table continuation[16][64];  // by [piece][destination] of the move before
    int16_t capture[16][64][8];               // captures by [piece][destination][victim kind]

    // The stack as a new search starts it: every ply empty, the look-back plies pointing at the table of replies
    // to no move (piece code 0, which no move made writes).
    void stack_clear();
    // Everything learnt forgotten: the histories and the stack.
    void clear();
};

// This thread's state; starting, copying or clearing a helper's is one call on it.
extern thread_local constinit search_state SEARCH;

// The stack entry of the current ply (the root is ply 0), and of `back` plies before it.
inline ply_state* ply_here() { return &SEARCH.stack[ply_stack_before + ply()]; }

// The move about to be made at this ply, with the history table its replies read.
inline void ply_move_made(uint32_t move, int piece) {
    ply_state* s = ply_here();
    s->move = static_cast<uint16_t>(move);
    s->continuation = &SEARCH.continuation[piece][move_to(move)];
}
// A null move: the replies read the table of replies to no move, the one the root's look-back plies read.
inline void ply_null_made() {
    ply_state* s = ply_here();
    s->move = 0;
    s->continuation = &SEARCH.continuation[0][0];
}

// A node's static evaluation on its stack entry (no_score in check), and whether it beats the one of the same
// side two plies before.
inline void ply_evaluated(int32_t static_eval) {
    ply_state* const s = ply_here();
    s->static_eval = static_eval;
    s->improving = static_eval != no_score && s[-2].static_eval != no_score && static_eval > s[-2].static_eval;
}

inline void killer_update(uint32_t move) {
    ply_state* s = ply_here();
    if (move == s->killer_1) return;
    s->killer_2 = s->killer_1;
    s->killer_1 = static_cast<uint16_t>(move);
}

// After a quiet move failed high and was taken back: good history for it and a killer at this ply.
inline void quiet_cut_update(uint32_t move, int32_t depth) {
    history_good(POSITION.board[move_from(move)], move_to(move), depth);
    killer_update(move & 0x7fff);
}

// The moves a node searched without a cut-off, quiet ones and captures apart, for the histories to count
// against them at the cut.
struct moves_tried {
    static constexpr int room = 64;
    uint16_t quiet[room];
    uint16_t captures[room];
    int quiet_count = 0;
    int capture_count = 0;
    void add(uint32_t move, bool is_quiet) {
        if (is_quiet) {
            if (quiet_count < room) quiet[quiet_count++] = static_cast<uint16_t>(move);
        } else if (capture_count < room) {
            captures[capture_count++] = static_cast<uint16_t>(move);
        }
    }
};

// A history entry moved toward +-16384 by `bonus`; the nearer the end, the smaller the step.
inline void history_gravity(int16_t& entry, int bonus) {
    entry = static_cast<int16_t>(entry + bonus - entry * std::abs(bonus) / 16384);
}

// The butterfly and continuation histories of one quiet move at this ply, changed by `bonus`.
inline void quiet_history_add(int side, uint32_t move, int bonus) {
    const int from = move_from(move), to = move_to(move), piece = POSITION.board[from];
    const ply_state* const s = ply_here();
    history_gravity(SEARCH.butterfly[side][from][to], bonus);
    history_gravity((*s[-1].continuation)[piece][to], bonus);
    history_gravity((*s[-2].continuation)[piece][to], bonus);
}

// What the histories say of a quiet move about to be made at this ply: the butterfly and both continuation
// entries summed (each within +-16384).
inline int quiet_history(int piece, uint32_t move) {
    const int from = move_from(move), to = move_to(move);
    const ply_state* const s = ply_here();
    return SEARCH.butterfly[POSITION.white_to_move ? 0 : 1][from][to] + (*s[-1].continuation)[piece][to] +
           (*s[-2].continuation)[piece][to];
}

// The bonus of a move that cut at this depth, and the malus of those tried before it.
inline int history_bonus(int32_t depth) {
    const search_parameters& p = PARAMETERS;
    return std::clamp(p.history_bonus_scale * (depth / 2) - p.history_bonus_base, 0, p.history_bonus_max);
}

// Histories after a quiet cut-off: the move that cut gains, the quiet moves tried before it lose as much.
inline void quiet_histories_reward(uint32_t move, const moves_tried& tried, int32_t depth) {
    const search_parameters& p = PARAMETERS;
    if (!p.history_order && !p.reduction_history && !p.history_prune_depth) return;
    const int side = POSITION.white_to_move ? 0 : 1;
    const int bonus = history_bonus(depth);
    quiet_history_add(side, move, bonus);
    for (int i = 0; i < tried.quiet_count; ++i) quiet_history_add(side, tried.quiet[i], -bonus);
}

// The capture history of a capture (or promotion) about to be made: by the man that moves, where, and what it takes.
inline int16_t& capture_history(uint32_t move) {
    const int to = move_to(move);
    return SEARCH.capture[POSITION.board[move_from(move)]][to][POSITION.board[to] & 7];
}

// After any cut-off: a capture that cut gains, the captures tried before it lose (also when a quiet move cut).
inline void capture_histories_reward(uint32_t capture, const moves_tried& tried, int32_t depth) {
    if (!PARAMETERS.capture_history) return;
    const int bonus = history_bonus(depth);
    if (capture) history_gravity(capture_history(capture), bonus);
    for (int i = 0; i < tried.capture_count; ++i) history_gravity(capture_history(tried.captures[i]), -bonus);
}

// Everything a cut-off by `move` teaches, once it is taken back: the killers and the histories.
inline void histories_at_cut(uint32_t move, bool quiet, const moves_tried& tried, int32_t depth) {
    if (quiet) {
        quiet_cut_update(move, depth);
        quiet_histories_reward(move, tried, depth);
    }
    capture_histories_reward(quiet ? 0 : move, tried, depth);
}

// The quiet-move order of the node's picker: by the histories when the parameters say so, else by the
// generator's own key.
inline void picker_histories(next_record& r) {
    if (PARAMETERS.capture_history) {
        r.capture_history = &SEARCH.capture[0][0][0];
        r.capture_history_unit = PARAMETERS.capture_history_unit;
    }
    if (!PARAMETERS.history_order) return;
    const ply_state* const s = ply_here();
    r.butterfly = &SEARCH.butterfly[POSITION.white_to_move ? 0 : 1][0][0];
    r.continuation[0] = &(*s[-1].continuation)[0][0];
    r.continuation[1] = &(*s[-2].continuation)[0][0];
}

}  // namespace velkoro
