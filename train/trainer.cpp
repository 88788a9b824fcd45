// A training run: the data split into training and held-out games, the score scale, the epochs (each followed by
// the held-out loss, the curve and a checkpoint), then the network file and how far the engine's integer scores
// of it are from the float network's.
#include "train/trainer.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "datagen/game_format.h"
#include "eval/network.h"
#include "train/checkpoint.h"
#include "train/curve.h"
#include "train/data.h"
#include "train/model.h"
#include "train/random.h"
#include "train/scale.h"

namespace velkoro::train {

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

constexpr double progress_seconds = 60;  // between the lines of a long epoch
constexpr size_t gap_positions = 20000;

// Held out from the end, whole games: datagen writes game after game, so these are games the training never sees
// (positions of one game are too alike to test one another).
struct game_split {
    std::vector<uint32_t> training, validation;
    int64_t training_positions = 0, validation_positions = 0;
};

game_split split_games(const training_data& data, double share) {
    // A target, not an exact count: 1000 positions at 0.05 ask for 50, and if the last games hold
    // 30 each, two of them are taken and 60 positions are held out. A share of 0 holds out
    // nothing.
    const auto held = static_cast<int64_t>(static_cast<double>(data.positions) * share);
    game_split s;
    size_t first = data.games.size();
    while (first > 0 && s.validation_positions < held) s.validation_positions += data.games[--first].positions;
    // Here first is the index of the earliest held-out game. Both lists keep the data's order, and
    // every game lands in exactly one of them.
    for (uint32_t g = 0; g < data.games.size(); ++g) (g < first ? s.training : s.validation).push_back(g);
    s.training_positions = data.positions - s.validation_positions;
    return s;
}

// The 64-bit FNV-1a hash: each byte is mixed in before the multiplication, so the order of the
// bytes counts as well as their values.
uint64_t fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
    return h;
}

// A file that cannot be opened yields an empty vector and no error here; the caller passes the
// bytes to network_load and acts on its answer.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything that decides the network a run writes (the thread count does not).
std::string run_settings(const train_options& o, int scale, const training_data& data, uint64_t init_checksum) {
    char text[512];
    // 17 significant digits tell any two doubles apart, so even the smallest change of a rate or
    // share changes the text. The until option is not included: a run stopped early and its
    // continuation must have the same settings.
    snprintf(text, sizeof text,
             "hidden %d output-buckets %d mirror %d lambda %.17g lr %.17g epochs %d batch %d seed %" PRIu64
             " validation %.17g scale %d init %016" PRIx64 " games %zu positions %" PRId64 " data %016" PRIx64,
             o.hidden, o.output_buckets, o.kings.mirror ? 1 : 0, o.blend, o.lr, o.epochs, o.batch, o.seed, o.validation,
             scale, init_checksum, data.games.size(), data.positions, data.checksum);
    std::string settings = text;
    // The bucket table is written out instead of the layout's text, so two spellings of one layout
    // give equal settings. These lists are appended to the string because the drops can be of any
    // length.
    settings.append(" kings");
    for (const uint8_t b : o.kings.bucket) settings.append(" ").append(std::to_string(b));
    settings.append(" drops");
    for (const int d : o.drops) settings.append(" ").append(std::to_string(d));
    // Named only when squared, so that the checkpoints of clipped runs made before the choice existed go on.
    if (o.activation == network_activation::squared) settings.append(" activation screlu");
    return settings;
}

// The rate's factor at a step: a cosine from 1 to 1/100 over the run, or a tenth after each drop.
double rate_factor(int64_t step, int64_t per_epoch, int64_t steps, const std::vector<int>& drops) {
    // With 100 batches per epoch and drops 10 and 20, steps 0 to 999 give 1, steps 1000 to 1999
    // give 0.1 and later ones 0.01. The order of the list does not matter.
    if (!drops.empty()) {
        double factor = 1;
        for (const int epoch : drops)
            if (step >= epoch * per_epoch) factor *= 0.1;
        return factor;
    }
    // Step 0 gives 1, the middle of the run 0.505 and the end 0.01, so the rate never reaches
    // zero. The caller keeps steps at 1 or more, which the division needs.
    return 0.01 + 0.99 * 0.5 * (1 + std::cos(M_PI * static_cast<double>(step) / static_cast<double>(steps)));
}

// The results of measure are added up and divided once by the number of positions, so measure has
// to return a sum over its batch, not a mean. The positions passed must be the total of the listed
// games; with none the loss is 0.
double mean_loss(model& m, const training_data& data, const std::vector<uint32_t>& games, int64_t positions,
                 const target_settings& target, int batch, task_pool& pool) {
    position_stream stream(data, games, pool);
    std::vector<training_position> buffer(batch);
    double total = 0;
    for (size_t n; (n = stream.take(buffer.data(), buffer.size())) > 0;)
        total += m.measure(buffer.data(), static_cast<int>(n), target, pool);
    return total / static_cast<double>(std::max<int64_t>(1, positions));
}

// The engine's integer scores of the written network against the float network's, on the first held-out
// positions (or training ones without them).
void report_gap(model& m, const training_data& data, const std::vector<uint32_t>& games,
                const std::vector<uint8_t>& image, const target_settings& target, int batch, task_pool& pool) {
    std::string error;
    // This replaces the engine's global network with the one just written, which the integer
    // evaluation below is meant to test. A refusal is printed but does not change the run's exit
    // status.
    if (!network_load(image.data(), image.size(), error)) {
        printf("the engine refuses the network written: %s\n", error.c_str());
        return;
    }
    position_stream stream(data, games, pool);
    std::vector<training_position> sample(gap_positions);
    // Short data can fill less than the buffer; cutting it to the number taken keeps unfilled
    // records out of the comparison.
    sample.resize(stream.take(sample.data(), sample.size()));
    std::vector<float> outputs(sample.size());
    // No piece is larger than the batch size the model was built with: 20000 positions at 16384
    // are measured as 16384 and then 3616.
    for (size_t at = 0; at < sample.size(); at += batch) {
        const int n = static_cast<int>(std::min<size_t>(batch, sample.size() - at));
        m.measure(sample.data() + at, n, target, pool, outputs.data() + at);
    }
    double sum = 0, largest = 0;
    for (size_t i = 0; i < sample.size(); ++i) {
        uint8_t board[64];
        packed_men men{sample[i].occupied, {}};
        std::copy_n(sample[i].pieces, 16, men.pieces);
        game_unpack(men, board);
        network_accumulator accumulator;
        // The accumulator is built afresh from each board, since successive samples are not
        // treated as moves from one another.
        accumulator_refresh(accumulator, board);
        const int engine =
            network_evaluate(accumulator, sample[i].side_to_move ? Black : White, std::popcount(sample[i].occupied));
        // The float output is in units of K, so it is multiplied by the scale first: an output of
        // 0.5 at scale 200 is 100, and an integer score of 98 leaves a gap of 2.
        const double gap = std::abs(engine - double(outputs[i]) * target.scale);
        sum += gap;
        largest = std::max(largest, gap);
    }
    printf("integer against float scores on %zu positions: mean %.2f cp, largest %.2f cp\n", sample.size(),
           sample.empty() ? 0.0 : sum / double(sample.size()), largest);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
    // write. It stands first in the condition so that the file is closed even after a short
    // fwrite.
    return fclose(f) == 0 && written;
}

int fail(const std::string& message) {
    fprintf(stderr, "train: %s\n", message.c_str());
    return 1;
}

}  // namespace

int run_training(const train_options& o) {
    const auto started = clock_type::now();
    task_pool pool(o.threads);
    training_data data;
    std::string error;
    if (!data.load(o.data, error)) return fail(error);
    const game_split split = split_games(data, o.validation);
    // An epoch divides its loss by the positions trained, so a split that leaves none has to end
    // the run here.
    if (split.training_positions == 0) return fail("no positions left to train on");

    network_parameters initial;
    uint64_t init_checksum = 0;
    if (!o.init.empty()) {
        const std::vector<uint8_t> bytes = file_bytes(o.init);
        if (!network_load(bytes.data(), bytes.size(), error)) return fail(o.init + ": " + error);
        // network_load leaves its result in the global NETWORK; the copy belongs to this run. From
        // here on initial.hidden above zero means that there is a network to start from.
        initial = NETWORK;
        init_checksum = fnv1a64(bytes);
    }
    // A scale given by the user wins, then that of the starting network. Fitting uses the training
    // games alone, so the held-out results have no influence on K.
    const int scale = o.scale              ? o.scale
                      : initial.hidden > 0 ? initial.scale
                                           : fit_scale(data, split.training, o.seed, pool);
    printf("positions %" PRId64 " in %zu games: training %" PRId64 ", validation %" PRId64 "; scale K = %d\n",
           data.positions, data.games.size(), split.training_positions, split.validation_positions, scale);
    fflush(stdout);

    const model_shape shape{o.hidden, o.output_buckets, o.kings, o.activation};
    model m(shape, o.batch);
    // The order matters: the seeded weights come first, a starting network then replaces them, and
    // a checkpoint is read into the model last.
    m.initialise(o.seed);
    if (initial.hidden > 0 && !m.start_from(initial, error)) return fail(o.init + ": " + error);
    const target_settings target{scale, o.blend};

    // The settings contain the final scale, so they can only be put together after it is chosen. A
    // fitted scale comes out the same on a later start, as its sample depends only on the games
    // and the seed.
    const std::string settings = run_settings(o, scale, data, init_checksum);
    const std::string checkpoint = o.out + ".checkpoint";
    int done = 0;
    std::vector<epoch_losses> curve;
    // A refused checkpoint ends the run before anything is written, so the file on disk stays as
    // it was.
    switch (load_checkpoint(checkpoint, settings, done, curve, m, error)) {
        case checkpoint_read::refused:
            return fail(error);
        case checkpoint_read::loaded:
            printf("going on from %s after epoch %d of %d\n", checkpoint.c_str(), done, o.epochs);
            break;
        case checkpoint_read::none:
            // Measured before the first step, this gives the later validation losses a baseline.
            if (initial.hidden > 0 && split.validation_positions > 0 && o.epochs > 0)
                printf("epoch 0/%d  validation loss %.6f (the network started from)\n", o.epochs,
                       mean_loss(m, data, split.validation, split.validation_positions, target, o.batch, pool));
            break;
    }
    fflush(stdout);

    // Rounded up to count a short last batch: 100000 positions at 16384 make 7 steps.
    const int64_t per_epoch = (split.training_positions + o.batch - 1) / o.batch;
    // The schedule spans all the epochs even when until stops the run sooner, so stopping and
    // going on does not bend the rate's curve. At least 1 avoids a division by zero when there are
    // no epochs.
    const int64_t steps = std::max<int64_t>(1, o.epochs * per_epoch);
    std::vector<training_position> batch(o.batch);
    const int last = o.until ? std::min(o.until, o.epochs) : o.epochs;
    for (int epoch = done + 1; epoch <= last; ++epoch) {
        const auto epoch_started = clock_type::now();
        auto last_line = epoch_started;
        // Each epoch shuffles a new copy of the same list with a stream started from the seed and
        // the epoch number. Its order therefore does not depend on earlier epochs, and a continued
        // run sees the games as an unbroken one would.
        std::vector<uint32_t> order = split.training;
        random_stream random(o.seed, draw::game_order, static_cast<uint64_t>(epoch));
        shuffle(order.data(), order.size(), random);
        position_stream stream(data, std::move(order), pool, true, o.seed, static_cast<uint64_t>(epoch));
        double total = 0;
        int64_t trained = 0;
        // trained grows only after the loop's body, which is why the progress line adds n to
        // include the batch just finished.
        for (size_t n; (n = stream.take(batch.data(), batch.size())) > 0; trained += static_cast<int64_t>(n)) {
            const double rate = o.lr * rate_factor(m.steps, per_epoch, steps, o.drops);
            total += m.train(batch.data(), static_cast<int>(n), target, rate, pool);
            if (seconds_since(last_line) >= progress_seconds) {
                last_line = clock_type::now();
                printf("epoch %d: %" PRId64 "/%" PRId64 " positions, training loss %.6f, %.0f positions/s\n", epoch,
                       trained + static_cast<int64_t>(n), split.training_positions,
                       total / double(trained + static_cast<int64_t>(n)),
                       double(trained + static_cast<int64_t>(n)) / seconds_since(epoch_started));
                fflush(stdout);
            }
        }
        // Taken before the held-out loss is measured, so the printed speed covers training alone,
        // while the seconds printed beside it count from the start of the run.
        const double training_seconds = seconds_since(epoch_started);
        // A validation loss of -1 stays in the curve when no games are held out.
        epoch_losses losses{epoch, total / double(trained), -1};
        char line[256];
        int length = snprintf(line, sizeof line, "epoch %d/%d  training loss %.6f", epoch, o.epochs, losses.training);
        if (split.validation_positions > 0) {
            losses.validation = mean_loss(m, data, split.validation, split.validation_positions, target, o.batch, pool);
            length += snprintf(line + length, sizeof line - length, "  validation loss %.6f", losses.validation);
        }
        printf("%s  %.1f s  %.0f positions/s on %d threads\n", line, seconds_since(started),
               double(trained) / training_seconds, pool.threads());
        fflush(stdout);
        curve.push_back(losses);
        draw_curve(curve, o.out + ".svg");
        // Saved after the curve has received this epoch, so that the losses and the weights in the
        // checkpoint belong to the same epoch.
        if (!save_checkpoint(checkpoint, settings, epoch, curve, m)) return fail("cannot write " + checkpoint);
    }

    // Reached even when no epoch was left to run: the network is then written from the model as it
    // was loaded or initialised.
    const std::vector<uint8_t> image = network_image(m.quantized(scale));
    if (!write_file(o.out, image)) return fail("cannot write " + o.out);
    printf("wrote %s\n", o.out.c_str());
    // If the checkpoint is already past until, say done is 12 and until 10, the loop has not run
    // and 12 is the epoch to report.
    if (std::max(done, last) < o.epochs)
        printf("stopped after epoch %d of %d: the same command without --until goes on from %s\n", std::max(done, last),
               o.epochs, checkpoint.c_str());
    report_gap(m, data, split.validation_positions > 0 ? split.validation : split.training, image, target, o.batch,
               pool);
    printf("%.1f s\n", seconds_since(started));
    return 0;
}

}  // namespace velkoro::train
