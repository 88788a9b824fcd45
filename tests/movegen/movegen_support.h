// Test support for move generation: engine start-up, positions from FEN, list capture and mirroring.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/attacks.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "movegen/generators.h"
#include "protocol/fen.h"
#include "protocol/notation.h"
#include "protocol/uci.h"

namespace velkoro::testing_support {

// The tables the engine builds at start-up, once per test program.
inline void start_engine() {
    static bool started = false;
    if (started) return;
    started = true;
    pawn_zobrist_initialization();
    history_reset();
    initialization_capture();
    pile_initialization();
    pawn_initialization();
    initialization_value();
    king_pawn_initialization();
    static_initialization();
    new_game_reset();
}

inline void set_position(const std::string& fen) {
    start_engine();
    law_fen(fen.c_str());
    mobility();
}

// Move code from coordinate text; a sixth character picks a special code: c castling, e en passant.
inline uint32_t code(const std::string& text) {
    uint32_t move = ((text[0] - 'a') + 8 * (text[1] - '1')) << 6 | ((text[2] - 'a') + 8 * (text[3] - '1'));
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
    static move_entry list[move_list_any_size];
    const move_entry* end = generate(list);
    EXPECT_EQ(*end, 0u);
    return std::vector<move_entry>(static_cast<const move_entry*>(list), end);
}

inline std::vector<uint32_t> codes_of(const std::vector<move_entry>& words) {
    std::vector<uint32_t> codes;
    for (move_entry word : words) codes.push_back(word & move_code_mask);
    return codes;
}

inline std::vector<move_entry> captures() {
    return words_of([](move_entry* list) {
        return POSITION.white_to_move ? capture_white(list, POSITION.bitboard[8])
                                      : capture_black(list, POSITION.bitboard[0]);
    });
}
inline std::vector<move_entry> quiets() {
    return words_of(
        [](move_entry* list) { return POSITION.white_to_move ? ordinary_white(list) : ordinary_black(list); });
}
inline std::vector<move_entry> evasions(bitboard targets = ~bitboard{0}) {
    return words_of([targets](move_entry* list) {
        return POSITION.white_to_move ? evasion_white(list, targets) : evasion_black(list, targets);
    });
}

// The same position with ranks reversed and colours exchanged.
inline std::string mirror_fen(const std::string& fen) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < fen.size()) {
        size_t end = fen.find(' ', start);
        if (end == std::string::npos) end = fen.size();
        if (end > start) fields.push_back(fen.substr(start, end - start));
        start = end + 1;
    }
    auto swap_case = [](std::string text) {
        for (char& c : text) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
        return text;
    };
    std::vector<std::string> ranks;
    start = 0;
    for (;;) {
        size_t end = fields[0].find('/', start);
        ranks.push_back(fields[0].substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::reverse(ranks.begin(), ranks.end());
    std::string placement;
    for (size_t i = 0; i < ranks.size(); ++i) {
        if (i) placement.push_back('/');
        placement.append(swap_case(ranks[i]));
    }
    std::string side = fields.size() > 1 && fields[1] == "w" ? "b" : "w";
    std::string castling = fields.size() > 2 ? fields[2] : "-";
    if (castling != "-") {
        std::string white, black;
        for (char c : swap_case(castling)) (std::isupper(static_cast<unsigned char>(c)) ? white : black) += c;
        castling = white + black;
    }
    std::string en_passant = fields.size() > 3 ? fields[3] : "-";
    if (en_passant != "-") en_passant[1] = static_cast<char>('1' + '8' - en_passant[1]);
    std::string rest;
    for (size_t i = 4; i < fields.size(); ++i) rest += " " + fields[i];
    return placement + " " + side + " " + castling + " " + en_passant + rest;
}

inline move_entry mirror_word(move_entry word) {
    const uint32_t from = (word >> 6 & 63) ^ 56, to = (word & 63) ^ 56;
    return (word & ~0xfffu) | from << 6 | to;
}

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
