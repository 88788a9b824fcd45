// Reading the trainer's arguments and the king bucket layouts.
#include "train/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "eval/network.h"

namespace velkoro::train {

namespace {

// The bucket of a king on a rank and one of files a-d in a named layout, or -1 for no such name. All of them
// mirror but "none".
int preset_bucket(const std::string& name, int rank, int file) {
    // Both names put every square in bucket 0; they differ only in the mirror flag that
    // parse_king_layout sets from the name.
    if (name == "none" || name == "mirror") return 0;
    // The first rank splits into files a-b (0) and c-d (1), the second rank is 2, and everything
    // above shares 3.
    if (name == "4") return rank == 0 ? file / 2 : rank == 1 ? 2 : 3;
    // Files go in pairs, so each group of ranks takes two numbers: a king on c3 (rank 2, file 2)
    // gets 4 + 1 = 5.
    if (name == "8") return (rank == 0 ? 0 : rank == 1 ? 2 : rank < 4 ? 4 : 6) + file / 2;
    // The two lowest ranks have a bucket per square, 0 to 7; higher up files go in pairs, with
    // ranks 2 and 3 apart and then two ranks together. Rank 3, file 3 gives 8 + 2 + 1 = 11.
    if (name == "16")
        return rank < 2 ? 4 * rank + file : (rank < 4 ? 8 + 2 * (rank - 2) : rank < 6 ? 12 : 14) + file / 2;
    if (name == "32") return 4 * rank + file;
    return -1;
}

// The whole text must be a decimal number: an empty text leaves end at its start, and "12x" leaves
// it on the x. strtoll saturates on overflow and reports it only through errno, hence the reset
// before the call. On failure value keeps what it held.
bool whole_number(const char* text, long long minimum, long long maximum, long long& value) {
    char* end = nullptr;
    errno = 0;
    const long long number = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno || number < minimum || number > maximum) return false;
    value = number;
    return true;
}

// NaN is refused here because it would slip through the caller's range check, where each
// comparison with it is false. Infinity passes and is left to that check.
bool real_number(const char* text, double& value) {
    char* end = nullptr;
    const double number = strtod(text, &end);
    if (end == text || *end != '\0' || !(number == number)) return false;
    value = number;
    return true;
}

// One dash is not enough, so "-1" is still read as a value and meets the range check. An empty
// text stops at the first comparison, before text[1] is read.
bool is_option(const char* text) { return text[0] == '-' && text[1] == '-'; }

}  // namespace

// Named layouts and lists of 32 are both expanded to 64 squares, so readers of the layout need
// only one table. The layout is filled before the check for gaps, so after a false return it may
// hold a rejected table.
bool parse_king_layout(const std::string& text, king_layout& layout, std::string& error) {
    std::vector<int> numbers;
    // Each known name gives a bucket of at least 0 on the first square, so one probe tells a name
    // from a list.
    const bool named = preset_bucket(text, 0, 0) >= 0;
    for (int s = 0; named && s < 32; ++s) numbers.push_back(preset_bucket(text, s / 4, s % 4));
    if (!named) {
        size_t at = 0;
        // With <= an empty text or a trailing comma still yields one empty item, which
        // whole_number refuses. For "0,1" at goes 0, 2, 4 and the loop ends past the size of 3.
        while (at <= text.size()) {
            const size_t comma = std::min(text.find(',', at), text.size());
            long long value = 0;
            if (!whole_number(text.substr(at, comma - at).c_str(), 0, network_king_buckets_max - 1, value)) {
                error = "king buckets: '" + text + "' is no layout name (none, mirror, 4, 8, 16, 32) and no list " +
                        "of numbers from 0 to " + std::to_string(network_king_buckets_max - 1);
                return false;
            }
            numbers.push_back(static_cast<int>(value));
            at = comma + 1;
        }
        if (numbers.size() != 32 && numbers.size() != 64) {
            error =
                "king buckets: " + std::to_string(numbers.size()) + " numbers, expected 32 (files a-d, mirrored) or 64";
            return false;
        }
    }
    // A list of 64 is never mirrored, even when its two halves are alike.
    layout.mirror = named ? text != "none" : numbers.size() == 32;
    for (int s = 0; s < 64; ++s) {
        // Files e-h fold onto d-a: square 12 (e2) has file 4, which becomes 3, and reads entry 1 *
        // 4 + 3 = 7.
        const int file = s % 8 < 4 ? s % 8 : 7 - s % 8;
        layout.bucket[s] = static_cast<uint8_t>(numbers.size() == 64 ? numbers[s] : numbers[(s / 8) * 4 + file]);
    }
    layout.buckets = *std::max_element(std::begin(layout.bucket), std::end(layout.bucket)) + 1;
    // The count comes from the largest number, so a gap would leave a bucket that no king square
    // reaches: with only 0 and 2 in use the count is 3 and 1 is reported missing.
    for (int b = 0; b < layout.buckets; ++b)
        if (std::find(std::begin(layout.bucket), std::end(layout.bucket), b) == std::end(layout.bucket)) {
            error = "king buckets: the numbers must run over 0 to N - 1, " + std::to_string(b) + " is missing";
            return false;
        }
    return true;
}

// Options are applied as they come: a repeated single value replaces the earlier one, while --data
// and --drops add to their lists. After a false return o may be partly filled.
bool parse_train_options(int argc, char** argv, int first, train_options& o, std::string& error) {
    for (int i = first; i < argc;) {
        const std::string key = argv[i++];
        // Moves i on only when it takes a value, so a following option is not swallowed; text then
        // points into argv.
        auto value = [&](const char*& text) {
            if (i < argc && !is_option(argv[i])) {
                text = argv[i++];
                return true;
            }
            error = key + " needs a value";
            return false;
        };
        // The number is narrowed to the type of the field, so the maximum given by each caller has
        // to fit that type.
        auto whole = [&](long long minimum, long long maximum, auto& into) {
            const char* text = nullptr;
            long long number = 0;
            if (!value(text)) return false;
            if (!whole_number(text, minimum, maximum, number)) {
                error =
                    key + " takes a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
                return false;
            }
            into = static_cast<std::remove_reference_t<decltype(into)>>(number);
            return true;
        };
        // open_above shuts out the maximum itself, as for --validation, where a share of 1 would
        // hold out every position. The field is written before the range is checked.
        auto real = [&](double minimum, double maximum, bool open_above, double& into) {
            const char* text = nullptr;
            if (!value(text)) return false;
            if (!real_number(text, into) || into < minimum || into > maximum || (open_above && into == maximum)) {
                error = key + " takes a number from " + std::to_string(minimum) + (open_above ? " below " : " to ") +
                        std::to_string(maximum);
                return false;
            }
            return true;
        };
        const char* text = nullptr;
        if (key == "--data") {
            while (i < argc && !is_option(argv[i])) o.data.push_back(argv[i++]);
            // Without any file so far the next argument is an option or the end, so value() fails
            // here and serves to set the error.
            if (o.data.empty()) return value(text);
        } else if (key == "--out") {
            if (!value(text)) return false;
            o.out = text;
        } else if (key == "--init") {
            if (!value(text)) return false;
            o.init = text;
        } else if (key == "--king-buckets") {
            if (!value(text)) return false;
            o.king_layout_text = text;
        } else if (key == "--activation") {
            if (!value(text)) return false;
            const std::string name = text;
            if (name != "crelu" && name != "screlu") {
                error = "--activation takes crelu or screlu";
                return false;
            }
            o.activation = name == "screlu" ? network_activation::squared : network_activation::clipped;
        } else if (key == "--drops") {
            // Epochs are kept in the order given, neither sorted nor checked for duplicates; with
            // none after the option the list stays as it was.
            while (i < argc && !is_option(argv[i])) {
                long long epoch = 0;
                if (!whole_number(argv[i++], 1, 1000000, epoch)) {
                    error = "--drops takes epochs, whole numbers from 1";
                    return false;
                }
                o.drops.push_back(static_cast<int>(epoch));
            }
        } else if (key == "--epochs") {
            if (!whole(0, 1000000, o.epochs)) return false;
        } else if (key == "--batch") {
            if (!whole(1, 1 << 20, o.batch)) return false;
        } else if (key == "--scale") {
            if (!whole(1, network_scale_limit, o.scale)) return false;
        } else if (key == "--hidden") {
            if (!whole(1, network_hidden_max, o.hidden)) return false;
            if (std::find(std::begin(network_hidden_sizes), std::end(network_hidden_sizes), o.hidden) ==
                std::end(network_hidden_sizes)) {
                error = "--hidden takes 256, 512, 768 or 1024";
                return false;
            }
        } else if (key == "--output-buckets") {
            if (!whole(1, network_output_buckets_max, o.output_buckets)) return false;
        } else if (key == "--seed") {
            if (!whole(0, INT64_MAX, o.seed)) return false;
        } else if (key == "--threads") {
            if (!whole(1, 1024, o.threads)) return false;
        } else if (key == "--until") {
            if (!whole(1, 1000000, o.until)) return false;
        } else if (key == "--lr") {
            if (!real(1e-12, 10, false, o.lr)) return false;
        } else if (key == "--lambda") {
            if (!real(0, 1, false, o.blend)) return false;
        } else if (key == "--validation") {
            if (!real(0, 1, true, o.validation)) return false;
        } else {
            // A stray value ends up here too: in "--batch 64 128" the 128 is taken as the next
            // key.
            error = "unknown argument " + key;
            return false;
        }
    }
    if (o.data.empty() || o.out.empty()) {
        error = "--data and --out are needed";
        return false;
    }
    // Parsed after the loop so that the default text goes through the same path as one given by
    // --king-buckets.
    return parse_king_layout(o.king_layout_text, o.kings, error);
}

// The defaults in parentheses are plain text, not read from train_options, so a changed default or
// limit must be changed here as well.
const char* const train_usage =
    "velkoro-train --data FILE [FILE ...] --out NETWORK [options]\n"
    "  --epochs N          passes over the training positions (30; 0 writes the --init network in the new shape)\n"
    "  --batch N           positions a step (16384)\n"
    "  --lr X              Adam's rate at the start, falling along a cosine to 1/100 of it (0.001)\n"
    "  --drops E ...       epochs after which the rate falls to a tenth, in place of the cosine\n"
    "  --init NETWORK      a network file to start from (the same or a narrower shape)\n"
    "  --scale K           the score scale instead of fitting it (with --init: the file's)\n"
    "  --hidden H          256, 512, 768 or 1024 (256)\n"
    "  --output-buckets N  output layers by the number of men, 1 to 16 (1)\n"
    "  --king-buckets L    none, mirror, 4, 8, 16, 32, or a list of 32 or 64 bucket numbers (none)\n"
    "  --activation A      what the output layer reads of a hidden unit: crelu, clipped to [0, 1], or screlu,\n"
    "                      clipped and squared (crelu)\n"
    "  --lambda X          weight of the search score in the target, the rest the game's result (0.5)\n"
    "  --seed S            initial weights and the order of the positions (1)\n"
    "  --validation X      share of the positions held out, whole games from the end (0.05)\n"
    "  --threads T         threads (4); the file does not depend on it\n"
    "  --until E           stop after epoch E; the same command without it goes on from the checkpoint\n";

}  // namespace velkoro::train
