// The trainer's network: the forward pass and the gradients by chunks of positions, then the sparse Adam step of
// the feature weights and the dense one of the rest by blocks of hidden units, so that no two threads write
// the same numbers and every sum is taken in one fixed order.
#include "train/model.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "train/random.h"
#include "train/vector.h"

namespace velkoro::train {

namespace {

constexpr int chunk_positions = 64;      // positions whose output gradients one task sums
constexpr int block = 16;                // hidden units a backward task owns: one cache line of floats
constexpr int held = 4 * vector_floats;  // hidden sums the forward pass keeps in registers while adding rows
// Feature rows' gradients of one block beyond this many bytes are summed row by row: 768 rows (no king buckets) go
// position by position, faster by a fifth there; 16 buckets row by row, faster by about 30 %.
constexpr size_t rows_in_cache = 256 << 10;
constexpr int men_max = 32;
constexpr float adam_beta1 = 0.9f, adam_beta2 = 0.999f, adam_epsilon = 1e-8f;

// Float bounds whose quantized values stay within the engine loader's.
constexpr float feature_clip = static_cast<float>(network_feature_limit) / network_qa;
constexpr float output_bias_clip = static_cast<float>(network_bias_limit) / (network_qa * network_qb);
float output_clip(const model_shape& shape) {
    return static_cast<float>(network_output_limit(shape.hidden) / network_output_unit(shape.activation));
}

using adam_step = model::adam_step;

void adam(float* __restrict w, float* __restrict m, float* __restrict v, const float* __restrict g, int count,
          const adam_step& a, float clip) {
    for (int j = 0; j < count; ++j) {
        m[j] = adam_beta1 * m[j] + (1 - adam_beta1) * g[j];
        v[j] = adam_beta2 * v[j] + (1 - adam_beta2) * g[j] * g[j];
        w[j] = std::clamp(w[j] - a.step_size * m[j] / (std::sqrt(v[j]) / a.root_of_correction + adam_epsilon), -clip,
                          clip);
    }
}

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// The positions of a slice: their gradients at the hidden sums take about 16 MB, half the last-level cache.
int slice_positions(int hidden, int capacity) {
    const int fit = (16 << 20) / (2 * hidden * static_cast<int>(sizeof(float))) / chunk_positions * chunk_positions;
    return std::min(std::max(fit, chunk_positions),
                    (capacity + chunk_positions - 1) / chunk_positions * chunk_positions);
}

// to += from, through a copy: written in place, g++ fears an overlap and adds one float at a time, or vectorises
// the loop around this one with gathers.
template <int Count>
void add_into(float* to, const float* from) {
    float sum[Count];
    for (int i = 0; i < Count; ++i) sum[i] = to[i] + from[i];
    std::copy_n(sum, Count, to);
}

// The inputs of a position for both sides as the engine reads them (a missing king counts as on a1), the side to
// move's first; returns the number of men.
int position_inputs(const training_position& p, const king_layout& kings, uint16_t* us, uint16_t* them) {
    int codes[men_max], squares[men_max], count = 0;
    int king[2] = {0, 0};
    for (bitboard rest = p.occupied; rest && count < men_max; ++count) {
        squares[count] = pop_lowest(rest);
        codes[count] = (p.pieces[count / 2] >> (4 * (count % 2))) & 15;
        if (piece_kind(codes[count]) == white_king) king[piece_colour(codes[count])] = squares[count];
    }
    const bool black = p.side_to_move != 0;
    for (const Color side : {White, Black}) {
        const int seen = side == White ? king[0] : king[1] ^ 56;
        const int base = kings.bucket[seen] * network_inputs;
        const int flip = kings.mirror && (seen & 7) >= 4 ? 7 : 0;
        uint16_t* out = (side == Black) == black ? us : them;
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<uint16_t>(base + (network_feature(side, codes[i], squares[i]) ^ flip));
    }
    return count;
}

}  // namespace

model_parameters::model_parameters(const model_shape& s)
    : feature_weights(size_t(s.rows()) * s.row_stride(), 0.0f),
      feature_bias(s.hidden, 0.0f),
      output_weights(size_t(s.output_buckets) * 2 * s.hidden, 0.0f),
      output_bias(s.output_buckets, 0.0f) {}

model::model(const model_shape& s, int batch_capacity, int slice)
    : shape(s),
      weights(s),
      first_moment(s),
      second_moment(s),
      capacity_(batch_capacity),
      features_(size_t(batch_capacity) * 2 * men_max),
      counts_(batch_capacity),
      buckets_(batch_capacity),
      slice_capacity_(slice > 0 ? slice : slice_positions(s.hidden, batch_capacity)),
      hidden_gradient_(size_t(slice_capacity_) * 2 * s.hidden),
      bias_gradient_(s.hidden, 0.0f),
      by_rows_(size_t(s.rows()) * block * sizeof(float) > rows_in_cache),
      row_start_(size_t(s.rows()) + 1),
      row_fill_(s.rows()),
      readers_(size_t(slice_capacity_) * 2 * men_max),
      feature_gradient_(size_t(s.rows()) * s.hidden, 0.0f),
      touched_(s.rows()) {
    const int chunks = (batch_capacity + chunk_positions - 1) / chunk_positions;
    chunk_output_gradient_.assign(size_t(chunks) * s.output_buckets * 2 * s.hidden, 0.0f);
    chunk_bias_gradient_.assign(size_t(chunks) * s.output_buckets, 0.0);
    chunk_loss_.assign(chunks, 0.0);
    chunk_buckets_.assign(chunks, 0);
    touched_rows_.reserve(s.rows());
}

void model::initialise(uint64_t seed) {
    random_stream random(seed, draw::weights);
    const float input_bound = 1 / std::sqrt(static_cast<float>(network_inputs));
    const float output_bound = 1 / std::sqrt(static_cast<float>(2 * shape.hidden));
    for (int row = 0; row < shape.rows(); ++row)
        for (int j = 0; j < shape.hidden; ++j)
            weights.feature_weights[weight_at(row, j)] = random.uniform(-input_bound, input_bound);
    for (float& b : weights.feature_bias) b = random.uniform(-input_bound, input_bound);
    for (float& w : weights.output_weights) w = random.uniform(-output_bound, output_bound);
    std::fill(weights.output_bias.begin(), weights.output_bias.end(), 0.0f);
}

bool model::start_from(const network_parameters& n, std::string& error) {
    const int hidden = shape.hidden, old = n.hidden;
    if (n.activation != shape.activation) {
        error = std::string("its activation is ") + (n.activation == network_activation::squared ? "screlu" : "crelu") +
                ", not the one asked for";
        return false;
    }
    if (old > hidden) {
        error = "its hidden size is " + std::to_string(old) + ", more than " + std::to_string(hidden);
        return false;
    }
    if (n.output_buckets != 1 && n.output_buckets != shape.output_buckets) {
        error = "it has " + std::to_string(n.output_buckets) + " output buckets, not 1 or " +
                std::to_string(shape.output_buckets);
        return false;
    }
    const bool same_layout = std::equal(n.king_bucket, n.king_bucket + 64, shape.kings.bucket) &&
                             n.mirror == shape.kings.mirror && n.king_buckets == shape.kings.buckets;
    if (n.king_buckets != 1 && !same_layout) {
        error = "its king buckets are laid out otherwise";
        return false;
    }
    if (n.mirror && !shape.kings.mirror) {
        error = "it mirrors, the layout asked for does not";
        return false;
    }
    for (int row = 0; row < shape.rows(); ++row) {
        const int bucket = n.king_buckets == 1 ? 0 : row / network_inputs;
        const int16_t* from = n.feature_row(bucket, row % network_inputs);
        for (int j = 0; j < old; ++j) weights.feature_weights[weight_at(row, j)] = float(from[j]) / network_qa;
    }
    for (int j = 0; j < old; ++j) weights.feature_bias[j] = float(n.feature_bias[j]) / network_qa;
    std::fill(weights.output_weights.begin(), weights.output_weights.end(), 0.0f);
    const auto unit = static_cast<float>(network_output_unit(shape.activation));
    for (int o = 0; o < shape.output_buckets; ++o) {
        const int source = n.output_buckets == 1 ? 0 : o;
        const int16_t* from = n.output_weights.data() + size_t(source) * 2 * old;
        float* to = weights.output_weights.data() + size_t(o) * 2 * hidden;
        for (int j = 0; j < old; ++j) {
            to[j] = float(from[j]) / unit;
            to[hidden + j] = float(from[old + j]) / unit;
        }
        weights.output_bias[o] = float(n.output_bias[source]) / (network_qa * network_qb);
    }
    return true;
}

network_parameters model::quantized(int scale) const {
    network_parameters p = network_parameters::zero(shape.hidden, shape.kings.buckets, shape.output_buckets);
    p.mirror = shape.kings.mirror;
    p.activation = shape.activation;
    std::copy_n(shape.kings.bucket, 64, p.king_bucket);
    p.scale = scale;
    auto round = [](float value, double factor, double limit) {
        return std::clamp(std::nearbyint(double(value) * factor), -limit, limit);
    };
    const double output_limit = network_output_limit(shape.hidden);
    for (int row = 0; row < shape.rows(); ++row)
        for (int j = 0; j < shape.hidden; ++j)
            p.feature_weights[size_t(row) * shape.hidden + j] =
                int16_t(round(weights.feature_weights[weight_at(row, j)], network_qa, network_feature_limit));
    for (size_t i = 0; i < p.feature_bias.size(); ++i)
        p.feature_bias[i] = int16_t(round(weights.feature_bias[i], network_qa, network_feature_limit));
    for (size_t i = 0; i < p.output_weights.size(); ++i)
        p.output_weights[i] =
            int16_t(round(weights.output_weights[i], network_output_unit(shape.activation), output_limit));
    for (size_t i = 0; i < p.output_bias.size(); ++i)
        p.output_bias[i] = int32_t(round(weights.output_bias[i], network_qa * network_qb, network_bias_limit));
    return p;
}

// Positions [begin, end) of the batch, one chunk: their inputs, hidden sums and output; when learning, the
// output layer's gradients summed over the chunk and the gradient at each hidden sum.
template <int Hidden, bool Squared>
void model::forward(int chunk, int begin, int end, bool learn, float* outputs) {
    const int buckets = shape.output_buckets;
    const float* feature_weights = weights.feature_weights.data();
    const size_t stride = shape.row_stride();
    float* output_gradient = chunk_output_gradient_.data() + size_t(chunk) * buckets * 2 * Hidden;
    double* bias_gradient = chunk_bias_gradient_.data() + size_t(chunk) * buckets;
    uint32_t met = 0;
    double loss = 0;
    alignas(64) float sums[2][Hidden], active[2][Hidden];
    for (int i = begin; i < end; ++i) {
        const training_position& p = batch_[i];
        uint16_t* inputs = features_.data() + size_t(i) * 2 * men_max;
        const int men = position_inputs(p, shape.kings, inputs, inputs + men_max);
        const int bucket = std::clamp((men - 1) * buckets / 32, 0, buckets - 1);
        counts_[i] = static_cast<uint8_t>(men);
        buckets_[i] = static_cast<uint8_t>(bucket);
        // Four vectors of sums held in registers while the rows stream past.
        for (int view = 0; view < 2; ++view)
            for (int j = 0; j < Hidden; j += held) {
                float_vector held_sums[4];
                for (int v = 0; v < 4; ++v)
                    held_sums[v] = load_vector(weights.feature_bias.data() + j + v * vector_floats);
                for (int k = 0; k < men; ++k) {
                    const float* row = feature_weights + size_t(inputs[view * men_max + k]) * stride + j;
                    for (int v = 0; v < 4; ++v) held_sums[v] += load_vector(row + v * vector_floats);
                }
                for (int v = 0; v < 4; ++v) store_vector(sums[view] + j + v * vector_floats, held_sums[v]);
            }
        for (int view = 0; view < 2; ++view)
            for (int j = 0; j < Hidden; ++j) {
                const float clipped = std::clamp(sums[view][j], 0.0f, 1.0f);
                active[view][j] = Squared ? clipped * clipped : clipped;
            }
        // Sixteen running sums, added up in one order, so that the compiler may keep them in vectors.
        const float* output_weights = weights.output_weights.data() + size_t(bucket) * 2 * Hidden;
        float lanes[block] = {};
        for (int view = 0; view < 2; ++view)
            for (int j = 0; j < Hidden; j += block)
                for (int k = 0; k < block; ++k) lanes[k] += active[view][j + k] * output_weights[view * Hidden + j + k];
        float output = weights.output_bias[bucket];
        for (const float lane : lanes) output += lane;
        if (outputs) outputs[i] = output;

        const bool black = p.side_to_move != 0;
        const double score = black ? -p.score : p.score, result = (black ? 2 - p.result : p.result) / 2.0;
        const double target = target_.blend * sigmoid(score / target_.scale) + (1 - target_.blend) * result;
        const double predicted = sigmoid(output), error = predicted - target;
        loss += error * error;
        if (!learn) continue;

        for (int view = 0; view < 2; ++view)
            for (int k = 0; k < men; ++k) {
                std::atomic<uint8_t>& mark = touched_[inputs[view * men_max + k]];
                if (!mark.load(std::memory_order_relaxed)) mark.store(1, std::memory_order_relaxed);
            }
        const auto gradient = static_cast<float>(2 * error * predicted * (1 - predicted) * gradient_scale_);
        float* bucket_gradient = output_gradient + size_t(bucket) * 2 * Hidden;
        if (!(met & (1u << bucket))) {
            met |= 1u << bucket;
            std::fill_n(bucket_gradient, 2 * Hidden, 0.0f);
            bias_gradient[bucket] = 0;
        }
        float scaled[Hidden];
        for (int view = 0; view < 2; ++view) {
            for (int j = 0; j < Hidden; ++j) scaled[j] = gradient * active[view][j];
            add_into<Hidden>(bucket_gradient + view * Hidden, scaled);
        }
        bias_gradient[bucket] += gradient;
        // The gradient at each hidden sum: through the output weight where the clip lets it pass, times 2x
        // for the square.
        alignas(64) float at_sums[2][Hidden];
        for (int view = 0; view < 2; ++view)
            for (int j = 0; j < Hidden; ++j) {
                const float x = sums[view][j];
                const float slope = Squared ? ((x > 0.0f) & (x < 1.0f)) * (2 * x) : float((x > 0.0f) & (x < 1.0f));
                at_sums[view][j] = slope * (gradient * output_weights[view * Hidden + j]);
            }
        for (int b = 0; b < Hidden / block; ++b) {
            float* to = hidden_gradient_.data() + (size_t(b) * slice_capacity_ + (i - slice_begin_)) * 2 * block;
            std::copy_n(at_sums[0] + b * block, block, to);
            std::copy_n(at_sums[1] + b * block, block, to + block);
        }
    }
    chunk_loss_[chunk] = loss;
    chunk_buckets_[chunk] = met;
}

// The inputs of a slice's positions by feature row: for each row, the (position, view) pairs that read it, in the
// order the positions come, so that a row's gradient is summed in registers, in the batch's order.
void model::sort_inputs(int begin, int end) {
    std::fill(row_start_.begin(), row_start_.end(), 0u);
    for (int i = begin; i < end; ++i)
        for (int view = 0; view < 2; ++view)
            for (int k = 0; k < counts_[i]; ++k)
                ++row_start_[features_[size_t(i) * 2 * men_max + view * men_max + k] + 1];
    slice_rows_.clear();
    for (int row = 0; row < shape.rows(); ++row) {
        if (row_start_[row + 1]) slice_rows_.push_back(static_cast<uint32_t>(row));
        row_start_[row + 1] += row_start_[row];
    }
    std::copy(row_start_.begin(), row_start_.end() - 1, row_fill_.begin());
    for (int i = begin; i < end; ++i)
        for (int view = 0; view < 2; ++view)
            for (int k = 0; k < counts_[i]; ++k)
                readers_[row_fill_[features_[size_t(i) * 2 * men_max + view * men_max + k]]++] =
                    static_cast<uint32_t>(2 * (i - begin) + view);
}

// Hidden units [unit * 16, unit * 16 + 16) of positions [begin, end), a slice of the batch: the feature weights'
// and biases' gradients, each sum in the order of the positions. With few rows, position by position into the
// rows, which stay in the caches; with many (king buckets), row by row through the sorted inputs, so that each
// row is read and written once a slice.
template <int Hidden>
void model::accumulate(int unit, int begin, int end) {
    constexpr int vectors = block / vector_floats;
    float* gradient = feature_gradient_.data() + size_t(unit) * shape.rows() * block;
    const float* at = hidden_gradient_.data() + size_t(unit) * slice_capacity_ * 2 * block;
    if (by_rows_) {
        for (const uint32_t row : slice_rows_) {
            float_vector sum[vectors];
            for (int v = 0; v < vectors; ++v) sum[v] = load_vector(gradient + size_t(row) * block + v * vector_floats);
            for (uint32_t r = row_start_[row]; r < row_start_[row + 1]; ++r)
                for (int v = 0; v < vectors; ++v)
                    sum[v] += load_vector(at + size_t(readers_[r]) * block + v * vector_floats);
            for (int v = 0; v < vectors; ++v) store_vector(gradient + size_t(row) * block + v * vector_floats, sum[v]);
        }
    } else {
        for (int i = begin; i < end; ++i) {
            const uint16_t* inputs = features_.data() + size_t(i) * 2 * men_max;
            for (int view = 0; view < 2; ++view) {
                float g[block];
                std::copy_n(at + size_t(2 * (i - begin) + view) * block, block, g);
                for (int k = 0; k < counts_[i]; ++k)
                    add_into<block>(gradient + size_t(inputs[view * men_max + k]) * block, g);
            }
        }
    }
    float_vector bias[vectors];
    for (int v = 0; v < vectors; ++v) bias[v] = load_vector(bias_gradient_.data() + unit * block + v * vector_floats);
    for (int i = 0; i < (end - begin) * 2; ++i)
        for (int v = 0; v < vectors; ++v) bias[v] += load_vector(at + size_t(i) * block + v * vector_floats);
    for (int v = 0; v < vectors; ++v) store_vector(bias_gradient_.data() + unit * block + v * vector_floats, bias[v]);
}

// The Adam step of hidden units [unit * 16, unit * 16 + 16): their feature weights in the touched rows, feature
// biases and output weights; the gradients are left zero.
template <int Hidden>
void model::step(int unit, int count, double rate) {
    const int offset = unit * block;
    const size_t in_block = size_t(unit) * shape.rows() * block;
    const adam_step a = adam_at(rate);
    for (const uint32_t row : touched_rows_) {
        const size_t at_row = in_block + size_t(row) * block;
        adam(weights.feature_weights.data() + weight_at(static_cast<int>(row), offset),
             first_moment.feature_weights.data() + at_row, second_moment.feature_weights.data() + at_row,
             feature_gradient_.data() + at_row, block, a, feature_clip);
        std::fill_n(feature_gradient_.data() + at_row, block, 0.0f);
    }
    adam(weights.feature_bias.data() + offset, first_moment.feature_bias.data() + offset,
         second_moment.feature_bias.data() + offset, bias_gradient_.data() + offset, block, a, feature_clip);
    std::fill_n(bias_gradient_.data() + offset, block, 0.0f);
    const int chunks = (count + chunk_positions - 1) / chunk_positions;
    for (int bucket = 0; bucket < shape.output_buckets; ++bucket)
        for (int view = 0; view < 2; ++view) {
            const size_t at_weights = size_t(bucket) * 2 * Hidden + view * Hidden + offset;
            float sum[block] = {};
            for (int c = 0; c < chunks; ++c) {
                if (!(chunk_buckets_[c] & (1u << bucket))) continue;
                const float* g =
                    chunk_output_gradient_.data() + size_t(c) * shape.output_buckets * 2 * Hidden + at_weights;
                for (int j = 0; j < block; ++j) sum[j] += g[j];
            }
            adam(weights.output_weights.data() + at_weights, first_moment.output_weights.data() + at_weights,
                 second_moment.output_weights.data() + at_weights, sum, block, a, output_clip(shape));
        }
}

model::adam_step model::adam_at(double rate) const {
    const double t = static_cast<double>(steps);
    return {static_cast<float>(rate / (1 - std::pow(double(adam_beta1), t))),
            static_cast<float>(std::sqrt(1 - std::pow(double(adam_beta2), t)))};
}

// A batch in slices, so that the gradients at the hidden sums of one slice stay in the caches until they are
// summed into the feature rows' (the order of every sum is the batch's, whatever the slice).
template <int Hidden>
void model::run_pass(int count, bool learn, float* outputs, double rate, task_pool& pool) {
    const int slice = learn ? slice_capacity_ : count;
    for (int begin = 0; begin < count; begin += slice) {
        const int end = std::min(count, begin + slice);
        slice_begin_ = begin;
        const int first_chunk = begin / chunk_positions;
        pool.run((end - begin + chunk_positions - 1) / chunk_positions, [&](int64_t task) {
            const int c = first_chunk + static_cast<int>(task);
            const int last = std::min(end, (c + 1) * chunk_positions);
            shape.squared() ? forward<Hidden, true>(c, c * chunk_positions, last, learn, outputs)
                            : forward<Hidden, false>(c, c * chunk_positions, last, learn, outputs);
        });
        if (!learn) continue;
        if (by_rows_) sort_inputs(begin, end);
        pool.run(Hidden / block, [&](int64_t unit) { accumulate<Hidden>(static_cast<int>(unit), begin, end); });
    }
    if (!learn) return;
    touched_rows_.clear();
    for (int row = 0; row < shape.rows(); ++row)
        if (touched_[row].exchange(0, std::memory_order_relaxed)) touched_rows_.push_back(static_cast<uint32_t>(row));
    ++steps;
    pool.run(Hidden / block, [&](int64_t unit) { step<Hidden>(static_cast<int>(unit), count, rate); });
    const adam_step a = adam_at(rate);
    const int chunks = (count + chunk_positions - 1) / chunk_positions;
    for (int bucket = 0; bucket < shape.output_buckets; ++bucket) {
        double sum = 0;
        for (int c = 0; c < chunks; ++c)
            if (chunk_buckets_[c] & (1u << bucket))
                sum += chunk_bias_gradient_[size_t(c) * shape.output_buckets + bucket];
        const auto g = static_cast<float>(sum);
        adam(weights.output_bias.data() + bucket, first_moment.output_bias.data() + bucket,
             second_moment.output_bias.data() + bucket, &g, 1, a, output_bias_clip);
    }
}

double model::pass(const training_position* batch, int count, const target_settings& target, task_pool& pool,
                   bool learn, float* outputs, double rate) {
    batch_ = batch;
    target_ = target;
    gradient_scale_ = 1.0f / static_cast<float>(std::max(count, 1));
    switch (shape.hidden) {
        case 256:
            run_pass<256>(count, learn, outputs, rate, pool);
            break;
        case 512:
            run_pass<512>(count, learn, outputs, rate, pool);
            break;
        case 768:
            run_pass<768>(count, learn, outputs, rate, pool);
            break;
        default:
            run_pass<1024>(count, learn, outputs, rate, pool);
            break;
    }
    double loss = 0;
    for (int c = 0; c < (count + chunk_positions - 1) / chunk_positions; ++c) loss += chunk_loss_[c];
    return loss;
}

double model::train(const training_position* batch, int count, const target_settings& target, double rate,
                    task_pool& pool) {
    return pass(batch, std::min(count, capacity_), target, pool, true, nullptr, rate);
}

double model::measure(const training_position* batch, int count, const target_settings& target, task_pool& pool,
                      float* outputs) {
    return pass(batch, std::min(count, capacity_), target, pool, false, outputs, 0);
}

}  // namespace velkoro::train
