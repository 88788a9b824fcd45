// The network file: checks of the header, architecture, size, checksum and parameter bounds, and the writer.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "eval/network.h"

namespace velkoro {

// Not constinit: not every standard library makes an empty vector a constant.
network_parameters NETWORK{};
// Raised by each successful load; an accumulator cache that holds another number is emptied before
// its next use.
uint64_t network_generation = 0;

// Sizes the arrays for an architecture and zeroes them; mirror, scale, activation and the king
// bucket table are left for the caller to set.
network_parameters network_parameters::zero(int hidden, int king_buckets, int output_buckets) {
    network_parameters p;
    p.hidden = hidden;
    p.king_buckets = king_buckets;
    p.output_buckets = output_buckets;
    // The first factor is widened to size_t so that the product is not worked out in int.
    p.feature_weights.assign(size_t{static_cast<unsigned>(king_buckets)} * network_inputs * hidden, 0);
    p.feature_bias.assign(hidden, 0);
    // Each output bucket has a weight for every hidden value of both perspectives: 8 buckets of
    // hidden size 256 make 8 * 2 * 256 = 4096.
    p.output_weights.assign(size_t{static_cast<unsigned>(output_buckets)} * 2 * hidden, 0);
    p.output_bias.assign(output_buckets, 0);
    return p;
}

namespace {

// 64-bit FNV-1a, with the product wrapping at 64 bits. Loader and writer share it, so changing it
// would make existing files fail their checksum.
uint64_t fnv1a(const uint8_t* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
    return hash;
}

// Little-endian fields at a position of the image, whatever the host's byte order or the data's alignment.
uint64_t read_le(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    // Goes from the highest byte down: the bytes 2C 01 give 0x01, then 0x012C, which is 300.
    for (int i = bytes; i-- > 0;) value = value << 8 | at[i];
    return value;
}
// The inverse of read_le: the lowest byte goes first, and bits above the given number of bytes are
// dropped.
void write_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads `count` int16 from `at` onwards into `out`; false when one is beyond `limit` in magnitude.
bool read_int16s(const uint8_t*& at, int16_t* out, size_t count, int limit) {
    // The caller's position moves along, so the next section is read from where this one ended. On
    // failure out is partly filled, and the caller must discard it.
    for (size_t i = 0; i < count; ++i, at += 2) {
        // The cast restores the sign: FF FF reads as 65535 and becomes -1.
        out[i] = static_cast<int16_t>(read_le(at, 2));
        if (out[i] > limit || out[i] < -limit) return false;
    }
    return true;
}

std::string describe(const char* what, uint64_t found, const std::string& expected) {
    return "network file: " + std::string(what) + " " + std::to_string(found) + ", expected " + expected;
}

// Returns false so that a check can set the message and leave in one statement.
bool fail(std::string& error, const std::string& message) {
    error = message;
    return false;
}

// The architecture of a file and where its parameters start; the scale is checked with the parameters.
struct frame {
    // Carries the sizes, flags and king buckets only; its weight arrays stay empty.
    network_parameters shape;
    size_t header = 0;
    uint32_t scale = 0;
};

// Compares the full value before it is narrowed to int, so an oversized field cannot be cut down
// to a known size.
bool hidden_size_known(uint64_t hidden) {
    return std::find(std::begin(network_hidden_sizes), std::end(network_hidden_sizes), hidden) !=
           std::end(network_hidden_sizes);
}

// Version 1: one architecture, the checksum over the parameters.
bool check_frame_v1(const uint8_t* data, size_t size, frame& f, std::string& error) {
    // The length comes first because the reads below use fixed positions in the header.
    if (size < network_header_size_v1)
        return fail(error, "network file: " + std::to_string(size) + " bytes, shorter than its header");
    if (const uint64_t hidden = read_le(data + 8, 4); hidden != 256)
        return fail(error, describe("hidden size", hidden, "256"));
    if (size != network_file_size_v1)
        return fail(error, "network file: size " + std::to_string(size) + " bytes, expected " +
                               std::to_string(network_file_size_v1));
    if (fnv1a(data + network_header_size_v1, size - network_header_size_v1) != read_le(data + 16, 8))
        return fail(error, "network file: checksum of the parameters does not match");
    // The other fields of the shape keep their defaults, as this version stores none of them.
    f.shape.hidden = 256;
    f.header = network_header_size_v1;
    f.scale = static_cast<uint32_t>(read_le(data + 12, 4));
    return true;
}

// Versions 2 and 3: the architecture block, then the size it implies, then the checksum over all after it.
bool check_frame_v2(const uint8_t* data, size_t size, uint32_t version, frame& f, std::string& error) {
    const size_t header = version == 2 ? network_header_size_v2 : network_header_size;
    if (size < header) return fail(error, "network file: " + std::to_string(size) + " bytes, shorter than its header");
    // Version 3 puts the activation word right after the version 2 header; a version 2 file has
    // none and counts as clipped.
    const uint64_t activation = version == 2 ? 0 : read_le(data + network_header_size_v2, 4);
    if (activation > 1) return fail(error, describe("activation", activation, "0 (clipped) or 1 (squared)"));
    const uint64_t hidden = read_le(data + 16, 4), king_buckets = read_le(data + 24, 4), mirror = read_le(data + 28, 4),
                   output_buckets = read_le(data + 32, 4);
    if (!hidden_size_known(hidden)) return fail(error, describe("hidden size", hidden, "256, 512, 768 or 1024"));
    // The counts are checked before they are cast to int and used to work out the file size.
    if (king_buckets < 1 || king_buckets > network_king_buckets_max)
        return fail(error, describe("king buckets", king_buckets, "1 to " + std::to_string(network_king_buckets_max)));
    if (mirror > 1) return fail(error, describe("mirror", mirror, "0 or 1"));
    if (output_buckets < 1 || output_buckets > network_output_buckets_max)
        return fail(error,
                    describe("output buckets", output_buckets, "1 to " + std::to_string(network_output_buckets_max)));
    const uint8_t* table = data + 36;
    for (int square = 0; square < 64; ++square) {
        // The entry picks a bucket's set of feature rows, so it has to be below the number of
        // buckets.
        if (table[square] >= king_buckets)
            return fail(error, "network file: king bucket " + std::to_string(table[square]) + " of square " +
                                   std::to_string(square) + ", expected below " + std::to_string(king_buckets));
        // XOR with 7 mirrors the file within a rank: 0 pairs with 7, and 8 with 15. Both squares
        // of a pair must name the same bucket.
        if (mirror && table[square] != table[square ^ 7])
            return fail(error, "network file: mirrored king buckets differ on squares " + std::to_string(square) +
                                   " and " + std::to_string(square ^ 7));
    }
    // The size must match exactly, which keeps the later parameter reads inside the data without a
    // check on each.
    const size_t expected = network_file_size(static_cast<int>(hidden), static_cast<int>(king_buckets),
                                              static_cast<int>(output_buckets), version);
    if (size != expected)
        return fail(error,
                    "network file: size " + std::to_string(size) + " bytes, expected " + std::to_string(expected));
    // Covers everything from position 16, so the architecture too, unlike version 1. The magic,
    // the version and the checksum itself lie before it.
    if (fnv1a(data + 16, size - 16) != read_le(data + 8, 8))
        return fail(error, "network file: checksum does not match");
    f.shape.hidden = static_cast<int>(hidden);
    f.shape.king_buckets = static_cast<int>(king_buckets);
    f.shape.mirror = mirror == 1;
    f.shape.output_buckets = static_cast<int>(output_buckets);
    f.shape.activation = static_cast<network_activation>(activation);
    std::copy_n(table, 64, f.shape.king_bucket);
    f.header = header;
    f.scale = static_cast<uint32_t>(read_le(data + 20, 4));
    return true;
}

bool check_frame(const uint8_t* data, size_t size, frame& f, std::string& error) {
    // Eight bytes are needed for the magic and the version, which decide how the rest is read.
    if (size < 8) return fail(error, "network file: " + std::to_string(size) + " bytes, shorter than its header");
    if (read_le(data, 4) != network_magic) return fail(error, "network file: not a network file (wrong magic)");
    const uint64_t version = read_le(data + 4, 4);
    if (version == 1) return check_frame_v1(data, size, f, error);
    if (version == 2 || version == 3) return check_frame_v2(data, size, static_cast<uint32_t>(version), f, error);
    return fail(error, describe("version", version, "1, 2 or 3"));
}

}  // namespace

bool network_load(const uint8_t* data, size_t size, std::string& error) {
    // Null data counts as an empty file and fails as too short.
    if (!data) size = 0;
    frame f;
    if (!check_frame(data, size, f, error)) return false;
    const auto scale = static_cast<int32_t>(f.scale);
    // A stored value above the int32 range turns negative in the cast and is refused here as well.
    if (scale < 1 || scale > network_scale_limit)
        return fail(error, "network file: scale " + std::to_string(scale) + " outside 1.." +
                               std::to_string(network_scale_limit));
    const network_parameters& s = f.shape;
    // Everything is read into a local copy, so a failure further down leaves the current NETWORK
    // as it was.
    network_parameters loaded = network_parameters::zero(s.hidden, s.king_buckets, s.output_buckets);
    loaded.mirror = s.mirror;
    loaded.activation = s.activation;
    std::copy_n(s.king_bucket, 64, loaded.king_bucket);
    loaded.scale = scale;
    const uint8_t* at = data + f.header;
    // The sections have no markers: feature weights, feature biases, output weights and output
    // biases must be read in the order network_image writes them.
    if (!read_int16s(at, loaded.feature_weights.data(), loaded.feature_weights.size(), network_feature_limit) ||
        !read_int16s(at, loaded.feature_bias.data(), loaded.feature_bias.size(), network_feature_limit))
        return fail(error, "network file: a feature weight or bias beyond +-" + std::to_string(network_feature_limit));
    // The bound on output weights depends on the hidden size, so it is worked out for each file.
    const int output_limit = network_output_limit(s.hidden);
    if (!read_int16s(at, loaded.output_weights.data(), loaded.output_weights.size(), output_limit))
        return fail(error, "network file: an output weight beyond +-" + std::to_string(output_limit));
    for (int32_t& bias : loaded.output_bias) {
        bias = static_cast<int32_t>(read_le(at, 4));
        at += 4;
        if (bias > network_bias_limit || bias < -network_bias_limit)
            return fail(error, "network file: output bias beyond +-" + std::to_string(network_bias_limit));
    }
    // Reached only after all checks; the generation goes up with the swap so that caches drop sums
    // made from the old weights.
    NETWORK = std::move(loaded);
    ++network_generation;
    error.clear();
    return true;
}

bool network_load_file(const std::string& path, std::string& error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return fail(error, "network file: cannot open " + path);
    // Bounded: a little past the largest network file is enough to tell a longer file from a good one.
    std::vector<uint8_t> bytes, chunk(1 << 16);
    // The size is tested before each read, so at most one chunk of 65536 bytes goes past the
    // maximum. A longer file therefore ends up too large and fails the size check in network_load.
    for (size_t got; bytes.size() <= network_file_size_max && (got = fread(chunk.data(), 1, chunk.size(), file)) > 0;)
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
    // Has to be asked before fclose, after which the stream may not be used.
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) return fail(error, "network file: cannot read " + path);
    return network_load(bytes.data(), bytes.size(), error);
}

std::vector<uint8_t> network_image(const network_parameters& p, uint32_t version) {
    // An activation other than clipped needs the activation word, so it overrides the version
    // asked for, even 1.
    if (p.activation != network_activation::clipped) version = network_version_max;
    // Version 0 asks for the default, which is 2.
    if (version == 0) version = 2;
    std::vector<uint8_t> out;
    out.reserve(network_file_size(p.hidden, p.king_buckets, p.output_buckets, version));
    write_le(out, network_magic, 4);
    write_le(out, version, 4);
    // Version 1 has hidden size and scale before the checksum, which puts it at position 16; in
    // the later versions it is at 8. It stores no buckets or mirroring, so p must do without them.
    if (version == 1) {
        write_le(out, static_cast<uint32_t>(p.hidden), 4);
        write_le(out, static_cast<uint32_t>(p.scale), 4);
    }
    const size_t checksum_at = out.size();
    write_le(out, 0, 8);  // the checksum, once the rest is written
    // Must match what the loader hashes: the parameters alone for version 1, otherwise everything
    // after the checksum, from position 16.
    const size_t covered = version == 1 ? network_header_size_v1 : out.size();
    if (version != 1) {
        // The order fixes the positions the loader reads: hidden at 16, scale at 20, king buckets
        // at 24, mirror at 28, output buckets at 32, then the table at 36.
        for (const int field : {p.hidden, p.scale, p.king_buckets, p.mirror ? 1 : 0, p.output_buckets})
            write_le(out, static_cast<uint32_t>(field), 4);
        out.insert(out.end(), p.king_bucket, p.king_bucket + 64);
        if (version >= 3) write_le(out, static_cast<uint32_t>(p.activation), 4);
    }
    auto int16s = [&](const network_array<int16_t>& values) {
        // Going through uint16_t keeps the bits of negative values: -1 is written as FF FF.
        for (const int16_t v : values) write_le(out, static_cast<uint16_t>(v), 2);
    };
    int16s(p.feature_weights);
    int16s(p.feature_bias);
    int16s(p.output_weights);
    for (const int32_t bias : p.output_bias) write_le(out, static_cast<uint32_t>(bias), 4);
    const uint64_t sum = fnv1a(out.data() + covered, out.size() - covered);
    // Filled in last, since the hash needs the finished bytes; lowest byte first, as read_le
    // expects.
    for (int i = 0; i < 8; ++i) out[checksum_at + i] = static_cast<uint8_t>(sum >> (8 * i));
    return out;
}

}  // namespace velkoro
