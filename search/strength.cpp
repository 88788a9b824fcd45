// Limited playing strength: a node budget from the level's table, several root lines, and a choice among them
// weighted by their scores, so that a weaker level misses what lies deeper rather than giving pieces away.
#include "search/strength.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "search/control.h"
#include "search/limits.h"
#include "search/strength_table.h"
#include "search/worker.h"

namespace velkoro {

namespace {

// Below this level the root weighs several lines; from it on it plays its best one.
constexpr int32_t spread_zero_elo = 2400;
// The spread at the lowest level, in centipawns; it shrinks with the square of the distance to spread_zero_elo.
// Shrinking linearly, 2000 kept a spread of 58 and stayed 176 Elo below its mark at 240000 nodes: the choice,
// not the depth, made the level.
constexpr int32_t spread_lowest = 120;
constexpr int weighed_lines = strength_weighed_lines;
// No line more than this many spreads below the best is played: a level drifts, it does not throw games away.
constexpr int32_t loss_cap_spreads = 3;

// The pause takes this share of the normal allocation at the lowest level and at the highest, linear between:
// a weaker player moves sooner, a stronger one uses more of the clock. A move's own factor, from the seed and
// the position, spreads it from half to one and a half times that, never beyond the allocation; a forced move
// (the only legal one) takes a tenth of it.
constexpr double pause_share_lowest = 0.5;
constexpr double pause_share_highest = 0.9;
constexpr double pause_forced_share = 0.1;

// A well-mixed 64-bit value of the seed and the position.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

uint64_t table_nodes(int32_t elo) {
    const auto last = std::end(strength_table) - 1;
    if (elo <= strength_table[0].elo) return strength_table[0].nodes;
    if (elo >= last->elo) return last->nodes;
    const strength_anchor* high = std::begin(strength_table);
    while (high->elo < elo) ++high;
    const strength_anchor* low = high - 1;
    const double t = static_cast<double>(elo - low->elo) / static_cast<double>(high->elo - low->elo);
    const double logs =
        std::log(static_cast<double>(low->nodes)) * (1 - t) + std::log(static_cast<double>(high->nodes)) * t;
    return static_cast<uint64_t>(std::llround(std::exp(logs)));
}

}  // namespace

strength_settings strength_for(int32_t elo) {
    elo = std::clamp(elo, strength_elo_minimum, strength_elo_maximum);
    const int64_t below = std::max(spread_zero_elo - elo, 0);
    constexpr int64_t span = spread_zero_elo - strength_elo_minimum;
    const auto spread = static_cast<int32_t>(spread_lowest * below * below / (span * span));
    return {table_nodes(elo), spread > 0 ? weighed_lines : 1, spread};
}

void strength_limit(search_worker& w, int32_t elo, uint64_t seed) {
    const strength_settings settings = strength_for(elo);
    strength_state& state = w.strength;
    state = strength_state{};
    state.limited = true;
    state.lines = settings.lines;
    state.spread = settings.spread;
    state.seed = seed;
    state.elo = elo;
    uint64_t& nodes = w.limits.nodes;
    nodes = nodes ? std::min(nodes, settings.nodes) : settings.nodes;
}

void strength_iteration_end(search_worker& w) {
    strength_state& state = w.strength;
    const root_state& root = w.root;
    if (!state.limited) return;
    state.count = std::min(root.root_line_count, weighed_lines);
    std::copy_n(root.root_lines, state.count, state.lines_found);
    // One line searched: the best move of the iteration is the line.
    if (root.root_line_count <= 1) {
        state.count = 1;
        state.lines_found[0] = {static_cast<uint32_t>(root.root_move), root.root_value, root.root_hole, 0};
    }
}

void strength_pause_plan(search_worker& w, int64_t allocation) {
    strength_state& state = w.strength;
    if (state.limited) state.pause_allocation = std::max<int64_t>(allocation, 0);
}

void strength_pause(search_worker& w) {
    strength_state& state = w.strength;
    if (!state.limited || state.pause_allocation == 0) return;
    const double level =
        static_cast<double>(std::clamp(state.elo, strength_elo_minimum, strength_elo_maximum) - strength_elo_minimum) /
        (strength_elo_maximum - strength_elo_minimum);
    const double share = pause_share_lowest + (pause_share_highest - pause_share_lowest) * level;
    // Another draw than the choice's, so that the time a move takes says nothing of which line was played.
    const uint64_t draw = mix(mix(state.seed) ^ w.board.dynamic_initial[1].key);
    const double spread = 0.5 + static_cast<double>(draw >> 11) * 0x1.0p-53;
    const uint32_t* const list = w.root.ROOT_LIST_MOVE;
    const bool forced = list[0] != 0 && list[1] == 0;
    const double factor = forced ? pause_forced_share : std::min(share * spread, 1.0);
    const int64_t until = static_cast<int64_t>(factor * static_cast<double>(state.pause_allocation));
    const int64_t since = w.limits.clock_uci;
    state.pausing = true;
    try {
        // Each wait ends when a line comes or the pause is over.
        for (int64_t left = until - (clock_() - since); left > 0; left = until - (clock_() - since))
            w.listener->wait_input(left);
    } catch (const search_abort&) {
        state.pausing = false;
        throw;
    }
    state.pausing = false;
}

void strength_choose(search_worker& w) {
    const strength_state& state = w.strength;
    root_state& root = w.root;
    if (!state.limited || state.count == 0 || state.spread == 0) return;
    const root_line* lines = state.lines_found;
    const int32_t best = lines[0].value;
    // A mate found is played, and a line that is mated is never chosen over one that is not.
    if (best > score_mate_zone) return;
    double weights[weighed_lines];
    double total = 0;
    for (int i = 0; i < state.count; ++i) {
        const int32_t loss = best - lines[i].value;
        const bool playable = lines[i].move != 0 && loss <= loss_cap_spreads * state.spread;
        weights[i] = playable ? std::exp(-static_cast<double>(loss) / state.spread) : 0.0;
        total += weights[i];
    }
    const uint64_t draw = mix(state.seed ^ mix(w.board.dynamic_initial[1].key));
    double point = static_cast<double>(draw >> 11) * 0x1.0p-53 * total;
    int chosen = 0;
    for (int i = 0; i < state.count; ++i) {
        if (weights[i] == 0) continue;
        chosen = i;
        if (point < weights[i]) break;
        point -= weights[i];
    }
    if (static_cast<uint32_t>(root.root_move) != lines[chosen].move) root.ponder_move = 0;
    root.root_move = static_cast<int32_t>(lines[chosen].move);
    root.root_value = lines[chosen].value;
    root.root_bound = 0;
}

}  // namespace velkoro
