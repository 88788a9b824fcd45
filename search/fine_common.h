// Pieces shared by the two quiescence searches: list handling, the colour views, making a move.
#pragma once

#include <utility>

#include "movegen/generators.h"
#include "search/conventions.h"
#include "search/parameters.h"
#include "search/side.h"

namespace velkoro::fine_detail {

using search_detail::make_evaluated;
using search_detail::side;
using search_detail::take_back;

// Brings the largest remaining word to slot i (one selection step) and returns it; 0 once the list is done.
inline move_entry take_largest(move_entry* list, int i) {
    if (!list[i]) return 0;  // never look past the terminator
    for (int j = i + 1; list[j]; ++j)
        if (list[j] > list[i]) std::swap(list[i], list[j]);
    return list[i];
}

// Raises the table move's word so that it comes first.
inline void mark_hash_move(move_entry* list, uint32_t hash_move, move_entry mark) {
    if (!hash_move) return;
    for (move_entry* p = list; *p; ++p)
        if ((*p & move_code_mask) == hash_move) {
            *p |= mark;
            return;
        }
}

inline int list_length(const move_entry* list) {
    int n = 0;
    while (list[n]) ++n;
    return n;
}

inline bool on(bitboard set, int square) { return (set >> square) & 1; }

// In check far below `bound` only captures can help: the evasions narrow to the captures of the bigger men and
// the result's floor rises with the shortfall, settling for a fail-low. Near the bound every evasion counts and
// the floor is being mated.
template <Color Us>
inline bitboard evasion_targets(search_worker& w, int32_t bound, int32_t& floor) {
    using S = side<Us>;
    const search_parameters& p = PARAMETERS;
    const int32_t e = w.board.current->valuation_score;
    if (bound <= e + p.evasion_slack) {
        floor = mated_score(w);
        return ~bitboard{0};
    }
    bitboard targets = S::theirs(w.board.position);
    floor = e + p.evasion_slack;
    if (bound - p.evasion_no_pawns > floor) {
        targets &= ~S::their(w.board.position, white_pawn);
        floor += p.evasion_no_pawns;
        if (bound - p.evasion_no_minors > floor) targets &= ~S::their_minors(w.board.position);
    }
    return targets;
}

// A lone evasion is searched without spending depth.
inline int32_t evasion_child_depth(const move_entry* list, int32_t depth) {
    return list_length(list) == 1 ? depth : depth - 1;
}

}  // namespace velkoro::fine_detail
