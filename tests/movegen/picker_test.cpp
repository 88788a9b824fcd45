// Staged picker: the three programs over random positions of both colours, and the deferred capture.
#include "movegen/picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "eval/evaluation.h"
#include "movegen/see.h"
#include "order_fixture.h"
#include "protocol/engine.h"

namespace {

using namespace order_fixture;

struct handed {
    move_entry word;
    int32_t stage;  // the stage stored after the call
};

std::vector<handed> run(next_record& record) {
    std::vector<handed> out;
    for (int guard = 0; guard < 4 * picker_room; ++guard) {
        const move_entry w = game_board().position.white_to_move
                                 ? next_white(game_board(), engine_worker().moves, engine_worker().eval.gains, record)
                                 : next_black(game_board(), engine_worker().moves, engine_worker().eval.gains, record);
        if (!w) {
            // Exhausted stays exhausted.
            EXPECT_EQ(game_board().position.white_to_move
                          ? next_white(game_board(), engine_worker().moves, engine_worker().eval.gains, record)
                          : next_black(game_board(), engine_worker().moves, engine_worker().eval.gains, record),
                      0u);
            return out;
        }
        out.push_back({w, record.stage});
    }
    ADD_FAILURE() << "picker never ran dry";
    return out;
}

void start(next_record& record, int32_t stage, uint32_t hash_move, bitboard targets = 0, int32_t threshold = 0) {
    record.stage = stage;
    record.hash_move = static_cast<int32_t>(hash_move);
    record.targets = targets;
    record.gain_threshold = threshold;
    record.index = 0;
    record.bad_count = 0;
}

bitboard their_pieces() { return game_board().position.bitboard[game_board().position.white_to_move ? 8 : 0]; }

std::vector<move_entry> generate(bool captures, bitboard targets) {
    static move_entry list[move_list_any_size];
    const bool white = game_board().position.white_to_move;
    move_entry* end =
        captures ? (white ? capture_white(game_board(), list, targets) : capture_black(game_board(), list, targets))
                 : (white ? ordinary_white(game_board(), engine_worker().moves, list)
                          : ordinary_black(game_board(), engine_worker().moves, list));
    return std::vector<move_entry>(list, end);
}

bool valid(uint32_t move) {
    return game_board().position.white_to_move ? ensure_white(game_board(), move) : ensure_black(game_board(), move);
}
bool keeps(uint32_t move) {
    return game_board().position.white_to_move ? see_white(game_board(), move) : see_black(game_board(), move);
}

template <typename Pred>
void expect_descending(const std::vector<handed>& out, Pred in_part) {
    move_entry last = ~0u;
    for (const handed& h : out) {
        if (!in_part(h)) continue;
        EXPECT_LE(h.word, last);
        last = h.word;
    }
}

TEST(Picker, FullProgramHandsOutEveryMoveOnceInStageOrder) {
    std::mt19937 random(3);
    int positions = 0;
    for (const fen_state& s : random_positions(5000, 21)) {
        load(s);
        if (in_check()) continue;
        ++positions;
        const std::vector<move_entry> captures = generate(true, their_pieces());
        const std::vector<move_entry> quiet = generate(false, 0);
        std::multiset<uint32_t> expected;
        for (move_entry w : captures) expected.insert(w & move_code_mask);
        for (move_entry w : quiet) expected.insert(w & move_code_mask);

        // Hash move: none, a generated move, or a code that is no move here; killers: quiet moves, captures,
        // junk, or the hash move itself.
        auto pick = [&](const std::vector<move_entry>& from) {
            return from.empty() ? 0u : from[random() % from.size()] & move_code_mask;
        };
        const uint32_t junk = make_move(random() % 64, random() % 64);
        const uint32_t choices[] = {0, pick(captures), pick(quiet), junk};
        const uint32_t hash = choices[random() % 4];
        // Killers are what the search stores: quiet moves, never a promotion or an en passant capture; one made
        // elsewhere may be a capture here, or no move at all.
        std::vector<move_entry> takes;
        for (move_entry w : captures)
            if (s.board[move_to(w)]) takes.push_back(w);
        auto killer = [&] {
            switch (random() % 6) {
                case 0:
                    return pick(takes);
                case 1:
                    return junk;
                case 2:
                    return hash & 0x6000 ? 0u : hash;
                default: {
                    const uint32_t m = pick(quiet);
                    return m & 0x6000 ? 0u : m;
                }
            }
        };
        uint16_t k1 = static_cast<uint16_t>(killer());
        uint16_t k2 = static_cast<uint16_t>(killer());
        if (k2 == k1) k2 = 0;  // the search never keeps one move as both killers

        // A hash move that fails the validity test is skipped among the captures too (a king taking a defended
        // piece is generated but never valid).
        if (hash && !valid(hash) && expected.count(hash)) expected.erase(expected.find(hash));

        next_record record;
        start(record, picker_full, hash);
        record.killer_1 = k1;
        record.killer_2 = k2;
        const std::vector<handed> out = run(record);

        std::multiset<uint32_t> returned;
        for (const handed& h : out) returned.insert(h.word & move_code_mask);
        if (returned != expected) {
            std::vector<uint32_t> extra, missing;
            std::set_difference(returned.begin(), returned.end(), expected.begin(), expected.end(),
                                std::back_inserter(extra));
            std::set_difference(expected.begin(), expected.end(), returned.begin(), returned.end(),
                                std::back_inserter(missing));
            for (uint32_t m : extra) ADD_FAILURE() << "extra " << m << " piece " << int(s.board[move_from(m)]);
            for (uint32_t m : missing) ADD_FAILURE() << "missing " << m << " piece " << int(s.board[move_from(m)]);
            FAIL() << "hash " << hash << " killers " << k1 << " " << k2;
        }

        if (hash && valid(hash)) {
            EXPECT_EQ(out.front().word, hash);
            EXPECT_EQ(out.front().stage, 1);
        }
        int32_t last_stage = 0;
        for (const handed& h : out) {
            EXPECT_GE(h.stage, last_stage);
            last_stage = h.stage;
            const uint32_t m = h.word & move_code_mask;
            switch (h.stage) {
                case 1:
                    EXPECT_EQ(m, hash);
                    break;
                case 2:
                    EXPECT_TRUE((h.word & 0x300000) || keeps(m));
                    break;
                case 3:
                    EXPECT_EQ(m, k1);
                    break;
                case 4:
                    EXPECT_EQ(m, k2);
                    break;
                case 5:
                    EXPECT_TRUE(m != hash && m != k1 && m != k2);
                    break;
                case 6:
                    EXPECT_TRUE(!(h.word & 0x300000) && !keeps(m));
                    break;
                default:
                    ADD_FAILURE() << "stage " << h.stage;
            }
            if (h.stage == 3 || h.stage == 4) {
                EXPECT_EQ(s.board[move_to(m)], 0);
            }
        }
        expect_descending(out, [](const handed& h) { return h.stage == 2; });
        expect_descending(out, [](const handed& h) { return h.stage == 5; });
        expect_descending(out, [](const handed& h) { return h.stage == 6; });
    }
    EXPECT_GT(positions, 1000);
}

// Reduced program without their pawns as targets: captures of the targets (and en passant and promotions,
// which the capture generator always offers), then moves that give check.
TEST(Picker, ReducedProgramOffersTargetCapturesAndChecks) {
    int checks = 0;
    for (const fen_state& s : random_positions(1500, 33)) {
        load(s);
        if (in_check()) continue;
        const bitboard targets =
            their_pieces() & ~game_board().position.bitboard[game_board().position.white_to_move ? 9 : 1];
        const std::vector<move_entry> captures = generate(true, targets);
        next_record record;
        start(record, picker_reduced, 0, targets);
        const std::vector<handed> out = run(record);
        std::vector<move_entry> captured;
        for (const handed& h : out) {
            const uint32_t m = h.word & move_code_mask;
            if (h.stage == 9) {
                captured.push_back(h.word);
                const int special = move_special_of(m);
                EXPECT_TRUE(((targets >> move_to(m)) & 1) || special == special_en_passant ||
                            special >= special_promote_knight);
                continue;
            }
            ASSERT_EQ(h.stage, 10);
            load(play(s, m));
            EXPECT_TRUE(in_check());
            load(s);
            ++checks;
        }
        std::vector<move_entry> sorted = captures;
        std::sort(sorted.rbegin(), sorted.rend());
        EXPECT_EQ(captured, sorted);
    }
    EXPECT_GT(checks, 100);
}

// A queen that takes a defended pawn comes last, after every quiet move, as a deferred capture; a pawn that
// takes a queen comes first, exchange test or not.
TEST(Picker, LosingCaptureIsDeferredToTheEnd) {
    for (const bool mirrored : {false, true}) {
        const fen_state white = parse_fen("4k3/8/2p5/3p4/4q3/3P4/Q7/K7 w - -");
        load(mirrored ? mirror(white) : white);
        next_record record;
        start(record, picker_full, 0);
        const std::vector<handed> out = run(record);
        ASSERT_GE(out.size(), 3u);
        const uint32_t queen_takes_pawn = make_move(8, 35), pawn_takes_queen = make_move(19, 28);
        EXPECT_EQ(out.front().word & move_code_mask, mirrored ? mirror_move(pawn_takes_queen) : pawn_takes_queen);
        EXPECT_EQ(out.back().word & move_code_mask, mirrored ? mirror_move(queen_takes_pawn) : queen_takes_pawn);
        EXPECT_EQ(out.back().stage, picker_deferred);
        EXPECT_EQ(out[out.size() - 2].stage, picker_quiet);
    }
}

// A capture history moves captures of the same kind of man past each other, but not far enough to put a
// pawn's capture ahead of a queen's.
TEST(Picker, CaptureHistoryReordersWithinItsSteps) {
    for (const bool mirrored : {false, true}) {
        const fen_state white = parse_fen("4k3/8/8/2p1p3/8/1q1N4/P7/7K w - -");
        load(mirrored ? mirror(white) : white);
        const auto own = [&](uint32_t m) { return mirrored ? mirror_move(m) : m; };
        const uint32_t takes_c5 = own(make_move(19, 34)), takes_e5 = own(make_move(19, 36));
        const uint32_t takes_queen = own(make_move(8, 17));
        static int16_t history[16 * 64 * 8];
        std::fill(std::begin(history), std::end(history), int16_t{0});
        const auto entry = [&](uint32_t m) -> int16_t& {
            const int from = move_from(m), to = move_to(m);
            return history[(game_board().position.board[from] * 64 + to) * 8 + (game_board().position.board[to] & 7)];
        };
        entry(takes_c5) = -16384;
        entry(takes_e5) = 8192;
        entry(takes_queen) = -16384;
        next_record record;
        start(record, picker_full, 0);
        record.capture_history = history;
        record.capture_history_unit = 4096;
        const std::vector<handed> out = run(record);
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out[0].word & move_code_mask, takes_queen);
        EXPECT_EQ(out[1].word & move_code_mask, takes_e5);
        EXPECT_EQ(out[2].word & move_code_mask, takes_c5);
        // The other way round, the knight's captures change places.
        entry(takes_c5) = 8192;
        entry(takes_e5) = -8192;
        start(record, picker_full, 0);
        const std::vector<handed> again = run(record);
        EXPECT_EQ(again[1].word & move_code_mask, takes_c5);
        EXPECT_EQ(again[2].word & move_code_mask, takes_e5);
    }
}

// Queens on every light square next to pawns on the dark ones, each pawn backed by two more: far more losing
// captures than a node usually sees, and every one of them still comes back, after the quiet moves.
TEST(Picker, EveryDeferredCaptureComesBackFromACrowdedBoard) {
    fen_state s;
    for (int sq = 0; sq < 64; ++sq) {
        const bool dark = (dark_squares >> sq) & 1;
        if (!dark)
            s.board[sq] = white_queen;
        else if (rank_of(sq) >= 1 && rank_of(sq) <= 6)
            s.board[sq] = black_pawn;
    }
    s.board[make_square(1, 0)] = white_king;
    s.board[make_square(7, 7)] = black_king;
    load(s);
    std::multiset<uint32_t> expected;
    for (move_entry w : generate(true, their_pieces())) expected.insert(w & move_code_mask);
    for (move_entry w : generate(false, 0)) expected.insert(w & move_code_mask);
    next_record record;
    start(record, picker_full, 0);
    const std::vector<handed> out = run(record);
    std::multiset<uint32_t> returned;
    size_t deferred = 0;
    for (const handed& h : out) {
        returned.insert(h.word & move_code_mask);
        deferred += h.stage == picker_deferred;
    }
    EXPECT_EQ(returned, expected);
    EXPECT_GT(deferred, 64u);
}

// Low-depth program: all captures, then the quiet checks in list order, then the gain moves at or above the
// threshold, best first.
TEST(Picker, LowDepthProgramEndsWithGainMovesAtOrAboveThreshold) {
    std::mt19937 random(9);
    for (int i = 0; i < positional_gain_size; ++i)
        engine_worker().eval.gains.value[i] = static_cast<int16_t>(int(random() % 81) - 40);
    int gained = 0;
    for (const fen_state& s : random_positions(600, 41)) {
        load(s);
        if (in_check()) continue;
        const int threshold = int(random() % 41) - 20;
        const std::vector<move_entry> captures = generate(true, their_pieces());
        next_record record;
        start(record, picker_low_depth, 0, 0, threshold);
        const std::vector<handed> out = run(record);
        size_t i = 0;
        for (; i < out.size() && out[i].stage == 14; ++i) {
        }
        EXPECT_EQ(i, captures.size());
        for (; i < out.size() && out[i].stage == 15; ++i) {
            load(play(s, out[i].word));
            EXPECT_TRUE(in_check());
            load(s);
        }
        move_entry last = ~0u;
        for (; i < out.size(); ++i) {
            ASSERT_EQ(out[i].stage, picker_gain_moves);
            const move_entry w = out[i].word;
            const int entry = static_cast<int16_t>(w >> 16);
            EXPECT_GE(entry, threshold);
            EXPECT_EQ(entry, engine_worker().eval.gains.slot(s.board[move_from(w)], w));
            EXPECT_EQ(s.board[move_to(w)], 0);
            EXPECT_LE(w, last);
            last = w;
            ++gained;
        }
    }
    engine_worker().eval.gains.clear();
    EXPECT_GT(gained, 1000);
}

}  // namespace
