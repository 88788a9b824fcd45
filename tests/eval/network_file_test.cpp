// Network files: a good image loads and writes back the same, every kind of bad file is refused and changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eval/network.h"
#include "tests/eval/network_fixture.h"

namespace velkoro {
namespace {

using bytes = std::vector<uint8_t>;

// Writes the value lowest byte first, the order the header fields are read in, over four bytes
// that must already exist: the vector is not grown. For example 300 (0x012C) becomes 2C 01 00 00.
void put32(bytes& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Loads the bytes, expecting a refusal that says `reason` and leaves the network in use as it was.
void expect_refused(const bytes& file, const std::string& reason, const std::string& context) {
    // The checks below are EXPECTs, so one failing case doesn't stop the rest of a table; the
    // trace names the case in each failure message.
    SCOPED_TRACE(context);
    // A full copy taken before the load, so that a loader which writes some fields and then gives
    // up is caught by the comparison at the end.
    const network_parameters before = NETWORK;
    std::string error;
    EXPECT_FALSE(network_load(file.data(), file.size(), error));
    // An empty reason is found at position 0 of whatever text there is, so passing "" asks for the
    // refusal and the unchanged network without checking the wording.
    EXPECT_NE(error.find(reason), std::string::npos) << "error: " << error;
    EXPECT_TRUE(before == NETWORK) << "the network in use changed";
}

// Each test starts with `good` and its file bytes in hand while a different network is in use. The
// difference matters: if `good` were already loaded, a refused file that had still changed the
// parameters could go unnoticed.
class NetworkFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // 256 hidden units, one king bucket, one output bucket and the clipped activation: a
        // network that versions 1, 2 and 3 can each hold, so the tests can write it in any of
        // them.
        good = testing::random_network(5, 300, 2000);
        image = network_image(*good);
        ASSERT_TRUE(testing::use_network(*testing::random_network(6, 100, 100)));
    }
    // The network in use is global to the process, so the embedded one is put back for the tests
    // that run afterwards.
    void TearDown() override { EXPECT_TRUE(testing::use_embedded_network()); }
    std::unique_ptr<network_parameters> good;
    bytes image;
};

// Every shape in both versions (version 1 has one), and the embedded network.
TEST_F(NetworkFile, GoodImagesLoadAndWriteBackTheSame) {
    for (const testing::network_shape& shape : testing::network_shapes) {
        SCOPED_TRACE(shape.hidden);
        const auto p = testing::random_network(7, 300, 2000, shape);
        const bytes file = network_image(*p);
        // network_image, given no version, writes 3 for a squared network and 2 for a clipped one;
        // the size check below fails if that choice changes, since version 3 is four bytes longer.
        const uint32_t version = shape.activation == testing::squared ? 3 : 2;
        ASSERT_EQ(file.size(), network_file_size(shape.hidden, p->king_buckets, shape.output_buckets, version));
        ASSERT_TRUE(testing::use_network(*p));
        EXPECT_TRUE(*p == NETWORK);
        EXPECT_EQ(network_image(NETWORK), file);
    }
    const bytes old = network_image(*good, 1);
    ASSERT_EQ(old.size(), network_file_size_v1);
    std::string error;
    ASSERT_TRUE(network_load(old.data(), old.size(), error)) << error;
    EXPECT_TRUE(*good == NETWORK);
    // Written in its own version the file comes back byte for byte; written without one it comes
    // back as the version 2 image, so a version 1 file loses nothing on the way.
    EXPECT_EQ(network_image(NETWORK, 1), old);
    EXPECT_EQ(network_image(NETWORK), image);
    // A clipped network in version 3 is the same network, written back as version 2 unless asked.
    const bytes three = network_image(*good, 3);
    // The four extra bytes are the activation field, which follows the version 2 header.
    ASSERT_EQ(three.size(), image.size() + 4);
    ASSERT_TRUE(network_load(three.data(), three.size(), error)) << error;
    EXPECT_TRUE(*good == NETWORK);
    EXPECT_EQ(network_image(NETWORK), image);
}

// Spoilt headers, sizes and checksums of both versions.
TEST_F(NetworkFile, BadFilesAreRefused) {
    struct bad_case {
        const char* name;
        std::function<void(bytes&)> spoil;
        const char* reason;
    };
    // Offset of the first parameter byte. The king bucket table starts at 36 and has one byte per
    // square, so 36 + 64 = 100, the size the "header only" case expects to read in the message.
    const size_t body = network_header_size_v2;
    // Version 2 fields used here: version at 4, hidden size at 16, scale at 20, king buckets at
    // 24, mirror at 28, output buckets at 32, the bucket table from 36. The checksum isn't
    // recomputed after a change, so a case that expects a field's name also pins that the field is
    // checked before the checksum.
    const bad_case cases[] = {
        {"empty", [](bytes& b) { b.clear(); }, "shorter than its header"},
        {"a header short of a byte", [&](bytes& b) { b.resize(body - 1); }, "shorter than its header"},
        {"wrong magic", [](bytes& b) { b[0] = 'X'; }, "magic"},
        {"version 4", [](bytes& b) { put32(b, 4, 4); }, "version 4, expected 1, 2 or 3"},
        {"version 0", [](bytes& b) { put32(b, 4, 0); }, "version 0"},
        {"hidden size 128", [](bytes& b) { put32(b, 16, 128); }, "hidden size 128, expected 256, 512"},
        {"hidden size 0", [](bytes& b) { put32(b, 16, 0); }, "hidden size 0"},
        {"hidden size 512 in a file of 256", [](bytes& b) { put32(b, 16, 512); }, "size"},
        {"no king bucket", [](bytes& b) { put32(b, 24, 0); }, "king buckets 0, expected 1 to 64"},
        {"65 king buckets", [](bytes& b) { put32(b, 24, 65); }, "king buckets 65"},
        {"two king buckets in a file of one", [](bytes& b) { put32(b, 24, 2); }, "size"},
        {"a king bucket past the count", [](bytes& b) { b[36 + 9] = 1; }, "king bucket 1 of square 9"},
        {"mirror 2", [](bytes& b) { put32(b, 28, 2); }, "mirror 2, expected 0 or 1"},
        {"mirrored buckets that differ",
         [](bytes& b) {
             // Two buckets are declared so that bucket 1 is in range and the mirror rule is what
             // fails. Square 3 then has bucket 1 and its mirror image, square 4, still 0. The file
             // is now too short for two buckets as well, so the table has to be judged before the
             // size.
             put32(b, 24, 2), put32(b, 28, 1);
             b[36 + 3] = 1;
         },
         "differ on squares 3 and 4"},
        {"no output bucket", [](bytes& b) { put32(b, 32, 0); }, "output buckets 0, expected 1 to 16"},
        {"17 output buckets", [](bytes& b) { put32(b, 32, 17); }, "output buckets 17"},
        {"two output buckets in a file of one", [](bytes& b) { put32(b, 32, 2); }, "size"},
        {"header only", [&](bytes& b) { b.resize(body); }, "size 100 bytes"},
        {"truncated by a byte", [](bytes& b) { b.pop_back(); }, "size"},
        {"truncated by half", [](bytes& b) { b.resize(b.size() / 2); }, "size"},
        {"a byte too many", [](bytes& b) { b.push_back(0); }, "size"},
        {"a parameter byte changed", [&](bytes& b) { b[body + 1000] ^= 0x10; }, "checksum"},
        {"the last byte changed", [](bytes& b) { b.back() ^= 1; }, "checksum"},
        {"the scale changed", [](bytes& b) { b[20] ^= 1; }, "checksum"},
        {"checksum changed", [](bytes& b) { b[12] ^= 0x80; }, "checksum"},
    };
    for (const bad_case& c : cases) {
        // A fresh copy for each case, so that one case's damage never reaches the next.
        bytes file = image;
        c.spoil(file);
        expect_refused(file, c.reason, c.name);
    }
    const bytes old = network_image(*good, 1);
    // Version 1 has its hidden size at 8 and its scale at 12. The scale is signed: -100 is stored
    // as 4294967196 and must be reported as -100 again.
    const bad_case old_cases[] = {
        {"version 1, hidden size 512", [](bytes& b) { put32(b, 8, 512); }, "hidden size 512, expected 256"},
        {"version 1, header short of a byte", [](bytes& b) { b.resize(network_header_size_v1 - 1); }, "shorter"},
        {"version 1, a byte too many", [](bytes& b) { b.push_back(0); }, "size"},
        {"version 1, truncated", [](bytes& b) { b.pop_back(); }, "size"},
        {"version 1, a parameter byte changed", [](bytes& b) { b[5000] ^= 4; }, "checksum"},
        {"version 1, scale 0", [](bytes& b) { put32(b, 12, 0); }, "scale 0"},
        {"version 1, scale negative", [](bytes& b) { put32(b, 12, static_cast<uint32_t>(-100)); }, "scale -100"},
    };
    for (const bad_case& c : old_cases) {
        bytes file = old;
        c.spoil(file);
        expect_refused(file, c.reason, c.name);
    }
    auto squared = testing::random_network(9, 300, 2000, testing::network_shape{256, 1, {}, testing::squared});
    const bytes three = network_image(*squared);
    ASSERT_EQ(three.size(), network_file_size(256));
    // Activation 0 is a legal value, so changing the field to 0 passes the range check and just
    // the checksum gives it away. Relabelled as version 2, the file is four bytes too long.
    const bad_case squared_cases[] = {
        {"activation 2", [](bytes& b) { put32(b, network_header_size_v2, 2); }, "activation 2, expected 0"},
        {"activation changed", [](bytes& b) { put32(b, network_header_size_v2, 0); }, "checksum"},
        {"version 3, header short of a byte", [](bytes& b) { b.resize(network_header_size - 1); }, "shorter"},
        {"version 3, truncated", [](bytes& b) { b.pop_back(); }, "size"},
        {"version 3 read as version 2", [](bytes& b) { put32(b, 4, 2); }, "size"},
    };
    for (const bad_case& c : squared_cases) {
        bytes file = three;
        c.spoil(file);
        expect_refused(file, c.reason, c.name);
    }
    std::string error;
    // No data at all must give an ordinary refusal with a message, although there is no byte to
    // read.
    EXPECT_FALSE(network_load(nullptr, 0, error));
    EXPECT_FALSE(error.empty());
}

// Parameters past the bounds that keep the integer sums exact, in a file that is otherwise sound.
TEST_F(NetworkFile, ParametersBeyondTheBoundsAreRefused) {
    // Here the damage is done to the parameters and the file is written afterwards, so its
    // checksum matches and the bounds themselves have to refuse it.
    struct bound_case {
        const char* name;
        std::function<void(network_parameters&)> spoil;
        const char* reason;
    };
    // 16000 for 256 units, as the expected message shows. With activations up to 255, two halves
    // of 256 units reach at most 2 * 256 * 255 * 16000 = 2088960000, under the 32-bit limit of
    // 2147483647, with room left for the bias.
    const int output_limit = network_output_limit(256);
    // The spoilt entries include first and last ones, such as unit 255 of a row and output weight
    // 511 of 2 * 256, so a check that stops one short is noticed.
    const bound_case cases[] = {
        {"feature weight", [](network_parameters& p) { p.feature_row(0, 700)[255] = network_feature_limit + 1; },
         "feature weight"},
        {"negative feature weight", [](network_parameters& p) { p.feature_weights[0] = -network_feature_limit - 1; },
         "feature weight"},
        {"feature bias", [](network_parameters& p) { p.feature_bias[17] = INT16_MIN; }, "feature weight or bias"},
        {"output weight",
         [&](network_parameters& p) { p.output_weights[511] = static_cast<int16_t>(output_limit + 1); },
         "output weight beyond +-16000"},
        {"output bias", [](network_parameters& p) { p.output_bias[0] = -network_bias_limit - 1; }, "output bias"},
        {"scale 0", [](network_parameters& p) { p.scale = 0; }, "scale 0"},
        {"scale negative", [](network_parameters& p) { p.scale = -100; }, "scale -100"},
        {"scale too large", [](network_parameters& p) { p.scale = network_scale_limit + 1; }, "scale"},
    };
    for (const bound_case& c : cases) {
        network_parameters p = *good;
        c.spoil(p);
        expect_refused(network_image(p), c.reason, c.name);
    }
    // The bound of the output weights narrows with the hidden size, and of the last output bucket too.
    auto wide = testing::random_network(8, 300, 2000, 50000, 1024, 4);
    // Four times the units, a quarter of the limit: 1024 * 4000 equals 256 * 16000. The last
    // weight belongs to the fourth output bucket, so a check that covers just the first bucket
    // would miss it.
    wide->output_weights.back() = network_output_limit(1024) + 1;
    expect_refused(network_image(*wide), "output weight beyond +-4000", "1024 wide");
    // Back to exactly the limit, so that the next refusal can come from the bias alone.
    wide->output_weights.back() = network_output_limit(1024);
    wide->output_bias.back() = network_bias_limit + 1;
    expect_refused(network_image(*wide), "output bias", "the last output bias");
    wide->output_bias.back() = -network_bias_limit;
    EXPECT_TRUE(testing::use_network(*wide));
    // The bounds themselves are allowed.
    good->feature_row(0, 3)[3] = -network_feature_limit;
    good->output_weights[0] = static_cast<int16_t>(output_limit);
    good->output_bias[0] = network_bias_limit;
    EXPECT_TRUE(testing::use_network(*good));
}

TEST_F(NetworkFile, EveryPrefixAndRandomBytesAreRefused) {
    for (const uint32_t version : {1, 2, 3}) {
        const bytes file = network_image(*good, version);
        // Lengths 0 to 199 cut inside each version's header, at its end and among the first
        // parameters.
        for (size_t size = 0; size < 200; ++size)
            expect_refused(bytes(file.begin(), file.begin() + static_cast<long>(size)), "", "prefix");
        const size_t header = version == 1   ? network_header_size_v1
                              : version == 2 ? network_header_size_v2
                                             : network_header_size;
        std::mt19937 rng(3);
        // Lengths from a single byte up to one either side of the real size, where an off-by-one
        // in the size check would show.
        for (size_t size : {size_t{1}, size_t{24}, size_t{25}, size_t{100}, size_t{4096}, file.size() - 1, file.size(),
                            file.size() + 1}) {
            bytes noise(size);
            for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
            expect_refused(noise, "", "random bytes");
            // With the right header the checksum still tells.
            if (size >= header) {
                // Copied only when the noise is at least as long as the header, or the copy would
                // run past its end. At the exact file size the header and length are right and the
                // checksum must refuse; at other sizes the length does.
                std::copy(file.begin(), file.begin() + static_cast<long>(header), noise.begin());
                expect_refused(noise, size == file.size() ? "checksum" : "size", "random parameters");
            }
        }
    }
}

TEST_F(NetworkFile, FromDisk) {
    // Of this process alone: other builds run the same test beside it.
    const std::string path = ::testing::TempDir() + "network_file_test_" + std::to_string(getpid()) + ".net";
    // Mode "wb" empties an existing file, so a second call replaces the first content. The ASSERTs
    // return from this lambda, not from the test.
    auto write = [&](const bytes& b) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(b.data(), 1, b.size(), f), b.size());
        fclose(f);
    };
    std::string error;
    write(image);
    ASSERT_TRUE(network_load_file(path, error)) << error;
    EXPECT_EQ(network_image(NETWORK), image);

    // One byte too many on disk must be seen as a wrong size, not dropped by reading just the
    // expected length.
    bytes longer = image;
    longer.push_back(7);
    write(longer);
    EXPECT_FALSE(network_load_file(path, error));
    EXPECT_NE(error.find("size"), std::string::npos) << error;
    remove(path.c_str());
    EXPECT_FALSE(network_load_file(path, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    // On some systems a folder can be opened for reading and fails later, so no particular message
    // is asked for.
    EXPECT_FALSE(network_load_file(::testing::TempDir(), error)) << "a folder is no network";
}

TEST_F(NetworkFile, EmbeddedNetworkLoads) {
    // SetUp left a random network in use, so the embedded one has to be loaded before it can be
    // inspected.
    ASSERT_TRUE(testing::use_embedded_network());
    EXPECT_GE(NETWORK.scale, 1);
    EXPECT_EQ(NETWORK.hidden, 256);
    // The OR is zero only when all three sampled weights are zero, so this tells a real network
    // from a blank one without fixing any value.
    EXPECT_NE(NETWORK.output_weights[0] | NETWORK.output_weights[1] | NETWORK.feature_row(0, 100)[0], 0);
}

}  // namespace
}  // namespace velkoro
