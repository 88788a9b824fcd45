// The evaluation entry point: material, cache, king-and-pawn hand-over, lazy exit, full score and its scaling.
#include "eval/evaluation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/colour_tables.h"
#include "eval/king_pawn.h"
#include "eval/material.h"
#include "eval/network_state.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "eval/terms.h"

namespace velkoro {

namespace {

using namespace eval_detail;

constexpr uint64_t cache_key_mask = ~uint64_t{0xFFFF};
constexpr int network_score_limit = 20000;

// The record before the current one; the first record of the array has none and reads as zeros.
const dynamic_record zero_record{};
const dynamic_record* previous_of(const dynamic_record* d) { return d > BOARD.dynamic_initial ? d - 1 : &zero_record; }

struct material_view {
    int value;
    int sengo;
};

// Material value and multiplier; writes material_flags and clears bit 31 once the table covers the position again.
// More than eight pawns of a colour (only a hand-made position has them) would carry into the next digit of the
// signature and past the table, so such a position is counted directly as well.
material_view material_lookup(dynamic_record* d) {
    const bitboard* b = POSITION.bitboard;
    if ((d->material & material_outside_table) || count(b[white_pawn]) > 8 || count(b[black_pawn]) > 8) {
        auto fits = [b](int own) {
            return count(b[own + white_queen]) <= 1 && count(b[own + white_rook]) <= 2 &&
                   count(b[own + white_bishop_light]) <= 1 && count(b[own + white_bishop_dark]) <= 1 &&
                   count(b[own + white_knight]) <= 2 && count(b[own + white_pawn]) <= 8;
        };
        if (fits(0) && fits(8)) {
            d->material &= ~material_outside_table;
        } else {
            auto has_piece = [b](int own) {
                return (b[own + white_knight] | b[own + white_bishop_light] | b[own + white_bishop_dark] |
                        b[own + white_rook] | b[own + white_queen]) != 0;
            };
            d->material_flags =
                static_cast<uint8_t>((has_piece(0) ? flag_white_pieces : 0) | (has_piece(8) ? flag_black_pieces : 0));
            return {value_material(), 128};
        }
    }
    const material_entry& m = MATERIAL[material_signature(d->material)];
    d->material_flags = m.flags;
    return {m.value, m.sengo};
}

bool next_to(int king, int corner) { return king == corner || (attack_king[corner] & square_fixed[king]); }

// A lone minor piece of Us with these pawns cannot win against the enemy king.
template <Color Us>
bool lone_minor_draw() {
    using T = colour_traits<Us>;
    const bitboard pawns = POSITION.bitboard[T::pawn];
    const bitboard enemy_pawns = POSITION.bitboard[colour_traits<T::them>::pawn];
    const int king = king_square_of<T::them>();
    auto sq = [](int white_square) { return T::relative_square(white_square); };
    auto bit = [sq](int white_square) { return square_fixed[sq(white_square)]; };
    constexpr int a5 = 32, h5 = 39, a6 = 40, h6 = 47, a7 = 48, b7 = 49, g7 = 54, h7 = 55, a8 = 56, h8 = 63;
    if (!pawns) return true;

    // A bishop that never covers the rook pawn's promotion corner.
    const bitboard bishops = POSITION.bitboard[T::bishop_light] | POSITION.bitboard[T::bishop_dark];
    const bitboard h_corner_colour = (bit(h8) & dark_squares) ? dark_squares : light_squares;
    const bitboard a_corner_colour = (bit(a8) & dark_squares) ? dark_squares : light_squares;
    if ((bishops & ~h_corner_colour) && !(pawns & ~file_h) && next_to(king, sq(h8)))
        return !((pawns & bit(h5)) && enemy_pawns == (bit(g7) | bit(h6)));
    if ((bishops & ~a_corner_colour) && !(pawns & ~file_a) && next_to(king, sq(a8)))
        return !((pawns & bit(a5)) && enemy_pawns == (bit(b7) | bit(a6)));
    if (POSITION.bitboard[T::knight]) {
        if (pawns == bit(a7) && next_to(king, sq(a8))) return true;
        if (pawns == bit(h7) && next_to(king, sq(h8))) return true;
    }
    return false;
}

// Distance of the lone king to the nearer mating corner and to the nearest edge.
int corner_penalty(int king, bool dark_corner) {
    auto distance = [king](int corner) {
        return std::max(std::abs(file_of(king) - file_of(corner)), std::abs(rank_of(king) - rank_of(corner)));
    };
    const int c = dark_corner ? std::min(distance(0), distance(63)) : std::min(distance(56), distance(7));
    const int f = file_of(king), r = rank_of(king);
    const int g = std::min({f, 7 - f, r, 7 - r});
    return 20 * c + 10 * g;
}

// Scales the blended score by material, pawns, mating patterns and the fifty-move counter (White's view).
int final_value(packed_score total, const material_view& material, const pawn_zobrist_entry* e) {
    const dynamic_record* d = DYNAMIC;
    const int phase = material_phase(d->material);
    int v = (blend(total, phase) + material.value) * material.sengo / 128;

    if (v > 0)
        v -= std::min(v, 100) * e->white_draw_weight / 64;
    else
        v += std::min(-v, 100) * e->black_draw_weight / 64;

    if (d->material_flags & flag_bishop_knight_mate) {
        if (v > 0)
            v -= corner_penalty(POSITION.black_king_square, !POSITION.bitboard[white_bishop_light]);
        else
            v += corner_penalty(POSITION.white_king_square, !POSITION.bitboard[black_bishop_light]);
    }

    // Past 114 reversible half-moves the factor would turn negative and flip the score; hold it at zero.
    if (d->reversible > 50) v = v * std::max(114 - d->reversible, 0) / 64;

    if ((d->material_flags & flag_white_lone_minor) && v > 0 && lone_minor_draw<White>()) v = 0;
    if ((d->material_flags & flag_black_lone_minor) && v <= 0 && lone_minor_draw<Black>()) v = 0;
    return v;
}

void gain_update(dynamic_record* d, int32_t move) {
    if (move == 0 || previous_of(d)->lazy_count != 0 || d->captured != 0) return;
    if (POSITION.white_to_move)
        trick_white(static_cast<uint32_t>(move));
    else
        trick_black(static_cast<uint32_t>(move));
}

// A full evaluation's end: the score v (White's view) into the record and the cache, and the gain it shows.
void settle(dynamic_record* d, int v, const material_view& material, int32_t move) {
    d->valuation_score = POSITION.white_to_move ? v : -v;
    d->lazy_count = 0;
    d->positional_score = v - material.value;
    EVAL.value_zobrist[d->key & (value_zobrist_size - 1)] =
        (d->key & cache_key_mask) | (static_cast<uint64_t>(d->valuation_score) & 0xFFFF);
    gain_update(d, move);
}

// The learned evaluation in place of the terms: the score from the network, with the rules it cannot see: the
// fifty-move counter, and a lone minor that cannot win.
void network_valuation(dynamic_record* d, const material_view& material, int32_t move) {
    int v = network_score_white();
    if (d->reversible > 50) v = v * std::max(114 - d->reversible, 0) / 64;
    if ((d->material_flags & flag_white_lone_minor) && v > 0 && lone_minor_draw<White>()) v = 0;
    if ((d->material_flags & flag_black_lone_minor) && v <= 0 && lone_minor_draw<Black>()) v = 0;
    // Far beyond any real score, and within the cache's 16 bits.
    v = std::clamp(v, -network_score_limit, network_score_limit);
    settle(d, v, material, move);
}

}  // namespace

template <Color Us>
void trick(uint32_t move) {
    using T = colour_traits<Us>;
    const dynamic_record* d = DYNAMIC;
    const int to = move_to(move);
    const int piece = POSITION.board[to];
    if (d->captured && piece != colour_traits<T::them>::pawn) return;
    const dynamic_record* previous = previous_of(d);
    const int gain = Us == White ? previous->positional_score - d->positional_score
                                 : d->positional_score - previous->positional_score;
    int16_t& slot = positional_gain_slot(piece, move);
    if (slot < gain)
        slot = static_cast<int16_t>(std::min(gain, 32767));
    else if (slot > gain && slot > INT16_MIN)
        --slot;
}
template void trick<White>(uint32_t);
template void trick<Black>(uint32_t);

void valuation(int32_t lower, int32_t upper, int32_t move) {
    // Every exit leaves the attack maps of the position; the full evaluation scores from them.
    mobility();
    dynamic_record* d = DYNAMIC;
    const dynamic_record* previous = previous_of(d);
    pawn_zobrist_entry* e = &EVAL.pawn_zobrist[d->pawn_key & pawn_zobrist_mask];
    const material_view material = material_lookup(d);

    const uint64_t cached = EVAL.value_zobrist[d->key & (value_zobrist_size - 1)];
    if (((cached ^ d->key) & cache_key_mask) == 0) {
        const int s = static_cast<int16_t>(cached & 0xFFFF);
        d->lazy_count = 0;
        d->valuation_score = s;
        d->positional_score = (POSITION.white_to_move ? s : -s) - material.value;
        gain_update(d, move);
        return;
    }

    const int phase = material_phase(d->material);
    if (phase == 0) {
        if (POSITION.white_to_move)
            king_pawn_white(material.value, material.sengo, e);
        else
            king_pawn_black(material.value, material.sengo, e);
        return;
    }
    if (network_active) {
        network_valuation(d, material, move);
        return;
    }

    const uint8_t flags = d->material_flags;
    if ((flags & (flag_white_lone_minor | flag_black_lone_minor)) && e->key != d->pawn_key) valuation_pawn(e);

    const bool drawish = ((flags & flag_white_lone_minor) && e->white_pawn_files <= 1) ||
                         ((flags & flag_black_lone_minor) && e->black_pawn_files <= 1) ||
                         (flags & flag_bishop_knight_mate);
    if (!drawish) {
        const int to = move_to(static_cast<uint32_t>(move)), from = move_from(static_cast<uint32_t>(move));
        const int piece = POSITION.board[to];
        packed_score change = static_value[piece][to] - static_value[piece][from];
        if (d->captured) change -= static_value[d->captured][to];
        const int estimate = previous->positional_score + blend(change, phase);
        const int64_t s = int64_t{material.value} + estimate;
        const int64_t margin = 16 * int64_t{previous->lazy_count};
        const bool outside = POSITION.white_to_move ? (s < -int64_t{upper} - margin || s > -int64_t{lower} + margin)
                                                    : (s < int64_t{lower} - margin || s > int64_t{upper} + margin);
        if (outside) {
            d->lazy_count = static_cast<uint8_t>(previous->lazy_count + 1);
            d->valuation_score = static_cast<int32_t>(POSITION.white_to_move ? s : -s);
            d->positional_score = estimate;
            return;
        }
    }

    if (e->key != d->pawn_key) valuation_pawn(e);
    mobility_check_lines();
    const packed_score total = e->score + d->static_score + piece_terms(e);
    settle(d, final_value(total, material, e), material, move);
}

void value_zobrist_clear() { std::fill(std::begin(EVAL.value_zobrist), std::end(EVAL.value_zobrist), 0); }

}  // namespace velkoro
