// The position command: set-up from startpos or a FEN, then the listed moves.
#pragma once

#include <cstdint>

namespace velkoro {

// `text` is the command line after "position" and one blank.
void positional_initialization(const char* text);

// Sets up the position of a FEN as a new root of the game, with no moves after it.
void position_set_fen(const char* fen);

// Plays the move tokens of `text` in turn. The first that is no legal move of the position it meets ends the list,
// with one line naming it and its number: the moves after it were meant for another position, and played here
// they would change the game silently.
void legal_moves(const char* text);

// The move code of a token (e2e4, e7e8q; castling as e1g1 or as the king taking its rook, e1h1, in either mode)
// that is a legal move of the current position, else 0.
uint32_t legal_move_of_token(const char* token);

// Why the current position cannot be searched nor take a move (a king missing or doubled, a pawn on the first or
// last rank, the side not to move in check), or nullptr when it can.
const char* unsearchable_reason();

// Game history kept in the per-ply records: once a game reaches history_limit plies, only its last
// history_kept positions stay, enough for the fifty-move and repetition rules, so a search always has room.
constexpr int history_limit = 512;
constexpr int history_kept = 256;

}  // namespace velkoro
