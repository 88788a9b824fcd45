// The staged move picker: one move at a time from a record the calling node keeps in its frame.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/positional_gain.h"
#include "board/types.h"
#include "movegen/generators.h"

namespace velkoro {

// Room of the two lists for any board a position command can describe. The move list holds one generator's
// output at a time: captures or quiet moves (at most move_list_any_size words), or quiet checks, whose distinct
// direct checks (Chess960 castlings among them) stay within that bound and whose uncovering moves come from at most
// eight pieces, one per line through the king. Every deferred capture comes from a capture list, so bad_list needs no
// more than that.
constexpr int picker_room = move_list_any_size + 8 * 27;
constexpr int picker_bad_room = move_list_any_size;

struct next_record {
    int32_t stage;           // where the next call resumes; the search reads it after each call
    int32_t gain_threshold;  // lowest remembered gain of a move offered in the low-depth program
    int32_t bad_count;       // words in bad_list
    int32_t hash_move;       // move code of the table move, 0 for none
    uint32_t index;          // next word to read in list, or in bad_list while handing out deferred captures
    uint16_t killer_1 = 0;   // the node's killers, handed out after the captures that keep material
    uint16_t killer_2 = 0;
    // When given, quiet moves are ordered by these histories: the side's [origin][destination] table and the
    // [piece][destination] tables of the replies to the last two moves.
    const int16_t* butterfly = nullptr;
    const int16_t* continuation[2] = {nullptr, nullptr};
    // When given, the full program's captures move up or down the order by this [piece][destination][victim
    // kind] history, a step of the attacker's class for each `capture_history_unit`, four steps at most.
    const int16_t* capture_history = nullptr;
    int32_t capture_history_unit = 1;
    bitboard targets;  // their pieces that the reduced program may capture
    move_entry list[picker_room];
    move_entry bad_list[picker_bad_room];
};

// Programs a node starts, and the stages a returned move is read from.
enum picker_stage : int32_t {
    picker_full = 0,         // hash move, captures, killers, quiet moves, deferred captures
    picker_quiet = 5,        // a quiet move from the history-ordered list
    picker_deferred = 6,     // a capture the exchange test deferred
    picker_reduced = 7,      // hash move, captures of `targets`, quiet checks
    picker_in_order = 11,    // hand out `list` as it stands (filled by the caller)
    picker_low_depth = 12,   // hash move, all captures, quiet checks, positional-gain moves
    picker_gain_moves = 16,  // a positional-gain move
};

// Next move word (callers mask it with 0x7fff), or 0 once the program is exhausted; repeated calls then stay at 0.
// The generators read the board; the quiet moves come keyed by the history, the gain moves by the gains.
template <Color Us>
move_entry next(const board_state& b, const movegen_state& m, const positional_gain_table& gains, next_record& record);

extern template move_entry next<White>(const board_state&, const movegen_state&, const positional_gain_table&,
                                       next_record&);
extern template move_entry next<Black>(const board_state&, const movegen_state&, const positional_gain_table&,
                                       next_record&);

inline move_entry next_white(const board_state& b, const movegen_state& m, const positional_gain_table& gains,
                             next_record& record) {
    return next<White>(b, m, gains, record);
}
inline move_entry next_black(const board_state& b, const movegen_state& m, const positional_gain_table& gains,
                             next_record& record) {
    return next<Black>(b, m, gains, record);
}

}  // namespace velkoro
