// The search's signature: the node count of the bench at its default depth. Any change to what the search
// decides changes it; a change that means to do so updates it here and names the new count in its commit.
#include <gtest/gtest.h>

#include <string>

#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;

constexpr const char* bench_signature = "Nodes searched: 4283842";

TEST(BenchSignature, TheBenchCountIsTheSignature) {
    started_engine engine;
    engine.send("bench");
    std::string total;
    while (auto line = engine.read_line(120000ms))
        if (starts_with(*line, "Nodes searched: ")) {
            total = *line;
            break;
        }
    EXPECT_EQ(total, bench_signature);
}

}  // namespace
