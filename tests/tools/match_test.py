#!/usr/bin/env python3
"""The match runner: its rules against published perft counts and the ways a game ends, its handling of engines
that fail, and short games between two copies of the engine through the runner, the tuner and the calibration."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from collections import Counter
from types import SimpleNamespace

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:0] = [os.path.join(ROOT, "tools", "match"), os.path.join(ROOT, "tools", "spsa"),
                os.path.join(ROOT, "tools", "strength")]
import calibrate  # noqa: E402
import rules  # noqa: E402
import spsa  # noqa: E402

RUNNER = os.path.join(ROOT, "tools", "match", "match.py")
FAKE = os.path.join(ROOT, "tests", "tools", "fake_engine.py")
ENGINE = os.environ.get("VELKORO_ENGINE", os.path.join(ROOT, "build", "release", "velkoro"))
needs_engine = unittest.skipUnless(os.access(ENGINE, os.X_OK), "no engine at %s (make, or set VELKORO_ENGINE)" % ENGINE)


def fake(mode="first"):
    return "%s %s %s" % (sys.executable, FAKE, mode)


def run_match(*arguments):
    """The runner's exit status and its output (standard output, then standard error)."""
    run = subprocess.run([sys.executable, RUNNER] + list(arguments), capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout + run.stderr


def wdl_of(output):
    return tuple(int(x) for x in re.search(r"W-D-L (\d+)-(\d+)-(\d+)", output).groups())


def faults_of(output):
    return [tuple(int(x) for x in f)
            for f in re.findall(r"time losses (\d+), illegal moves (\d+), crashes/stalls (\d+)", output)]


def replay(line):
    """A game of the runner's log played again: its stated result and the one the moves reach."""
    found = re.match(r"\d+ .* (1-0|0-1|1/2-1/2) \((.*)\): position (startpos|fen (.*?)) moves (.*)$", line)
    result, reason, fen, moves = found.group(1), found.group(2), found.group(4) or rules.START, found.group(5)
    position = rules.Position(fen)
    keys = Counter([position.repetition_key()])
    for move in moves.split():
        position = position.play(move)
        keys[position.repetition_key()] += 1
    return (result, reason), rules.outcome(position, keys)


class Rules(unittest.TestCase):
    def test_perft_counts_of_the_standard_positions(self):
        with open(os.path.join(ROOT, "tests", "data", "perft.epd")) as lines:
            lines = lines.read().splitlines()
        for line in lines:
            fen, *depths = [field.strip() for field in line.split(";")]
            position = rules.Position(fen)
            self.assertEqual(position.fen(), fen)
            for entry in depths:
                depth, count = entry[1:].split()
                if int(count) <= 10000:
                    with self.subTest(fen=fen, depth=depth):
                        self.assertEqual(rules.perft(position, int(depth)), int(count))

    def test_how_games_end(self):
        cases = [
            (rules.START, "f2f3 e7e5 g2g4 d8h4", ("0-1", "checkmate")),
            ("k7/8/1Q6/8/8/8/8/7K b - - 0 1", "", ("1/2-1/2", "stalemate")),
            ("8/8/8/4k3/8/8/8/4KB2 w - - 0 1", "", ("1/2-1/2", "insufficient material")),
            ("8/8/8/1b2k3/8/8/8/4KB2 w - - 0 1", "", ("1/2-1/2", "insufficient material")),  # bishops of one colour
            ("8/8/8/2b1k3/8/8/8/4KB2 w - - 0 1", "", None),  # of both colours
            ("8/8/8/2n1k3/8/8/8/4KN2 w - - 0 1", "", None),
            ("8/8/8/3k4/8/8/4R3/4K3 w - - 98 80", "e2e3", None),
            ("8/8/8/3k4/8/8/4R3/4K3 w - - 99 80", "e2e3", ("1/2-1/2", "fifty moves")),
            ("7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8", ("1-0", "checkmate")),  # mate beats the fifty moves
            (rules.START, "g1f3 g8f6 f3g1 f6g8", None),
            (rules.START, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", ("1/2-1/2", "threefold repetition")),
            # The double step lets no capture en passant, so the position repeats the one before it.
            ("4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", "e2e4 e8d8 h1h2 d8e8 h2h1 e8d8 h1h2 d8e8 h2h1", None),
            ("4k3/8/8/8/4P3/8/8/4K2R b - - 0 1", "e8d8 h1h2 d8e8 h2h1 e8d8 h1h2 d8e8 h2h1",
             ("1/2-1/2", "threefold repetition")),
        ]
        for fen, moves, ending in cases:
            with self.subTest(fen=fen, moves=moves):
                position = rules.Position(fen)
                keys = Counter([position.repetition_key()])
                for move in moves.split():
                    position = position.play(move)
                    keys[position.repetition_key()] += 1
                self.assertEqual(rules.outcome(position, keys), ending)

    def test_castling_rights_go_with_the_king_or_rook_that_moves_or_is_taken(self):
        cases = [
            ("4k3/8/8/8/8/8/6b1/4K2R b K - 0 1", "g2h1", "-"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "Kk"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", "kq"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1g1 e8d8", "Q"),
        ]
        for fen, moves, rights in cases:
            with self.subTest(fen=fen, moves=moves):
                position = rules.Position(fen)
                for move in moves.split():
                    position = position.play(move)
                self.assertEqual(position.fen().split()[2], rights)
        self.assertNotIn("e1g1", rules.Position("4k3/8/8/8/8/8/6b1/4K2R b K - 0 1").play("g2h1").legal_moves())

    def test_a_capture_en_passant_that_can_be_made_tells_two_positions_apart(self):
        can = rules.Position("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1")
        cannot = rules.Position("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1")
        self.assertIn("d4e3", can.legal_moves())
        self.assertNotEqual(can.repetition_key(), rules.Position("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1").repetition_key())
        self.assertEqual(cannot.repetition_key(), rules.Position("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1").repetition_key())

    def test_bad_positions_and_moves_are_refused(self):
        for fen in ["", "8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
                    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1",
                    "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1 extra", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"]:
            with self.subTest(fen=fen):
                self.assertRaises(ValueError, rules.Position, fen)
        for move in ["e2e5", "e1g1", "a1a1", "e7e8q", "", "e2e4x"]:
            with self.subTest(move=move):
                self.assertRaises(ValueError, rules.Position().play, move)


class FailingEngines(unittest.TestCase):
    """Each fault loses the game it happens in, is counted against its engine, and the match goes on."""

    def test_each_fault_loses_the_game_and_is_counted(self):
        cases = [
            ("illegal", "depth=1", (0, 2, 0)),
            ("crash", "depth=1", (0, 0, 2)),
            ("stall", "depth=1", (0, 0, 2)),
            ("slow", "1+0", (2, 0, 0)),
        ]
        for mode, tc, faults in cases:
            with self.subTest(mode=mode):
                status, output = run_match("-q", "-g", "2", "-t", tc, "--stall", "1", fake(), fake(mode))
                self.assertEqual(status, 0, output)
                self.assertEqual(wdl_of(output), (2, 0, 0), output)
                self.assertEqual(faults_of(output), [(0, 0, 0), faults], output)

    def test_a_match_that_cannot_start_says_why(self):
        cases = [
            (["--o2", "Threads=2", fake(), fake()], "has no UCI option 'Threads'"),
            ([fake(), os.path.join(ROOT, "build", "no-such-engine")], "no engine at"),
            (["-t", "fast", fake(), fake()], "no time control 'fast'"),
        ]
        for arguments, message in cases:
            with self.subTest(message=message):
                status, output = run_match("-g", "2", *arguments)
                self.assertEqual(status, 2, output)
                self.assertIn(message, output)

    def test_openings_from_a_file_of_positions(self):
        with tempfile.TemporaryDirectory() as folder:
            openings, log = os.path.join(folder, "openings.epd"), os.path.join(folder, "games.log")
            with open(openings, "w") as out:
                out.write("# two endings\n8/8/8/3k4/8/8/4R3/4K3 w - - 0 1\nk7/8/2K5/8/8/8/8/7R w - - ; bm h1h8\n")
            status, output = run_match("-q", "-g", "4", "-t", "depth=1", "-o", openings, "--order", "sequential",
                                       "--log", log, fake(), fake())
            self.assertEqual(status, 0, output)
            with open(log) as games:
                games = games.read().splitlines()
            self.assertEqual(len(games), 4)
            self.assertIn("position fen 8/8/8/3k4/8/8/4R3/4K3 w - - 0 1 moves", games[0])
            self.assertIn("position fen k7/8/2K5/8/8/8/8/7R w - - 0 1 moves", games[3])
            for game in games:
                stated, reached = replay(game)
                self.assertEqual(stated, reached, game)
            with open(openings, "w") as out:
                out.write("e2e4 e7e5 e1e2 e8e7 e2e5\n")
            status, output = run_match("-g", "2", "-o", openings, fake(), fake())
            self.assertEqual(status, 2)
            self.assertIn("openings.epd:1: illegal move e2e5", output)


@needs_engine
class EngineGames(unittest.TestCase):
    """Two copies of the engine at a tiny depth: every game played to a legal end, nothing counted against them."""

    def test_the_runner_plays_whole_games(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "games.log")
            status, output = run_match("-q", "-g", "4", "-t", "depth=2", "-c", "2", "--seed", "3", "--log", log,
                                       "--o1", "Use Network=false", ENGINE, ENGINE)
            self.assertEqual(status, 0, output)
            self.assertEqual(sum(wdl_of(output)), 4, output)
            self.assertEqual(faults_of(output), [(0, 0, 0), (0, 0, 0)], output)
            with open(log) as games:
                games = games.read().splitlines()
            for game in games:
                stated, reached = replay(game)
                self.assertEqual(stated, reached, game)

    def test_the_tuner_and_the_calibration_play_through_the_runner(self):
        args = SimpleNamespace(runner=spsa.RUNNER, games=2, tc="depth=1", concurrency=2, each=[], nodes=0,
                               engine=ENGINE)
        self.assertEqual(sum(spsa.match(args, {}, {}, 1)), 2)
        args = SimpleNamespace(match=calibrate.RUNNER, games=2, tc="depth=1", concurrency=1, seed=1,
                               state_data={"matches": []}, option=["Use Network=false"], reference=ENGINE)
        wdl, faults, _ = calibrate.play(ENGINE, 1500, args)
        self.assertEqual(sum(wdl), 2)
        self.assertEqual(faults, ("0", "0", "0"))
        for runner in (spsa.RUNNER, calibrate.RUNNER):
            self.assertTrue(os.path.isfile(runner) and runner.startswith(ROOT + os.sep), runner)


if __name__ == "__main__":
    unittest.main()
