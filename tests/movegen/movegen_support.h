// Test support for move generation: engine start-up, positions from FEN, list capture and mirroring.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/notation.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "support/fen_board.h"
#include "support/fen_text.h"

namespace velkoro::testing_support {

using velkoro::testing::start_engine;

// The FEN's position as the position command sets it up.
inline void set_position(const std::string& fen) {
    // The attack maps are derived from the board, so they are filled only after the position has
    // been read; the generators called next work from this state.
    velkoro::testing::read_fen(fen);
    mobility(game_board());
}

// Move code from coordinate text; a sixth character picks a special code: c castling, e en passant.
inline uint32_t code(const std::string& text) {
    // Squares count from a1 = 0 as file + 8 * rank, with the origin in bits 6-11 and the
    // destination in bits 0-5: "e4d3" gives 28 << 6 | 19 = 1811. The text must hold at least four
    // lower-case characters, since nothing is checked here.
    uint32_t move = ((text[0] - 'a') + 8 * (text[1] - '1')) << 6 | ((text[2] - 'a') + 8 * (text[3] - '1'));
    // The suffix is text[4] and sets bits 12 and up: "e5d6e" gives 0x3000 | 36 << 6 | 43 = 0x392b.
    // An unlisted letter adds nothing, leaving an ordinary move.
    if (text.size() > 4) {
        switch (text[4]) {
            case 'n':
                move |= 4 << 12;
                break;
            case 'b':
                move |= 5 << 12;
                break;
            case 'r':
                move |= 6 << 12;
                break;
            case 'q':
                move |= 7 << 12;
                break;
            case 'c':
                move |= 1 << 12;
                break;
            case 'e':
                move |= 3 << 12;
                break;
        }
    }
    return move;
}

inline std::string text_of(uint32_t move) {
    char buffer[8];
    return move_notation(move, buffer);
}

// Runs a generator into a fresh list and returns its words; checks that the returned end is the terminator.
template <typename Generator>
std::vector<move_entry> words_of(Generator generate) {
    // The buffer is reused by later calls, so the words are copied out before returning.
    static move_entry list[move_list_any_size];
    const move_entry* end = generate(list);
    EXPECT_EQ(*end, 0u);
    // The range stops before the zero terminator. The cast gives both iterators the same type,
    // which the vector constructor needs.
    return std::vector<move_entry>(static_cast<const move_entry*>(list), end);
}

inline std::vector<uint32_t> codes_of(const std::vector<move_entry>& words) {
    std::vector<uint32_t> codes;
    // Masking drops the ordering key in the upper bits and keeps the list order.
    for (move_entry word : words) codes.push_back(word & move_code_mask);
    return codes;
}

// The targets are the opponent's men: index 8 holds Black's, index 0 White's.
inline std::vector<move_entry> captures() {
    return words_of([](move_entry* list) {
        return game_board().position.white_to_move
                   ? capture_white(game_board(), list, game_board().position.bitboard[8])
                   : capture_black(game_board(), list, game_board().position.bitboard[0]);
    });
}
inline std::vector<move_entry> quiets() {
    return words_of([](move_entry* list) {
        return game_board().position.white_to_move ? ordinary_white(game_board(), engine_worker().moves, list)
                                                   : ordinary_black(game_board(), engine_worker().moves, list);
    });
}
// The targets limit king steps too, so an empty set must give an empty list even in check.
inline std::vector<move_entry> evasions(bitboard targets = ~bitboard{0}) {
    return words_of([targets](move_entry* list) {
        return game_board().position.white_to_move ? evasion_white(game_board(), list, targets)
                                                   : evasion_black(game_board(), list, targets);
    });
}

using velkoro::testing::mirror_fen;

// Expected words carry their keys through this call, so only the squares may change.
inline move_entry mirror_word(move_entry word) { return velkoro::testing::mirror_squares(word); }

// Mirroring changes the order in which squares are scanned, so mirrored lists are compared sorted;
// duplicates still count.
inline std::vector<move_entry> sorted(std::vector<move_entry> words) {
    std::sort(words.begin(), words.end());
    return words;
}

inline std::vector<move_entry> mirrored(const std::vector<move_entry>& words) {
    std::vector<move_entry> result;
    for (move_entry word : words) result.push_back(mirror_word(word));
    return result;
}

}  // namespace velkoro::testing_support
