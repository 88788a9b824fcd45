// The staged move picker: lazy selection of captures, killers, one sort of the quiet moves, deferred captures.
#include "movegen/picker.h"

#include <algorithm>

#include "board/position.h"
#include "movegen/check_quiet.h"
#include "movegen/gain.h"
#include "movegen/see.h"

namespace velkoro {

namespace {

constexpr move_entry move_bits = 0x7fff;
// Set in a capture's key when the victim is worth at least the attacker: no exchange test needed.

// Takes the greatest remaining word, leaving the others behind it in the list; 0 at the terminator.
inline move_entry select_best(next_record& r) {
    move_entry w = r.list[r.index];
    if (!w) return 0;
    for (uint32_t i = ++r.index; r.list[i]; ++i) {
        if (r.list[i] > w) {
            const move_entry greater = r.list[i];
            r.list[i] = w;
            w = greater;
        }
    }
    return w;
}

// Hands out a terminated list in order without stepping past its terminator.
inline move_entry in_order(const move_entry* list, uint32_t& index) {
    const move_entry w = list[index];
    if (w) ++index;
    return w;
}

inline bool is_hash(const next_record& r, move_entry w) {
    return (w & move_bits) == static_cast<move_entry>(r.hash_move);
}

// A killer is a quiet move, so one whose destination is now taken would be a capture. A castling killer is quiet
// even when its destination holds the castling rook or the king itself (Chess960).
template <Color Us>
inline bool killer_fits(const board_state& b, const next_record& r, uint16_t killer) {
    return killer != r.hash_move &&
           (b.position.board[killer & 63] == 0 || move_special_of(killer) == special_castling) &&
           ensure_move<Us>(b, killer);
}

// Removes the hash move and the killers, and sorts the rest in descending order, in one pass from the back.
void drop_and_sort(move_entry* list, int32_t hash_move, uint16_t killer_1, uint16_t killer_2) {
    int end = 0;
    while (list[end]) ++end;
    for (int i = end - 1; i >= 0; --i) {
        const move_entry w = list[i];
        const move_entry m = w & move_bits;
        if (m == static_cast<move_entry>(hash_move) || m == killer_1 || m == killer_2) {
            for (int j = i; j < end; ++j) list[j] = list[j + 1];  // the terminator follows
            --end;
            continue;
        }
        int j = i;
        for (; j + 1 < end && list[j + 1] > w; ++j) list[j] = list[j + 1];
        list[j] = w;
    }
}

// Re-keys the quiet moves by the histories the node gave: their sum, offset into the 16 bits of the key.
void history_keys(const uint8_t* board, const next_record& r, move_entry* list) {
    for (move_entry* p = list; *p; ++p) {
        const uint32_t m = *p & move_code_mask;
        const int from = move_from(m), to = move_to(m), piece = board[from];
        const int score =
            r.butterfly[from * 64 + to] + r.continuation[0][piece * 64 + to] + r.continuation[1][piece * 64 + to];
        const uint32_t key = static_cast<uint32_t>(std::clamp(score / 2 + 32768, 1, 65535));
        *p = (key << 16) | (*p & 0xffff);
    }
}

// Moves each capture's key by its history: whole steps in the top byte, where the victim's and the attacker's
// classes sit, so that a capture that keeps cutting goes ahead of the others that take the same kind of man.
void capture_history_keys(const uint8_t* board, const next_record& r, move_entry* list) {
    for (move_entry* p = list; *p; ++p) {
        const uint32_t m = *p & move_code_mask;
        const int from = move_from(m), to = move_to(m);
        const int h = r.capture_history[(board[from] * 64 + to) * 8 + (board[to] & 7)];
        const int top =
            std::clamp(static_cast<int>(*p >> 24) + std::clamp(h / r.capture_history_unit, -4, 4), 0x81, 0xff);
        *p = (static_cast<move_entry>(top) << 24) | (*p & 0xffffff);
    }
}

}  // namespace

template <Color Us>
move_entry next(const board_state& b, const movegen_state& m, const positional_gain_table& gains, next_record& r) {
    const bitboard theirs = b.position.bitboard[colour_traits<Us>::enemy];
    for (;;) {
        switch (r.stage) {
            case 0:
            case 7:
            case 12:
                ++r.stage;
                if (r.hash_move && ensure_move<Us>(b, static_cast<uint32_t>(r.hash_move)))
                    return static_cast<move_entry>(r.hash_move);
                continue;

            case 1:
                r.stage = 2;
                r.index = 0;
                capture_moves<Us>(b, r.list, theirs);
                if (r.capture_history) capture_history_keys(b.position.board, r, r.list);
                [[fallthrough]];
            case 2:
                while (const move_entry w = select_best(r)) {
                    if (is_hash(r, w)) continue;
                    if ((w & capture_safe) || see<Us>(b, w)) return w;
                    r.bad_list[r.bad_count++] = w;
                }
                if (const uint16_t k1 = r.killer_1) {
                    r.stage = 3;
                    if (killer_fits<Us>(b, r, k1)) return k1;
                }
                [[fallthrough]];
            case 3:
                if (const uint16_t k2 = r.killer_2) {
                    r.stage = 4;
                    // The killers never match each other when the search keeps them apart; if they ever do,
                    // the move has already been handed out.
                    if (k2 != r.killer_1 && killer_fits<Us>(b, r, k2)) return k2;
                }
                [[fallthrough]];
            case 4:
                r.stage = 5;
                r.index = 0;
                ordinary_moves<Us>(b, m, r.list);
                if (r.butterfly) history_keys(b.position.board, r, r.list);
                drop_and_sort(r.list, r.hash_move, r.killer_1, r.killer_2);
                [[fallthrough]];
            case 5:
                if (const move_entry w = in_order(r.list, r.index)) return w;
                r.bad_list[r.bad_count] = 0;
                r.index = 0;
                r.stage = 6;
                [[fallthrough]];
            case 6:
                return in_order(r.bad_list, r.index);

            case 8:
                r.stage = 9;
                r.index = 0;
                capture_moves<Us>(b, r.list, r.targets);
                [[fallthrough]];
            case 9:
                while (const move_entry w = select_best(r))
                    if (!is_hash(r, w)) return w;
                r.index = 0;
                r.stage = 10;
                check_quiet<Us>(b, r.list, r.targets);
                [[fallthrough]];
            case 10:
            case 11:
                return in_order(r.list, r.index);

            case 13:
                r.stage = 14;
                r.index = 0;
                capture_moves<Us>(b, r.list, theirs);
                [[fallthrough]];
            case 14:
                while (const move_entry w = select_best(r))
                    if (!is_hash(r, w)) return w;
                r.index = 0;
                r.stage = 15;
                check_quiet<Us>(b, r.list, theirs);
                [[fallthrough]];
            case 15:
                if (const move_entry w = in_order(r.list, r.index)) return w;
                r.index = 0;
                r.stage = 16;
                gain<Us>(b, gains, r.list, r.gain_threshold);
                [[fallthrough]];
            case 16:
                return in_order(r.list, r.index);

            default:
                return 0;
        }
    }
}

template move_entry next<White>(const board_state&, const movegen_state&, const positional_gain_table&, next_record&);
template move_entry next<Black>(const board_state&, const movegen_state&, const positional_gain_table&, next_record&);

}  // namespace velkoro
