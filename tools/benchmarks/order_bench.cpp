// Micro-benchmarks of move ordering: the exchange test, the quiet-check generator and a full picker run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "board/geometry.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/psqt.h"
#include "movegen/check_quiet.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "protocol/startup.h"

namespace {

using namespace velkoro;

// A crowded middlegame with pins, castling and en passant-free tension, White to move.
void set_tactical_position() {
    engine_initialization();
    static constexpr const char* placement = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R";
    static constexpr char letters[] = ".PNKBBRQ.pnkbbrq";
    memset(POSITION.board, 0, sizeof POSITION.board);
    int rank = 7, file = 0;
    for (const char* c = placement; *c; ++c) {
        if (*c == '/') {
            --rank;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else {
            const int s = make_square(file++, rank);
            int code = 0;
            for (int i = 1; i < 16; ++i)
                if (letters[i] == *c) {
                    code = i;
                    break;
                }
            if ((code & 7) == white_bishop_light && ((dark_squares >> s) & 1)) ++code;
            POSITION.board[s] = static_cast<uint8_t>(code);
        }
    }
    memset(dynamic_initial, 0, 4 * sizeof(dynamic_record));
    DYNAMIC = dynamic_initial;
    stack_height = 0;
    DYNAMIC->castle = 15;
    POSITION.white_to_move = 1;
    bitboard_initialization();
}

// Every move of the position that the search would hand to the exchange test: quiet moves and captures that
// lose by piece value.
std::vector<uint32_t> exchange_questions() {
    move_entry list[move_list_any_size];
    move_entry* end = ordinary_white(capture_white(list, POSITION.bitboard[8]));
    std::vector<uint32_t> moves;
    for (move_entry* w = list; w != end; ++w) {
        const uint32_t m = *w & move_code_mask;
        if (value[POSITION.board[move_from(m)]] - value[POSITION.board[move_to(m)]] > 60) moves.push_back(m);
    }
    return moves;
}

void exchange_test(benchmark::State& state) {
    set_tactical_position();
    const std::vector<uint32_t> moves = exchange_questions();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(see_white(moves[i]));
        if (++i == moves.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(exchange_test);

void quiet_checks(benchmark::State& state) {
    set_tactical_position();
    move_entry list[picker_room];
    for (auto _ : state) benchmark::DoNotOptimize(check_quiet_white(list, POSITION.bitboard[8]));
}
BENCHMARK(quiet_checks);

// One node's whole move order without a cut-off: hash move, captures, killers, quiet moves, deferred captures.
void full_picker_run(benchmark::State& state) {
    set_tactical_position();
    DYNAMIC->killer_1 = make_move(make_square(0, 1), make_square(0, 2));   // a2a3
    DYNAMIC->killer_2 = make_move(make_square(6, 1), make_square(6, 3));   // g2g4
    const int32_t hash = make_move(make_square(4, 4), make_square(5, 6));  // e5xf7
    next_record record;
    int handed = 0;
    for (auto _ : state) {
        record.stage = picker_full;
        record.hash_move = hash;
        record.index = 0;
        record.bad_count = 0;
        handed = 0;
        while (next_white(record)) ++handed;
        benchmark::ClobberMemory();
    }
    state.counters["moves"] = handed;
}
BENCHMARK(full_picker_run);

}  // namespace
