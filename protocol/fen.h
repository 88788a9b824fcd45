// Reading and writing positions in Forsyth-Edwards notation.
#pragma once

#include <cstddef>
#include <string>

#include "board/position.h"

namespace velkoro {

inline constexpr const char* position_original = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Word buffers of the position command: the first word and each FEN field, and each move token.
constexpr size_t word_size = 1024;
constexpr size_t move_token_size = 256;

// Copies the next blank-delimited word of `text` into `word` (at most size - 1 characters: the rest of a
// longer word is dropped) and returns the text after the word and the blanks that follow it.
const char* read_word(const char* text, char* word, size_t size);

// Why the FEN at the start of `text` cannot be set up, or nothing when it can. The placement must have eight ranks
// of eight squares, the side to move be w or b, the castling field name each right once (KQkq or rook files, in
// any order), the en passant field a square of the third or sixth rank, the clocks whole numbers; fields missing
// at the end are tolerated. What the board makes of it (a king missing, a right without its rook) the set-up says.
std::string fen_refusal(const char* text);

// Sets up the position of the FEN at the start of `text` (six fields; fewer are tolerated, and the word
// "moves" ends it early) on the board, as the first record of its game, and returns the text after it.
const char* law_fen(board_state& b, const char* text);

// Full-move count of the game's position set up last and the plies played on it since, for writing a FEN back.
extern int fen_fullmove;
extern int fen_plies;
void fen_clock_reset();

// Writes the FEN of the board's position into `buffer` (at least 100 bytes) and returns it; the move count is
// the game's.
char* fen_text(const board_state& b, char* buffer);

}  // namespace velkoro
