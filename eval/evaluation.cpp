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
const dynamic_record* previous_of(const board_state& b, const dynamic_record* d) {
    return d > b.dynamic_initial ? d - 1 : &zero_record;
}

struct material_view {
    int value;
    int sengo;
};

// Material value and multiplier; writes material_flags and clears bit 31 once the table covers the position again.
// More than eight pawns of a colour (only a hand-made position has them) would carry into the next digit of the
// signature and past the table, so such a position is counted directly as well.
material_view material_lookup(const position_record& p, dynamic_record* d) {
    const bitboard* b = p.bitboard;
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
            return {value_material(p), 128};
        }
    }
    const material_entry& m = MATERIAL[material_signature(d->material)];
    d->material_flags = m.flags;
    return {m.value, m.sengo};
}

bool next_to(int king, int corner) { return king == corner || (attack_king[corner] & square_fixed[king]); }

// A lone minor piece of Us with these pawns cannot win against the enemy king.
template <Color Us>
bool lone_minor_draw(const position_record& p) {
    using T = colour_traits<Us>;
    const bitboard pawns = p.bitboard[T::pawn];
    const bitboard enemy_pawns = p.bitboard[colour_traits<T::them>::pawn];
    const int king = king_square_of<T::them>(p);
    auto sq = [](int white_square) { return T::relative_square(white_square); };
    auto bit = [sq](int white_square) { return square_fixed[sq(white_square)]; };
    constexpr int a5 = 32, h5 = 39, a6 = 40, h6 = 47, a7 = 48, b7 = 49, g7 = 54, h7 = 55, a8 = 56, h8 = 63;
    if (!pawns) return true;

    // A bishop that never covers the rook pawn's promotion corner.
    const bitboard bishops = p.bitboard[T::bishop_light] | p.bitboard[T::bishop_dark];
    const bitboard h_corner_colour = (bit(h8) & dark_squares) ? dark_squares : light_squares;
    const bitboard a_corner_colour = (bit(a8) & dark_squares) ? dark_squares : light_squares;
    if ((bishops & ~h_corner_colour) && !(pawns & ~file_h) && next_to(king, sq(h8)))
        return !((pawns & bit(h5)) && enemy_pawns == (bit(g7) | bit(h6)));
    if ((bishops & ~a_corner_colour) && !(pawns & ~file_a) && next_to(king, sq(a8)))
        return !((pawns & bit(a5)) && enemy_pawns == (bit(b7) | bit(a6)));
    if (p.bitboard[T::knight]) {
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

// A score as the fifty-move counter leaves it: a 64th less for each reversible half-move past 50, nothing from 114
// on (past that the factor would turn negative and flip the score). Kept out of the cache, which holds the score
// of the position whatever its counter.
int fifty_move_scaled(int v, int reversible) { return reversible > 50 ? v * std::max(114 - reversible, 0) / 64 : v; }

// Scales the blended score by material, pawns and mating patterns (White's view); the counter's share comes later.
int final_value(const board_state& b, packed_score total, const material_view& material, const pawn_zobrist_entry* e) {
    const position_record& p = b.position;
    const dynamic_record* d = b.current;
    const int phase = material_phase(d->material);
    int v = (blend(total, phase) + material.value) * material.sengo / 128;

    if (v > 0)
        v -= std::min(v, 100) * e->white_draw_weight / 64;
    else
        v += std::min(-v, 100) * e->black_draw_weight / 64;

    if (d->material_flags & flag_bishop_knight_mate) {
        if (v > 0)
            v -= corner_penalty(p.black_king_square, !p.bitboard[white_bishop_light]);
        else
            v += corner_penalty(p.white_king_square, !p.bitboard[black_bishop_light]);
    }

    if ((d->material_flags & flag_white_lone_minor) && v > 0 && lone_minor_draw<White>(p)) v = 0;
    if ((d->material_flags & flag_black_lone_minor) && v <= 0 && lone_minor_draw<Black>(p)) v = 0;
    return v;
}

void gain_update(const board_state& b, positional_gain_table& gains, const dynamic_record* d, int32_t move) {
    if (move == 0 || previous_of(b, d)->lazy_count != 0 || d->captured != 0) return;
    if (b.position.white_to_move)
        trick_white(b, gains, static_cast<uint32_t>(move));
    else
        trick_black(b, gains, static_cast<uint32_t>(move));
}

// A score v (White's view) of the position, the counter's scaling still to come, into the record with that
// scaling, and the gain it shows: the end of a full evaluation and of a cache hit.
void scored(const board_state& b, eval_state& ev, dynamic_record* d, int v, const material_view& material,
            int32_t move) {
    v = fifty_move_scaled(v, d->reversible);
    d->valuation_score = b.position.white_to_move ? v : -v;
    d->lazy_count = 0;
    d->positional_score = v - material.value;
    gain_update(b, ev.gains, d, move);
}

// A full evaluation's end: the score v (White's view, before the counter's scaling) into the cache as the side to
// move sees it, and into the record.
void settle(const board_state& b, eval_state& ev, dynamic_record* d, int v, const material_view& material,
            int32_t move) {
    const int own = b.position.white_to_move ? v : -v;
    ev.value_zobrist[d->key & (value_zobrist_size - 1)] =
        (d->key & cache_key_mask) | (static_cast<uint64_t>(own) & 0xFFFF);
    scored(b, ev, d, v, material, move);
}

// The learned evaluation in place of the terms: the score from the network, with the rules it cannot see: a lone
// minor that cannot win, and the fifty-move counter (on the way into the record).
void network_valuation(const board_state& b, eval_state& ev, dynamic_record* d, const material_view& material,
                       int32_t move) {
    int v = network_score_white(b);
    if ((d->material_flags & flag_white_lone_minor) && v > 0 && lone_minor_draw<White>(b.position)) v = 0;
    if ((d->material_flags & flag_black_lone_minor) && v <= 0 && lone_minor_draw<Black>(b.position)) v = 0;
    // Far beyond any real score, and within the cache's 16 bits.
    v = std::clamp(v, -network_score_limit, network_score_limit);
    settle(b, ev, d, v, material, move);
}

}  // namespace

template <Color Us>
void trick(const board_state& b, positional_gain_table& gains, uint32_t move) {
    using T = colour_traits<Us>;
    const dynamic_record* d = b.current;
    const int to = move_to(move);
    const int piece = b.position.board[to];
    if (d->captured && piece != colour_traits<T::them>::pawn) return;
    const dynamic_record* previous = previous_of(b, d);
    const int gain = Us == White ? previous->positional_score - d->positional_score
                                 : d->positional_score - previous->positional_score;
    int16_t& slot = gains.slot(piece, move);
    if (slot < gain)
        slot = static_cast<int16_t>(std::min(gain, 32767));
    else if (slot > gain && slot > INT16_MIN)
        --slot;
}
template void trick<White>(const board_state&, positional_gain_table&, uint32_t);
template void trick<Black>(const board_state&, positional_gain_table&, uint32_t);

namespace {

// Both entry points' one body, kept out of line so that its own helpers, called once, stay inlined in it.
// make_maps: the attack maps are made first (every exit leaves them; the full evaluation scores from them).
[[gnu::noinline]] void evaluate(board_state& b, eval_state& ev, int32_t lower, int32_t upper, int32_t move,
                                bool make_maps) {
    if (make_maps) mobility(b);
    const position_record& p = b.position;
    dynamic_record* d = b.current;
    const dynamic_record* previous = previous_of(b, d);
    pawn_zobrist_entry* e = &ev.pawn_zobrist[d->pawn_key & pawn_zobrist_mask];
    const material_view material = material_lookup(p, d);

    const uint64_t cached = ev.value_zobrist[d->key & (value_zobrist_size - 1)];
    if (((cached ^ d->key) & cache_key_mask) == 0) {
        const int s = static_cast<int16_t>(cached & 0xFFFF);
        scored(b, ev, d, p.white_to_move ? s : -s, material, move);
        return;
    }

    const int phase = material_phase(d->material);
    if (phase == 0) {
        if (p.white_to_move)
            king_pawn_white(b, material.value, material.sengo, e);
        else
            king_pawn_black(b, material.value, material.sengo, e);
        return;
    }
    if (network_active) {
        network_valuation(b, ev, d, material, move);
        return;
    }

    const uint8_t flags = d->material_flags;
    if ((flags & (flag_white_lone_minor | flag_black_lone_minor)) && e->key != d->pawn_key) valuation_pawn(b, e);

    const bool drawish = ((flags & flag_white_lone_minor) && e->white_pawn_files <= 1) ||
                         ((flags & flag_black_lone_minor) && e->black_pawn_files <= 1) ||
                         (flags & flag_bishop_knight_mate);
    if (!drawish) {
        const int to = move_to(static_cast<uint32_t>(move)), from = move_from(static_cast<uint32_t>(move));
        const int piece = p.board[to];
        packed_score change = static_value[piece][to] - static_value[piece][from];
        if (d->captured) change -= static_value[d->captured][to];
        const int estimate = previous->positional_score + blend(change, phase);
        const int64_t s = int64_t{material.value} + estimate;
        const int64_t margin = 16 * int64_t{previous->lazy_count};
        const bool outside = p.white_to_move ? (s < -int64_t{upper} - margin || s > -int64_t{lower} + margin)
                                             : (s < int64_t{lower} - margin || s > int64_t{upper} + margin);
        if (outside) {
            d->lazy_count = static_cast<uint8_t>(previous->lazy_count + 1);
            d->valuation_score = static_cast<int32_t>(p.white_to_move ? s : -s);
            d->positional_score = estimate;
            return;
        }
    }

    if (e->key != d->pawn_key) valuation_pawn(b, e);
    mobility_check_lines(b);
    const packed_score total = e->score + d->static_score + piece_terms(b, e);
    settle(b, ev, d, final_value(b, total, material, e), material, move);
}

}  // namespace

void valuation(board_state& b, eval_state& ev, int32_t lower, int32_t upper, int32_t move) {
    evaluate(b, ev, lower, upper, move, true);
}

void valuation_mapped(board_state& b, eval_state& ev, int32_t lower, int32_t upper, int32_t move) {
    evaluate(b, ev, lower, upper, move, false);
}

void eval_state::value_cache_clear() { std::fill(std::begin(value_zobrist), std::end(value_zobrist), 0); }

}  // namespace velkoro
