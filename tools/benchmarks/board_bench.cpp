// Micro-benchmarks of the board kernels: a make/unmake pair and the attack maps.
#include <benchmark/benchmark.h>

#include <cstring>

#include "board/geometry.h"
#include "board/make.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/attacks.h"
#include "eval/psqt.h"
#include "protocol/startup.h"

namespace {

using namespace velkoro;

// A busy middlegame: both sides castled, pieces out, open lines.
void set_middlegame() {
    engine_initialization();
    static constexpr const char* rows[8] = {"R....RK.", ".PP.QPPP", "P.NP.N..", "..B.P.b.",
                                            "..b.p.B.", "p.np.n..", ".pp.qppp", "r....rk."};
    static constexpr char letters[] = ".PNKBBRQ.pnkbbrq";
    memset(POSITION.board, 0, sizeof POSITION.board);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            char c = rows[rank][file];
            int s = make_square(file, rank), code = 0;
            for (int i = 1; i < 16 && c != '.'; ++i)
                if (letters[i] == c) {
                    code = i;
                    break;
                }
            if ((code & 7) == white_bishop_light && ((dark_squares >> s) & 1)) ++code;
            POSITION.board[s] = static_cast<uint8_t>(code);
        }
    memset(dynamic_initial, 0, 4 * sizeof(dynamic_record));
    DYNAMIC = dynamic_initial;
    stack_height = 0;
    POSITION.white_to_move = 1;
    bitboard_initialization();
}

void make_unmake_pair(benchmark::State& state) {
    set_middlegame();
    const uint16_t moves[] = {make_move(make_square(5, 2), make_square(7, 3)),   // Nf3-h4
                              make_move(make_square(6, 3), make_square(5, 5)),   // Bg4xf6
                              make_move(make_square(4, 1), make_square(4, 2)),   // Qe2-e3
                              make_move(make_square(6, 0), make_square(7, 0))};  // Kg1-h1
    size_t i = 0;
    for (auto _ : state) {
        uint16_t move = moves[i++ & 3];
        do_white(move);
        cancel_white(move);
        benchmark::DoNotOptimize(DYNAMIC);
    }
}
BENCHMARK(make_unmake_pair);

void attack_maps(benchmark::State& state) {
    set_middlegame();
    for (auto _ : state) benchmark::DoNotOptimize(mobility());
}
BENCHMARK(attack_maps);

}  // namespace
