// What one thread of the modern search keeps: its per-ply stack, its move histories and its root moves.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "search/draw.h"
#include "search/root.h"
#include "search/units.h"

namespace velkoro::modern {

// The score of each reply by [piece code][destination]: one continuation history, for one move before it.
using reply_table = int16_t[16][64];

// One ply of the search as its node fills it in and the nodes below read it.
struct frame {
    reply_table* continuation;  // the histories of the replies to the move made here
    int32_t static_eval;        // the node's own evaluation; no_score in check
    uint16_t move;              // the move made from here; 0 for a null move or none yet
    uint16_t excluded;          // the move a singular test leaves out here; 0 for none
    uint16_t killer[2];
    int32_t double_extensions;  // double extensions on the line to here
    int32_t since_null;         // plies from the position the line's last null move left; many without one
    bool in_check;
    bool evaluation_due;  // the position here was made without its evaluation
    bool maps_due;        // ... and without its attack maps
};

struct root_entry {
    uint16_t move;
    int32_t score;           // this iteration's, -score_mate until searched (or when below alpha)
    int32_t previous_score;  // the last iteration's
    int32_t seldepth;
    uint64_t nodes;  // spent below it in this search
};

// Plies of look-back before the root (the continuation histories read four moves back), and room after the last.
constexpr int frames_before = 4;
constexpr int frame_count = frames_before + ply_maximum + 8;
constexpr int pv_room = ply_maximum + 4;

// A worker's part of the modern search; it lives on the worker, and the routines take the worker by reference.
struct thread_state {
    thread_state() { clear(); }
    frame stack[frame_count];
    int16_t butterfly[2][64][64];      // quiet moves by [side][origin][destination]
    reply_table continuation[16][64];  // by [piece][destination] of the move replied to
    int16_t capture[16][64][8];        // captures by [piece][destination][victim kind]
    uint16_t counter[16][64];          // the reply that cut after [piece][destination]
    root_entry root[root_list_size];
    int root_count;
    int line;             // the MultiPV line the root searches: the moves before it are lines already found
    int depth;            // the iteration's depth in plies
    int null_verify_ply;  // no null move before this ply while a null cut-off is verified
    // What the iterations have seen, for the time rule: changes of the best move (halved each iteration), the
    // best score of the last iteration.
    double best_changes;
    int32_t last_score;
    bool scored;
    uint16_t pv[pv_room][pv_room];
    int pv_length[pv_room];

    frame* at(int ply) { return stack + frames_before + ply; }
    // Every ply empty, the look-back plies replying to no move (piece 0, which no move made writes).
    void stack_clear();
    // Everything learnt forgotten.
    void clear();
};

// On entering the node of frame f at `ply`: how far back its line has no null move.
inline void null_distance_set(frame* f, int ply) {
    f->since_null = ply == 0 ? ply_maximum : f[-1].move ? f[-1].since_null + 1 : 0;
}
// Fifty moves that end in no mate, or a repetition of a position the line's real moves lead back to: a cycle
// through a null move repeats nothing a game can reach (each side may pass once and shuffle a man out and back).
template <Color Us>
bool line_draw(board_state& b, const frame* f, bool in_check) {
    return node_drawn<Us>(b, in_check, f->since_null);
}

// The side to move at frame f (its static evaluation made) stands better than two plies back, or four when
// that node was in check. With neither evaluation, as at the root and its replies, nothing says it stands worse.
inline bool improving_at(const frame* f) {
    const frame* const before = f[-2].static_eval != no_score ? f - 2 : f - 4;
    return before->static_eval == no_score || f->static_eval > before->static_eval;
}

// A history entry moved toward +-16384 by `bonus`; the nearer the end, the smaller the step.
inline void gravity(int16_t& entry, int bonus) {
    entry = static_cast<int16_t>(entry + bonus - entry * std::abs(bonus) / 16384);
}

}  // namespace velkoro::modern
