#!/usr/bin/env python3
"""Plays a match between two UCI engines and prints W-D-L, the Elo difference and each engine's faults.

Games go in colour-swapped pairs, one pair an opening. Python's standard library is all it needs.

  tools/match/match.py -g 20 -t 10+0.1 -c 3 build/release/velkoro stockfish
  tools/match/match.py -g 4 -t depth=3 --o1 "Use Network=false" build/release/velkoro build/release/velkoro

An ENGINE is one argument holding a command line; a bare name not on PATH is looked for in /usr/games.
Time controls: BASE+INC in seconds (10+0.1), MOVES/BASE[+INC] (40/60), st=SECONDS a move, nodes=N, depth=N.
The summary's lines are what the tuner and the strength calibration read:
  W-D-L 7-8-5 of 20 games ...
  ENGINE1: time losses 0, illegal moves 0, crashes/stalls 0
Exit status: 0 when every game was played, 2 when the match could not start or an engine could not go on.
"""

import argparse
import math
import os
import random
import sys
import threading
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine import Engine, EngineError, EngineStopped  # noqa: E402
import rules  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    """A match that cannot be played: the reason, and exit status 2."""
    print(message, file=sys.stderr)
    sys.exit(2)


class TimeControl:
    """A time control as the command line gives it: a clock, a fixed time a move, or a node or depth limit."""

    def __init__(self, text):
        self.text = text
        self.base = self.increment = self.per_move = 0.0
        self.moves = self.nodes = self.depth = 0
        try:
            if text.startswith("st="):
                self.per_move = float(text[3:])
            elif text.startswith("nodes="):
                self.nodes = int(text[6:])
            elif text.startswith("depth="):
                self.depth = int(text[6:])
            else:
                clock = text
                if "/" in clock:
                    moves, clock = clock.split("/", 1)
                    self.moves = int(moves)
                base, _, increment = clock.partition("+")
                self.base, self.increment = float(base), float(increment or 0)
        except ValueError:
            fail("match.py: no time control %r (BASE+INC, MOVES/BASE, st=S, nodes=N, depth=N)" % text)
        if min(self.base, self.increment, self.per_move, self.moves, self.nodes, self.depth) < 0 or not (
                self.base > 0 or self.per_move > 0 or self.nodes > 0 or self.depth > 0):
            fail("match.py: time control %r gives no time" % text)

    @property
    def clocked(self):
        return self.base > 0


class Clock:
    """One side's clock in a game."""

    def __init__(self, tc):
        self.tc, self.left, self.moved = tc, tc.base, 0

    def charge(self, seconds, margin):
        """Takes a move's time off; False when the flag fell, more than `margin` seconds past zero."""
        self.left -= seconds
        if self.left < -margin:
            return False
        self.left = max(self.left, 0.0) + self.tc.increment
        self.moved += 1
        if self.tc.moves and self.moved % self.tc.moves == 0:
            self.left += self.tc.base
        return True


def go_command(tc, clocks, side):
    """The go command for the side to move (0 White, 1 Black) under the time control."""
    if tc.depth:
        return "go depth %d" % tc.depth
    if tc.nodes:
        return "go nodes %d" % tc.nodes
    if tc.per_move:
        return "go movetime %d" % int(tc.per_move * 1000)
    ms = lambda seconds: max(0, int(seconds * 1000))  # noqa: E731
    go = "go wtime %d btime %d winc %d binc %d" % (ms(clocks[0].left), ms(clocks[1].left), ms(tc.increment),
                                                   ms(tc.increment))
    if tc.moves:
        go += " movestogo %d" % (tc.moves - clocks[side].moved % tc.moves)
    return go


def read_openings(path):
    """(FEN, moves) of each line: a FEN or EPD, or UCI moves from the start position; # starts a comment."""
    openings = []
    with open(path) as lines:
        lines = lines.read().splitlines()
    for number, line in enumerate(lines, 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if "/" in line:
            fields = line.replace(";", " ").split()
            six = len(fields) >= 6 and fields[4].isdigit() and fields[5].isdigit()
            fen, moves = " ".join(fields[:6] if six else fields[:4]), []
        else:
            fen, moves = rules.START, line.split()
        try:
            position = rules.Position(fen)
            fen = position.fen()  # all six fields, as every engine reads them
            for move in moves:
                position = position.play(move)
        except ValueError as error:
            fail("match.py: %s:%d: %s" % (path, number, error))
        if rules.outcome(position, {}):
            fail("match.py: %s:%d: the game is over already" % (path, number))
        openings.append((fen, moves))
    if not openings:
        fail("match.py: no openings in " + path)
    return openings


def option_pairs(texts):
    pairs = []
    for text in texts:
        name, equals, value = text.partition("=")
        if not equals or not name.strip():
            fail("match.py: an option is NAME=VALUE, not %r" % text)
        pairs.append((name.strip(), value.strip()))
    return pairs


class Faults:
    def __init__(self):
        self.time_losses = self.illegal_moves = self.crashes = 0

    def count(self, kind):
        if kind == "time loss":
            self.time_losses += 1
        elif kind == "illegal move":
            self.illegal_moves += 1
        else:
            self.crashes += 1

    def line(self, name):
        return "%s: time losses %d, illegal moves %d, crashes/stalls %d" % (name, self.time_losses,
                                                                            self.illegal_moves, self.crashes)


def play_game(players, opening, tc, args):
    """One game; players[0] has White. Returns (result, how it ended, what happened, the moves, the player at fault
    or None); a player whose process can no longer be trusted (it crashed, stalled or did not answer within its
    time) is marked for a restart."""
    fen, opening_moves = opening
    position = rules.Position(fen)
    keys = Counter([position.repetition_key()])
    for move in opening_moves:
        position = position.play(move)
        keys[position.repetition_key()] += 1
    played = []
    clocks = [Clock(tc), Clock(tc)]
    head = "position startpos" if fen == rules.START else "position fen " + fen
    for player in players:
        player.engine.new_game(args.stall)
    while True:
        ended = rules.outcome(position, keys)
        if ended:
            return ended[0], ended[1], ended[1], played, None
        if args.maxmoves and len(played) >= 2 * args.maxmoves:
            return "1/2-1/2", "move limit", "move limit", played, None
        side = 0 if position.white_to_move else 1
        loss = ("0-1", "1-0")[side]
        mover, clock = players[side], clocks[side]
        moves = opening_moves + played
        command = head + (" moves " + " ".join(moves) if moves else "")
        go = go_command(tc, clocks, side)
        margin = args.margin / 1000
        timeout = clock.left + margin if tc.clocked else tc.per_move + margin + args.stall
        try:
            move, elapsed = mover.engine.best_move(command, go, timeout)
        except EngineStopped as stop:
            mover.restart = True
            if stop.stalled and tc.clocked:
                return loss, "time loss", mover.name + " lost on time", played, mover
            kind = "stall" if stop.stalled else "crash"
            return loss, kind, "%s %s" % (mover.name, stop), played, mover
        if tc.clocked and not clock.charge(elapsed, margin):
            return loss, "time loss", mover.name + " lost on time", played, mover
        if move not in position.legal_moves():
            return loss, "illegal move", "%s played the illegal move %r" % (mover.name, move), played, mover
        position = position.play(move)
        keys[position.repetition_key()] += 1
        played.append(move)


class Player:
    def __init__(self, index, name, command, options, args):
        self.index, self.name, self.restart = index, name, False
        self.engine = Engine(command, options, start_timeout=args.stall)


def elo(score):
    score = min(max(score, 1e-6), 1 - 1e-6)
    return -400 * math.log10(1 / score - 1)


def summary(wdl, names, faults, reasons):
    wins, draws, losses = wdl
    games = wins + draws + losses
    lines = []
    if games:
        score = (wins + draws / 2) / games
        deviation = math.sqrt(max(0.0, (wins + draws / 4) / games - score * score) / games)
        low, high = elo(score - 1.96 * deviation), elo(score + 1.96 * deviation)
        lines.append("W-D-L %d-%d-%d of %d games, %s against %s: score %.1f %%, Elo %+.0f +/- %.0f" % (
            wins, draws, losses, games, names[0], names[1], 100 * score, elo(score) + 0.0, (high - low) / 2))
    else:
        lines.append("W-D-L 0-0-0 of 0 games")
    for index in (0, 1):
        lines.append(faults[index].line(names[index]))
    lines.append("ends: " + ", ".join("%s %d" % (r, n) for r, n in reasons.most_common()))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engines", nargs=2, metavar="ENGINE")
    parser.add_argument("-g", "--games", type=int, default=100, help="games in all, an even number (default 100)")
    parser.add_argument("-t", "--tc", default="10+0.1", help="time control for both (default 10+0.1)")
    parser.add_argument("-c", "--concurrency", type=int, default=1, help="games at once (default 1)")
    parser.add_argument("-o", "--openings", default=os.path.join(HERE, "openings.txt"),
                        help="openings, one a line: UCI moves from the start, or a FEN or EPD")
    parser.add_argument("--order", choices=("random", "sequential"), default="random")
    parser.add_argument("--seed", type=int, default=1, help="seed of the opening order")
    parser.add_argument("--n1", help="name of the first engine")
    parser.add_argument("--n2", help="name of the second engine")
    parser.add_argument("--each", action="append", default=[], metavar="NAME=VALUE", help="option for both")
    parser.add_argument("--o1", action="append", default=[], metavar="NAME=VALUE", help="option for the first")
    parser.add_argument("--o2", action="append", default=[], metavar="NAME=VALUE", help="option for the second")
    parser.add_argument("--margin", type=int, default=0, help="milliseconds past the clock before a time loss")
    parser.add_argument("--stall", type=float, default=30.0,
                        help="seconds an engine may stay silent beyond its time (at start-up too) (default 30)")
    parser.add_argument("--maxmoves", type=int, default=0, help="a draw after this many moves a side (0: none)")
    parser.add_argument("--log", help="write each game as a line: number, players, result, how it ended, and the "
                        "position command of its moves")
    parser.add_argument("-q", "--quiet", action="store_true", help="print the summary only")
    args = parser.parse_args()

    tc = TimeControl(args.tc)
    if args.games < 1 or args.concurrency < 1:
        fail("match.py: at least one game and one at a time")
    openings = read_openings(args.openings)
    if args.order == "random":
        random.Random(args.seed).shuffle(openings)
    names = [args.n1 or os.path.basename(args.engines[0].split()[0]),
             args.n2 or os.path.basename(args.engines[1].split()[0])]
    options = [option_pairs(args.each + args.o1), option_pairs(args.each + args.o2)]

    lock = threading.Lock()
    next_game = iter(range(args.games))
    wdl, faults, reasons, records = [0, 0, 0], [Faults(), Faults()], Counter(), []
    failures = []
    workers_engines = []

    def worker():
        pair = []
        try:
            for i in (0, 1):
                pair.append(Player(i, names[i], args.engines[i], options[i], args))
        except EngineError as error:
            with lock:
                failures.append(str(error))
            for player in pair:
                player.engine.quit()
            return
        with lock:
            workers_engines.append(pair)
        try:
            while not failures:
                with lock:
                    number = next(next_game, None)
                if number is None:
                    return
                # Game 2k and 2k+1 play one opening, the first engine White in the first of them.
                order = pair if number % 2 == 0 else pair[::-1]
                result, kind, reason, moves, culprit = play_game(order, openings[number // 2 % len(openings)], tc,
                                                                 args)
                points = {"1-0": 1.0, "0-1": 0.0}.get(result, 0.5)
                first = points if number % 2 == 0 else 1 - points
                with lock:
                    wdl[0 if first == 1 else 1 if first == 0.5 else 2] += 1
                    reasons[kind] += 1
                    if culprit:
                        faults[culprit.index].count(kind)
                    fen, opening_moves = openings[number // 2 % len(openings)]
                    start = "startpos" if fen == rules.START else "fen " + fen
                    records.append((number + 1, order[0].name, order[1].name, result, reason, start,
                                    " ".join(opening_moves + moves)))
                    if not args.quiet:
                        print("game %d of %d: %s - %s %s (%s), %d-%d-%d" % (
                            number + 1, args.games, order[0].name, order[1].name, result, reason, *wdl), flush=True)
                for player in pair:
                    if player.restart:
                        player.engine.restart()
                        player.restart = False
        except EngineError as error:
            with lock:
                failures.append(str(error))
        except EngineStopped as stop:
            with lock:
                failures.append("an engine %s between games" % stop)
        finally:
            for player in pair:
                player.engine.quit()

    threads = [threading.Thread(target=worker, daemon=True) for _ in range(min(args.concurrency, args.games))]
    for thread in threads:
        thread.start()
    try:
        for thread in threads:
            thread.join()
    except KeyboardInterrupt:
        for pair in workers_engines:
            for player in pair:
                player.engine.kill()
        raise
    if args.log:
        with open(args.log, "w") as log:
            for record in sorted(records):
                log.write("%d %s - %s %s (%s): position %s moves %s\n" % record)
    if records:
        print(summary(wdl, names, faults, reasons), flush=True)
    if failures:
        print("match.py: " + failures[0], file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
