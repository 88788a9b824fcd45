// The per-ply stack entries and the histories a node reads and teaches: killers, butterfly, continuation and
// capture histories.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "movegen/picker.h"
#include "search/conventions.h"
#include "search/parameters.h"
#include "search/worker.h"

namespace velkoro {

// The stack entry of the current ply (the root is ply 0).
inline ply_state* ply_here(search_worker& w) { return &w.search.stack[ply_stack_before + ply(w)]; }
inline const ply_state* ply_here(const search_worker& w) { return &w.search.stack[ply_stack_before + ply(w)]; }

// The move about to be made at this ply, with the history table its replies read.
inline void ply_move_made(search_worker& w, uint32_t move, int piece) {
    ply_state* s = ply_here(w);
    s->move = static_cast<uint16_t>(move);
    s->continuation = &w.search.continuation[piece][move_to(move)];
}
// A null move: the replies read the table of replies to no move, the one the root's look-back plies read.
inline void ply_null_made(search_worker& w) {
    ply_state* s = ply_here(w);
    s->move = 0;
    s->continuation = &w.search.continuation[0][0];
}

// A node's static evaluation on its stack entry (no_score in check), and whether it beats the one of the same
// side two plies before.
inline void ply_evaluated(search_worker& w, int32_t static_eval) {
    ply_state* const s = ply_here(w);
    s->static_eval = static_eval;
    s->improving = static_eval != no_score && s[-2].static_eval != no_score && static_eval > s[-2].static_eval;
}

inline void killer_update(search_worker& w, uint32_t move) {
    ply_state* s = ply_here(w);
    if (move == s->killer_1) return;
    s->killer_2 = s->killer_1;
    s->killer_1 = static_cast<uint16_t>(move);
}

// After a quiet move failed high and was taken back: good history for it and a killer at this ply.
inline void quiet_cut_update(search_worker& w, uint32_t move, int32_t depth) {
    history_good(w.moves, w.board.position.board[move_from(move)], move_to(move), depth);
    killer_update(w, move & 0x7fff);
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
inline void quiet_history_add(search_worker& w, int side, uint32_t move, int bonus) {
    const int from = move_from(move), to = move_to(move), piece = w.board.position.board[from];
    const ply_state* const s = ply_here(w);
    history_gravity(w.search.butterfly[side][from][to], bonus);
    history_gravity((*s[-1].continuation)[piece][to], bonus);
    history_gravity((*s[-2].continuation)[piece][to], bonus);
}

// What the histories say of a quiet move about to be made at this ply: the butterfly and both continuation
// entries summed (each within +-16384).
inline int quiet_history(const search_worker& w, int piece, uint32_t move) {
    const int from = move_from(move), to = move_to(move);
    const ply_state* const s = ply_here(w);
    return w.search.butterfly[w.board.position.white_to_move ? 0 : 1][from][to] + (*s[-1].continuation)[piece][to] +
           (*s[-2].continuation)[piece][to];
}

// The bonus of a move that cut at this depth, and the malus of those tried before it.
inline int history_bonus(int32_t depth) {
    const search_parameters& p = PARAMETERS;
    return std::clamp(p.history_bonus_scale * (depth / 2) - p.history_bonus_base, 0, p.history_bonus_max);
}

// Histories after a quiet cut-off: the move that cut gains, the quiet moves tried before it lose as much.
inline void quiet_histories_reward(search_worker& w, uint32_t move, const moves_tried& tried, int32_t depth) {
    const search_parameters& p = PARAMETERS;
    if (!p.history_order && !p.reduction_history && !p.history_prune_depth) return;
    const int side = w.board.position.white_to_move ? 0 : 1;
    const int bonus = history_bonus(depth);
    quiet_history_add(w, side, move, bonus);
    for (int i = 0; i < tried.quiet_count; ++i) quiet_history_add(w, side, tried.quiet[i], -bonus);
}

// The capture history of a capture (or promotion) about to be made: by the man that moves, where, and what it takes.
inline int16_t& capture_history(search_worker& w, uint32_t move) {
    const int to = move_to(move);
    const uint8_t* board = w.board.position.board;
    return w.search.capture[board[move_from(move)]][to][board[to] & 7];
}

// After any cut-off: a capture that cut gains, the captures tried before it lose (also when a quiet move cut).
inline void capture_histories_reward(search_worker& w, uint32_t capture, const moves_tried& tried, int32_t depth) {
    if (!PARAMETERS.capture_history) return;
    const int bonus = history_bonus(depth);
    if (capture) history_gravity(capture_history(w, capture), bonus);
    for (int i = 0; i < tried.capture_count; ++i) history_gravity(capture_history(w, tried.captures[i]), -bonus);
}

// Everything a cut-off by `move` teaches, once it is taken back: the killers and the histories.
inline void histories_at_cut(search_worker& w, uint32_t move, bool quiet, const moves_tried& tried, int32_t depth) {
    if (quiet) {
        quiet_cut_update(w, move, depth);
        quiet_histories_reward(w, move, tried, depth);
    }
    capture_histories_reward(w, quiet ? 0 : move, tried, depth);
}

// The quiet-move order of the node's picker: by the histories when the parameters say so, else by the
// generator's own key.
inline void picker_histories(search_worker& w, next_record& r) {
    if (PARAMETERS.capture_history) {
        r.capture_history = &w.search.capture[0][0][0];
        r.capture_history_unit = PARAMETERS.capture_history_unit;
    }
    if (!PARAMETERS.history_order) return;
    const ply_state* const s = ply_here(w);
    r.butterfly = &w.search.butterfly[w.board.position.white_to_move ? 0 : 1][0][0];
    r.continuation[0] = &(*s[-1].continuation)[0][0];
    r.continuation[1] = &(*s[-2].continuation)[0][0];
}

}  // namespace velkoro
