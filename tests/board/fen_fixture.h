// Test helpers: one-time table set-up, square lists as bitboards, and bare occupancies for slider lookups.
#pragma once

#include <bit>
#include <cstring>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/psqt.h"

namespace velkoro::testing {

inline void ensure_tables() {
    static const bool done = [] {
        pile_initialization();
        static_initialization();
        return true;
    }();
    (void)done;
}

// "e4" -> 28.
inline int square(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }

// "a1 b3 c2" -> the bitboard of those squares; "" -> 0.
inline bitboard squares(const char* list) {
    bitboard result = 0;
    for (const char* p = list; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        result |= 1ULL << square(p);
        p += 2;
    }
    return result;
}

// Puts a bare occupancy into POSITION (all four forms), for slider lookups without pieces.
inline void set_occupancy(bitboard occupied) {
    POSITION.occupied = occupied;
    POSITION.occupied_left90 = POSITION.occupied_left45 = POSITION.occupied_straight45 = 0;
    for (bitboard b = occupied; b; b &= b - 1) {
        int s = std::countr_zero(b);
        POSITION.occupied_left90 |= 1ULL << left90[s];
        POSITION.occupied_left45 |= 1ULL << left45[s];
        POSITION.occupied_straight45 |= 1ULL << straight45[s];
    }
}

}  // namespace velkoro::testing
