// Move-path counting: generate as the search does, make each move with the legality test, which fills the
// attack maps the next generation reads.
#include "movegen/perft.h"

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "movegen/generators.h"
#include "movegen/legal.h"

namespace velkoro {

namespace {

// Leaf count below each legal move at the given depth; `report`, if given, hears each move with its count. The
// moves come as the search takes them: evasions in check, else captures then quiet moves.
template <Color Us>
uint64_t count(board_state& b, int depth, void (*report)(uint16_t, uint64_t, void*) = nullptr,
               void* context = nullptr) {
    move_entry list[move_list_any_size];
    all_moves<Us>(b, list, checks_taken<Us>(*b.current) != 0);
    uint64_t total = 0;
    for (const move_entry* entry = list; *entry; ++entry) {
        const uint16_t move = *entry & move_code_mask;
        if (!make_legal<Us>(b, move)) continue;
        const uint64_t nodes = depth > 1 ? count<colour_traits<Us>::them>(b, depth - 1) : 1;
        cancel_move<Us>(b, move);
        if (report) report(move, nodes, context);
        total += nodes;
    }
    return total;
}

}  // namespace

uint64_t perft_divide(board_state& b, int depth, void (*report)(uint16_t, uint64_t, void*), void* context) {
    if (depth <= 0) return 1;
    mobility(b);
    return b.position.white_to_move ? count<White>(b, depth, report, context) : count<Black>(b, depth, report, context);
}

uint64_t perft(board_state& b, int depth) { return perft_divide(b, depth, nullptr, nullptr); }

}  // namespace velkoro
