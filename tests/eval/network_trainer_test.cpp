// The trainer end to end on a tiny data set: two identical training runs, a widened network that scores as
// the narrow one, and the Python integer evaluator agreeing with the engine's inference on every position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datagen/datagen.h"
#include "eval/network.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

const std::string python = "/usr/bin/python3";
const std::string tools = std::string(VELKORO_SOURCE_DIR) + "/tools/network/";

// Runs a shell command quietly (its output goes to `log`); true when it exits with 0.
bool run(const std::string& command, const std::string& log) {
    return std::system((command + " > " + log + " 2>&1").c_str()) == 0;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string file_text(const std::string& path) {
    const std::vector<uint8_t> b = file_bytes(path);
    return {b.begin(), b.end()};
}

// The board of a record: piece codes of the occupied squares in square order, two to a byte, low half first.
testing::board_squares record_board(const training_position& p) {
    testing::board_squares board{};
    int n = 0;
    for (bitboard squares = p.occupied; squares; ++n) {
        const int square = pop_lowest(squares);
        board[square] = static_cast<uint8_t>((p.pieces[n / 2] >> (4 * (n % 2))) & 15);
    }
    return board;
}

// Positions of random games in the datagen format, labelled by the material balance so that there is
// something to learn: the score from White's side, and the result it points to.
void write_records(const std::string& path) {
    constexpr int worth[8] = {0, 100, 300, 0, 300, 300, 500, 900};
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (const testing::game_step& step : testing::random_positions(3)) {
        training_position p{};
        int n = 0, balance = 0;
        for (int square = 0; square < 64; ++square) {
            const int piece = step.board[square];
            if (!piece) continue;
            p.occupied |= 1ULL << square;
            p.pieces[n / 2] |= static_cast<uint8_t>(piece << (4 * (n % 2)));
            ++n;
            balance += piece_colour(piece) ? -worth[piece_kind(piece)] : worth[piece_kind(piece)];
        }
        p.side_to_move = step.side_to_move == White ? 0 : 1;
        p.score = static_cast<int16_t>(balance);
        p.result = balance > 150 ? 2 : balance < -150 ? 0 : 1;
        ASSERT_EQ(fwrite(&p, sizeof p, 1, file), 1u);
    }
    fclose(file);
}

// The engine's scores of every record with the network of a file.
std::vector<int> engine_scores(const std::string& network, const std::vector<uint8_t>& records) {
    std::string error;
    EXPECT_TRUE(network_load_file(network, error)) << error;
    std::vector<int> scores;
    for (size_t i = 0; i < records.size() / sizeof(training_position); ++i) {
        training_position p;
        memcpy(&p, records.data() + i * sizeof p, sizeof p);
        network_accumulator a;
        const testing::board_squares board = record_board(p);
        accumulator_refresh(a, board.data());
        scores.push_back(network_evaluate(a, p.side_to_move ? Black : White, testing::piece_count(board)));
    }
    return scores;
}

// Trains twice with one command (the same bytes), widens the result to 512 hidden units, 8 output layers and
// two king buckets (the same scores), trains a wide one with four mirrored king buckets on, and checks that
// the Python integer evaluator gives the engine's score of every record for both shapes.
TEST(NetworkTrainer, TrainsReproduciblyWidensAndExportsWhatTheEngineComputes) {
    if (!run(python + " -c 'import torch, numpy'", "/dev/null"))
        GTEST_SKIP() << python << " lacks torch or numpy (apt-get install python3-torch python3-numpy)";
    const std::string dir = ::testing::TempDir() + "network_trainer_test_" + std::to_string(getpid());
    ASSERT_TRUE(run("mkdir -p " + dir, "/dev/null"));
    const std::string data = dir + "/data.bin", log = dir + "/log";

    write_records(data);
    const std::vector<uint8_t> records = file_bytes(data);
    ASSERT_GT(records.size(), 1000 * sizeof(training_position));

    const std::string train = python + " " + tools + "train.py --data " + data + " --batch 128 --seed 11 --threads 1 ";
    ASSERT_TRUE(run(train + "--epochs 2 --out " + dir + "/a.net", log)) << file_text(log);
    EXPECT_NE(file_text(log).find("epoch 2/2"), std::string::npos) << file_text(log);
    ASSERT_TRUE(run(train + "--epochs 2 --out " + dir + "/b.net", log)) << file_text(log);
    EXPECT_EQ(file_bytes(dir + "/a.net"), file_bytes(dir + "/b.net")) << "one command, two different files";

    const std::string widen = train + "--init " + dir + "/a.net --hidden 512 --output-buckets 8 ";
    std::string halves = "0";  // ranks 1-4 and 5-8 of the king, not mirrored
    for (int square = 1; square < 64; ++square) halves += square < 32 ? ",0" : ",1";
    ASSERT_TRUE(run(widen + "--king-buckets " + halves + " --epochs 0 --out " + dir + "/wide0.net", log))
        << file_text(log);
    ASSERT_TRUE(run(widen + "--king-buckets 4 --epochs 1 --lr 0.01 --out " + dir + "/wide1.net", log))
        << file_text(log);
    const std::vector<int> narrow = engine_scores(dir + "/a.net", records);
    EXPECT_EQ(NETWORK.hidden, 256);
    EXPECT_EQ(engine_scores(dir + "/wide0.net", records), narrow) << "the widened start scores differently";
    EXPECT_EQ(NETWORK.hidden, 512);
    EXPECT_EQ(NETWORK.output_buckets, 8);
    EXPECT_EQ(NETWORK.king_buckets, 2);
    engine_scores(dir + "/wide1.net", records);
    EXPECT_EQ(NETWORK.king_buckets, 4);
    EXPECT_TRUE(NETWORK.mirror);

    for (const char* name : {"a.net", "wide1.net"}) {
        SCOPED_TRACE(name);
        const std::vector<int> engine = engine_scores(dir + "/" + name, records);
        const std::string scores = dir + "/scores";
        ASSERT_TRUE(run(python + " " + tools + "evaluate.py " + dir + "/" + name + " " + data, scores))
            << file_text(scores);
        std::ifstream python_scores(scores);
        int nonzero = 0;
        for (size_t i = 0; i < engine.size(); ++i) {
            long expected = 0;
            ASSERT_TRUE(python_scores >> expected) << "evaluate.py gave " << i << " scores for " << engine.size();
            ASSERT_EQ(engine[i], expected) << "record " << i;
            nonzero += engine[i] != 0;
        }
        EXPECT_GT(nonzero, static_cast<int>(engine.size() / 2)) << "a trained network should rarely score exactly 0";
    }
    EXPECT_NE(engine_scores(dir + "/wide1.net", records), narrow) << "training on changed nothing";
    EXPECT_TRUE(testing::use_embedded_network());
    run("rm -rf " + dir, "/dev/null");
}

}  // namespace
}  // namespace velkoro
