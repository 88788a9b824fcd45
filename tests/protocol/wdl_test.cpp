// The win-draw-loss model: rates that sum to a thousand, mirror with the score, grow with it, and a full board
// that turns a score into a win sooner than a bare one.
#include "protocol/wdl.h"

#include <gtest/gtest.h>

namespace {

using velkoro::wdl_of;
using velkoro::wdl_rates;

TEST(Wdl, RatesSumToAThousandMirrorAndGrowWithTheScore) {
    for (int material : {0, 4, 20, 40, 60, 78, 100}) {
        wdl_rates previous = wdl_of(-30000, material);
        EXPECT_EQ(previous.loss, 1000);
        for (int score = -3000; score <= 3000; score += 25) {
            const wdl_rates r = wdl_of(score, material), m = wdl_of(-score, material);
            EXPECT_EQ(r.win + r.draw + r.loss, 1000) << score << " " << material;
            EXPECT_GE(r.draw, 0);
            EXPECT_EQ(r.win, m.loss) << score << " " << material;
            EXPECT_GE(r.win, previous.win) << score << " " << material;
            EXPECT_LE(r.loss, previous.loss) << score << " " << material;
            previous = r;
        }
        EXPECT_EQ(wdl_of(29990, material).win, 1000);
    }
}

TEST(Wdl, LevelScoresDrawMostWithFewMenAndAPawnUpWinsMoreOnAFullBoard) {
    const wdl_rates level = wdl_of(0, 78);
    EXPECT_EQ(level.win, level.loss);
    EXPECT_GT(level.draw, wdl_of(300, 78).draw);
    EXPECT_GT(wdl_of(0, 8).draw, 800);
    EXPECT_GT(wdl_of(100, 78).win, wdl_of(100, 8).win);
    EXPECT_GT(wdl_of(400, 40).win, 500);
}

}  // namespace
