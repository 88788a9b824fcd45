// Fitting the score scale on a sample of the training positions.
#include "train/scale.h"

#include <algorithm>
#include <cmath>

#include "eval/network.h"
#include "train/random.h"

namespace velkoro::train {

namespace {

// The cap is checked between whole games, so a sample can pass it by less than one game.
constexpr int64_t sample_positions = 2000000;

}  // namespace

int fit_scale(const training_data& data, const std::vector<uint32_t>& games, uint64_t seed, task_pool& pool) {
    std::vector<uint32_t> sample = games;
    int64_t positions = 0;
    for (const uint32_t g : games) positions += data.games[g].positions;
    // At or below the cap the sample keeps every listed game in its given order and the seed plays
    // no part.
    if (positions > sample_positions) {
        random_stream random(seed, draw::scale_sample);
        shuffle(sample.data(), sample.size(), random);
        size_t taken = 0;
        for (int64_t held = 0; taken < sample.size() && held < sample_positions; ++taken)
            held += data.games[sample[taken]].positions;
        sample.resize(taken);
    }
    std::vector<training_position> records;
    decode_games(data, sample.data(), sample.size(), records, pool);
    std::vector<double> score(records.size()), result(records.size());
    // Halving puts the stored result on the sigmoid's 0 to 1 range: 2 becomes 1, 1 becomes 0.5.
    for (size_t i = 0; i < records.size(); ++i) score[i] = records[i].score, result[i] = records[i].result / 2.0;

    // The error of each candidate, in parallel; the first best wins a tie.
    auto best_of = [&](const std::vector<int>& candidates) {
        std::vector<double> error(candidates.size());
        // Each task writes only its own error[c] and adds in record order, so no lock is needed
        // and the thread count cannot change the sums.
        pool.run(static_cast<int64_t>(candidates.size()), [&](int64_t c) {
            double sum = 0;
            for (size_t i = 0; i < score.size(); ++i) {
                const double miss = 1 / (1 + std::exp(-score[i] / candidates[c])) - result[i];
                sum += miss * miss;
            }
            error[c] = sum;
        });
        return candidates[std::min_element(error.begin(), error.end()) - error.begin()];
    };
    std::vector<int> coarse;
    for (int i = 0; i < 160; ++i) {
        // Equal ratios between neighbours: i = 0 gives 10, i = 159 the limit. Candidates that
        // round to the same number are kept once.
        const int k = static_cast<int>(std::lround(10 * std::pow(network_scale_limit / 10.0, i / 159.0)));
        if (coarse.empty() || coarse.back() != k) coarse.push_back(k);
    }
    const int best = best_of(coarse);
    std::vector<int> fine;
    // A coarse best of 100 gives 90 to 111. Values past the limit are clamped to it; the repeats
    // this makes cannot change the result.
    for (int k = std::max(1, static_cast<int>(best * 0.9)); k <= static_cast<int>(best * 1.1) + 1; ++k)
        fine.push_back(std::min(k, network_scale_limit));
    return best_of(fine);
}

}  // namespace velkoro::train
