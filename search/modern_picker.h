// The modern search's move picker: the table move, captures by victim and history, killers, the counter move,
// quiet moves by the histories, then the captures that lose material; in check the evasions in one stage.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "board/position.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"
#include "movegen/see.h"
#include "search/modern_checks.h"
#include "search/modern_parameters.h"
#include "search/modern_state.h"
#include "search/worker.h"

namespace velkoro::modern {

// Material by piece code for the order of captures (the king never is a victim).
constexpr int worth[16] = {0, 100, 325, 0, 325, 325, 500, 975, 0, 100, 325, 0, 325, 325, 500, 975};

// A move that takes nothing and promotes nothing: the kind the quiet histories, killers and counter moves keep.
// A castling is one whatever stands on the king's target (in Chess960 its own rook, or the king itself).
inline bool quiet(const position_record& p, uint32_t move) {
    const int special = move_special_of(move);
    return special == special_castling ||
           (p.board[move_to(move)] == empty_square && special != special_en_passant && !move_is_promotion(move));
}
inline int victim_of(const position_record& p, uint32_t move) {
    return move_special_of(move) == special_en_passant ? int{white_pawn} : int{p.board[move_to(move)]};
}
inline int16_t& capture_entry(thread_state& t, const position_record& p, uint32_t move) {
    return t.capture[p.board[move_from(move)]][move_to(move)][piece_kind(victim_of(p, move))];
}

// The exchange balance of a move of Us (exchange_value), read off the position's attack maps where no enemy man
// attacks the move's origin or destination: then none can take on the destination (a slider uncovered by the
// move would have attacked its origin), and the move keeps what it takes. The maps must be the position's.
template <Color Us>
int exchange(const board_state& b, uint32_t move) {
    const bitboard theirs = Us == White ? b.current->black_attack : b.current->white_attack;
    if (move_special_of(move) != special_castling && !(((theirs >> move_from(move)) | (theirs >> move_to(move))) & 1))
        return worth[victim_of(b.position, move)];
    return exchange_value<Us>(b.position, move);
}

// What the histories say of a quiet move at the ply of frame f (the butterfly and, where used, the replies to
// the moves one, two and four plies before).
inline int quiet_score(const thread_state& t, const position_record& p, const frame* f, uint32_t move) {
    const int from = move_from(move), to = move_to(move), piece = p.board[from];
    int score = t.butterfly[p.white_to_move ? 0 : 1][from][to];
    if (MODERN.continuation_order)
        score +=
            (*f[-1].continuation)[piece][to] + (*f[-2].continuation)[piece][to] + (*f[-4].continuation)[piece][to] / 2;
    return score;
}

enum class pick { main, quiescence, evasion, probcut };

template <Color Us>
class move_picker {
  public:
    // `threshold` is the exchange balance a ProbCut capture must keep.
    move_picker(search_worker& w, const frame* f, pick mode, uint32_t tt_move, int threshold = 0)
        : w_(w), t_(w.modern), p_(w.board.position), f_(f), mode_(mode), threshold_(threshold) {
        // The captures-only programs take a table move that their list holds: a capture or a queen promotion.
        const bool fits =
            mode == pick::main || mode == pick::evasion ||
            (!quiet(p_, tt_move) && (!move_is_promotion(tt_move) || move_special_of(tt_move) == special_promote_queen));
        tt_ = tt_move && fits && ensure_move<Us>(w.board, tt_move) ? static_cast<uint16_t>(tt_move) : 0;
        if (mode == pick::probcut && tt_ && exchange<Us>(w.board, tt_) < threshold_) tt_ = 0;
        stage_ = tt_ ? stage_tt : mode == pick::evasion ? stage_evasions_make : stage_captures_make;
    }

    // The stage the last move came from is a losing capture (searched last, reduced like a quiet move).
    bool losing_capture() const { return stage_ == stage_bad; }
    // The moves left are captures and (in the main program) the losing ones: quiet moves are pruned from here on.
    void skip_quiets() { skip_quiets_ = true; }

    // The next move code, 0 once none is left; `known_check` is set when the generator saw a direct check (and,
    // with lmp_check_flag, for a killer or counter move that gives one).
    uint32_t next(bool& known_check) {
        known_check = false;
        switch (stage_) {
            case stage_tt:
                stage_ = mode_ == pick::evasion ? stage_evasions_make : stage_captures_make;
                return tt_;
            case stage_captures_make:
                end_ = capture_moves<Us>(w_.board, list_, p_.bitboard[colour_traits<Us>::enemy]) - list_;
                for (int i = 0; i < end_; ++i) score_[i] = capture_score(list_[i] & move_code_mask);
                current_ = bad_end_ = 0;
                stage_ = stage_good;
                [[fallthrough]];
            case stage_good:
                while (current_ < end_) {
                    const int i = best_from(current_);
                    const uint32_t m = take(i);
                    if (m == tt_) continue;
                    if (mode_ == pick::main && !keeps_material(m)) {
                        list_[bad_end_] = m;  // the losing captures gather at the front, in order
                        score_[bad_end_++] = 0;
                        continue;
                    }
                    if (mode_ == pick::probcut && exchange<Us>(w_.board, m) < threshold_) continue;
                    return m;
                }
                if (mode_ != pick::main) return stage_ = stage_done, 0;
                stage_ = stage_killer_1;
                [[fallthrough]];
            case stage_killer_1:
                stage_ = stage_killer_2;
                if (!skip_quiets_ && refuter(f_->killer[0])) return flagged(f_->killer[0], known_check);
                [[fallthrough]];
            case stage_killer_2:
                stage_ = stage_counter;
                if (!skip_quiets_ && refuter(f_->killer[1])) return flagged(f_->killer[1], known_check);
                [[fallthrough]];
            case stage_counter:
                stage_ = stage_quiets_make;
                if (MODERN.counter_order && !skip_quiets_) {
                    const uint32_t c = counter();
                    if (c != f_->killer[0] && c != f_->killer[1] && refuter(c))
                        return flagged(counter_ = c, known_check);
                }
                [[fallthrough]];
            case stage_quiets_make: {
                stage_ = stage_quiets;
                // After the losing captures the list keeps the quiet moves.
                current_ = quiet_begin_ = end_ = bad_end_ > end_ ? bad_end_ : end_;
                if (!skip_quiets_) {
                    move_entry* const begin = list_ + quiet_begin_;
                    end_ = ordinary_moves<Us>(w_.board, w_.moves, begin) - list_;
                    for (int i = quiet_begin_; i < end_; ++i) {
                        list_[i] = (list_[i] & move_code_mask) | (list_[i] & move_flag);
                        const int score =
                            quiet_score(t_, p_, f_, list_[i] & move_code_mask) + (list_[i] & move_flag ? 4000 : 0);
                        score_[i] = score * quiet_places + (quiet_places - 1 - (i - quiet_begin_));
                    }
                    quiets_left_ = end_ - quiet_begin_;
                }
            }
                [[fallthrough]];
            case stage_quiets:
                // Picked one at a time, as most nodes take only the first few: by score, and in the generator's
                // order among equal scores, as a stable sort would hand them out.
                while (!skip_quiets_ && quiets_left_ > 0) {
                    const int i = best_quiet();
                    known_check = (list_[i] & move_flag) != 0;
                    const uint32_t m = list_[i] & move_code_mask;
                    if (m == tt_ || m == f_->killer[0] || m == f_->killer[1] || m == counter_) continue;
                    return m;
                }
                known_check = false;
                stage_ = stage_bad;
                current_ = 0;
                [[fallthrough]];
            case stage_bad:
                if (current_ < bad_end_) return list_[current_++] & move_code_mask;
                return stage_ = stage_done, 0;
            case stage_evasions_make:
                end_ = evasion_moves<Us>(w_.board, list_, ~bitboard{0}) - list_;
                for (int i = 0; i < end_; ++i) {
                    const uint32_t m = list_[i] & move_code_mask;
                    score_[i] = quiet(p_, m) ? quiet_score(t_, p_, f_, m) : (1 << 24) + capture_score(m);
                }
                current_ = 0;
                stage_ = stage_evasions;
                [[fallthrough]];
            case stage_evasions:
                while (current_ < end_) {
                    const uint32_t m = take(best_from(current_));
                    if (m != tt_) return m;
                }
                return stage_ = stage_done, 0;
            default:
                return 0;
        }
    }

  private:
    // A quiet move's sort key: its score, then its place in the list, so that no two keys are equal and the
    // largest names its move. The histories are 16-bit: four of them and the check bonus stay far inside the
    // key's range, above the mark of a move handed out.
    static constexpr int quiet_places = move_list_any_size * 2;
    static_assert((quiet_places & (quiet_places - 1)) == 0);
    static_assert((4 * 32768 + 4000) * int64_t{quiet_places} < (int64_t{1} << 31));
    static constexpr int32_t quiet_taken = INT32_MIN;

    enum : int {
        stage_tt,
        stage_captures_make,
        stage_good,
        stage_killer_1,
        stage_killer_2,
        stage_counter,
        stage_quiets_make,
        stage_quiets,
        stage_bad,
        stage_evasions_make,
        stage_evasions,
        stage_done,
    };

    int capture_score(uint32_t m) const {
        int s = 8 * worth[victim_of(p_, m)] + (move_special_of(m) == special_promote_queen ? 8 * 900 : 0);
        if (MODERN.capture_order) s += capture_entry(t_, p_, m) / 8;
        return s;
    }
    // A capture that wins material, trades evenly, or keeps at least an even exchange.
    bool keeps_material(uint32_t m) const {
        if (worth[victim_of(p_, m)] >= worth[p_.board[move_from(m)]]) return true;
        return exchange<Us>(w_.board, m) >= 0;
    }
    // A killer or counter move handed out: with lmp_check_flag its direct check is told, as the quiet list tells
    // its own.
    uint32_t flagged(uint32_t m, bool& known_check) const {
        known_check = MODERN.lmp_check_flag && direct_check<Us>(p_, m);
        return m;
    }
    // A killer or counter move, if it is a quiet move of this position other than the table move.
    bool refuter(uint32_t m) const { return m && m != tt_ && quiet(p_, m) && ensure_move<Us>(w_.board, m); }
    uint32_t counter() const {
        const uint32_t last = f_[-1].move;
        if (!last) return 0;
        return t_.counter[p_.board[move_to(last)]][move_to(last)];
    }
    int best_from(int first) const {
        int best = first;
        for (int i = first + 1; i < end_; ++i)
            if (score_[i] > score_[best]) best = i;
        return best;
    }
    // The quiet move of the largest key, marked as handed out. A plain maximum over the keys, which the
    // compiler turns into vector code: the key says where its move is.
    int best_quiet() {
        int32_t top = quiet_taken;
        for (int i = quiet_begin_; i < end_; ++i) top = std::max(top, score_[i]);
        const int i = quiet_begin_ + quiet_places - 1 - (top & (quiet_places - 1));
        score_[i] = quiet_taken;
        --quiets_left_;
        return i;
    }
    // Hands out entry i: the entry at current_ takes its place.
    uint32_t take(int i) {
        const move_entry w = list_[i];
        const int s = score_[i];
        list_[i] = list_[current_];
        score_[i] = score_[current_];
        list_[current_] = w;
        score_[current_] = s;
        ++current_;
        return w & move_code_mask;
    }
    search_worker& w_;
    thread_state& t_;
    const position_record& p_;
    const frame* f_;
    pick mode_;
    int threshold_;
    int stage_ = stage_done;
    uint16_t tt_ = 0;
    uint32_t counter_ = 0;
    bool skip_quiets_ = false;
    int current_ = 0, end_ = 0, bad_end_ = 0, quiet_begin_ = 0, quiets_left_ = 0;
    move_entry list_[move_list_any_size * 2];
    int32_t score_[move_list_any_size * 2];
};

}  // namespace velkoro::modern
