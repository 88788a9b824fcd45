// King and pawn against king results: known positions and a full comparison with a backward solver.
#include "eval/king_pawn_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

using namespace velkoro;

namespace {

int square(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
int file(int s) { return s % 8; }
int rank(int s) { return s / 8; }
int distance(int x, int y) { return std::max(std::abs(file(x) - file(y)), std::abs(rank(x) - rank(y))); }
bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
bool pawn_checks(int pawn, int s) { return rank(s) == rank(pawn) + 1 && std::abs(file(s) - file(pawn)) == 1; }

class KingPawnTable : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { king_pawn_initialization(); }
};

TEST_F(KingPawnTable, KnownPositions) {
    // Results with the attacker to move and with the defender to move: 'w' win, 'd' draw, '?' not checked.
    struct {
        const char *attacker, *defender, *pawn;
        char to_move, defender_to_move;
    } cases[] = {
        {"c7", "a1", "b6", 'w', 'w'}, {"d6", "d8", "d7", 'w', 'd'},  // the defender is stalemated
        {"e1", "e4", "e2", 'd', '?'}, {"e1", "c3", "e2", 'w', '?'}, {"a1", "a8", "a2", 'd', 'd'},
        {"d6", "d8", "d5", 'w', 'w'},                                // the king on the sixth in front of its pawn
        {"h6", "h8", "h5", 'd', 'd'}, {"g6", "g8", "g7", 'w', 'd'},  // Kh6 and Kh7 wins; to move, the defender is
                                                                     // stalemated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attacker) + c.defender + c.pawn);
        const int a = square(c.attacker), d = square(c.defender), p = square(c.pawn);
        if (c.to_move != '?') {
            EXPECT_EQ(king_pawn_probe(Korvel_white, a, d, p), c.to_move == 'w');
        }
        if (c.defender_to_move != '?') {
            EXPECT_EQ(king_pawn_probe(Korvel_black, a, d, p), c.defender_to_move == 'w');
        }
    }
}

// An independent solver working backward from the decided positions, with a counter of the defender's
// undecided replies per position.
class backward_solver {
  public:
    std::vector<char> win_white, win_black, legal_white, legal_black;

    backward_solver() : win_white(count), win_black(count), legal_white(count), legal_black(count), replies(count) {
        std::vector<int> queue;
        for (int a = 0; a < 64; ++a)
            for (int d = 0; d < 64; ++d)
                for (int p = 8; p < 56; ++p) {
                    if (a == d || a == p || d == p || distance(a, d) < 2) continue;
                    const int i = index(a, d, p);
                    legal_black[i] = 1;
                    legal_white[i] = !pawn_checks(p, d);
                    if (legal_white[i] && promotes_to_win(a, d, p)) {
                        win_white[i] = 1;
                        queue.push_back(i);
                    }
                    int moves = 0;
                    bool takes = false;
                    for (int t : neighbours(d)) {
                        if (distance(t, a) < 2 || pawn_checks(p, t)) continue;
                        if (t == p) takes = true;
                        ++moves;
                    }
                    if (takes || (moves == 0 && !pawn_checks(p, d)))
                        replies[i] = -1;  // drawn for good
                    else if (moves == 0) {
                        win_black[i] = 1;  // mate
                        queue.push_back(count + i);
                    } else
                        replies[i] = moves;
                }
        while (!queue.empty()) {
            const int item = queue.back();
            queue.pop_back();
            const int i = item % count;
            const int a = i / 4096, d = i / 64 % 64, p = i % 64;
            if (item < count) {
                // White to move is won: every defender move into it counts down.
                for (int from : neighbours(d)) {
                    const int j = index(a, from, p);
                    if (from == a || from == p || !legal_black[j] || replies[j] <= 0) continue;
                    if (--replies[j] == 0) {
                        win_black[j] = 1;
                        queue.push_back(count + j);
                    }
                }
            } else {
                // Defender to move is lost: any attacker move into it wins.
                auto mark = [&](int j) {
                    if (legal_white[j] && !win_white[j]) {
                        win_white[j] = 1;
                        queue.push_back(j);
                    }
                };
                for (int from : neighbours(a))
                    if (from != d && from != p && distance(from, d) > 1) mark(index(from, d, p));
                if (rank(p) >= 2 && p - 8 != a && p - 8 != d) {
                    mark(index(a, d, p - 8));
                    if (rank(p) == 3 && p - 16 != a && p - 16 != d) mark(index(a, d, p - 16));
                }
            }
        }
    }

    static int index(int a, int d, int p) { return (a * 64 + d) * 64 + p; }
    static constexpr int count = 64 * 64 * 64;

  private:
    std::vector<int> replies;

    static std::vector<int> neighbours(int s) {
        std::vector<int> out;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && on_board(file(s) + df, rank(s) + dr)) out.push_back(s + 8 * dr + df);
        return out;
    }

    // Does a queen (or rook) on q attack t, with only the king on a in the way?
    static bool reaches(int q, int t, int a, bool queen) {
        const int df = file(t) - file(q), dr = rank(t) - rank(q);
        const bool straight = df == 0 || dr == 0, diagonal = std::abs(df) == std::abs(dr);
        if (q == t || !(straight || (queen && diagonal))) return false;
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int s = q + 8 * sr + sf; s != t; s += 8 * sr + sf)
            if (s == a) return false;
        return true;
    }

    static bool promotes_to_win(int a, int d, int p) {
        const int q = p + 8;
        if (rank(p) != 6 || q == a || q == d) return false;
        for (bool queen : {true, false}) {
            bool escape = false, capture = false;
            for (int t : neighbours(d)) {
                if (distance(t, a) < 2 || reaches(q, t, a, queen)) continue;
                (t == q ? capture : escape) = true;
            }
            if (capture) return false;
            if (escape || reaches(q, d, a, queen)) return true;
        }
        return false;
    }
};

TEST_F(KingPawnTable, EveryLegalPositionMatchesBackwardSolver) {
    const backward_solver reference;
    int compared = 0, won = 0, mismatches = 0;
    for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 64; ++d)
            for (int p = 8; p < 56; ++p) {
                const int i = backward_solver::index(a, d, p);
                if (reference.legal_white[i]) {
                    ++compared;
                    won += reference.win_white[i];
                    if (king_pawn_probe(Korvel_white, a, d, p) != (reference.win_white[i] != 0) && ++mismatches < 5)
                        ADD_FAILURE() << "attacker to move " << a << " " << d << " " << p;
                }
                if (reference.legal_black[i]) {
                    ++compared;
                    if (king_pawn_probe(Korvel_black, a, d, p) != (reference.win_black[i] != 0) && ++mismatches < 5)
                        ADD_FAILURE() << "defender to move " << a << " " << d << " " << p;
                }
            }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, 300000);
    // Most positions with the attacker to move are won; a solver that never finds a win would pass silently.
    EXPECT_GT(won, compared / 4);
}

}  // namespace
