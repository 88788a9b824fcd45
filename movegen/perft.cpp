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

// Pseudo-legal moves of the side to move, as the search takes them: evasions in check, else captures then quiets.
template <Color Us>
move_entry* generate_all(move_entry* list) {
    if (checks_taken<Us>(*DYNAMIC)) return evasion_moves<Us>(list, ~bitboard{0});
    list = capture_moves<Us>(list, POSITION.bitboard[colour_traits<Us>::enemy]);
    return ordinary_moves<Us>(list);
}

// Leaf count below each legal move at the given depth; `report`, if given, hears each move with its count.
template <Color Us>
uint64_t count(int depth, void (*report)(uint16_t, uint64_t, void*) = nullptr, void* context = nullptr) {
    move_entry list[move_list_any_size];
    generate_all<Us>(list);
    uint64_t total = 0;
    for (const move_entry* entry = list; *entry; ++entry) {
        const uint16_t move = *entry & move_code_mask;
        if (!make_legal<Us>(move)) continue;
        const uint64_t nodes = depth > 1 ? count<colour_traits<Us>::them>(depth - 1) : 1;
        cancel_move<Us>(move);
        if (report) report(move, nodes, context);
        total += nodes;
    }
    return total;
}

}  // namespace

uint64_t perft_divide(int depth, void (*report)(uint16_t, uint64_t, void*), void* context) {
    if (depth <= 0) return 1;
    mobility();
    return POSITION.white_to_move ? count<White>(depth, report, context) : count<Black>(depth, report, context);
}

uint64_t perft(int depth) { return perft_divide(depth, nullptr, nullptr); }

}  // namespace velkoro
