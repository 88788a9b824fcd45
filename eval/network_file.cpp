// The network file: checks of the header, size, checksum and parameter bounds, and the writer of an image.
#include <cstdio>
#include <memory>

#include "eval/network.h"

namespace velkoro {

constinit network_parameters NETWORK{};

namespace {

constexpr size_t parameter_bytes = network_file_size - network_header_size;

uint64_t fnv1a(const uint8_t* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
    return hash;
}

// Little-endian fields at a position of the image, whatever the host's byte order or the data's alignment.
uint64_t read_le(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes; i-- > 0;) value = value << 8 | at[i];
    return value;
}
void write_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads `count` int16 from `at` onwards into `out`; false when one is beyond `limit` in magnitude.
bool read_int16s(const uint8_t*& at, int16_t* out, size_t count, int limit) {
    for (size_t i = 0; i < count; ++i, at += 2) {
        out[i] = static_cast<int16_t>(read_le(at, 2));
        if (out[i] > limit || out[i] < -limit) return false;
    }
    return true;
}

std::string describe(const char* what, uint64_t found, uint64_t expected) {
    char text[160];
    snprintf(text, sizeof text, "network file: %s %llu, expected %llu", what, static_cast<unsigned long long>(found),
             static_cast<unsigned long long>(expected));
    return text;
}

// Everything but the parameter bounds, which the caller checks while decoding.
bool check_frame(const uint8_t* data, size_t size, std::string& error) {
    if (size < network_header_size) {
        error = "network file: " + std::to_string(size) + " bytes, shorter than its header";
        return false;
    }
    if (read_le(data, 4) != network_magic) {
        error = "network file: not a network file (wrong magic)";
        return false;
    }
    if (const uint64_t version = read_le(data + 4, 4); version != network_version) {
        error = describe("version", version, network_version);
        return false;
    }
    if (const uint64_t hidden = read_le(data + 8, 4); hidden != network_hidden) {
        error = describe("hidden size", hidden, network_hidden);
        return false;
    }
    if (size != network_file_size) {
        error = "network file: size " + std::to_string(size) + " bytes, expected " + std::to_string(network_file_size);
        return false;
    }
    if (fnv1a(data + network_header_size, parameter_bytes) != read_le(data + 16, 8)) {
        error = "network file: checksum of the parameters does not match";
        return false;
    }
    return true;
}

}  // namespace

bool network_load(const uint8_t* data, size_t size, std::string& error) {
    if (!data) size = 0;
    if (!check_frame(data, size, error)) return false;
    auto loaded = std::make_unique<network_parameters>();
    const uint8_t* at = data + network_header_size;
    const auto scale = static_cast<int32_t>(read_le(data + 12, 4));
    if (scale < 1 || scale > network_scale_limit) {
        error = "network file: scale " + std::to_string(scale) + " outside 1.." + std::to_string(network_scale_limit);
        return false;
    }
    loaded->scale = scale;
    if (!read_int16s(at, &loaded->feature_weights[0][0], size_t{network_inputs} * network_hidden,
                     network_feature_limit) ||
        !read_int16s(at, loaded->feature_bias, network_hidden, network_feature_limit)) {
        error = "network file: a feature weight or bias beyond +-" + std::to_string(network_feature_limit);
        return false;
    }
    if (!read_int16s(at, loaded->output_weights, 2 * network_hidden, network_output_limit)) {
        error = "network file: an output weight beyond +-" + std::to_string(network_output_limit);
        return false;
    }
    loaded->output_bias = static_cast<int32_t>(read_le(at, 4));
    if (loaded->output_bias > network_bias_limit || loaded->output_bias < -network_bias_limit) {
        error = "network file: output bias beyond +-" + std::to_string(network_bias_limit);
        return false;
    }
    NETWORK = *loaded;
    error.clear();
    return true;
}

bool network_load_file(const std::string& path, std::string& error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        error = "network file: cannot open " + path;
        return false;
    }
    // One byte more than a network file: enough to tell a longer file from a good one.
    std::vector<uint8_t> bytes(network_file_size + 1);
    const size_t size = fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        error = "network file: cannot read " + path;
        return false;
    }
    return network_load(bytes.data(), size, error);
}

std::vector<uint8_t> network_image(const network_parameters& p) {
    std::vector<uint8_t> out;
    out.reserve(network_file_size);
    write_le(out, network_magic, 4);
    write_le(out, network_version, 4);
    write_le(out, network_hidden, 4);
    write_le(out, static_cast<uint32_t>(p.scale), 4);
    write_le(out, 0, 8);  // the checksum, once the parameters are written
    auto int16s = [&](const int16_t* values, size_t count) {
        for (size_t i = 0; i < count; ++i) write_le(out, static_cast<uint16_t>(values[i]), 2);
    };
    int16s(&p.feature_weights[0][0], size_t{network_inputs} * network_hidden);
    int16s(p.feature_bias, network_hidden);
    int16s(p.output_weights, 2 * network_hidden);
    write_le(out, static_cast<uint32_t>(p.output_bias), 4);
    const uint64_t sum = fnv1a(out.data() + network_header_size, parameter_bytes);
    for (int i = 0; i < 8; ++i) out[16 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return out;
}

}  // namespace velkoro
