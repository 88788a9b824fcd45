// The float network the trainer fits, its Adam moments, and a step of training on a batch of positions.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/datagen.h"
#include "eval/network.h"
#include "train/options.h"
#include "train/pool.h"

namespace velkoro::train {

struct model_shape {
    int hidden = 256;
    int output_buckets = 1;
    king_layout kings;
    network_activation activation = network_activation::clipped;
    bool squared() const { return activation == network_activation::squared; }
    int rows() const { return kings.buckets * network_inputs; }
    // A feature row's floats in memory: one cache line more than the hidden units, so that rows a power of two
    // apart do not crowd into the same cache sets.
    int row_stride() const { return hidden + 16; }
};

// The float twin of the engine's network: a hidden sum of 1.0 is network_qa there, an output weight of 1.0 is
// network_output_unit (network_qb for the clipped activation), and the output is the score divided by the scale
// (a logit of the expected result). The hidden layer reads clamp(x, 0, 1), or its square.
// The feature weights are [rows][row_stride()], the last 16 of a row unused; their moments are kept by blocks of 16
// hidden units, [hidden / 16][rows][16], where a backward task finds its block's together.
struct model_parameters {
    network_array<float> feature_weights;
    network_array<float> feature_bias;    // [hidden]
    network_array<float> output_weights;  // [output buckets][2 * hidden]: side to move's half, then the other's
    network_array<float> output_bias;     // [output buckets]
    explicit model_parameters(const model_shape& shape);
    template <class Each>
    void for_each(Each&& each) {
        each(feature_weights), each(feature_bias), each(output_weights), each(output_bias);
    }
    template <class Each>
    void for_each(Each&& each) const {
        each(feature_weights), each(feature_bias), each(output_weights), each(output_bias);
    }
};

// What a position is trained towards: blend * sigmoid(score / scale) + (1 - blend) * result, from the side to
// move's view.
struct target_settings {
    int scale = 400;
    double blend = 0.5;
};

class model {
  public:
    // Batches of up to batch_capacity positions, learnt from in slices of about 16 MB of gradients (or of
    // `slice` positions, a multiple of 64).
    model(const model_shape& shape, int batch_capacity, int slice = 0);

    // Uniform draws: the feature weights and biases within 1 / sqrt(768), the output weights within
    // 1 / sqrt(2 * hidden), the output biases zero.
    void initialise(uint64_t seed);
    // Starts from a network's parameters, as floats: a narrower network fills the first hidden units (the others
    // keep their drawn input weights and get zero output weights), one output layer is copied to every output
    // bucket, one input set to every king bucket. False, with `error`, for a network that cannot start this one
    // (another activation among them).
    bool start_from(const network_parameters& network, std::string& error);

    // One step of Adam on the batch's mean squared error of sigmoid(output) at this rate, the rows of the
    // feature weights that the batch does not touch left as they are; returns the sum of the squared errors
    // before the step. The same batch and state give the same result on any number of threads.
    double train(const training_position* batch, int count, const target_settings& target, double rate,
                 task_pool& pool);
    // The sum of the squared errors, and with `outputs` the output of each position, without learning.
    double measure(const training_position* batch, int count, const target_settings& target, task_pool& pool,
                   float* outputs = nullptr);

    // Rounded to the engine's units and clipped to its loader's bounds.
    network_parameters quantized(int scale) const;

    // Where hidden unit j of a feature row is in the weights, and in the moments.
    size_t weight_at(int row, int j) const { return size_t(row) * shape.row_stride() + j; }
    size_t moment_at(int row, int j) const { return (size_t(j / 16) * shape.rows() + row) * 16 + j % 16; }

    const model_shape shape;
    model_parameters weights, first_moment, second_moment;
    int64_t steps = 0;

    // Adam's step size and the root of its second correction at the current step.
    struct adam_step {
        float step_size, root_of_correction;
    };

  private:
    template <int Hidden, bool Squared>
    void forward(int chunk, int begin, int end, bool learn, float* outputs);
    void sort_inputs(int begin, int end);
    template <int Hidden>
    void accumulate(int unit, int begin, int end);
    template <int Hidden>
    void step(int unit, int count, double rate);
    template <int Hidden>
    void run_pass(int count, bool learn, float* outputs, double rate, task_pool& pool);
    adam_step adam_at(double rate) const;
    double pass(const training_position* batch, int count, const target_settings& target, task_pool& pool, bool learn,
                float* outputs, double rate);

    int capacity_;
    const training_position* batch_ = nullptr;
    target_settings target_;
    float gradient_scale_ = 0;
    // Per position: the inputs of both views (side to move's first), their count, the output bucket.
    std::vector<uint16_t> features_;
    std::vector<uint8_t> counts_, buckets_;
    // The loss's gradient at each hidden sum of a slice of the batch, by blocks of 16 units:
    // [block][position - slice_begin_][view][16].
    int slice_capacity_, slice_begin_ = 0;
    network_array<float> hidden_gradient_;
    network_array<float> bias_gradient_;  // of the feature biases, over the slices so far
    // A slice's inputs by row: the readers of row r are readers_[row_start_[r]] up to readers_[row_start_[r + 1]],
    // each 2 * (position - slice_begin_) + view; the rows with readers in slice_rows_.
    bool by_rows_;
    std::vector<uint32_t> row_start_, row_fill_, readers_, slice_rows_;
    // Per chunk of positions: its output weight and bias gradients, loss, and the output buckets it met.
    network_array<float> chunk_output_gradient_;
    std::vector<double> chunk_bias_gradient_, chunk_loss_;
    std::vector<uint32_t> chunk_buckets_;
    // The feature weights' gradient by blocks as the moments, zero but in the rows a batch touches until its step
    // is done.
    network_array<float> feature_gradient_;
    std::vector<std::atomic<uint8_t>> touched_;
    std::vector<uint32_t> touched_rows_;
};

}  // namespace velkoro::train
