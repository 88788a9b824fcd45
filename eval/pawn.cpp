// Pawn structure score, shelter danger and the counts the evaluation reads, cached by pawn key.
#include "eval/pawn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/colour_tables.h"
#include "eval/state.h"

namespace velkoro {

shelter_record RIF_URA[8];

namespace {

using namespace eval_detail;

constexpr packed_score pawn_candidate_value[8] = {0, 0, 0, packed(5, 5), packed(10, 12), packed(20, 25), 0, 0};
constexpr packed_score pawn_free_value[8] = {0, 0, 0, packed(10, 10), packed(20, 25), packed(40, 50), packed(60, 75),
                                             0};
constexpr packed_score pawn_free_value_protected[8] = {0, 0, 0, 0, packed(5, 10), packed(10, 15), packed(15, 25), 0};
constexpr packed_score pawn_free_value_ampio[8] = {0, 0, 0, 0, packed(2, 5), packed(5, 10), packed(10, 20), 0};
constexpr packed_score pawn_free_value_connected[8] = {0, 0, 0, 0, packed(5, 10), packed(10, 15), packed(20, 30), 0};
constexpr int mitu_king_pawn_distance[8] = {0, 0, 0, 2, 4, 6, 10, 0};
constexpr int my_king_pawn_distance[8] = {0, 0, 0, 1, 2, 3, 5, 0};

constexpr uint8_t pawn_stuck_value[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 1, 2, 2, 2, 2, 1, 1,  //
    1, 2, 3, 3, 3, 3, 2, 1,  //
    1, 2, 3, 5, 5, 3, 2, 1,  //
    1, 2, 3, 5, 5, 3, 2, 1,  //
    1, 2, 3, 3, 3, 3, 2, 1,  //
    1, 1, 2, 2, 2, 2, 1, 1,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
};
constexpr uint8_t count_multiplier[9] = {6, 5, 4, 3, 2, 1, 0, 0, 0};
constexpr uint8_t opposite_multiplier[9] = {6, 5, 4, 3, 2, 1, 0, 0, 0};

constexpr bitboard ranks_two_to_seven = 0x00FFFFFFFFFFFF00ULL;

// Distance of a king on `king` to square s for a pawn of Us: files weigh 6, ranks 3 behind the king, 6 in front.
// s may lie one rank off the board (the square in front of a pawn on the last rank); only its coordinates count.
template <Color Us>
int king_pawn_distance(int s, int king) {
    int files = std::abs((s & 7) - (king & 7));
    int ranks = std::abs((s >> 3) - (king >> 3));
    int rank_weight = (Us == White ? s < king : s > king) ? 3 : 6;
    return std::max(6 * files, rank_weight * ranks);
}

// Files (bit f) holding pawns of the set on ranks 2 to 7.
uint8_t file_mask(bitboard pawns) {
    pawns &= ranks_two_to_seven;
    uint8_t files = 0;
    for (int f = 0; f < 8; ++f)
        if (pawns & pile_file[f]) files |= static_cast<uint8_t>(1 << f);
    return files;
}

// The per-pawn terms of one side, from its own point of view; updates the two kings' proximity minima.
template <Color Us>
packed_score pawn_side(const position_record& p, pawn_zobrist_entry* e, int min_distance[2]) {
    using T = colour_traits<Us>;
    constexpr Color Them = T::them;
    const bitboard own = p.bitboard[T::pawn];
    const bitboard enemy = p.bitboard[colour_traits<Them>::pawn];
    const bitboard all_pawns = own | enemy;
    const int own_king = king_square_of<Us>(p);
    const int enemy_king = king_square_of<Them>(p);
    const int white_king = p.white_king_square;
    const int black_king = p.black_king_square;

    packed_score score = 0;
    int light_stuck = 0, dark_stuck = 0;
    bitboard passed = 0;
    uint8_t passed_files = 0;

    for (bitboard pawns = own; pawns;) {
        const int s = pop_lowest(pawns);
        const int f = file_of(s), rank = rank_of(s), r = T::relative_rank(rank);
        const int front = s + T::forward;
        const bool front_on_board = front >= 0 && front < 64;

        min_distance[White] = std::min(min_distance[White], king_pawn_distance<Us>(s, white_king));
        min_distance[Black] = std::min(min_distance[Black], king_pawn_distance<Us>(s, black_king));

        int stuck = pawn_stuck_value[s];
        if (front_on_board && (enemy & square_fixed[front])) stuck *= 2;
        ((square_fixed[s] & light_squares) ? light_stuck : dark_stuck) += stuck;

        // Hole: an own pawn two files west on this rank and none on the file between, level or further up.
        if (west_2[s] & own) {
            bitboard level_or_ahead =
                (Us == White ? rank > 0 : rank < 7) ? ranks_ahead<Us>(rank - T::forward / 8) : ~bitboard{0};
            if (!(pile_file[f - 1] & level_or_ahead & own)) score += packed(-1, -2);
        }

        const bool doubled = (DOUBLE_[s] & own) != 0;
        const bool isolated = (file_isolated[f] & own) == 0;
        const bool open = (ahead<Us>(s) & all_pawns) == 0;
        packed_score backward_penalty;
        if (!open) {
            if (doubled)
                score += isolated ? packed(-4, -8) + packed(-5, -8) : packed(-2, -4);
            else if (isolated)
                score += packed(-5, -8);
            if (isolated) continue;
            backward_penalty = packed(-5, -5);
        } else {
            if (doubled)
                score += isolated ? packed(-10, -18) + packed(-15, -20) : packed(-4, -8);
            else if (isolated)
                score += packed(-15, -20);
            backward_penalty = packed(-10, -15);
        }

        if (!isolated && !(support_span<Us>(s) & own)) {
            // The square where the pawn would first find support from a neighbour.
            int target;
            if (pawn_targets<Us>(s) & own)
                target = front;
            else if (front_on_board && (pawn_targets<Us>(front) & own))
                target = front + T::forward;
            else
                target = front + 2 * T::forward;
            if (target >= 0 && target < 64 && (pawn_sources<Them>(target) & enemy)) score += backward_penalty;
        }
        if (!open) continue;

        const bitboard blockers = enemy & passed_span<Us>(s);
        if (blockers) {
            bool outnumbered_levers =
                (blockers & ~pawn_targets<Us>(s)) == 0 && count(pawn_sources<Us>(s) & own) >= count(blockers);
            if (!outnumbered_levers) {
                score += pawn_candidate_value[r];
                continue;
            }
        }

        packed_score v = pawn_free_value[r];
        if (pawn_sources<Us>(s) & own) v += pawn_free_value_protected[r];
        if (!(files_lefts[f] & enemy) || !(files_straights[f] & enemy)) v += pawn_free_value_ampio[r];
        bitboard partners = passed & pawn_connected[s];
        for (int n = 0; n < 2 && partners; ++n) {
            const int partner = pop_lowest(partners);
            v += pawn_free_value_connected[r] + pawn_free_value_connected[T::relative_rank(rank_of(partner))];
        }
        passed |= square_fixed[s];
        passed_files |= static_cast<uint8_t>(1 << f);
        score += v;

        if (r >= 3) {
            score += packed(0, king_pawn_distance<Us>(front, enemy_king) * mitu_king_pawn_distance[r] -
                                   king_pawn_distance<Us>(front, own_king) * my_king_pawn_distance[r]);
        }
    }

    if constexpr (Us == White) {
        e->white_light_stuck = static_cast<uint8_t>(light_stuck);
        e->white_dark_stuck = static_cast<uint8_t>(dark_stuck);
        e->white_passed_files = passed_files;
    } else {
        e->black_light_stuck = static_cast<uint8_t>(light_stuck);
        e->black_dark_stuck = static_cast<uint8_t>(dark_stuck);
        e->black_passed_files = passed_files;
    }

    // Islands: every file with pawns whose western neighbour has none starts one.
    const uint8_t files = file_mask(own);
    score += packed(0, -3) * count(static_cast<bitboard>(files & ~(files << 1)));

    // An enemy pawn next to our king that no other enemy pawn defends.
    if (enemy & attack_king[own_king] & ~pawn_attack_set<Them>(enemy)) score += packed(0, 5);
    return score;
}

// Danger of a king of Us on `king` after a castling move is still possible, keeping the smaller one. Chess960
// castling lands on the same g- and c-file squares, so the term reads the same squares there.
template <Color Us>
int king_danger(const position_record& p, int castle) {
    constexpr int short_right = Us == White ? 1 : 4, long_right = Us == White ? 2 : 8;
    constexpr int short_square = Us == White ? 6 : 62, long_square = Us == White ? 2 : 58;
    int danger = king_periglio<Us>(p, king_square_of<Us>(p));
    if (castle & short_right) danger = std::min(danger, king_periglio<Us>(p, short_square) + 5);
    if (castle & long_right) danger = std::min(danger, king_periglio<Us>(p, long_square) + 5);
    return danger;
}

}  // namespace

template <Color Us>
int king_periglio(const position_record& p, int king_square) {
    using T = colour_traits<Us>;
    const shelter_record& record = RIF_URA[file_of(king_square)];
    const int rank = rank_of(king_square);
    // Own pawns level with the king or in front of it shelter it.
    const bitboard own = p.bitboard[T::pawn] & (Us == White ? not_infront_black[rank] : not_infront_white[rank]);
    const bitboard enemy = p.bitboard[colour_traits<T::them>::pawn];

    int shelter = 0, storm = 0;
    for (int i = 0; i < 3; ++i) {
        const bitboard mine = own & record.files[i], theirs = enemy & record.files[i];
        const int o = mine ? T::relative_rank(rank_of(nearest_own_side<Us>(mine))) : 0;
        const int e = theirs ? T::relative_rank(rank_of(nearest_own_side<Us>(theirs))) : 0;
        shelter += record.own[i][o];
        // A storming pawn already rammed against our pawn is half the threat.
        storm += e == o + 1 ? record.storm[i][e] >> 1 : record.storm[i][e];
    }
    if (shelter == record.replaced_sum) shelter = record.replacement;
    const bitboard on_diagonal = own & diagonal_length[king_square];
    const int d = on_diagonal ? T::relative_rank(rank_of(nearest_own_side<Us>(on_diagonal))) : 0;
    return shelter + record.diagonal[d] + storm;
}
template int king_periglio<White>(const position_record&, int);
template int king_periglio<Black>(const position_record&, int);

void eval_state::pawn_hash_clear() { std::fill_n(pawn_zobrist, pawn_zobrist_size, pawn_zobrist_entry{}); }

void pawn_initialization() {
    static constexpr uint8_t own_table[3][8] = {
        {30, 0, 5, 15, 20, 25, 25, 25}, {55, 0, 15, 40, 50, 55, 55, 55}, {30, 0, 10, 20, 25, 30, 30, 30}};
    static constexpr uint8_t storm_table[3][8] = {
        {5, 0, 35, 15, 5, 0, 0, 0}, {10, 0, 50, 20, 10, 0, 0, 0}, {10, 0, 50, 20, 10, 0, 0, 0}};
    static constexpr uint8_t diagonal_table[4][8] = {{10, 0, 2, 4, 6, 8, 10, 10},  // king on a or h
                                                     {8, 0, 2, 4, 6, 7, 8, 8},     // b or g
                                                     {6, 0, 2, 3, 4, 5, 6, 6},     // c or f
                                                     {4, 0, 1, 2, 3, 4, 4, 4}};    // d or e
    static constexpr int shelter_files[8][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4},
                                                {5, 4, 3}, {6, 5, 4}, {7, 6, 5}, {7, 6, 5}};
    for (int king_file = 0; king_file < 8; ++king_file) {
        shelter_record& record = RIF_URA[king_file];
        for (int i = 0; i < 3; ++i) {
            record.files[i] = pile_file[shelter_files[king_file][i]];
            memcpy(record.own[i], own_table[i], 8);
            memcpy(record.storm[i], storm_table[i], 8);
        }
        memcpy(record.diagonal, diagonal_table[std::min(king_file, 7 - king_file)], 8);
        record.replaced_sum = 0;
        record.replacement = 10;
    }
}

void valuation_pawn(const board_state& b, pawn_zobrist_entry* e) {
    const position_record& p = b.position;
    int min_distance[2] = {30000, 30000};
    packed_score score = pawn_side<White>(p, e, min_distance) - pawn_side<Black>(p, e, min_distance);

    if (p.bitboard[white_pawn] | p.bitboard[black_pawn]) score += packed(0, min_distance[Black] - min_distance[White]);

    // Five points per right still held, whatever files the right's king and rook stand on (Chess960 as well).
    const int castle = b.current->castle;
    score += packed(5, 0) * (((castle >> 0) & 1) + ((castle >> 1) & 1) - ((castle >> 2) & 1) - ((castle >> 3) & 1));

    const uint8_t white_files = file_mask(p.bitboard[white_pawn]);
    const uint8_t black_files = file_mask(p.bitboard[black_pawn]);
    e->white_pawn_files = static_cast<uint8_t>(count(white_files));
    e->black_pawn_files = static_cast<uint8_t>(count(black_files));
    e->open_files = static_cast<uint8_t>(8 - count(static_cast<bitboard>(white_files | black_files)));
    e->white_draw_weight =
        static_cast<uint8_t>(count_multiplier[e->white_pawn_files] *
                             opposite_multiplier[count(static_cast<bitboard>(white_files & ~black_files))]);
    e->black_draw_weight =
        static_cast<uint8_t>(count_multiplier[e->black_pawn_files] *
                             opposite_multiplier[count(static_cast<bitboard>(black_files & ~white_files))]);

    e->white_king_danger = packed(king_danger<White>(p, castle), 0);
    e->black_king_danger = packed(king_danger<Black>(p, castle), 0);
    e->score = score;
    e->key = b.current->pawn_key;
}

}  // namespace velkoro
