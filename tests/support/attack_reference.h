// What the attack maps, check sets and x-rays of a position must be, found by walking the board square by square.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "board/attacks.h"
#include "board/position.h"
#include "board/types.h"
#include "protocol/engine.h"

namespace velkoro::testing {

// Squares a piece on s attacks, by walking the board.
inline bitboard reference_attacks(int s) {
    const int code = game_board().position.board[s], kind = piece_kind(code);
    const int f = file_of(s), r = rank_of(s);
    bitboard result = 0;
    auto add = [&](int df, int dr, bool slide) {
        for (int x = f + df, y = r + dr; x >= 0 && x < 8 && y >= 0 && y < 8; x += df, y += dr) {
            result |= 1ULL << make_square(x, y);
            if (!slide || game_board().position.board[make_square(x, y)]) break;
        }
    };
    const bool diagonal_slider = kind == white_bishop_light || kind == white_bishop_dark || kind == white_queen;
    const bool straight_slider = kind == white_rook || kind == white_queen;
    if (kind == white_pawn) {
        const int dr = piece_colour(code) ? -1 : 1;
        add(1, dr, false), add(-1, dr, false);
    }
    if (kind == white_knight)
        for (auto [df, dr] : {std::pair{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}})
            add(df, dr, false);
    if (kind == white_king || diagonal_slider)
        for (auto [df, dr] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) add(df, dr, kind != white_king);
    if (kind == white_king || straight_slider)
        for (auto [df, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) add(df, dr, kind != white_king);
    return result;
}

// The fields by colour of the attacking side: its attack map, its pieces checking the enemy king, its x-rays
// toward the enemy king and, for each x-ray square, the slider behind it.
struct attack_view {
    bitboard attack[2]{};
    bitboard checkers[2]{};
    bitboard xray[2]{};
    uint8_t slider[2][64]{};
};

// A slider of either colour on s with the enemy king on one of its lines: when exactly one piece stands between
// them, that piece is an x-ray of the slider.
inline void reference_xray(attack_view& view, int s) {
    const int code = game_board().position.board[s], kind = piece_kind(code), colour = piece_colour(code);
    const int king =
        colour == White ? game_board().position.black_king_square : game_board().position.white_king_square;
    const int df = file_of(king) - file_of(s), dr = rank_of(king) - rank_of(s);
    const bool straight = df == 0 || dr == 0, diagonal = df == dr || df == -dr;
    const bool diagonal_slider = kind == white_bishop_light || kind == white_bishop_dark || kind == white_queen;
    const bool straight_slider = kind == white_rook || kind == white_queen;
    if (s == king || !((straight && straight_slider) || (diagonal && diagonal_slider))) return;
    const int step_f = (df > 0) - (df < 0), step_r = (dr > 0) - (dr < 0);
    int between = 0, first = -1;
    for (int x = file_of(s) + step_f, y = rank_of(s) + step_r; make_square(x, y) != king; x += step_f, y += step_r)
        if (game_board().position.board[make_square(x, y)]) ++between, first = first < 0 ? make_square(x, y) : first;
    if (between != 1) return;
    view.xray[colour] |= 1ULL << first;
    view.slider[colour][first] = static_cast<uint8_t>(s);
}

inline attack_view reference_view() {
    attack_view view;
    for (int s = 0; s < 64; ++s) {
        const int code = game_board().position.board[s];
        if (!code) continue;
        const int colour = piece_colour(code);
        const bitboard reach = reference_attacks(s);
        const int enemy_king =
            colour == White ? game_board().position.black_king_square : game_board().position.white_king_square;
        view.attack[colour] |= reach;
        if (reach >> enemy_king & 1) view.checkers[colour] |= 1ULL << s;
        reference_xray(view, s);
    }
    return view;
}

// The record's fields and the x-ray lists as the producer left them, by colour of the attacking side.
inline attack_view recorded_view(const dynamic_record& d) {
    attack_view view;
    view.attack[White] = d.white_attack, view.attack[Black] = d.black_attack;
    view.checkers[White] = d.black_in_check, view.checkers[Black] = d.white_in_check;
    view.xray[White] = d.white_xray, view.xray[Black] = d.black_xray;
    for (int s = 0; s < 64; ++s) {
        if (d.white_xray >> s & 1) view.slider[White][s] = game_board().xray_white_list[s];
        if (d.black_xray >> s & 1) view.slider[Black][s] = game_board().xray_black_list[s];
    }
    return view;
}

inline ::testing::AssertionResult same_view(const attack_view& expected, const attack_view& seen) {
    const char* names[2] = {"White", "Black"};
    for (int c = 0; c < 2; ++c) {
        if (expected.attack[c] != seen.attack[c]) return ::testing::AssertionFailure() << names[c] << " attack map";
        if (expected.checkers[c] != seen.checkers[c]) return ::testing::AssertionFailure() << names[c] << " checkers";
        if (expected.xray[c] != seen.xray[c]) return ::testing::AssertionFailure() << names[c] << " x-rays";
        for (int s = 0; s < 64; ++s)
            if (expected.slider[c][s] != seen.slider[c][s])
                return ::testing::AssertionFailure() << names[c] << " slider behind square " << s;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velkoro::testing
