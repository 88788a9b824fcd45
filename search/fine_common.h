// Pieces shared by the two quiescence searches: colour views of the record, target sets and list handling.
#pragma once

#include <utility>

#include "board/make.h"
#include "board/position.h"
#include "board/types.h"
#include "movegen/generators.h"

namespace velkoro::fine_detail {

template <Color Us>
inline bitboard in_check(const dynamic_record* d) {
    return Us == White ? d->white_in_check : d->black_in_check;
}
template <Color Us>
inline bitboard attack(const dynamic_record* d) {
    return Us == White ? d->white_attack : d->black_attack;
}
template <Color Us>
inline bitboard xray(const dynamic_record* d) {
    return Us == White ? d->white_xray : d->black_xray;
}

// The opponent's pieces by kind, for narrowing the captures worth trying.
template <Color Us>
struct enemy_sets {
    static constexpr int e = colour_traits<Us>::enemy;
    static bitboard all() { return POSITION.bitboard[e]; }
    static bitboard pawns() { return POSITION.bitboard[e + white_pawn]; }
    static bitboard minors() {
        return POSITION.bitboard[e + white_knight] | POSITION.bitboard[e + white_bishop_light] |
               POSITION.bitboard[e + white_bishop_dark];
    }
    static bitboard rooks() { return POSITION.bitboard[e + white_rook]; }
};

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

}  // namespace velkoro::fine_detail
