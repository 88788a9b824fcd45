// The position command and the playing of its move list.
#include "protocol/position_command.h"

#include <algorithm>
#include <cstring>

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "board/positional_gain.h"
#include "board/setup.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "protocol/commands.h"
#include "protocol/fen.h"
#include "protocol/uci.h"
#include "search/root.h"

namespace velkoro {

namespace {

// Drops the oldest history once the game is long, keeping the per-ply records and the keys in step.
void make_history_room() {
    const long index = DYNAMIC - BOARD.dynamic_initial;
    if (index < history_limit) return;
    const long first = index - (history_kept - 1);
    std::copy(BOARD.dynamic_initial + first, BOARD.dynamic_initial + first + history_kept, BOARD.dynamic_initial);
    DYNAMIC = BOARD.dynamic_initial + history_kept - 1;
    for (int i = 0; i < history_kept; ++i) STACK[i] = BOARD.dynamic_initial[i].key;
    BOARD.stack_height = history_kept - 1;
}

// Chess960's castling text, the king taking its own castling rook: the castling code, else 0.
uint32_t king_takes_rook(int from, int to) {
    const int king = POSITION.board[from];
    if (king != white_king && king != black_king) return 0;
    const Color colour = king == white_king ? White : Black;
    if (POSITION.board[to] != (colour == White ? white_rook : black_rook) || rank_of(to) != rank_of(from)) return 0;
    const int side = file_of(to) > file_of(from) ? castling_short : castling_long;
    if (POSITION.castling_rook[castling_index(colour, side)] != to) return 0;
    return make_move(from, make_square(side == castling_short ? 6 : 2, rank_of(from)), special_castling);
}

// Move code of a token such as e2e4 or e7e8q in the current position; 0 when it names no squares.
uint32_t token_move(const char* token) {
    auto square = [](const char* at) {
        if (at[0] < 'a' || at[0] > 'h' || at[1] < '1' || at[1] > '8') return -1;
        return make_square(at[0] - 'a', at[1] - '1');
    };
    if (strlen(token) < 4) return 0;
    const int from = square(token), to = square(token + 2);
    if (from < 0 || to < 0) return 0;
    uint32_t move = make_move(from, to);
    const int piece = POSITION.board[from];
    if (chess960) {
        if (const uint32_t castling = king_takes_rook(from, to)) return castling;
    } else if ((piece == white_king || piece == black_king) && (from - to == 2 || to - from == 2)) {
        move |= special_castling << 12;
    }
    if (to != 0 && to == DYNAMIC->en_passant && (piece == white_pawn || piece == black_pawn))
        move |= special_en_passant << 12;
    if (strlen(token) == 5) {
        if (const char* promotion = strchr("nbrq", token[4]); promotion && token[4])
            move |= static_cast<uint32_t>(special_promote_knight + (promotion - "nbrq")) << 12;
    }
    return move;
}

template <Color Us>
bool listed(uint32_t move) {
    move_entry list[move_list_any_size];
    if (Us == White ? DYNAMIC->white_in_check : DYNAMIC->black_in_check) {
        evasion_moves<Us>(list, ~bitboard{0});
    } else {
        move_entry* end = capture_moves<Us>(list, POSITION.bitboard[colour_traits<Us>::enemy]);
        ordinary_moves<Us>(end);
    }
    for (const move_entry* entry = list; *entry; ++entry)
        if ((*entry & move_code_mask) == move) return true;
    return false;
}

// A move onto a king takes it, which no game allows; a castling king may stand on its own target (Chess960).
bool takes_a_king(uint32_t move) {
    const int victim = POSITION.board[move_to(move)];
    return (victim == white_king || victim == black_king) && move_special_of(move) != special_castling;
}

// Makes a listed move unless it would leave the mover's king attacked.
template <Color Us>
void play(uint32_t move) {
    if (takes_a_king(move)) return;
    make_history_room();
    if (make_legal<Us>(static_cast<uint16_t>(move))) ++fen_plies;
}

// The move leaves the mover's king safe.
template <Color Us>
bool keeps_king_safe(uint32_t move) {
    return !takes_a_king(move) && legal<Us>(static_cast<uint16_t>(move));
}

template <Color Us>
uint32_t legal_token(const char* token) {
    mobility();
    const uint32_t move = token_move(token);
    return move && listed<Us>(move) && keeps_king_safe<Us>(move) ? move : 0;
}

}  // namespace

uint32_t legal_move_of_token(const char* token) {
    if (!BOARD.border_legitimate) return 0;
    return POSITION.white_to_move ? legal_token<White>(token) : legal_token<Black>(token);
}

void legal_moves(const char* text) {
    char token[move_token_size];
    while (*text) {
        text = read_word(text, token, sizeof token);
        if (!BOARD.border_legitimate) continue;  // no kings to speak of: nothing can be played
        mobility();
        const uint32_t move = token_move(token);
        if (move == 0) continue;
        if (POSITION.white_to_move) {
            if (listed<White>(move)) play<White>(move);
        } else {
            if (listed<Black>(move)) play<Black>(move);
        }
    }
}

void position_set_fen(const char* fen) {
    BOARD.move_white_number = 0;
    BOARD.move_black_number = 0;
    law_fen(fen);
    if (GAME_NEW) maximum_positional_gain_clear();
}

void positional_initialization(const char* text) {
    BOARD.move_white_number = 0;
    BOARD.move_black_number = 0;
    char word[word_size];
    const char* rest = read_word(text, word, sizeof word);
    if (strcmp(word, "startpos") == 0) {
        law_fen(position_original);
        text = rest;
    } else if (strcmp(word, "fen") == 0) {
        if (!*rest) return;  // no position given: the board stays as it was
        text = law_fen(rest);
    }
    if (*text) {
        const char* list = read_word(text, word, sizeof word);
        if (strcmp(word, "moves") == 0) legal_moves(list);
    }
    if (GAME_NEW) maximum_positional_gain_clear();
}

void position(char* text) { positional_initialization(text); }

}  // namespace velkoro
