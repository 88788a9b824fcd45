// The compact game records against the engine's own boards: random games (castling of every Chess960 geometry,
// en passant, promotions) written and replayed, files cut or damaged at any byte read to their last whole game,
// damaged bytes refused, and the older 32-byte records converted into games and back.
#include "datagen/game_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "datagen/game.h"
#include "datagen/game_file.h"
#include "movegen/legal.h"
#include "support/fen_board.h"

namespace velkoro {
namespace {

using board_array = std::array<uint8_t, 64>;

// A random legal game with every third position unscored, and the engine's board before each move.
struct played_game {
    game_record record;
    std::vector<board_array> boards;
};

// Castling, en passant and promotions are preferred when they are on offer.
played_game play_random(const std::string& fen, int plies, std::mt19937& rng) {
    testing::read_fen(fen);
    board_state& b = game_board();
    played_game game;
    std::copy_n(b.position.board, 64, game.record.board);
    game.record.side_to_move = b.position.white_to_move ? 0 : 1;
    game.record.result = static_cast<uint8_t>(rng() % 3);
    for (int ply = 0; ply < plies && b.current - b.dynamic_initial < dynamic_capacity - 2; ++ply) {
        uint16_t moves[move_list_any_size];
        const int count =
            b.position.white_to_move ? legal_move_list<White>(b, moves) : legal_move_list<Black>(b, moves);
        if (count == 0) break;
        std::shuffle(moves, moves + count, rng);
        const uint16_t* special = std::find_if(moves, moves + count, [](uint16_t m) { return move_special_of(m); });
        const uint16_t move = special != moves + count && rng() % 2 ? *special : moves[0];
        game.boards.emplace_back();
        std::copy_n(b.position.board, 64, game.boards.back().begin());
        const bool scored = ply % 3 != 1;
        game.record.plies.push_back(
            {static_cast<uint16_t>(game_move_of(b.position, move) | (scored ? game_move_scored : 0)),
             static_cast<int16_t>(scored ? ply * 7 - 300 : 0)});
        b.position.white_to_move ? do_white(b, move) : do_black(b, move);
        mobility(b);
    }
    return game;
}

const char* const standard_starts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "1n2k1r1/P6P/8/8/8/8/6pp/4K3 w - - 0 1",
    "4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
};
// The king on every file from b to g, the rooks beside it or far from it.
const char* const chess960_starts[] = {
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
    "qrkbbrnn/pppppppp/8/8/8/8/PPPPPPPP/QRKBBRNN w FBfb - 0 1",
    "rbbkqnrn/pppppppp/8/8/8/8/PPPPPPPP/RBBKQNRN w GAga - 0 1",
    "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
    "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
};

std::vector<played_game> random_games(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<played_game> games;
    for (const char* fen : standard_starts)
        for (int g = 0; g < 4; ++g) games.push_back(play_random(fen, 90, rng));
    testing::chess960_mode mode;
    for (const char* fen : chess960_starts)
        for (int g = 0; g < 6; ++g) games.push_back(play_random(fen, 60, rng));
    return games;
}

std::vector<uint8_t> encoded(const std::vector<played_game>& games) {
    std::vector<uint8_t> bytes;
    game_file_header(bytes);
    for (const played_game& g : games) EXPECT_TRUE(game_encode(g.record, bytes));
    return bytes;
}

TEST(GameFormat, RandomGamesReplayToTheEnginesBoardsWithTheirScores) {
    const std::vector<played_game> games = random_games(5);
    const std::vector<uint8_t> bytes = encoded(games);
    size_t at = game_file_header_size;
    int castles = 0, promotions = 0, en_passant = 0;
    for (const played_game& g : games) {
        const size_t length = game_record_length(bytes.data() + at, bytes.size() - at);
        ASSERT_GT(length, 0u);
        size_t ply = 0;
        game_positions(bytes.data() + at, [&](const uint8_t* board, int side, int score, int result) {
            while (!(g.record.plies[ply].move & game_move_scored)) ++ply;
            ASSERT_TRUE(std::equal(board, board + 64, g.boards[ply].begin())) << "ply " << ply;
            EXPECT_EQ(side, (g.record.side_to_move + ply) % 2);
            EXPECT_EQ(score, g.record.plies[ply].score);
            EXPECT_EQ(result, g.record.result);
            ++ply;
        });
        game_record decoded;
        game_decode(bytes.data() + at, decoded);
        EXPECT_EQ(game_scored_positions(bytes.data() + at), g.record.scored());
        ASSERT_EQ(decoded.plies.size(), g.record.plies.size());
        for (size_t i = 0; i < decoded.plies.size(); ++i) {
            const game_ply& p = g.record.plies[i];
            EXPECT_EQ(decoded.plies[i].move, p.move);
            if (p.move & game_move_scored) {
                EXPECT_EQ(decoded.plies[i].score, p.score);
            }
            const board_array& before = g.boards[i];
            const int from = game_move_from(p.move), to = game_move_to(p.move);
            castles += piece_kind(before[from]) == white_king && piece_kind(before[to]) == white_rook;
            promotions += piece_kind(before[from]) == white_pawn && (to < 8 || to >= 56);
            en_passant += piece_kind(before[from]) == white_pawn && (from - to) % 8 != 0 && before[to] == 0;
        }
        at += length;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_GT(castles, 10);
    EXPECT_GT(promotions, 5);
    EXPECT_GT(en_passant, 2);
}

std::string scratch(const std::string& name) {
    return ::testing::TempDir() + "game_format_" + std::to_string(getpid()) + "_" + name;
}

void write_bytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(data, 1, size, f), size);
    fclose(f);
}

// Whole games read and the offset after the last of them.
std::pair<int, uint64_t> read_file(const std::string& path) {
    game_file_reader reader;
    std::string error;
    EXPECT_TRUE(reader.open(path, error)) << error;
    int games = 0;
    size_t length;
    while (reader.next(length)) ++games;
    return {games, reader.offset()};
}

// Cut at every byte of the last two games, the file reads as the games before the cut; a byte changed inside a
// game stops the reading before that game.
TEST(GameFormat, ATornOrDamagedFileReadsToItsLastWholeGame) {
    std::vector<played_game> games = random_games(9);
    games.resize(6);
    const std::vector<uint8_t> bytes = encoded(games);
    std::vector<size_t> ends = {game_file_header_size};
    for (size_t at = ends.back(); at < bytes.size(); ends.push_back(at))
        at += game_record_length(bytes.data() + at, bytes.size() - at);
    const std::string path = scratch("torn");
    for (size_t cut = ends[4]; cut <= bytes.size(); cut += 1 + cut % 3) {
        write_bytes(path, bytes.data(), cut);
        const int whole = static_cast<int>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin()) - 1;
        EXPECT_EQ(read_file(path), std::make_pair(whole, uint64_t{ends[whole]})) << "cut at " << cut;
    }
    std::mt19937 rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> damaged = bytes;
        const size_t at = ends[2] + rng() % (ends[3] - ends[2]);
        damaged[at] ^= static_cast<uint8_t>(1 + rng() % 255);
        write_bytes(path, damaged.data(), damaged.size());
        EXPECT_EQ(read_file(path), std::make_pair(2, uint64_t{ends[2]})) << "byte " << at;
    }
    write_bytes(path, bytes.data(), game_file_header_size - 1);
    game_file_reader reader;
    std::string error;
    EXPECT_FALSE(reader.open(path, error));
    std::remove(path.c_str());
}

// Random bytes with a valid checksum: the checks refuse or accept without reading past the end, and what they
// accept replays.
TEST(GameFormat, AnyBytesAreCheckedSafely) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20000; ++trial) {
        std::vector<uint8_t> bytes(16 + rng() % 64);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
        bytes[4] = static_cast<uint8_t>(rng() % 8), bytes[5] = 0;
        bytes[6] %= 3, bytes[7] %= 2;
        uint32_t sum = 0x811c9dc5u;
        for (size_t i = 4; i < bytes.size(); ++i) sum = (sum ^ bytes[i]) * 0x01000193u;
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(sum >> (8 * i));
        const size_t length = game_record_length(bytes.data(), bytes.size());
        ASSERT_LE(length, bytes.size());
        if (length) game_positions(bytes.data(), [](const uint8_t*, int, int, int) {});
    }
    EXPECT_EQ(game_record_length(nullptr, 0), 0u);
}

// Record files made of consecutive positions (with gaps, and games after one another) convert into a few games and
// expand back to the same records.
TEST(GameFormat, RecordsConvertIntoGamesAndBack) {
    const std::vector<played_game> games = random_games(17);
    std::vector<training_position> records;
    std::mt19937 rng(4);
    size_t breaks = 0;
    for (const played_game& g : games) {
        ++breaks;
        for (size_t i = 0; i < g.boards.size(); ++i) {
            if (rng() % 10 == 0) {  // a position left out breaks the chain
                ++breaks;
                continue;
            }
            const int side = (g.record.side_to_move + i) % 2;
            records.push_back(training_record(g.boards[i].data(), side, static_cast<int>(i) - 40, g.record.result));
        }
    }
    std::vector<uint8_t> bytes;
    record_converter converter(bytes);
    for (const training_position& p : records) ASSERT_TRUE(converter.add(p));
    converter.finish();
    EXPECT_LE(converter.games(), static_cast<int64_t>(breaks));
    EXPECT_LT(converter.games() * 4, static_cast<int64_t>(records.size()));
    std::vector<training_position> back;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = game_record_length(bytes.data() + at, bytes.size() - at);
        ASSERT_GT(length, 0u);
        game_training_records(bytes.data() + at, back);
        at += length;
    }
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(memcmp(&back[i], &records[i], sizeof(training_position)), 0) << "record " << i;

    training_position no_man = records[0];
    no_man.pieces[0] &= 0xf0;  // the first man's code 0
    EXPECT_FALSE(converter.add(no_man));
    training_position bad_side = records[0];
    bad_side.side_to_move = 2;
    EXPECT_FALSE(converter.add(bad_side));
}

}  // namespace
}  // namespace velkoro
