// The position command and the playing of its move list.
#include "protocol/position_command.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/make.h"
#include "board/position.h"
#include "board/positional_gain.h"
#include "board/setup.h"
#include "eval/network_state.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "protocol/commands.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/refusal.h"
#include "protocol/uci.h"
#include "search/root.h"

namespace velkoro {

namespace {

// Drops the oldest history once the game is long, keeping the per-ply records and the keys in step.
void make_history_room() {
    board_state& b = game_board();
    const int index = b.index_of(b.current);
    if (index < history_limit) return;
    const int first = index - (history_kept - 1);
    std::copy(b.dynamic_initial + first, b.dynamic_initial + first + history_kept, b.dynamic_initial);
    // Only the current record's network sums are read again.
    b.accumulators[history_kept - 1] = network_sums(b);
    b.current = b.dynamic_initial + history_kept - 1;
    for (int i = 0; i < history_kept; ++i) b.stack[i] = b.dynamic_initial[i].key;
    b.stack_height = history_kept - 1;
}

// Castling is written as the king taking its own rook (Chess960's form, e1h1) or as the king's step onto its
// target (e1g1); interfaces disagree, so both are read in either mode, and neither reading can be another move:
// the king never takes its own rook, and a king that crosses two files or more can only be castling. A king's
// one-step in Chess960 stays the ordinary move it names. The castling code, else 0.
uint32_t castling_of_token(const position_record& p, int from, int to) {
    const int king = p.board[from];
    if ((king != white_king && king != black_king) || rank_of(to) != rank_of(from)) return 0;
    const Color colour = king == white_king ? White : Black;
    const int target_short = make_square(6, rank_of(from)), target_long = make_square(2, rank_of(from));
    if (p.board[to] == (colour == White ? white_rook : black_rook)) {
        const int side = file_of(to) > file_of(from) ? castling_short : castling_long;
        if (p.castling_rook[castling_index(colour, side)] != to) return 0;
        return make_move(from, side == castling_short ? target_short : target_long, special_castling);
    }
    const int files = file_of(to) - file_of(from);
    if ((to == target_short || to == target_long) && (files >= 2 || files <= -2))
        return make_move(from, to, special_castling);
    return 0;
}

// Move code of a token such as e2e4 or e7e8q in the current position; 0 when it names no squares.
uint32_t token_move(const board_state& b, const char* token) {
    auto square = [](const char* at) {
        if (at[0] < 'a' || at[0] > 'h' || at[1] < '1' || at[1] > '8') return -1;
        return make_square(at[0] - 'a', at[1] - '1');
    };
    const size_t length = strlen(token);
    if (length != 4 && length != 5) return 0;
    const int from = square(token), to = square(token + 2);
    if (from < 0 || to < 0) return 0;
    if (const uint32_t castling = castling_of_token(b.position, from, to)) return castling;
    uint32_t move = make_move(from, to);
    const int piece = b.position.board[from];
    if (to != 0 && to == b.current->en_passant && (piece == white_pawn || piece == black_pawn))
        move |= special_en_passant << 12;
    if (length == 5) {
        const char* promotion = strchr("nbrq", token[4]);
        if (!promotion) return 0;
        move |= static_cast<uint32_t>(special_promote_knight + (promotion - "nbrq")) << 12;
    }
    return move;
}

template <Color Us>
bool listed(const board_state& b, uint32_t move) {
    move_entry list[move_list_any_size];
    all_moves<Us>(b, list, (Us == White ? b.current->white_in_check : b.current->black_in_check) != 0);
    for (const move_entry* entry = list; *entry; ++entry)
        if ((*entry & move_code_mask) == move) return true;
    return false;
}

// A move onto a king takes it, which no game allows; a castling king may stand on its own target (Chess960).
bool takes_a_king(const board_state& b, uint32_t move) {
    const int victim = b.position.board[move_to(move)];
    return (victim == white_king || victim == black_king) && move_special_of(move) != special_castling;
}

// Makes a legal move.
template <Color Us>
void play(board_state& b, uint32_t move) {
    make_history_room();
    if (make_legal<Us>(b, static_cast<uint16_t>(move))) ++fen_plies;
}

template <Color Us>
uint32_t legal_token(board_state& b, const char* token) {
    mobility(b);
    const uint32_t move = token_move(b, token);
    return move && listed<Us>(b, move) && !takes_a_king(b, move) && legal<Us>(b, static_cast<uint16_t>(move)) ? move
                                                                                                              : 0;
}

// The gains the evaluation remembered belong to the game they were seen in.
void forget_gains_of_a_finished_game() {
    search_worker& w = engine_worker();
    if (w.root.GAME_NEW) w.eval.gains.clear();
}

}  // namespace

const char* unsearchable_reason() {
    const board_state& b = game_board();
    const bitboard* sets = b.position.bitboard;
    const int white_kings = square_count(sets[white_king]);
    const int black_kings = square_count(sets[black_king]);
    if (white_kings == 0) return "White has no king";
    if (black_kings == 0) return "Black has no king";
    if (white_kings > 1) return "White has more than one king";
    if (black_kings > 1) return "Black has more than one king";
    const bitboard pawns = sets[white_pawn] | sets[black_pawn];
    if (pawns & (pile_rank[0] | pile_rank[7])) return "a pawn stands on the first or last rank";
    if (!b.border_legitimate)
        return b.position.white_to_move ? "Black's king is in check with White to move"
                                        : "White's king is in check with Black to move";
    return nullptr;
}

uint32_t legal_move_of_token(const char* token) {
    if (unsearchable_reason()) return 0;
    board_state& b = game_board();
    return b.position.white_to_move ? legal_token<White>(b, token) : legal_token<Black>(b, token);
}

void legal_moves(const char* text) {
    char token[move_token_size];
    for (int number = 1; *text; ++number) {
        text = read_word(text, token, sizeof token);
        const uint32_t move = legal_move_of_token(token);
        if (!move) {
            refusal("illegal move %s (move %d) in position: ignored with the moves after it", shown(token).c_str(),
                    number);
            return;
        }
        board_state& b = game_board();
        if (b.position.white_to_move)
            play<White>(b, move);
        else
            play<Black>(b, move);
    }
}

void position_set_fen(const char* fen) {
    board_state& b = game_board();
    b.move_white_number = 0;
    b.move_black_number = 0;
    law_fen(b, fen);
    forget_gains_of_a_finished_game();
}

void positional_initialization(const char* text) {
    char word[word_size];
    const char* rest = read_word(text, word, sizeof word);
    const bool fen = strcmp(word, "fen") == 0, start = strcmp(word, "startpos") == 0;
    if (!fen && !start && strcmp(word, "moves") != 0) {
        if (*word)
            refusal("position %s refused, not startpos, fen or moves: the position stays as it was",
                    shown(word).c_str());
        else
            refusal("position without startpos, fen or moves: the position stays as it was");
        return;
    }
    if (fen) {
        if (const std::string why = fen_refusal(rest); !why.empty()) {
            refusal("FEN refused: %s; the position stays as it was", why.c_str());
            return;
        }
    }
    board_state& b = game_board();
    b.move_white_number = 0;
    b.move_black_number = 0;
    if (fen) text = law_fen(b, rest);
    if (start) {
        law_fen(b, position_original);
        text = rest;
    }
    // A list without a position goes on from the current one.
    if (*text) {
        const char* list = read_word(text, word, sizeof word);
        if (strcmp(word, "moves") == 0)
            legal_moves(list);
        else
            refusal("position: %s where moves was wanted; nothing after it is played", shown(word).c_str());
    }
    forget_gains_of_a_finished_game();
}

void position(char* text) { positional_initialization(text); }

}  // namespace velkoro
