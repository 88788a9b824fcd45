// A self-play game: a start position (the usual one or a Chess960 one), random opening plies, then every move
// the search's best at a fixed node count or depth, until a rule or an adjudication ends the game.
#include "datagen/game.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "board/setup.h"
#include "movegen/legal.h"
#include "search/conventions.h"
#include "search/draw.h"
#include "search/request.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "search/worker.h"

namespace velkoro {

namespace {

// A small, fast generator that any seed starts well.
struct random_source {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// White's back rank by kind (a bishop's code follows its square later), from a1 to h1.
using back_rank = uint8_t[8];
constexpr uint8_t usual_back_rank[8] = {white_rook, white_knight,      white_bishop_dark, white_queen,
                                        white_king, white_bishop_dark, white_knight,      white_rook};

// Arrangement n of the 960: the bishops on squares of both colours, the queen, the knights, and the king
// between the two rooks, each placed on the files still free.
void chess960_back_rank(int n, back_rank& rank) {
    std::fill(std::begin(rank), std::end(rank), 0);
    rank[2 * (n % 4) + 1] = white_bishop_dark;
    n /= 4;
    rank[2 * (n % 4)] = white_bishop_dark;
    n /= 4;
    auto free_file = [&](int k) {
        for (int file = 0; file < 8; ++file)
            if (!rank[file] && k-- == 0) return file;
        return 7;
    };
    rank[free_file(n % 6)] = white_queen;
    n /= 6;
    static constexpr int knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                           {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    const int second = free_file(knights[n][1]);  // the later one first, so the first's count still holds
    rank[second] = white_knight;
    rank[free_file(knights[n][0])] = white_knight;
    for (uint8_t piece : {white_rook, white_king, white_rook}) rank[free_file(0)] = piece;
}

// The piece code of a kind on a square: bishops by the colour of the square.
uint8_t placed(uint8_t white_code, int colour, int square) {
    if (white_code == white_bishop_dark || white_code == white_bishop_light)
        white_code = (dark_squares >> square) & 1 ? white_bishop_dark : white_bishop_light;
    return static_cast<uint8_t>(white_code + 8 * colour);
}

// A new game on the worker's tables, set up from the back rank with every castling right.
void set_up_start(search_worker& w, const back_rank& rank) {
    w.shared->table.clear();
    w.table = w.shared->table.view();
    forget_thread_learning(w);
    board_state& b = w.board;
    position_record& p = b.position;
    std::fill(std::begin(p.board), std::end(p.board), 0);
    for (int file = 0; file < 8; ++file) {
        p.board[make_square(file, 0)] = placed(rank[file], 0, make_square(file, 0));
        p.board[make_square(file, 1)] = white_pawn;
        p.board[make_square(file, 6)] = black_pawn;
        p.board[make_square(file, 7)] = placed(rank[file], 1, make_square(file, 7));
    }
    std::fill_n(b.dynamic_initial, 256, dynamic_record{});
    b.current = b.dynamic_initial;
    b.stack_height = 0;
    p.white_to_move = 1;
    b.current->castle = 15;
    b.move_white_number = b.move_black_number = 0;
    bitboard_initialization(b);  // the outermost rook of each side is the castling one
    mobility(b);
}

bool in_check(const board_state& b) {
    return b.position.white_to_move ? king_attacked<White>(b.position) : king_attacked<Black>(b.position);
}

void play(board_state& b, uint16_t move) {
    if (b.position.white_to_move)
        do_white(b, move);
    else
        do_black(b, move);
    mobility(b);
}

// Kings alone, or with one minor piece beside them: nobody can mate.
bool too_little_to_mate(const position_record& p) {
    const bitboard* b = p.bitboard;
    const bitboard minors = b[white_knight] | b[white_bishop_light] | b[white_bishop_dark] | b[black_knight] |
                            b[black_bishop_light] | b[black_bishop_dark];
    const bitboard kings = b[white_king] | b[black_king];
    return (p.occupied & ~kings & ~minors) == 0 && std::popcount(minors) <= 1;
}

search_outcome search_move(search_worker& w, const datagen_settings& s) {
    search_request request;
    if (s.depth > 0)
        request.depth = s.depth;
    else
        request.nodes = static_cast<uint64_t>(s.nodes);
    return search(w, request);
}

// A few random plies, then a search: an opening it finds lopsided, or a game over within it, is drawn again.
void random_opening(search_worker& w, const datagen_settings& s, const back_rank& rank, random_source& random) {
    board_state& b = w.board;
    for (;;) {
        set_up_start(w, rank);
        bool alive = true;
        for (int ply = 0; ply < s.random_plies && alive; ++ply) {
            uint16_t moves[move_list_any_size];
            const int count =
                b.position.white_to_move ? legal_move_list<White>(b, moves) : legal_move_list<Black>(b, moves);
            if (count == 0)
                alive = false;
            else
                play(b, moves[random.below(count)]);
        }
        if (!alive) continue;
        const search_outcome first = search_move(w, s);
        if (first.move && std::abs(first.value) <= s.opening_margin) return;
    }
}

constexpr int decided_score = 2500;  // a score beyond this, held for a while, decides the game
constexpr int decided_plies = 6;
constexpr int quiet_score = 10;  // late in a long game, scores this close to 0 for a while make a draw
constexpr int quiet_from_ply = 80;
constexpr int quiet_plies = 12;
constexpr int longest_game = 400;

// The position stood on the board before with the same side to move, since the last capture or pawn move.
bool repeated(const board_state& b, const std::vector<uint64_t>& keys) {
    const size_t back = std::min<size_t>(b.current->reversible, keys.size());
    for (size_t distance = 2; distance <= back; distance += 2)
        if (keys[keys.size() - distance] == b.current->key) return true;
    return false;
}

}  // namespace

uint16_t game_move_of(const position_record& position, uint16_t move) {
    const int special = move_special_of(move);
    int to = move_to(move);
    if (special == special_castling) {
        const Color us = position.white_to_move ? White : Black;
        to = position.castling_rook[castling_index(us, file_of(to) == 6 ? castling_short : castling_long)];
    }
    return game_move(move_from(move), to, move_is_promotion(move) ? special - special_promote_knight : 0);
}

void play_on(search_worker& w, const datagen_settings& s, game_record& game) {
    board_state& b = w.board;
    const position_record& p = b.position;
    std::vector<uint64_t> keys;  // of the positions before the current one
    int result = 1;              // from White's side: 0 loss, 1 draw, 2 win
    int decided = 0, quiet = 0;
    for (int ply = 0;; ++ply) {
        const bool check = in_check(b);
        const bool fifty = p.white_to_move ? fifty_drawn<White>(b, check) : fifty_drawn<Black>(b, check);
        if (ply >= longest_game || fifty || repeated(b, keys) || too_little_to_mate(p)) break;
        const search_outcome r = search_move(w, s);
        if (r.move == 0) {  // mated or stalemated
            if (check) result = p.white_to_move ? 0 : 2;
            break;
        }
        const int white_score = p.white_to_move ? r.value : -r.value;
        // Captures, en passant and promotions; a Chess960 castling may land on its own rook's square.
        const int special = move_special_of(r.move);
        const bool noisy =
            special >= special_en_passant || (special != special_castling && p.board[move_to(r.move)] != empty_square);
        const bool kept = !check && !noisy && std::abs(r.value) < score_mate_zone;
        game.plies.push_back(
            {static_cast<uint16_t>(game_move_of(p, static_cast<uint16_t>(r.move)) | (kept ? game_move_scored : 0)),
             static_cast<int16_t>(kept ? white_score : 0)});
        decided = std::abs(white_score) >= decided_score ? decided + 1 : 0;
        if (decided >= decided_plies) {
            result = white_score > 0 ? 2 : 0;
            break;
        }
        quiet = ply >= quiet_from_ply && std::abs(white_score) <= quiet_score ? quiet + 1 : 0;
        if (quiet >= quiet_plies) break;
        keys.push_back(b.current->key);
        play(b, static_cast<uint16_t>(r.move));
    }
    game.result = static_cast<uint8_t>(result);
}

game_record play_game(search_worker& w, const datagen_settings& s, int64_t index) {
    const position_record& p = w.board.position;
    random_source random{s.seed * 0x2545F4914F6CDD1DULL + static_cast<uint64_t>(index)};
    back_rank rank;
    std::copy(std::begin(usual_back_rank), std::end(usual_back_rank), rank);
    if (random.below(100) < s.chess960_percent) chess960_back_rank(random.below(960), rank);
    random_opening(w, s, rank, random);
    game_record game;
    std::copy_n(p.board, 64, game.board);
    game.side_to_move = p.white_to_move ? 0 : 1;
    play_on(w, s, game);
    return game;
}

}  // namespace velkoro
