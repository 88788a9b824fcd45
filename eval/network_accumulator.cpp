// The accumulator: hidden-layer sums of both perspectives, from scratch or by the pieces a move changes, and
// the board's cache that makes a king's move into another bucket cost only the board's difference.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "eval/network.h"
#include "eval/network_simd.h"

namespace velkoro {

namespace {

// Keeps the hidden-layer sums of each perspective current in three ways: the bias plus one row per
// piece, an earlier accumulator plus and minus a move's rows, or cached sums corrected on the
// squares that differ. Catching up walks back through the records to a computed one and fills
// forward from it, or starts from the board when the king's view changed on the way. All of these
// end in sum_rows, whose template flag picks the plain or the fast loops. They read the global
// NETWORK, and accumulator_cache_fit empties a cache filled under an earlier network.
constexpr Color perspectives[2] = {White, Black};

// The bucket selects the set of rows, and flip is XORed into the feature index, so a flip of 0
// leaves the index as it is.
const int16_t* row_of(Color perspective, network_view view, int piece, int square) {
    return NETWORK.feature_row(view.bucket, network_feature(perspective, piece, square) ^ view.flip);
}

// The rows a delta adds and subtracts for one perspective.
struct rows {
    // Two of each cover any chess move: castling adds and removes a king and a rook, and a capture
    // removes the mover and its victim.
    const int16_t* added[2];
    const int16_t* removed[2];
    int added_count, removed_count;
};
rows rows_of(const network_delta& delta, Color perspective, network_view view) {
    rows r{};
    r.added_count = delta.added_count;
    r.removed_count = delta.removed_count;
    // The counts must not exceed 2, the room in the arrays; entries past a count stay null and are
    // not read.
    for (int i = 0; i < r.added_count; ++i)
        r.added[i] = row_of(perspective, view, delta.added[i].piece, delta.added[i].square);
    for (int i = 0; i < r.removed_count; ++i)
        r.removed[i] = row_of(perspective, view, delta.removed[i].piece, delta.removed[i].square);
    return r;
}

// The feature rows of the pieces on the board for one perspective; returns how many.
int board_rows(const uint8_t board[64], Color perspective, network_view view, const int16_t* out[64]) {
    int count = 0;
    // Empty squares give no row, so the count is the number of pieces and cannot pass the 64
    // places of out.
    for (int square = 0; square < 64; ++square)
        if (piece_kind(board[square]) != 0) out[count++] = row_of(perspective, view, board[square], square);
    return count;
}

int king_square(const uint8_t board[64], Color colour) {
    const uint8_t* at = std::find(board, board + 64, colour == White ? white_king : black_king);
    // A board without that king gives square 0, which keeps the result a valid square for the view
    // lookup.
    return at == board + 64 ? 0 : static_cast<int>(at - board);
}

// Sums wrap as int16 would: the loader's bounds keep real boards away from it, and both paths agree anyway.
int16_t wrap(int value) { return static_cast<int16_t>(value); }

// out = start + the added rows - the removed rows, in plain C++: one pass per row, loops the compiler
// vectorises for whatever the target has.
void sum_rows_plain(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
                    int removed_count, int16_t* out) {
    const int hidden = NETWORK.hidden;
    // The cache sums in place with out equal to start, where there is nothing to copy.
    if (out != start) std::copy_n(start, hidden, out);
    // The addition is done in int and then cut to 16 bits: 32767 + 1 becomes -32768. The order of
    // the rows therefore cannot change the result.
    for (int a = 0; a < added_count; ++a)
        for (int i = 0; i < hidden; ++i) out[i] = wrap(out[i] + added[a][i]);
    for (int s = 0; s < removed_count; ++s)
        for (int i = 0; i < hidden; ++i) out[i] = wrap(out[i] - removed[s][i]);
}

#if defined(VELKORO_NETWORK_SIMD)
constexpr int held = 8;  // registers summed at once
// Each hidden size must be a whole number of blocks, or the last block would read and write past
// the end of the row. With 16 lanes a block is 128 values, and 256 takes two.
static_assert(std::all_of(std::begin(network_hidden_sizes), std::end(network_hidden_sizes),
                          [](int h) { return h % (simd::lanes * held) == 0; }));

// The same with the hidden size known to the compiler, a block of registers at a time: each row is read once
// and the sums stay in registers until the block is done.
template <int Hidden>
void sum_rows_vector(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
                     int removed_count, int16_t* out) {
    using namespace simd;
    for (int base = 0; base < Hidden; base += lanes * held) {
        vec sum[held];
        // A block is loaded completely before it is stored, and no later block looks at it again,
        // so start and out may be the same array.
        for (int r = 0; r < held; ++r) sum[r] = load(start + base + r * lanes);
        for (int i = 0; i < added_count; ++i)
            for (int r = 0; r < held; ++r) sum[r] = add16(sum[r], load(added[i] + base + r * lanes));
        for (int i = 0; i < removed_count; ++i)
            for (int r = 0; r < held; ++r) sum[r] = sub16(sum[r], load(removed[i] + base + r * lanes));
        for (int r = 0; r < held; ++r) store(out + base + r * lanes, sum[r]);
    }
}

void sum_rows_fast(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
                   int removed_count, int16_t* out) {
    // The size at run time picks the instance compiled for it. There is no default, so a size
    // added to network_hidden_sizes needs its case here, or out would stay unwritten.
    switch (NETWORK.hidden) {
        case 256:
            return sum_rows_vector<256>(start, added, added_count, removed, removed_count, out);
        case 512:
            return sum_rows_vector<512>(start, added, added_count, removed, removed_count, out);
        case 768:
            return sum_rows_vector<768>(start, added, added_count, removed, removed_count, out);
        case 1024:
            return sum_rows_vector<1024>(start, added, added_count, removed, removed_count, out);
    }
}
#else
void sum_rows_fast(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
                   int removed_count, int16_t* out) {
    sum_rows_plain(start, added, added_count, removed, removed_count, out);
}
#endif

template <bool Plain>
void sum_rows(const int16_t* start, const int16_t* const* added, int added_count, const int16_t* const* removed,
              int removed_count, int16_t* out) {
    (Plain ? sum_rows_plain : sum_rows_fast)(start, added, added_count, removed, removed_count, out);
}

// One perspective's sums for the board through the cache.
template <bool Plain>
void refresh_by_difference(int16_t* out, Color perspective, network_view view, const uint8_t board[64],
                           accumulator_cache& cache) {
    // Must come first: it sets cache.views and sizes the arrays that the slot below indexes.
    accumulator_cache_fit(cache);
    const int hidden = NETWORK.hidden;
    // One slot per perspective, bucket and flip. With 4 king buckets views is 8, so perspective 1,
    // bucket 3, flipped is 8 + 6 + 1 = 15, the last of 16.
    const size_t slot = static_cast<size_t>(perspective * cache.views + 2 * view.bucket + (view.flip ? 1 : 0));
    int16_t* sums = cache.sums.data() + slot * static_cast<size_t>(hidden);
    uint8_t* seen = cache.seen[slot].data();
    // An unused slot starts as an empty board, whose sums are the bias alone; the loop below then
    // counts every piece as added.
    if (!cache.valid[slot]) {
        std::copy_n(NETWORK.feature_bias.data(), hidden, sums);
        std::fill_n(seen, 64, 0);
        cache.valid[slot] = 1;
    }
    const int16_t* added[64];
    const int16_t* removed[64];
    int added_count = 0, removed_count = 0;
    for (int square = 0; square < 64; ++square) {
        // Any code without a piece kind is stored as 0, so two empty squares compare equal.
        const uint8_t now = piece_kind(board[square]) ? board[square] : 0;
        if (seen[square] == now) continue;
        // A square whose piece was replaced goes into both lists: the old piece's row out, the new
        // one's in.
        if (seen[square]) removed[removed_count++] = row_of(perspective, view, seen[square], square);
        if (now) added[added_count++] = row_of(perspective, view, now, square);
        // The slot's board and its sums must change together, since the next call trusts seen to
        // describe sums exactly.
        seen[square] = now;
    }
    sum_rows<Plain>(sums, added, added_count, removed, removed_count, sums);
    std::copy_n(sums, hidden, out);
}

// Builds both perspectives from the bias and the board alone, using neither the cache nor an
// earlier accumulator.
template <bool Plain>
void refresh(network_accumulator& accumulator, const uint8_t board[64]) {
    for (Color p : perspectives) {
        const int king = king_square(board, p);
        const int16_t* features[64];
        const int count = board_rows(board, p, network_view_of(p, king), features);
        sum_rows<Plain>(NETWORK.feature_bias.data(), features, count, nullptr, 0, accumulator.values[p]);
        accumulator.king[p] = static_cast<uint8_t>(king);
        accumulator.computed[p] = 1;
    }
}

template <bool Plain>
void update(const network_accumulator& previous, network_accumulator& next, const network_delta& delta,
            const uint8_t board[64], accumulator_cache& cache) {
    // Without king buckets every square has the one view, and the kings need no watching.
    if (!NETWORK.king_views()) [[likely]] {
        for (Color p : perspectives) {
            // The king squares are neither read nor written on this path, so next.king keeps
            // whatever it held.
            const rows r = rows_of(delta, p, network_view{0, 0});
            sum_rows<Plain>(previous.values[p], r.added, r.added_count, r.removed, r.removed_count, next.values[p]);
            next.computed[p] = 1;
        }
        return;
    }
    for (Color p : perspectives) {
        const int before = previous.king[p];
        int king = before;
        // A king's move lists the king among the added pieces, so its new square is found there;
        // otherwise it stays where previous had it.
        for (int i = 0; i < delta.added_count; ++i)
            if (delta.added[i].piece == (p == White ? white_king : black_king)) king = delta.added[i].square;
        const network_view view = network_view_of(p, king);
        // A new view changes the row of every piece, so the delta cannot bridge it. The board is
        // used instead, and must already show the position after the move.
        if (NETWORK.king_views() && !(view == network_view_of(p, before))) {
            refresh_by_difference<Plain>(next.values[p], p, view, board, cache);
        } else {
            const rows r = rows_of(delta, p, view);
            sum_rows<Plain>(previous.values[p], r.added, r.added_count, r.removed, r.removed_count, next.values[p]);
        }
        next.king[p] = static_cast<uint8_t>(king);
        next.computed[p] = 1;
    }
}

// The own king's square after a move, given the one before.
int king_after(const network_delta& delta, Color perspective, int before) {
    const int own_king = perspective == White ? white_king : black_king;
    for (int i = 0; i < delta.added_count; ++i)
        if (delta.added[i].piece == own_king) return delta.added[i].square;
    return before;
}

// The move moved the perspective's own king into another view of the board.
bool changes_view(const network_delta& delta, Color perspective) {
    const int own_king = perspective == White ? white_king : black_king;
    // The old square comes from the delta and not from a record's king, because the records walked
    // over are not computed yet.
    for (int i = 0; i < delta.removed_count; ++i)
        if (delta.removed[i].piece == own_king)
            return !(network_view_of(perspective, delta.removed[i].square) ==
                     network_view_of(perspective, king_after(delta, perspective, delta.removed[i].square)));
    return false;
}

void catch_up(network_accumulator* records, int here, const uint8_t board[64], accumulator_cache& cache) {
    network_accumulator& target = records[here];
    const bool views = NETWORK.king_views();
    for (Color p : perspectives) {
        // The perspectives are tracked apart: one may be ready while the other still has to be
        // caught up.
        if (target.computed[p]) continue;
        int base = here;
        bool afresh = false;
        while (!records[base].computed[p]) {
            // A record's delta leads into it from the one before, so a change of view there makes
            // everything earlier useless, and record 0 has nothing before it. With here = 5 and
            // record 2 computed, base goes 5, 4, 3, 2; if record 4 changed the view, it stops at 4
            // and starts afresh.
            if ((views && changes_view(records[base].delta, p)) || base == 0) {
                afresh = true;
                break;
            }
            --base;
        }
        if (afresh) {
            // Nothing to start from on this side of the last change of view: the board itself, through the cache.
            const int king = king_square(board, p);
            const network_view view = network_view_of(p, king);
            if (views) {
                refresh_by_difference<false>(target.values[p], p, view, board, cache);
            } else {
                const int16_t* features[64];
                const int count = board_rows(board, p, view, features);
                sum_rows<false>(NETWORK.feature_bias.data(), features, count, nullptr, 0, target.values[p]);
            }
            // Only the target is filled on this path; the uncomputed records before it stay
            // uncomputed.
            target.king[p] = static_cast<uint8_t>(king);
            target.computed[p] = 1;
            continue;
        }
        // One view all the way: the king's, as it stood at the base.
        const network_view view = views ? network_view_of(p, records[base].king[p]) : network_view{0, 0};
        // Each record builds on the one just before it, so the order matters. The ones in between
        // are marked computed too, and later calls can start from them.
        for (int i = base + 1; i <= here; ++i) {
            const network_delta& delta = records[i].delta;
            const rows r = rows_of(delta, p, view);
            sum_rows<false>(records[i - 1].values[p], r.added, r.added_count, r.removed, r.removed_count,
                            records[i].values[p]);
            // The king may have moved within its view, and a later call takes the view from this
            // square.
            if (views) records[i].king[p] = static_cast<uint8_t>(king_after(delta, p, records[i - 1].king[p]));
            records[i].computed[p] = 1;
        }
    }
}

}  // namespace

void accumulator_cache_fit(accumulator_cache& cache) {
    // Nothing to do while the same network is loaded, which makes the call cheap enough for every
    // refresh.
    if (cache.generation == network_generation) return;
    cache.generation = network_generation;
    // Each bucket counts twice, plain and flipped; the slots double that again for the two
    // perspectives.
    cache.views = 2 * NETWORK.king_buckets;
    const size_t slots = size_t{2} * static_cast<size_t>(cache.views);
    cache.sums.assign(slots * static_cast<size_t>(NETWORK.hidden), 0);
    cache.seen.assign(slots, {});
    // With all slots invalid, each is restarted from the new network's bias when first used.
    cache.valid.assign(slots, 0);
}

void accumulator_refresh_plain(network_accumulator& accumulator, const uint8_t board[64]) {
    refresh<true>(accumulator, board);
}

// The cache may be shared with accumulator_update, as both leave the same sums in it.
void accumulator_update_plain(const network_accumulator& previous, network_accumulator& next,
                              const network_delta& delta, const uint8_t board[64], accumulator_cache& cache) {
    update<true>(previous, next, delta, board, cache);
}

void accumulator_refresh(network_accumulator& accumulator, const uint8_t board[64]) {
    refresh<false>(accumulator, board);
}

// previous must be computed for both perspectives, and board is the position after delta.
void accumulator_update(const network_accumulator& previous, network_accumulator& next, const network_delta& delta,
                        const uint8_t board[64], accumulator_cache& cache) {
    update<false>(previous, next, delta, board, cache);
}

// Each record's delta must lead from the record before it, and board must be the position of
// records[here].
void accumulator_catch_up(network_accumulator* records, int here, const uint8_t board[64], accumulator_cache& cache) {
    catch_up(records, here, board, cache);
}

bool accumulator_equal(const network_accumulator& a, const network_accumulator& b) {
    // Only the first hidden values are compared, as the sums write no further. Kings count only
    // with king views, since updates without them leave the squares unset.
    const size_t bytes = sizeof(int16_t) * static_cast<size_t>(NETWORK.hidden);
    return memcmp(a.values[0], b.values[0], bytes) == 0 && memcmp(a.values[1], b.values[1], bytes) == 0 &&
           (!NETWORK.king_views() || (a.king[0] == b.king[0] && a.king[1] == b.king[1]));
}

}  // namespace velkoro
