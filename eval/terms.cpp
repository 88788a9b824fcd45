// Mobility, attacks, outposts, x-rays, traps, rook files, king attack and danger, threats and passers.
#include "eval/terms.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/colour_tables.h"
#include "eval/material.h"

namespace velkoro {

namespace {

using namespace eval_detail;

constexpr int king_safety_multiplier[king_attack_count_limit + 1] = {0,  1,  4,  9,  16, 25, 36, 49,
                                                                     50, 50, 50, 50, 50, 50, 50, 50};

// X-ray tables of White's sliders, by the code of the one piece between the slider and the enemy king.
using xray_table = packed_score[16];
constexpr packed_score p24 = packed(2, 4), p25 = packed(2, 5), p35 = packed(3, 5);
constexpr xray_table white_queen_orto_xray = {0, 0, p24, p24, p24, p24, 0, 0, 0, 0, p25, 0, p25, p25, 0, 0};
constexpr xray_table white_queen_diag_xray = {0, packed(1, 2), p24, p24, 0, 0, p24, 0, 0, 0, p25, 0, 0, 0, p25, 0};
constexpr xray_table white_rook_xray = {0, 0, p35, p35, p35, p35, 0, 0, 0, p25, p25, 0, p25, p25, 0, packed(10, 20)};
constexpr xray_table white_bishop_xray = {
    0, p35, p35, p35, 0, 0, p35, 0, 0, p25, p25, 0, 0, 0, packed(15, 25), packed(10, 20)};

// Black's tables are White's with the colours of the middle piece exchanged.
struct colour_swapped {
    packed_score value[16];
    constexpr explicit colour_swapped(const xray_table& white) : value{} {
        for (int code = 0; code < 16; ++code) value[code] = white[code ^ 8];
    }
};
constexpr colour_swapped black_queen_orto_xray{white_queen_orto_xray};
constexpr colour_swapped black_queen_diag_xray{white_queen_diag_xray};
constexpr colour_swapped black_rook_xray{white_rook_xray};
constexpr colour_swapped black_bishop_xray{white_bishop_xray};
static_assert(black_rook_xray.value[white_queen] == packed(10, 20) &&
              black_bishop_xray.value[white_rook] == packed(15, 25));

constexpr int square_index(int file, int rank) { return rank * 8 + file; }
constexpr int b1 = 1, c1 = 2, d1 = 3, e1 = 4, f1 = 5, g1 = 6;
constexpr int a2 = 8, b2 = 9, c2 = 10, f2 = 13, g2 = 14, h2 = 15;

// A bishop on the key square is shut in by an enemy pawn on the trap square, for good with the second one.
struct bishop_trap {
    uint8_t trap[64];
    uint8_t second[64];
    constexpr bishop_trap() : trap{}, second{} {
        constexpr int cases[12][3] = {
            {b1, c2, d1},
            {g1, f2, e1},
            {a2, square_index(1, 2), c2},
            {h2, square_index(6, 2), f2},
            {square_index(0, 2), square_index(1, 3), square_index(2, 2)},
            {square_index(7, 2), square_index(6, 3), square_index(5, 2)},
            {square_index(0, 5), square_index(1, 4), square_index(2, 5)},
            {square_index(7, 5), square_index(6, 4), square_index(5, 5)},
            {square_index(0, 6), square_index(1, 5), square_index(2, 6)},
            {square_index(7, 6), square_index(6, 5), square_index(5, 6)},
            {square_index(1, 7), square_index(2, 6), square_index(3, 7)},
            {square_index(6, 7), square_index(5, 6), square_index(4, 7)},
        };
        for (const auto& c : cases) {
            trap[c[0]] = static_cast<uint8_t>(c[1]);
            second[c[0]] = static_cast<uint8_t>(c[2]);
        }
    }
};
constexpr bishop_trap bishop_traps{};
constexpr const uint8_t (&bishop_trap_square)[64] = bishop_traps.trap;
constexpr const uint8_t (&buono_trap_bishop_square)[64] = bishop_traps.second;

// Squares where an own rook is shut in by the king standing on the index square. Castling rights are not read,
// so in Chess960 a start with the king on b1, c1, f1 or g1 and a rook beside it toward the corner counts as shut
// in, for both sides alike, until that king or rook moves (castling included).
struct rook_trap {
    bitboard squares[64];
    constexpr rook_trap() : squares{} {
        constexpr bitboard a1_ = 1ULL << 0, b1_ = 1ULL << 1, g1_ = 1ULL << 6, h1_ = 1ULL << 7;
        constexpr bitboard a2_ = 1ULL << a2, b2_ = 1ULL << b2, g2_ = 1ULL << g2, h2_ = 1ULL << h2;
        squares[b1] = a1_ | a2_;
        squares[c1] = a1_ | b1_ | a2_ | b2_;
        squares[f1] = g1_ | h1_ | g2_ | h2_;
        squares[g1] = h1_ | h2_;
        for (int s = 0; s < 8; ++s) {  // the eighth rank mirrors the first
            bitboard mirrored = 0;
            for (int t = 0; t < 64; ++t)
                if (squares[s] & (1ULL << t)) mirrored |= 1ULL << (t ^ 56);
            squares[s ^ 56] = mirrored;
        }
    }
};
constexpr rook_trap rook_traps{};
constexpr const bitboard (&trap_rook)[64] = rook_traps.squares;

constexpr bitboard cramp_file[8] = {file_a << 1, 0, 0, 0, 0, 0, 0, file_a << 6};

constexpr packed_score pawn_free_mobility[8] = {0, 0, 0, packed(1, 2), packed(2, 3), packed(3, 5), packed(5, 10), 0};
constexpr packed_score pawn_free_my_ok[8] = {0, 0, 0, 0, 0, packed(3, 5), packed(5, 10), 0};
constexpr packed_score pawn_free_your_ok[8] = {0, 0, 0, 0, packed(5, 10), packed(15, 30), packed(25, 50), 0};
constexpr packed_score pawn_free_free[8] = {0, 0, 0, 0, packed(5, 10), packed(10, 20), packed(20, 40), 0};
constexpr packed_score rank_endgame_queen[8] = {0, 0, 0, packed(5, 5), packed(10, 10), packed(20, 20), packed(40, 40),
                                                0};

constexpr bitboard centre_files = file_a << 3 | file_a << 4;

// Ranks r..7 as seen by Us, and the single rank r.
template <Color Us>
constexpr bitboard ranks_from(int r) {
    bitboard mask = 0;
    for (int k = r; k < 8; ++k) mask |= 0xFFULL << (8 * colour_traits<Us>::relative_rank(k));
    return mask;
}
template <Color Us>
constexpr bitboard rank_mask(int r) {
    return 0xFFULL << (8 * colour_traits<Us>::relative_rank(r));
}

// Outposts: files b to g on the fourth to sixth ranks as seen by Us.
template <Color Us>
constexpr bitboard outpost_squares = Us == White ? 0x7E7E7E000000ULL : 0x7E7E7E0000ULL;

// Everything one side's loop needs about the board, from that side's point of view.
template <Color Us>
struct side_view {
    using T = colour_traits<Us>;
    static constexpr Color Them = T::them;
    explicit side_view(const board_state& board) : b(board) {}
    const board_state& b;
    const position_record& p = b.position;
    bitboard own_pawns = p.bitboard[T::pawn];
    bitboard enemy_pawns = p.bitboard[colour_traits<Them>::pawn];
    bitboard own_all = all_of<Us>(p);
    bitboard enemy_all = all_of<Them>(p);
    bitboard enemy_pawn_attacks = pawn_attack_set<Them>(enemy_pawns);
    int own_king = king_square_of<Us>(p);
    int enemy_king = king_square_of<Them>(p);
    bitboard own_zone = attack_king[own_king];
    bitboard enemy_zone = attack_king[enemy_king];
    bitboard enemy_king_bit = square_fixed[enemy_king];
    bitboard unprotected_enemy = enemy_all & ~enemy_pawn_attacks;
    bitboard enemy_minors = p.bitboard[colour_traits<Them>::knight] | p.bitboard[colour_traits<Them>::bishop_light] |
                            p.bitboard[colour_traits<Them>::bishop_dark];
    bitboard enemy_heavy = p.bitboard[colour_traits<Them>::rook] | p.bitboard[colour_traits<Them>::queen];
};

// Accumulators of one side: its attack on the enemy king (count << 16 | weight) and its threats.
struct side_tally {
    uint32_t king_attack;
    int threats;
};

// The x-ray tables of one colour's sliders.
struct xray_tables {
    const packed_score* queen_diag;
    const packed_score* queen_orto;
    const packed_score* rook;
    const packed_score* bishop;
};
template <Color Us>
constexpr xray_tables xrays =
    Us == White ? xray_tables{white_queen_diag_xray, white_queen_orto_xray, white_rook_xray, white_bishop_xray}
                : xray_tables{black_queen_diag_xray.value, black_queen_orto_xray.value, black_rook_xray.value,
                              black_bishop_xray.value};

// The one piece between each of our sliders and the enemy king, scored by its code and the slider's kind.
template <Color Us>
packed_score xray_terms(const side_view<Us>& v) {
    packed_score score = 0;
    for (bitboard set = xray_field<Us>(*v.b.current); set;) {
        const int x = pop_lowest(set);
        const int s = xray_list<Us>(v.b)[x];
        const packed_score* table = xrays<Us>.bishop;
        if (piece_kind(v.p.board[s]) == white_rook)
            table = xrays<Us>.rook;
        else if (piece_kind(v.p.board[s]) == white_queen)
            table = (diagonal[s] & v.enemy_king_bit) ? xrays<Us>.queen_diag : xrays<Us>.queen_orto;
        score += table[v.p.board[x]];
    }
    return score;
}

// An attack on the enemy king's zone: one more attacker, and its weight.
inline void note_attacks(side_tally& tally, int weight, bool counts) {
    if (counts) tally.king_attack += (1u << 16) + static_cast<uint32_t>(weight);
}

// One of our pieces that an enemy pawn attacks: a threat for them and a penalty for us.
template <Color Us>
packed_score pawn_attacked(const side_view<Us>& v, side_tally (&tally)[2], int s, packed_score penalty) {
    if (!(square_fixed[s] & v.enemy_pawn_attacks)) return 0;
    ++tally[colour_traits<Us>::them].threats;
    return penalty;
}

// A bonus for hitting a target, counted as one of our threats.
inline packed_score threat(side_tally& tally, bitboard hits, packed_score bonus) {
    if (!hits) return 0;
    ++tally.threats;
    return bonus;
}

// An outpost square that no enemy pawn can ever attack.
template <Color Us>
bool on_outpost(const side_view<Us>& v, int s) {
    return (square_fixed[s] & outpost_squares<Us>)&&!(file_isolated[file_of(s)] & ranks_ahead<Us>(rank_of(s)) &
                                                      v.enemy_pawns);
}

// Squares ahead of a minor piece that it reaches usefully: free and safe from pawns, or an enemy piece.
template <Color Us>
int forward_reach(const side_view<Us>& v, int s, bitboard attacks) {
    const bitboard forward = attacks & ranks_ahead<Us>(rank_of(s));
    return count(forward & ((~v.enemy_pawn_attacks & ~v.own_all) | (v.enemy_all & ~v.enemy_pawns)));
}

template <Color Us>
packed_score queens(const side_view<Us>& v, side_tally (&tally)[2]) {
    using T = colour_traits<Us>;
    packed_score score = 0;
    for (bitboard set = v.p.bitboard[T::queen]; set;) {
        const int s = pop_lowest(set);
        const bitboard attacks = v.b.piece_reach[s];
        note_attacks(tally[Us], 40, (attacks & v.enemy_zone) != 0);
        if (attacks & v.own_zone) score += packed(5, 2);
        score += packed(2, 2) * count(attacks & ~v.enemy_pawn_attacks & ~v.own_all);
        if (attacks & v.unprotected_enemy) score += packed(4, 4);
        score += pawn_attacked(v, tally, s, packed(-8, -12));
        if (rank_of(s) == T::relative_rank(6) && ((v.enemy_king_bit | v.enemy_pawns) & ranks_from<Us>(6))) {
            // Along its own rank a queen reaches only as a rook does.
            const bool rook_behind = (attacks & v.p.bitboard[T::rook] & rank_mask<Us>(6)) != 0;
            score += rook_behind && (v.enemy_king_bit & rank_mask<Us>(7)) ? packed(15, 40) : packed(5, 25);
        }
    }
    return score;
}

template <Color Us>
packed_score rooks(const side_view<Us>& v, side_tally (&tally)[2]) {
    using T = colour_traits<Us>;
    packed_score score = 0;
    for (bitboard set = v.p.bitboard[T::rook]; set;) {
        const int s = pop_lowest(set);
        const int r = T::relative_rank(rank_of(s));
        const bitboard attacks = v.b.piece_reach[s];
        note_attacks(tally[Us], 25, (attacks & v.enemy_zone) != 0);
        if (attacks & v.own_zone) score += packed(3, 1);
        score += packed(2, 3) * count(attacks & ~v.own_pawns & ~v.enemy_pawn_attacks);
        if (attacks & v.enemy_pawns & ~v.enemy_pawn_attacks) score += packed(2, 3);
        if (attacks & v.enemy_minors & ~v.enemy_pawn_attacks) score += packed(4, 5);
        score += threat(tally[Us], attacks & v.p.bitboard[colour_traits<T::them>::queen], packed(5, 5));
        score += pawn_attacked(v, tally, s, packed(-7, -10));

        const bitboard file_ahead = ahead<Us>(s);
        if (!(file_ahead & v.own_pawns)) {
            const bitboard enemy_pawns_ahead = file_ahead & v.enemy_pawns;
            if (!enemy_pawns_ahead) {
                const bitboard guarded_minors = file_ahead & v.enemy_minors & v.enemy_pawn_attacks;
                if (!guarded_minors) {
                    score += packed(23, 16);
                } else {
                    // Can a pawn of ours ever chase the guarded piece away?
                    const int x = nearest_own_side<Us>(guarded_minors);
                    const bool no_chaser = !(file_isolated[file_of(x)] & ranks_behind<Us>(rank_of(x)) & v.own_pawns);
                    score += no_chaser ? packed(13, 6) : packed(18, 11);
                }
            } else {
                const int x = nearest_own_side<Us>(enemy_pawns_ahead);
                const bool backed = (file_isolated[file_of(x)] & ranks_ahead<Us>(rank_of(x)) & v.enemy_pawns) != 0;
                score += backed ? packed(3, 6) : packed(8, 11);
            }
            if (file_ahead & v.enemy_king_bit) score += packed(15, 0);
        }

        if (on_outpost(v, s) && (pawn_sources<Us>(s) & v.own_pawns)) {
            const bitboard along_rank = attacks & pile_rank[rank_of(s)];
            score += (along_rank & (v.unprotected_enemy | v.enemy_zone)) ? packed(4, 6) : packed(1, 2);
        }

        if (r == 7 && (v.enemy_king_bit & rank_mask<Us>(7))) {
            score += packed(5, 10);
        } else if (r == 6 && ((v.enemy_king_bit | v.enemy_pawns) & ranks_from<Us>(6))) {
            const bool doubled = (attacks & (v.p.bitboard[T::rook] | v.p.bitboard[T::queen]) & rank_mask<Us>(6)) != 0;
            score += doubled && (v.enemy_king_bit & rank_mask<Us>(7)) ? packed(20, 50) : packed(10, 30);
        } else if (r == 5 && ((v.enemy_king_bit | v.enemy_pawns) & ranks_from<Us>(5))) {
            score += packed(5, 15);
        }
    }
    return score;
}

template <Color Us>
packed_score bishops(const side_view<Us>& v, side_tally (&tally)[2], const pawn_zobrist_entry* e) {
    using T = colour_traits<Us>;
    packed_score score = 0;
    const int own_light = Us == White ? e->white_light_stuck : e->black_light_stuck;
    const int own_dark = Us == White ? e->white_dark_stuck : e->black_dark_stuck;
    const int enemy_light = Us == White ? e->black_light_stuck : e->white_light_stuck;
    const int enemy_dark = Us == White ? e->black_dark_stuck : e->white_dark_stuck;
    for (bitboard set = v.p.bitboard[T::bishop_light] | v.p.bitboard[T::bishop_dark]; set;) {
        const int s = pop_lowest(set);
        const bitboard attacks = v.b.piece_reach[s];
        note_attacks(tally[Us], 15, (attacks & v.enemy_zone) != 0);
        if (attacks & v.own_zone) score += packed(2, 1);
        score += packed(5, 5) * forward_reach(v, s, attacks);
        if (attacks & v.enemy_pawns & ~v.enemy_pawn_attacks) score += packed(3, 4);
        if (attacks & v.p.bitboard[colour_traits<T::them>::knight] & ~v.enemy_pawn_attacks) score += packed(5, 5);
        score += threat(tally[Us], attacks & v.enemy_heavy, packed(7, 10));
        score += pawn_attacked(v, tally, s, packed(-5, -7));

        // Own pawns fixed on the bishop's colour hem it in; loose enemy pawns behind it are targets.
        const bool dark = (square_fixed[s] & dark_squares) != 0;
        const int stuck = dark ? enemy_dark / 2 + own_dark : enemy_light / 2 + own_light;
        score -= packed(stuck, stuck);
        const bitboard colour = dark ? dark_squares : light_squares;
        score += packed(0, 2) * count(v.enemy_pawns & colour & ~v.enemy_pawn_attacks & ranks_behind<Us>(rank_of(s)));

        if (on_outpost(v, s) && (pawn_sources<Us>(s) & v.own_pawns))
            score += (attacks & (v.unprotected_enemy | v.enemy_zone)) ? packed(4, 6) : packed(1, 2);

        // Empty entries mean no trap; a1 never is a trap square, so 0 cannot be confused with it.
        if (bishop_trap_square[s] && (v.enemy_pawns & square_fixed[bishop_trap_square[s]]))
            score += (v.enemy_pawns & square_fixed[buono_trap_bishop_square[s]]) ? packed(-80, -80) : packed(-40, -40);
    }
    return score;
}

template <Color Us>
packed_score knights(const side_view<Us>& v, side_tally (&tally)[2]) {
    using T = colour_traits<Us>;
    packed_score score = 0;
    for (bitboard set = v.p.bitboard[T::knight]; set;) {
        const int s = pop_lowest(set);
        const bitboard attacks = v.b.piece_reach[s];
        note_attacks(tally[Us], 15, (attacks & (v.enemy_zone | v.enemy_king_bit)) != 0);
        if (attacks & (v.own_zone | square_fixed[v.own_king])) score += packed(4, 2);
        score += packed(6, 8) * forward_reach(v, s, attacks);
        if (attacks & v.enemy_pawns & ~v.enemy_pawn_attacks) score += packed(3, 4);
        const bitboard enemy_bishops =
            v.p.bitboard[colour_traits<T::them>::bishop_light] | v.p.bitboard[colour_traits<T::them>::bishop_dark];
        if (attacks & enemy_bishops & ~v.enemy_pawn_attacks) score += packed(5, 5);
        score += threat(tally[Us], attacks & v.enemy_heavy, packed(7, 10));
        score += pawn_attacked(v, tally, s, packed(-5, -7));

        if (on_outpost(v, s)) {
            score += packed(2, 3);
            if (pawn_sources<Us>(s) & v.own_pawns) {
                score += packed(2, 3);
                if (attacks & (v.unprotected_enemy | v.enemy_zone)) {
                    score += T::relative_rank(rank_of(s)) == 4 ? packed(7, 7) : packed(5, 5);
                    if (square_fixed[s] & centre_files) score += packed(3, 3);
                }
            }
        }
    }
    return score;
}

// Terms read after both sides' attack maps are complete, from Us's point of view.
template <Color Us>
packed_score closing_terms(const side_view<Us>& v, const side_tally (&tally)[2], const pawn_zobrist_entry* e) {
    using T = colour_traits<Us>;
    constexpr Color Them = T::them;
    const dynamic_record* d = v.b.current;
    const bitboard own_attack = Us == White ? d->white_attack : d->black_attack;
    const bitboard enemy_attack = Us == White ? d->black_attack : d->white_attack;
    const bitboard own_rooks = v.p.bitboard[T::rook], own_queens = v.p.bitboard[T::queen];
    const bitboard enemy_rooks = v.p.bitboard[colour_traits<Them>::rook];
    packed_score score = 0;

    // An enemy pawn next to our king that nothing of theirs covers.
    if (v.enemy_pawns & v.own_zone & ~enemy_attack) score += packed(0, 5);

    // A rook shut in by its own king, worse while the pawn in front has not moved.
    if (const bitboard shut = own_rooks & trap_rook[v.own_king]) {
        const bitboard blockers = ahead<Us>(nearest_own_side<Us>(shut)) & v.own_pawns;
        if (blockers) score += packed(10 * T::relative_rank(rank_of(nearest_own_side<Us>(blockers))) - 60, 0);
    }

    // Danger to our king from the enemy's attack and our shelter.
    const uint32_t attack = tally[Them].king_attack;
    const int attackers = std::min<int>(attack >> 16, king_attack_count_limit);
    int danger = static_cast<int>(attack & 0xFFFF) * king_safety_multiplier[attackers] / 8 +
                 packed_opening(Us == White ? e->white_king_danger : e->black_king_danger);
    if (!v.p.bitboard[colour_traits<Them>::queen]) {
        const int pieces =
            count(enemy_rooks | v.p.bitboard[colour_traits<Them>::knight] |
                  v.p.bitboard[colour_traits<Them>::bishop_light] | v.p.bitboard[colour_traits<Them>::bishop_dark]);
        danger = danger * pieces / 8;
    }
    score -= packed(danger, 0);

    if (tally[Us].threats >= 2) score += packed(15, 25);

    const bitboard cramp = cramp_file[file_of(v.enemy_king)];
    if ((own_rooks | own_queens) & cramp)
        score += ((v.own_pawns | v.enemy_pawns) & cramp) ? packed(0, 5) : packed(5, 20);

    const int ending = d->material_flags & flag_ending_mask;
    const uint8_t passed_files = Us == White ? e->white_passed_files : e->black_passed_files;
    for (int f = 0; f < 8; ++f) {
        const bitboard on_file = v.own_pawns & pile_file[f];
        if (!(passed_files & (1 << f)) || !on_file) continue;
        const int x = nearest_enemy_side<Us>(on_file);
        const int r = T::relative_rank(rank_of(x));
        if (r < 3 || r > 6) continue;
        const bitboard file_ahead = ahead<Us>(x);
        if (ending == ending_rooks) {
            if (file_ahead & own_rooks) score += r == 6 ? packed(-100, -100) : r == 5 ? packed(-25, -25) : 0;
            if ((file_ahead & square_fixed[v.own_king]) && (enemy_rooks & cramp_file[file_of(v.own_king)]))
                score += packed(0, -(1 << (r - 1)));
        }
        if (!(v.p.occupied & square_fixed[x + T::forward])) score += pawn_free_mobility[r];
        if (!(file_ahead & v.own_all)) score += pawn_free_my_ok[r];
        if (!(file_ahead & v.enemy_all)) score += pawn_free_your_ok[r];
        if (!(file_ahead & enemy_attack & ~own_attack)) score += pawn_free_free[r];
        if (ending == ending_queens) {
            if (r == 6 && (file_ahead & own_queens)) score += packed(-10, -10);
            score += rank_endgame_queen[r];
        }
    }
    return score;
}

template <Color Us>
packed_score blocked_pawns(const position_record& p) {
    const bitboard pawns = p.bitboard[colour_traits<Us>::pawn];
    return packed(-3, -10) * count(step_forward<Us>(pawns) & p.occupied);
}

// The pawns open the tally of king attacks: together they count as one attacker of no weight.
template <Color Us>
side_tally start_tally(const position_record& p) {
    const bitboard attacks = pawn_attack_set<Us>(p.bitboard[colour_traits<Us>::pawn]);
    return {(attacks & attack_king[king_square_of<colour_traits<Us>::them>(p)]) ? 1u << 16 : 0, 0};
}

}  // namespace

packed_score piece_terms(const board_state& b, const pawn_zobrist_entry* e) {
    const position_record& p = b.position;
    packed_score score = blocked_pawns<White>(p) - blocked_pawns<Black>(p);
    side_tally tally[2] = {start_tally<White>(p), start_tally<Black>(p)};

    const side_view<White> white(b);
    const side_view<Black> black(b);
    score += queens(white, tally) + rooks(white, tally) + bishops(white, tally, e) + knights(white, tally);
    score -= queens(black, tally) + rooks(black, tally) + bishops(black, tally, e) + knights(black, tally);
    score += xray_terms(white) - xray_terms(black);

    score += closing_terms(white, tally, e) - closing_terms(black, tally, e);
    return score;
}

}  // namespace velkoro
