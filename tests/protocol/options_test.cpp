// The setoption rules on the option globals that the protocol shows no trace of.
#include <gtest/gtest.h>

#include <string>

#include "protocol/options.h"

namespace {

using namespace velkoro;

void set(const char* text) {
    std::string line = text;
    setoption(line.data());
}

struct option_case {
    const char* line;
    int value_after;
};

TEST(Options, DefaultsAfterInitialization) {
    options_initialization();
    EXPECT_EQ(HASH, 256);
    EXPECT_EQ(PONDER, 0);
    EXPECT_EQ(MPH, 2);
    EXPECT_GE(numCPU, 1);
}

TEST(Options, PonderTakesSixWordsAndIgnoresOthers) {
    options_initialization();
    const option_case cases[] = {
        {"setoption name Ponder value true", 1},  {"setoption name Ponder value TRUE", 1},
        {"setoption name Ponder value 0", 0},     {"setoption name Ponder value on", 0},
        {"setoption name Ponder value yes", 1},   {"setoption name Ponder value false ", 1},
        {"setoption name Ponder value no", 0},    {"setoption name Ponder value 1", 1},
        {"setoption name Ponder value false", 0}, {"setoption name Ponder  value true", 0},
    };
    for (const option_case& c : cases) {
        set(c.line);
        EXPECT_EQ(PONDER, c.value_after) << c.line;
    }
}

TEST(Options, MoveOnPonderhitTakesItsThreeWords) {
    options_initialization();
    const option_case cases[] = {
        {"setoption name Move on Ponderhit value Never", 1},
        {"setoption name Move on Ponderhit value always", 1},
        {"setoption name Move on Ponderhit value Always", 3},
        {"setoption name Move on ponderhit value Sometimes", 3},
        {"setoption name Move on Ponderhit value Sometimes", 2},
        {"setoption name Move on Ponderhit value ", 2},
    };
    for (const option_case& c : cases) {
        set(c.line);
        EXPECT_EQ(MPH, c.value_after) << c.line;
    }
}

TEST(Options, HashAtTheUpperEndIsTaken) {
    options_initialization();
    set("setoption name Hash value 16384");
    EXPECT_EQ(HASH, 16384);
    set("setoption name Hash value 16385");
    EXPECT_EQ(HASH, 16384);
}

TEST(Options, NameAndValueSharingOneBlankMatchNothing) {
    options_initialization();
    set("setoption name value 8");
    set("setoption name value Hash value 8");
    EXPECT_EQ(HASH, 256);
}

}  // namespace
