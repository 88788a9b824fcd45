// The setoption rules on the option globals that the protocol shows no trace of.
#include "protocol/options.h"

#include <gtest/gtest.h>

#include <string>

#include "board/setup.h"
#include "protocol/engine.h"
#include "protocol/wdl.h"
#include "search/limits.h"
#include "search/parameters.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "support/fen_board.h"

namespace {

using namespace velkoro;

// Feeds setoption lines to the engine and compares the option globals, and in places the printed
// answer, with what the line should leave behind. The helper copies its text into a string because
// setoption is given a writable buffer. The globals outlive a test, so the tests begin with
// options_initialization, and some end with it as well. In most tables a row starts from the value
// the row before it left, so the order of the rows is part of the test; the table of refusals
// resets before each row instead.
void set(const char* text) {
    std::string line = text;
    setoption(line.data());
}

// The value is the one in force after the line, whether the line set it or was refused. A refused
// line therefore repeats the value of the row above it, and moving a row can change what it
// proves.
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
    EXPECT_FALSE(chess960);
}

// The word "on" is refused and leaves the 1 of the first row, while "yes" turns the 0 before it
// into 1 and so counts as true. The line without a value is refused too and keeps that 1.
TEST(Options, Chess960TakesTheCheckWordsAndIgnoresOthers) {
    options_initialization();
    const option_case cases[] = {
        {"setoption name UCI_Chess960 value true", 1},
        {"setoption name UCI_Chess960 value on", 1},
        {"setoption name UCI_Chess960 value false", 0},
        {"setoption name UCI_Chess960 value yes", 1},
        {"setoption name UCI_Chess960", 1},
        {"setoption name uci_chess960 value false", 0},  // names and values in any case
        {"setoption name UCI_CHESS960 value TRUE", 1},
        {"setoption name UCI_Chess960 value 0", 0},
    };
    for (const option_case& c : cases) {
        set(c.line);
        EXPECT_EQ(chess960, c.value_after != 0) << c.line;
    }
    // Back to the defaults, so that chess960 does not depend on the last row when a later test
    // runs in the same process.
    options_initialization();
}

// The accepted words are true, false, yes, no, 1 and 0. Blanks count: "false " with a trailing
// blank is refused and leaves the 1 set by "yes", and two blanks after Ponder make the name
// "Ponder ", which matches no option, so the last row stays at 0.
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

// Never, Sometimes and Always are held as 1, 2 and 3. "Sometime" lacks its last letter and leaves
// the 3 from "always"; the empty value at the end leaves the 2 from "Sometimes".
TEST(Options, MoveOnPonderhitTakesItsThreeWordsInAnyCase) {
    options_initialization();
    const option_case cases[] = {
        {"setoption name Move on Ponderhit value Never", 1},     {"setoption name Move on Ponderhit value always", 3},
        {"setoption name Move on Ponderhit value Sometime", 3},  {"setoption name move on ponderhit value NEVER", 1},
        {"setoption name Move on Ponderhit value Sometimes", 2}, {"setoption name Move on Ponderhit value ", 2},
    };
    for (const option_case& c : cases) {
        set(c.line);
        EXPECT_EQ(MPH, c.value_after) << c.line;
    }
}

TEST(Options, HashBeyondItsRangeOrBeyondTheMemoryKeepsAWorkingTable) {
    options_initialization();
    // Gives the engine a table of the default size first, so that the refused and the failed
    // request below have a known table to keep.
    table_resize_to(HASH);
    set("setoption name Hash value 65537");
    EXPECT_EQ(HASH, 256);
    // The upper end is taken when the machine has the memory; when not, the old table stays, and says so.
    ::testing::internal::CaptureStdout();
    set("setoption name Hash value 65536");
    const std::string said = ::testing::internal::GetCapturedStdout();
    // Either outcome is right, depending on the machine, but the option and the message must
    // agree: the new size in silence, or the old size with the line that says so.
    if (HASH == 65536) {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_EQ(HASH, 256);
        EXPECT_EQ(said, "info string no memory for a 65536 MB hash table, keeping the 256 MB one\n");
    }
    // Holds for both outcomes: the number of entries must fit the size that HASH now names, or
    // lookups and the option would speak of different tables.
    EXPECT_EQ(engine_worker().table.zobrist_dimension, zobrist_entries_for(HASH));
    // The last entry lies at the far end of the memory, so a table allocated shorter than its
    // recorded dimension would be overrun by this write.
    entry_write(engine_worker().table.list_zobrist[engine_worker().table.zobrist_dimension - 1],
                zobrist_entry{});  // the whole table is there
    set("setoption name Hash value 8");
    // A small size after the huge request shows that the table can still be replaced, whichever
    // branch was taken above.
    EXPECT_EQ(HASH, 8);
    EXPECT_EQ(engine_worker().table.zobrist_dimension, zobrist_entries_for(8));
}

TEST(Options, MoveOverheadAndMultiPvTakeNumbersInTheirRanges) {
    options_initialization();
    EXPECT_EQ(MOVE_OVERHEAD, 10);
    EXPECT_EQ(MULTI_PV, 1);
    // Both options are compared after each line, so a line for one that disturbs the other is
    // caught. Both ends of a range are taken: 5000 passes and 5001 leaves it, 256 passes and 257
    // leaves it.
    const struct {
        const char* line;
        int overhead, lines;
    } cases[] = {
        {"setoption name Move Overhead value 0", 0, 1},       {"setoption name Move Overhead value 5000", 5000, 1},
        {"setoption name Move Overhead value 5001", 5000, 1}, {"setoption name Move Overhead value -1", 5000, 1},
        {"setoption name MultiPV value 3", 5000, 3},          {"setoption name MultiPV value 0", 5000, 3},
        {"setoption name MultiPV value 256", 5000, 256},      {"setoption name MultiPV value 257", 5000, 256},
        {"setoption name MultiPV value 2x", 5000, 256},
    };
    for (const auto& c : cases) {
        set(c.line);
        EXPECT_EQ(MOVE_OVERHEAD, c.overhead) << c.line;
        EXPECT_EQ(MULTI_PV, c.lines) << c.line;
    }
    options_initialization();
}

TEST(Options, NameAndValueSharingOneBlankMatchNothing) {
    options_initialization();
    set("setoption name value 8");
    set("setoption name value Hash value 8");
    // The second line contains "Hash value 8" as its tail. A reader that picked up the name from
    // there would set HASH to 8, so the default of 256 shows that it did not.
    EXPECT_EQ(HASH, 256);
}

// Every refused setoption says so in one line, with what the option takes and the value it keeps; nothing changes.
TEST(Options, ARefusedValueIsSaidAndTheOldValueKept) {
    // Joins ten settings into one text, so that a single comparison shows whether a refused line
    // changed one of them.
    const auto state = [] {
        return std::to_string(HASH) + " " + std::to_string(PONDER) + " " + std::to_string(MPH) + " " +
               std::to_string(MOVE_OVERHEAD) + " " + std::to_string(MULTI_PV) + " " + std::to_string(chess960) + " " +
               std::to_string(show_wdl) + " " + std::to_string(threads_count(engine_shared())) + " " +
               std::to_string(static_cast<int>(parameters_selected())) + " " + std::to_string(strength_elo_wanted());
    };
    const struct {
        const char* line;
        // Holds the message without its "info string " prefix and line end, which the check adds;
        // a null pointer stands for no output. Words that are empty or end in a blank are expected
        // in quotes, and a known option is named in its own spelling even when asked for as
        // "hash".
        const char* said;
    } cases[] = {
        {"setoption name Foo value 3", "no option named Foo: setoption ignored"},
        {"setoption name Ponder  value true", "no option named \"Ponder \": setoption ignored"},
        {"setoption name value 8", "no option named \"\": setoption ignored"},
        {"setoption value 8 name Hash", "setoption with its value before its name: ignored"},
        {"setoption", "setoption without a name: ignored"},
        {"setoption name Hash value abc", "Hash value abc refused, not a whole number from 4 to 65536: it stays 256"},
        {"setoption name hash value 3", "Hash value 3 refused, not a whole number from 4 to 65536: it stays 256"},
        {"setoption name Hash", "Hash value \"\" refused, not a whole number from 4 to 65536: it stays 256"},
        {"setoption name MultiPV value 0", "MultiPV value 0 refused, not a whole number from 1 to 256: it stays 1"},
        {"setoption name Threads value 1000",
         "Threads value 1000 refused, not a whole number from 1 to 256: it stays 1"},
        {"setoption name Move Overhead value 1.5",
         "Move Overhead value 1.5 refused, not a whole number from 0 to 5000: it stays 10"},
        {"setoption name Skill Level value -1",
         "Skill Level value -1 refused, not a whole number from 0 to 20: it stays 20"},
        {"setoption name Search value fast",
         "Search value fast refused, not one of tuned, design, modern: it stays modern"},
        {"setoption name Move on Ponderhit value Sometime",
         "Move on Ponderhit value Sometime refused, not one of Never, Sometimes, Always: it stays Sometimes"},
        {"setoption name Use Network value maybe", "Use Network value maybe refused, not true or false: it stays true"},
        {"setoption name UCI_Chess960 value on", "UCI_Chess960 value on refused, not true or false: it stays false"},
        {"setoption name Ponder value false ", "Ponder value \"false \" refused, not true or false: it stays false"},
        {"setoption name UCI_ShowWDL", "UCI_ShowWDL value \"\" refused, not true or false: it stays false"},
        {"setoption name Clear Hash value now", nullptr},  // a button needs no value and minds none
    };
    velkoro::testing::start_engine();  // the table and the helpers that Clear Hash clears
    for (const auto& c : cases) {
        // Rows are independent here because the messages quote the value that stays, such as 256
        // for Hash or 10 for Move Overhead, and these must be the defaults.
        options_initialization();
        // The Threads row expects "it stays 1", so the count is set outright. This has to come
        // before the state is recorded, or the change would look like the work of the refused
        // line.
        threads_set(engine_shared(), 1);
        const std::string before = state();
        ::testing::internal::CaptureStdout();
        set(c.line);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.said ? std::string("info string ") + c.said + "\n" : "")
            << c.line;
        EXPECT_EQ(state(), before) << c.line;
    }
    options_initialization();
}

}  // namespace
