// The trainer's network: its first step moves every parameter against the gradient that finite differences of
// its own loss give; a step leaves the feature rows its batch does not touch alone, moments and all; and steps
// are the same on any number of threads and in slices of any size.
#include "train/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "datagen/game_file.h"
#include "tests/eval/network_fixture.h"

namespace velkoro::train {
namespace {

// Positions of random games, labelled by the material balance from White's side.
std::vector<training_position> labelled_positions() {
    constexpr int worth[8] = {0, 100, 300, 0, 300, 300, 500, 900};
    std::vector<training_position> out;
    for (const testing::game_step& step : testing::random_positions(21)) {
        int balance = 0;
        for (const uint8_t piece : step.board)
            if (piece_kind(piece)) balance += (piece_colour(piece) ? -1 : 1) * worth[piece_kind(piece)];
        out.push_back(training_record(step.board.data(), step.side_to_move == White ? 0 : 1, balance,
                                      balance > 150    ? 2
                                      : balance < -150 ? 0
                                                       : 1));
    }
    return out;
}

// King buckets "4" sum the feature rows' gradients position by position, "16" row by row.
model_shape shape_of(int hidden, int output_buckets, const char* king_buckets,
                     network_activation activation = network_activation::clipped) {
    model_shape shape{hidden, output_buckets, {}, activation};
    std::string error;
    EXPECT_TRUE(parse_king_layout(king_buckets, shape.kings, error)) << error;
    return shape;
}

// A parameter's place in the weights and in the moments (the feature weights' moments are kept by blocks).
struct parameter {
    network_array<float> model_parameters::*array;
    size_t index, moment;
};
float& value(model_parameters& p, const parameter& q) { return (p.*q.array)[q.index]; }

// Central differences of the mean loss in one parameter.
double numeric_gradient(model& m, const parameter& q, const std::vector<training_position>& batch,
                        const target_settings& target, task_pool& pool) {
    constexpr float h = 1e-3f;
    float& p = value(m.weights, q);
    const float kept = p;
    p = kept + h;
    const double up = m.measure(batch.data(), static_cast<int>(batch.size()), target, pool);
    p = kept - h;
    const double down = m.measure(batch.data(), static_cast<int>(batch.size()), target, pool);
    p = kept;
    return (up - down) / (2.0 * h * static_cast<double>(batch.size()));
}

// Adam's first step leaves a tenth of the gradient in the first moment and moves a parameter by the rate against
// its sign: both against central differences of the loss, for either way of summing the feature rows and
// either activation.
TEST(TrainerModel, TheFirstStepFollowsTheGradient) {
    testing::start_engine();
    const std::vector<training_position> all = labelled_positions();
    const std::vector<training_position> batch(all.begin(), all.begin() + 600);
    for (const auto& [king_buckets, activation] : {std::pair{"4", network_activation::clipped},
                                                   {"16", network_activation::clipped},
                                                   {"4", network_activation::squared}}) {
        SCOPED_TRACE(std::string(king_buckets) + (activation == network_activation::squared ? " squared" : ""));
        const model_shape shape = shape_of(256, 2, king_buckets, activation);
        task_pool pool(4);
        model m(shape, 600, 256);  // three slices
        m.initialise(5);
        const target_settings target{200, 0.5};
        std::vector<parameter> sampled;
        for (size_t i = 0; i < m.weights.output_weights.size(); i += 7)
            sampled.push_back({&model_parameters::output_weights, i, i});
        for (size_t i = 0; i < m.weights.feature_bias.size(); i += 3)
            sampled.push_back({&model_parameters::feature_bias, i, i});
        // Rows of pawns and kings on their usual squares in a few king buckets, seen by either side.
        for (const int bucket : {0, 2, 3})
            for (const int feature : {8, 12, 4, 64 * 6 + 52, 64 * 11 + 60, 64 * 5 + 4})
                for (int j = 0; j < 256; j += 5) {
                    const int row = bucket * network_inputs + feature;
                    sampled.push_back({&model_parameters::feature_weights, m.weight_at(row, j), m.moment_at(row, j)});
                }
        std::vector<double> numeric;
        for (const parameter& q : sampled) numeric.push_back(numeric_gradient(m, q, batch, target, pool));
        model_parameters before = m.weights;

        constexpr double rate = 1e-4;
        m.train(batch.data(), static_cast<int>(batch.size()), target, rate, pool);
        int checked = 0, agreed = 0;
        for (size_t i = 0; i < sampled.size(); ++i) {
            if (std::abs(numeric[i]) < 2e-5) continue;  // within the differences' rounding
            const double moved = double(value(m.weights, sampled[i])) - double(value(before, sampled[i]));
            const double gradient = double((m.first_moment.*sampled[i].array)[sampled[i].moment]) / 0.1;
            ++checked;
            agreed += std::abs(moved + (numeric[i] > 0 ? rate : -rate)) < rate * 0.01 &&
                      std::abs(gradient - numeric[i]) < 0.05 * std::abs(numeric[i]) + 5e-6;
        }
        EXPECT_GT(checked, 200);
        // A few units sit so near the clip that a difference crosses it.
        EXPECT_GE(agreed, checked * 97 / 100) << agreed << " of " << checked << " follow the gradient";
    }
}

// Two steps on batches of different games: a row the first touched and the second did not keeps its weights and
// its moments through the second.
TEST(TrainerModel, AStepChangesOnlyTheRowsItsBatchTouches) {
    testing::start_engine();
    const std::vector<training_position> all = labelled_positions();
    ASSERT_GT(all.size(), 1400u);
    for (const char* king_buckets : {"4", "16"}) {
        SCOPED_TRACE(king_buckets);
        const model_shape shape = shape_of(256, 1, king_buckets);
        task_pool pool(3);
        model m(shape, 128);
        m.initialise(6);
        m.train(all.data(), 128, {200, 0.5}, 1e-3, pool);
        const model_parameters weights = m.weights, moments = m.first_moment;
        m.train(all.data() + 1300, 100, {200, 0.5}, 1e-3, pool);
        int kept = 0, moved = 0;
        for (int row = 0; row < shape.rows(); ++row) {
            bool first_touched = false, second_touched = false, changed = false;
            for (int j = 0; j < 256; ++j) {
                const float moment = moments.feature_weights[m.moment_at(row, j)];
                first_touched = first_touched || moment != 0;
                second_touched = second_touched || m.first_moment.feature_weights[m.moment_at(row, j)] != moment;
                changed = changed || m.weights.feature_weights[m.weight_at(row, j)] !=
                                         weights.feature_weights[m.weight_at(row, j)];
            }
            EXPECT_EQ(changed, second_touched) << "row " << row;
            kept += first_touched && !second_touched;
            moved += second_touched;
        }
        EXPECT_GT(kept, 50);
        EXPECT_GT(moved, 50);
    }
}

TEST(TrainerModel, StepsAreTheSameOnAnyNumberOfThreadsAndSlices) {
    testing::start_engine();
    const std::vector<training_position> all = labelled_positions();
    const std::vector<training_position> batch(all.begin(), all.begin() + 600);
    const model_shape shape = shape_of(512, 8, "16");
    std::vector<model_parameters> results;
    for (const auto& [threads, slice] : {std::pair{1, 0}, {3, 256}, {8, 512}}) {
        task_pool pool(threads);
        model m(shape, 600, slice);
        m.initialise(8);
        for (int step = 0; step < 3; ++step) m.train(batch.data(), 600 - 100 * step, {150, 0.7}, 1e-3, pool);
        results.push_back(m.weights);
    }
    for (size_t r = 1; r < results.size(); ++r) {
        EXPECT_EQ(results[r].feature_weights, results[0].feature_weights);
        EXPECT_EQ(results[r].feature_bias, results[0].feature_bias);
        EXPECT_EQ(results[r].output_weights, results[0].output_weights);
        EXPECT_EQ(results[r].output_bias, results[0].output_bias);
    }
    EXPECT_NE(results[0].output_bias[7], 0.0f);
}

}  // namespace
}  // namespace velkoro::train
