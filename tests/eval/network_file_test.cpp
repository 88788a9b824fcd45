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

void put32(bytes& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Loads the bytes, expecting a refusal that says `reason` and leaves the network in use as it was.
void expect_refused(const bytes& file, const std::string& reason, const std::string& context) {
    SCOPED_TRACE(context);
    auto before = std::make_unique<network_parameters>(NETWORK);
    std::string error;
    EXPECT_FALSE(network_load(file.data(), file.size(), error));
    EXPECT_NE(error.find(reason), std::string::npos) << "error: " << error;
    EXPECT_EQ(memcmp(before.get(), &NETWORK, sizeof NETWORK), 0) << "the network in use changed";
}

class NetworkFile : public ::testing::Test {
  protected:
    void SetUp() override {
        good = testing::random_network(5, 300, 2000);
        image = network_image(*good);
        ASSERT_TRUE(testing::use_network(*testing::random_network(6, 100, 100)));
    }
    void TearDown() override { EXPECT_TRUE(testing::use_embedded_network()); }
    std::unique_ptr<network_parameters> good;
    bytes image;
};

TEST_F(NetworkFile, GoodImageLoadsAndWritesBackTheSame) {
    ASSERT_EQ(image.size(), network_file_size);
    ASSERT_TRUE(testing::use_network(*good));
    EXPECT_EQ(memcmp(good.get(), &NETWORK, sizeof NETWORK), 0);
    EXPECT_EQ(network_image(NETWORK), image);
}

TEST_F(NetworkFile, BadFilesAreRefused) {
    struct bad_case {
        const char* name;
        std::function<void(bytes&)> spoil;
        const char* reason;
    };
    const size_t body = network_header_size;
    const bad_case cases[] = {
        {"empty", [](bytes& b) { b.clear(); }, "shorter than its header"},
        {"a header short of a byte", [&](bytes& b) { b.resize(body - 1); }, "shorter than its header"},
        {"wrong magic", [](bytes& b) { b[0] = 'X'; }, "magic"},
        {"version 2", [](bytes& b) { put32(b, 4, 2); }, "version 2, expected 1"},
        {"version 0", [](bytes& b) { put32(b, 4, 0); }, "version 0"},
        {"hidden size 128", [](bytes& b) { put32(b, 8, 128); }, "hidden size 128, expected 256"},
        {"header only", [&](bytes& b) { b.resize(body); }, "size 24 bytes"},
        {"truncated by a byte", [](bytes& b) { b.pop_back(); }, "size"},
        {"truncated by half", [](bytes& b) { b.resize(b.size() / 2); }, "size"},
        {"a byte too many", [](bytes& b) { b.push_back(0); }, "size"},
        {"a parameter byte changed", [&](bytes& b) { b[body + 1000] ^= 0x10; }, "checksum"},
        {"the last byte changed", [](bytes& b) { b.back() ^= 1; }, "checksum"},
        {"checksum changed", [](bytes& b) { b[20] ^= 0x80; }, "checksum"},
        {"scale 0", [](bytes& b) { put32(b, 12, 0); }, "scale 0"},
        {"scale negative", [](bytes& b) { put32(b, 12, static_cast<uint32_t>(-100)); }, "scale -100"},
        {"scale too large", [](bytes& b) { put32(b, 12, network_scale_limit + 1); }, "scale"},
    };
    for (const bad_case& c : cases) {
        bytes file = image;
        c.spoil(file);
        expect_refused(file, c.reason, c.name);
    }
    std::string error;
    EXPECT_FALSE(network_load(nullptr, 0, error));
    EXPECT_FALSE(error.empty());
}

// Parameters past the bounds that keep the integer sums exact, in a file that is otherwise sound.
TEST_F(NetworkFile, ParametersBeyondTheBoundsAreRefused) {
    struct bound_case {
        const char* name;
        std::function<void(network_parameters&)> spoil;
        const char* reason;
    };
    const bound_case cases[] = {
        {"feature weight", [](network_parameters& p) { p.feature_weights[700][255] = network_feature_limit + 1; },
         "feature weight"},
        {"negative feature weight", [](network_parameters& p) { p.feature_weights[0][0] = -network_feature_limit - 1; },
         "feature weight"},
        {"feature bias", [](network_parameters& p) { p.feature_bias[17] = INT16_MIN; }, "feature weight or bias"},
        {"output weight", [](network_parameters& p) { p.output_weights[511] = network_output_limit + 1; },
         "output weight"},
        {"output bias", [](network_parameters& p) { p.output_bias = -network_bias_limit - 1; }, "output bias"},
    };
    for (const bound_case& c : cases) {
        network_parameters p = *good;
        c.spoil(p);
        expect_refused(network_image(p), c.reason, c.name);
    }
    // The bounds themselves are allowed.
    good->feature_weights[3][3] = -network_feature_limit;
    good->output_weights[0] = network_output_limit;
    good->output_bias = network_bias_limit;
    EXPECT_TRUE(testing::use_network(*good));
}

TEST_F(NetworkFile, EveryPrefixAndRandomBytesAreRefused) {
    for (size_t size = 0; size < 200; ++size)
        expect_refused(bytes(image.begin(), image.begin() + static_cast<long>(size)), "", "prefix");
    std::mt19937 rng(3);
    for (size_t size : {size_t{1}, size_t{24}, size_t{25}, size_t{4096}, network_file_size - 1, network_file_size,
                        network_file_size + 1}) {
        bytes noise(size);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
        expect_refused(noise, "", "random bytes");
        // With the right header the checksum still tells.
        if (size >= network_header_size) {
            std::copy(image.begin(), image.begin() + network_header_size, noise.begin());
            expect_refused(noise, size == network_file_size ? "checksum" : "size", "random parameters");
        }
    }
}

TEST_F(NetworkFile, FromDisk) {
    // Of this process alone: other builds run the same test beside it.
    const std::string path = ::testing::TempDir() + "network_file_test_" + std::to_string(getpid()) + ".net";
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

    bytes longer = image;
    longer.push_back(7);
    write(longer);
    EXPECT_FALSE(network_load_file(path, error));
    EXPECT_NE(error.find("size"), std::string::npos) << error;
    remove(path.c_str());
    EXPECT_FALSE(network_load_file(path, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(network_load_file(::testing::TempDir(), error)) << "a folder is no network";
}

TEST_F(NetworkFile, EmbeddedNetworkLoads) {
    ASSERT_TRUE(testing::use_embedded_network());
    EXPECT_GE(NETWORK.scale, 1);
    EXPECT_NE(NETWORK.output_weights[0] | NETWORK.output_weights[1] | NETWORK.feature_weights[100][0], 0);
}

}  // namespace
}  // namespace velkoro
