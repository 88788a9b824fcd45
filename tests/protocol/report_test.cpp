// Score texts of the reports: centipawns up to the mate range, then moves to mate from either side.
#include "protocol/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Report, ScoreTextSwitchesToMateBeyond28976) {
    const struct {
        int score;
        const char* text;
    } cases[] = {
        {0, "cp 0"},         {-35, "cp -35"},     {28976, "cp 28976"}, {-28976, "cp -28976"},
        {28977, "mate 512"}, {29999, "mate 1"},   {29998, "mate 1"},   {29997, "mate 2"},
        {-29998, "mate -1"}, {-29997, "mate -1"}, {-30000, "mate 0"},  {-28977, "mate -511"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        EXPECT_STREQ(velkoro::cp_mate(c.score, buffer), c.text) << c.score;
    }
}

}  // namespace
