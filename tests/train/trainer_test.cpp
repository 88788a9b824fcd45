// The trainer end to end on a tiny data set: one file for one command on any number of threads and from records
// or games alike, a run stopped after an epoch going on to the same file, a widened network that scores as the
// narrow one, the engine's scores of the file near the float network's, and the Python integer evaluator
// agreeing with the engine (where numpy is installed); the same for the squared activation.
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
#include "datagen/game_file.h"
#include "eval/network.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

const std::string trainer = VELKORO_TRAIN_BINARY;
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

// Positions of random games as 32-byte records, labelled by the material balance so that there is something to
// learn: the score from White's side, and the result it points to.
void write_records(const std::string& path) {
    constexpr int worth[8] = {0, 100, 300, 0, 300, 300, 500, 900};
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (const testing::game_step& step : testing::random_positions(3)) {
        int balance = 0;
        for (const uint8_t piece : step.board)
            if (piece_kind(piece)) balance += (piece_colour(piece) ? -1 : 1) * worth[piece_kind(piece)];
        const training_position p = training_record(step.board.data(), step.side_to_move == White ? 0 : 1, balance,
                                                    balance > 150    ? 2
                                                    : balance < -150 ? 0
                                                                     : 1);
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
        packed_men men{p.occupied, {}};
        memcpy(men.pieces, p.pieces, sizeof men.pieces);
        testing::board_squares board;
        game_unpack(men, board.data());
        network_accumulator a;
        accumulator_refresh(a, board.data());
        scores.push_back(network_evaluate(a, p.side_to_move ? Black : White, testing::piece_count(board)));
    }
    return scores;
}

// The mean gap the trainer reports between the engine's scores of its file and the float network's.
double reported_gap(const std::string& log) {
    const std::string text = file_text(log);
    const size_t at = text.find("positions: mean ");
    return at == std::string::npos ? 1e9 : std::strtod(text.c_str() + at + 16, nullptr);
}

// Where numpy is installed: the Python integer evaluator gives the engine's score of every record.
void expect_python_agrees(const std::string& dir, const std::vector<std::string>& networks,
                          const std::string& records_file, const std::vector<uint8_t>& records) {
    if (!run(python + " -c 'import numpy'", "/dev/null")) return;
    for (const std::string& name : networks) {
        SCOPED_TRACE(name);
        const std::vector<int> engine = engine_scores(dir + "/" + name, records);
        const std::string scores = dir + "/scores";
        ASSERT_TRUE(run(python + " " + tools + "evaluate.py " + dir + "/" + name + " " + records_file, scores))
            << file_text(scores);
        std::ifstream python_scores(scores);
        int nonzero = 0;
        for (size_t i = 0; i < engine.size(); ++i) {
            long expected = 0;
            ASSERT_TRUE(python_scores >> expected) << "evaluate.py gave " << i << " scores for " << engine.size();
            ASSERT_EQ(engine[i], expected) << "record " << i;
            nonzero += engine[i] != 0;
        }
        EXPECT_GT(nonzero, static_cast<int>(engine.size() / 2)) << "a trained network rarely scores exactly 0";
    }
}

TEST(NetworkTrainer, TrainsReproduciblyResumesWidensAndExportsWhatTheEngineComputes) {
    const std::string dir = ::testing::TempDir() + "network_trainer_test_" + std::to_string(getpid());
    ASSERT_TRUE(run("mkdir -p " + dir, "/dev/null"));
    const std::string records_file = dir + "/data.rec", games_file = dir + "/data.games", log = dir + "/log";
    write_records(records_file);
    const std::vector<uint8_t> records = file_bytes(records_file);
    ASSERT_GT(records.size(), 1000 * sizeof(training_position));
    ASSERT_TRUE(run(trainer + " convert " + records_file + " --out " + games_file, log)) << file_text(log);

    const std::string train = trainer + " --batch 128 --seed 11 --epochs 2 --data ";
    ASSERT_TRUE(run(train + records_file + " --threads 1 --out " + dir + "/a.net", log)) << file_text(log);
    EXPECT_NE(file_text(log).find("epoch 2/2"), std::string::npos) << file_text(log);
    EXPECT_LT(reported_gap(log), 5.0) << file_text(log);
    ASSERT_TRUE(run(train + games_file + " --threads 3 --out " + dir + "/b.net", log)) << file_text(log);
    EXPECT_EQ(file_bytes(dir + "/a.net"), file_bytes(dir + "/b.net")) << "one command, two different files";
    EXPECT_NE(file_text(dir + "/a.net.svg").find("<polyline"), std::string::npos);

    // Stopped after the first epoch and taken up again: the file of the uninterrupted run.
    const std::string resumed = train + games_file + " --threads 2 --out " + dir + "/c.net";
    ASSERT_TRUE(run(resumed + " --until 1", log)) << file_text(log);
    EXPECT_NE(file_text(log).find("stopped after epoch 1 of 2"), std::string::npos) << file_text(log);
    EXPECT_NE(file_bytes(dir + "/c.net"), file_bytes(dir + "/a.net"));
    ASSERT_TRUE(run(resumed, log)) << file_text(log);
    EXPECT_NE(file_text(log).find("after epoch 1 of 2"), std::string::npos) << file_text(log);
    EXPECT_EQ(file_text(log).find("epoch 1/2"), std::string::npos) << file_text(log);
    EXPECT_EQ(file_bytes(dir + "/c.net"), file_bytes(dir + "/a.net")) << "the resumed run wrote another file";
    EXPECT_FALSE(run(resumed + " --lr 0.002", log)) << "a checkpoint of other settings was taken up";
    EXPECT_NE(file_text(log).find("another run"), std::string::npos) << file_text(log);

    // Widened to 512 hidden units, 8 output layers and two king buckets (ranks 1-4 and 5-8, not mirrored): the
    // same scores; then trained with four mirrored king buckets.
    const std::string widen = trainer + " --data " + games_file + " --batch 128 --seed 11 --threads 2 --init " + dir +
                              "/a.net --hidden 512 --output-buckets 8 ";
    std::string halves = "0";
    for (int square = 1; square < 64; ++square) halves += square < 32 ? ",0" : ",1";
    ASSERT_TRUE(run(widen + "--king-buckets " + halves + " --epochs 0 --out " + dir + "/wide0.net", log))
        << file_text(log);
    ASSERT_TRUE(run(widen + "--king-buckets 4 --epochs 1 --lr 0.01 --out " + dir + "/wide1.net", log))
        << file_text(log);
    EXPECT_NE(file_text(log).find("epoch 0/1  validation loss"), std::string::npos) << file_text(log);
    EXPECT_LT(reported_gap(log), 5.0) << file_text(log);
    const std::vector<int> narrow = engine_scores(dir + "/a.net", records);
    EXPECT_EQ(NETWORK.hidden, 256);
    EXPECT_EQ(engine_scores(dir + "/wide0.net", records), narrow) << "the widened start scores differently";
    EXPECT_EQ(NETWORK.hidden, 512);
    EXPECT_EQ(NETWORK.output_buckets, 8);
    EXPECT_EQ(NETWORK.king_buckets, 2);
    EXPECT_NE(engine_scores(dir + "/wide1.net", records), narrow) << "training on changed nothing";
    EXPECT_EQ(NETWORK.king_buckets, 4);
    EXPECT_TRUE(NETWORK.mirror);

    expect_python_agrees(dir, {"a.net", "wide1.net"}, records_file, records);
    EXPECT_TRUE(testing::use_embedded_network());
    run("rm -rf " + dir, "/dev/null");
}

// The squared activation: one file for one command on any number of threads, a version-3 file whose integer
// scores stay near the float network's, a checkpoint refused by a run of the other activation, a widened start
// that scores as the narrow one, and an --init file of the other activation refused.
TEST(NetworkTrainer, TrainsTheSquaredActivation) {
    const std::string dir = ::testing::TempDir() + "network_trainer_squared_" + std::to_string(getpid());
    ASSERT_TRUE(run("mkdir -p " + dir, "/dev/null"));
    const std::string records_file = dir + "/data.rec", log = dir + "/log";
    write_records(records_file);
    const std::vector<uint8_t> records = file_bytes(records_file);

    const std::string train = trainer + " --batch 128 --seed 11 --epochs 2 --data " + records_file;
    const std::string squared = train + " --activation screlu";
    ASSERT_TRUE(run(squared + " --threads 1 --out " + dir + "/s1.net", log)) << file_text(log);
    EXPECT_LT(reported_gap(log), 5.0) << file_text(log);
    ASSERT_TRUE(run(squared + " --threads 3 --out " + dir + "/s3.net", log)) << file_text(log);
    EXPECT_EQ(file_bytes(dir + "/s1.net"), file_bytes(dir + "/s3.net")) << "one command, two different files";
    ASSERT_TRUE(run(train + " --threads 2 --out " + dir + "/c.net", log)) << file_text(log);
    const std::vector<int> squared_scores = engine_scores(dir + "/s1.net", records);
    EXPECT_EQ(NETWORK.activation, network_activation::squared);
    EXPECT_EQ(file_bytes(dir + "/s1.net").size(), network_file_size(256));
    EXPECT_NE(squared_scores, engine_scores(dir + "/c.net", records));
    EXPECT_EQ(NETWORK.activation, network_activation::clipped);

    ASSERT_TRUE(run(squared + " --threads 2 --until 1 --out " + dir + "/r.net", log)) << file_text(log);
    EXPECT_FALSE(run(train + " --threads 2 --out " + dir + "/r.net", log)) << "a squared checkpoint was taken up";
    EXPECT_NE(file_text(log).find("another run"), std::string::npos) << file_text(log);
    ASSERT_TRUE(run(squared + " --threads 2 --out " + dir + "/r.net", log)) << file_text(log);
    EXPECT_EQ(file_bytes(dir + "/r.net"), file_bytes(dir + "/s1.net")) << "the resumed run wrote another file";

    // Widened, the squared network scores as before: its output weights are read back in their own unit.
    ASSERT_TRUE(run(
        squared + " --init " + dir + "/s1.net --hidden 512 --output-buckets 4 --epochs 0 --out " + dir + "/wide.net",
        log))
        << file_text(log);
    EXPECT_EQ(engine_scores(dir + "/wide.net", records), squared_scores);
    EXPECT_EQ(NETWORK.hidden, 512);

    EXPECT_FALSE(run(squared + " --init " + dir + "/c.net --out " + dir + "/x.net", log));
    EXPECT_NE(file_text(log).find("activation is crelu"), std::string::npos) << file_text(log);
    EXPECT_FALSE(run(train + " --init " + dir + "/s1.net --out " + dir + "/x.net", log));
    EXPECT_NE(file_text(log).find("activation is screlu"), std::string::npos) << file_text(log);

    expect_python_agrees(dir, {"s1.net"}, records_file, records);
    EXPECT_TRUE(testing::use_embedded_network());
    run("rm -rf " + dir, "/dev/null");
}

TEST(NetworkTrainer, RefusesBadArgumentsAndData) {
    const std::string dir = ::testing::TempDir() + "network_trainer_refusals_" + std::to_string(getpid());
    ASSERT_TRUE(run("mkdir -p " + dir, "/dev/null"));
    {
        std::ofstream odd(dir + "/odd.bin", std::ios::binary);
        odd << "thirty-three bytes, no record!!!!";
    }
    const std::string out = " --out " + dir + "/x.net";
    for (const std::string& arguments :
         {"--data" + out, "--data " + dir + "/none.bin" + out, "--data " + dir + "/odd.bin" + out,
          "--data " + dir + "/odd.bin --hidden 300" + out, "--data " + dir + "/odd.bin --king-buckets 0,2" + out,
          "--data " + dir + "/odd.bin --output-buckets 17" + out, "--data " + dir + "/odd.bin --colour red" + out,
          "--data " + dir + "/odd.bin --activation relu" + out}) {
        EXPECT_FALSE(run(trainer + " " + arguments, dir + "/log")) << arguments;
        EXPECT_NE(file_text(dir + "/log").find("train: "), std::string::npos) << arguments;
    }
    run("rm -rf " + dir, "/dev/null");
}

}  // namespace
}  // namespace velkoro
