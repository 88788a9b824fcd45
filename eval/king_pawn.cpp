// King-and-pawn evaluation: pawn-hash score, unstoppable runners, rook-pawn draws and the one-pawn results.
#include "eval/king_pawn.h"

#include <algorithm>
#include <bit>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/material.h"

namespace velkoro {

namespace {

bitboard bit(int s) { return bitboard{1} << s; }
int king_square(const position_record& p, Color c) { return c == White ? p.white_king_square : p.black_king_square; }
bitboard pawns(const position_record& p, Color c) { return p.bitboard[c == White ? white_pawn : black_pawn]; }

// Ranks 0..r (r < 8) and ranks r..7 (r > 0) as masks.
bitboard ranks_up_to(int r) { return r >= 7 ? ~bitboard{0} : (bit(8 * (r + 1)) - 1); }
bitboard ranks_from(int r) { return r <= 0 ? ~bitboard{0} : ~(bit(8 * r) - 1); }

// The furthest rank, counted from its own side, of a passed pawn of Side that the enemy king cannot stop:
// its own king escorts it, or nothing of its own blocks it and the enemy king is outside its square.
// Mover is the side to move, which picks the square tables.
template <Color Side, Color Mover>
int runner_rank(const position_record& p, uint8_t passed_files) {
    using side = colour_traits<Side>;
    const int own_king = king_square(p, Side), enemy_king = king_square(p, side::them);
    int best = 0;
    for (int f = 0; f < 8; ++f) {
        if (!(passed_files & (1 << f))) continue;
        const bitboard on_file = pawns(p, Side) & pile_file[f];
        if (!on_file) continue;
        const int x = Side == White ? 63 - std::countl_zero(on_file) : std::countr_zero(on_file);
        const bitboard guide = Side == White ? white_guide[x] : black_guide[x];
        const bitboard ahead = Side == White ? file_open_white[x] : file_open_black[x];
        const bitboard& quadrant = Side == White
                                       ? (Mover == White ? quadrant_black_move_white[x] : quadrant_black_move_black[x])
                                       : (Mover == White ? quadrant_white_move_white[x] : quadrant_white_move_black[x]);
        const bool runs = (guide & bit(own_king)) || (!(ahead & p.bitboard[side::own]) && (quadrant & bit(enemy_king)));
        if (runs) best = std::max(best, side::relative_rank(x >> 3));
    }
    return best;
}

// Pawns of Side that have come at least as far as rank r, counted from Side's own back rank.
template <Color Side>
bool pawn_reached(const position_record& p, int r) {
    return pawns(p, Side) & (Side == White ? ranks_from(r) : ranks_up_to(7 - r));
}

// Side is better: nothing to win with, or rook pawns only with the enemy king in their corner.
template <Color Side>
bool cannot_win(const position_record& p) {
    using side = colour_traits<Side>;
    const bitboard own = pawns(p, Side);
    if (!own) return true;
    const int enemy_king = king_square(p, side::them);
    const int corner_h = side::relative_square(63), corner_a = side::relative_square(56);
    auto near = [&](int corner) { return enemy_king == corner || (attack_king[corner] & bit(enemy_king)); };
    return (!(own & ~file_h) && near(corner_h)) || (!(own & ~file_a) && near(corner_a));
}

// King and pawn against king, White's point of view, whichever side owns the pawn.
template <Color Us>
int single_pawn_result(const board_state& b) {
    const position_record& pos = b.position;
    const int s = packed_endgame(b.current->static_score);
    const int wk = pos.white_king_square, bk = pos.black_king_square;
    if (const bitboard white = pawns(pos, White)) {
        const int p = std::countr_zero(white);
        const bool win = king_pawn_probe(Us == White ? Korvel_white : Korvel_black, wk, bk, p);
        return win ? s + 250 + 75 * (p >> 3) : 0;
    }
    const int p = 63 - std::countr_zero(pawns(pos, Black));
    const bool win = king_pawn_probe(Us == Black ? Korvel_white : Korvel_black, 63 - bk, 63 - wk, p);
    return win ? s - 250 - 75 * (p >> 3) : 0;
}

}  // namespace

template <Color Us>
void king_pawn(board_state& b, int value, int sengo, pawn_zobrist_entry* entry) {
    using us = colour_traits<Us>;
    constexpr Color Them = us::them;
    const position_record& p = b.position;
    dynamic_record* const d = b.current;
    if (entry->key != d->pawn_key) valuation_pawn(b, entry);

    const int white_runner = runner_rank<White, Us>(p, entry->white_passed_files);
    const int black_runner = runner_rank<Black, Us>(p, entry->black_passed_files);
    const int own_runner = Us == White ? white_runner : black_runner;
    const int enemy_runner = Us == White ? black_runner : white_runner;

    // Scored from the side to move's point of view.
    const int e = packed_endgame(entry->score + d->static_score);
    const int white_view = (value + e) * sengo / 128;
    int v = Us == White ? white_view : -white_view;
    // The side to move wins a plain race; the other side needs two ranks more to outrun it.
    if (own_runner > enemy_runner && !pawn_reached<Them>(p, own_runner)) v += 50 * own_runner + 150;
    if (enemy_runner > own_runner + 1 && !pawn_reached<Us>(p, enemy_runner - 1)) v -= 50 * enemy_runner + 150;

    if ((v > 0 && cannot_win<Us>(p)) || (v < 0 && cannot_win<Them>(p))) v = 0;
    // A single pawn on the board: the stored result is exact. A pawn that set-up let stand on the first or last
    // rank has no entry.
    const bitboard all_pawns = pawns(p, White) | pawns(p, Black);
    if ((d->material_flags & flag_ending_mask) == ending_king_pawn && square_count(all_pawns) == 1 &&
        !(all_pawns & (pile_rank[0] | pile_rank[7]))) {
        const int result = single_pawn_result<Us>(b);
        v = Us == White ? result : -result;
    }
    d->valuation_score = v;
}

template void king_pawn<White>(board_state&, int, int, pawn_zobrist_entry*);
template void king_pawn<Black>(board_state&, int, int, pawn_zobrist_entry*);

}  // namespace velkoro
