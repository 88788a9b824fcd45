#!/usr/bin/env python3
"""The blind-spot probe: positions from real games with one clearly best move, and how soon a search finds it.

  blind.py extract FILE... [--count N] [--seed S] > candidates.fen   positions sampled from datagen game files
  blind.py select candidates.fen --oracle ENGINE --engine ENGINE [--depth 18] [--gap 150] > positions.epd
  blind.py measure positions.epd --engine ENGINE [--times 100,300,1000] [--opt NAME=VALUE]... [--label L]

`select` keeps a position when the oracle, at MultiPV 2 and a fixed depth, puts its best move at least the gap
above the second, and when neither search of the engine (tuned, modern) plays that move at a tiny budget.
`measure` runs one search at each move time (Threads 1, Hash 64, a new game per position) and prints, per
position, whether it played the move, and the depth and milliseconds from which its reported line kept it.

positions.epd beside this file came from the games of data/games-501..511.bin (extract --rate 0.05 --seed 11
--count 3600, and --seed 7 --count 300 on 501 alone), select with the defaults (oracle: Debian's stockfish),
renumbered; its c0 holds the oracle's scores at the confirmation depth (a mate in n moves as 100000 - n).
"""

import argparse
import os
import random
import select
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "match"))
import rules  # noqa: E402

PIECES = {1: "P", 2: "N", 3: "K", 4: "B", 5: "B", 6: "R", 7: "Q"}
PROMOTED = "nbrq"
MATE = 100000


# ---- game files ----------------------------------------------------------------------------------------------


def games(path):
    """Each game of a datagen file as (board, side to move, [(from, to, promoted kind, score or None)])."""
    data = open(path, "rb").read()
    if data[:4] != b"VKGD":
        raise ValueError(path + ": not a game file")
    at = 8
    while at + 16 <= len(data):
        count, result, side = struct.unpack_from("<HBB", data, at + 4)
        occupied = struct.unpack_from("<Q", data, at + 8)[0]
        squares = [s for s in range(64) if occupied >> s & 1]
        at += 16
        codes = data[at : at + (len(squares) + 1) // 2]
        at += (len(squares) + 1) // 2
        board = [""] * 64
        for i, s in enumerate(squares):
            code = codes[i // 2] >> (4 * (i % 2)) & 15
            piece = PIECES[code & 7]
            board[s] = piece.lower() if code & 8 else piece
        moves = []
        for _ in range(count):
            (m,) = struct.unpack_from("<H", data, at)
            at += 2
            scored = None
            if m & 1 << 14:
                (scored,) = struct.unpack_from("<h", data, at)
                at += 2
            frm, to, kind = m >> 6 & 63, m & 63, m >> 12 & 3
            if frm == to:
                break  # the stop entry
            moves.append((frm, to, kind, scored))
        yield board, side, moves


def fen_of(board, white_to_move):
    # Rights wherever king and rook stand at home; the records keep none of their own.
    return "%s %s KQkq - 0 1" % (rules.placement(board), "w" if white_to_move else "b")


def played(position, frm, to, kind):
    """The position after a move of the record. Castling is the king taking its own rook, from any file the games
    (Chess960 ones too) start it on: it is made here, the rules knowing only the standard squares."""
    piece = position.board[frm]
    if piece.upper() == "K" and position.board[to].upper() == "R" and position.board[to].isupper() == piece.isupper():
        board = position.board[:]
        rank = frm // 8
        rook = board[to]
        board[frm] = board[to] = ""
        board[8 * rank + (6 if to > frm else 2)], board[8 * rank + (5 if to > frm else 3)] = piece, rook
        after = rules.Position(fen_of(board, not position.white_to_move))
        after.castling = "".join(c for c in position.castling if c.isupper() != piece.isupper())
        return after
    move = rules.square_name(frm) + rules.square_name(to)
    if piece.upper() == "P" and to // 8 in (0, 7):
        move += PROMOTED[kind]
    return position.play(move)


def extract(args):
    """Positions right after a move that the game's own scores call a mistake (the score swings toward the side
    now to move by --swing or more), where a refutation is likely to be the one move: one a game at most."""
    rng = random.Random(args.seed)
    per_file = max(1, args.count // len(args.files))
    for path in args.files:
        chosen = []
        for board, side, moves in games(path):
            if rng.random() >= args.rate:
                continue
            position = rules.Position(fen_of(board, side == 0))
            fens, before = [], None
            for ply, (frm, to, kind, score) in enumerate(moves):
                if score is not None and before is not None and ply >= 12 and not position.in_check():
                    swing = (score - before) * (1 if position.white_to_move else -1)
                    if swing >= args.swing and abs(before) < 400:
                        fens.append(position.fen())
                before = score
                try:
                    position = played(position, frm, to, kind)
                except ValueError:
                    break  # an en passant capture right at the start, whose right the record does not keep
            if fens:
                chosen.append(rng.choice(fens))
            if len(chosen) >= per_file:
                break
        for fen in chosen:
            print(fen)


# ---- engines ------------------------------------------------------------------------------------------------


class Uci:
    def __init__(self, command, options):
        self.process = subprocess.Popen(command.split(), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1)
        self.buffer = ""
        self.send("uci")
        self.until(lambda l: l == "uciok", 20)
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.ready()

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def lines(self, timeout):
        """Lines as they come, each with the seconds since the call; RuntimeError when none comes in time."""
        began = time.monotonic()
        fd = self.process.stdout.fileno()
        while True:
            while "\n" in self.buffer:
                line, self.buffer = self.buffer.split("\n", 1)
                yield line.strip(), time.monotonic() - began
            left = began + timeout - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError("no answer in %.0f s" % timeout)
            chunk = os.read(fd, 65536).decode()
            if not chunk:
                raise RuntimeError("the engine quit")
            self.buffer += chunk

    def until(self, done, timeout):
        for line, _ in self.lines(timeout):
            if done(line):
                return line

    def ready(self):
        self.send("isready")
        self.until(lambda l: l == "readyok", 60)

    def go(self, fen, go, timeout=120):
        """The best move and the info lines as (seconds, fields) of one search from a new game."""
        self.send("ucinewgame")
        self.ready()
        self.send("position fen " + fen)
        self.send("go " + go)
        infos = []
        for line, at in self.lines(timeout):
            if line.startswith("info ") and " pv " in line:
                infos.append((at, info_fields(line)))
            elif line.startswith("bestmove"):
                words = line.split()
                return (words[1] if len(words) > 1 else ""), infos

    def quit(self):
        try:
            self.send("quit")
            self.process.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()


def info_fields(line):
    words = line.split()
    f = {}
    i = 1
    while i < len(words):
        w = words[i]
        if w == "pv":
            f["pv"] = words[i + 1 :]
            break
        if w == "score":
            kind, value = words[i + 1], int(words[i + 2])
            f["score"] = value if kind == "cp" else (MATE - abs(value)) * (1 if value > 0 else -1)
            i += 3
            if i < len(words) and words[i] in ("lowerbound", "upperbound"):
                f["bound"] = words[i]
                i += 1
            continue
        if w in ("depth", "seldepth", "multipv", "nodes", "time"):
            f[w] = int(words[i + 1])
            i += 2
            continue
        i += 1
    return f


def options_of(pairs):
    return [tuple(p.split("=", 1)) for p in pairs]


# ---- selection ----------------------------------------------------------------------------------------------


def oracle_lines(oracle, fen, depth):
    """The oracle's two best lines at the depth: [(move, score)] best first."""
    _, infos = oracle.go(fen, "depth %d" % depth)
    last = {}
    for _, f in infos:
        if f.get("depth") == depth and "bound" not in f and "score" in f:
            last[f.get("multipv", 1)] = (f["pv"][0], f["score"])
    return [last[k] for k in sorted(last)]


def clear(lines, args):
    """One move clearly best: the gap to the second, which neither mates nor is a decisive win of its own."""
    return len(lines) == 2 and lines[0][1] - lines[1][1] >= args.gap and abs(lines[1][1]) < MATE - 500 and \
        lines[1][1] < args.second_max


def select_positions(args):
    oracle = Uci(args.oracle, [("Threads", "1"), ("Hash", "64"), ("MultiPV", "2")])
    searches = {name: Uci(args.engine, [("Threads", "1"), ("Hash", "16"), ("Search", name)])
                for name in ("tuned", "modern")}
    kept = 0
    for number, fen in enumerate(open(args.candidates).read().split("\n")):
        fen = fen.strip()
        if not fen or kept >= args.keep:
            continue
        lines = oracle_lines(oracle, fen, args.pre_depth)
        if len(lines) < 2 or lines[0][1] - lines[1][1] < args.pre_gap or abs(lines[1][1]) >= MATE - 500:
            continue
        lines = oracle_lines(oracle, fen, args.depth)
        if not clear(lines, args):
            continue
        best = lines[0][0]
        if best in (e.go(fen, args.tiny)[0] for e in searches.values()):
            continue
        if args.confirm_depth:
            deeper = oracle_lines(oracle, fen, args.confirm_depth)
            if not clear(deeper, args) or deeper[0][0] != best:
                continue
            lines = deeper
        kept += 1
        print('%s bm %s; c0 "best %d second %s %d"; id "%d";' % (" ".join(fen.split()[:4]), best, lines[0][1],
                                                                  lines[1][0], lines[1][1], number), flush=True)
        print("kept %d of %d" % (kept, number + 1), file=sys.stderr, flush=True)
    for e in [oracle, *searches.values()]:
        e.quit()


# ---- measurement --------------------------------------------------------------------------------------------


def read_epd(path):
    out = []
    for line in open(path):
        line = line.strip()
        if not line:
            continue
        words = line.split()
        fen = " ".join(words[:4]) + " 0 1"
        bm = line.split(" bm ")[1].split(";")[0].strip()
        ident = line.split('id "')[1].split('"')[0] if 'id "' in line else str(len(out))
        out.append((ident, fen, bm))
    return out


def since(infos, move):
    """(depth, ms) of the first report from which every reported line starts with the move; None if none."""
    first = None
    for at, f in infos:
        if f.get("pv", [""])[0] == move and "bound" not in f:
            if first is None:
                first = (f.get("depth", 0), f.get("time", int(at * 1000)))
        elif f.get("pv") and "bound" not in f:
            first = None
    return first


def measure(args):
    positions = read_epd(args.epd)
    engine = Uci(args.engine, [("Threads", "1"), ("Hash", "64")] + options_of(args.opt))
    times = [int(t) for t in args.times.split(",")]
    found = {t: 0 for t in times}
    label = args.label or " ".join(args.opt) or "default"
    for ident, fen, bm in positions:
        row = []
        for ms in times:
            played, infos = engine.go(fen, "movetime %d" % ms)
            hit = played == bm
            found[ms] += hit
            s = since(infos, bm) if hit else None
            row.append("%d:%s" % (ms, ("%d/%d" % s) if s else ("+" if hit else "-")))
        print("%s %s %s" % (label, ident, " ".join(row)), flush=True)
    engine.quit()
    print("%s found %s of %d" % (label, " ".join("%d:%d" % (t, found[t]) for t in times), len(positions)),
          flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    e = commands.add_parser("extract")
    e.add_argument("files", nargs="+")
    e.add_argument("--count", type=int, default=2000)
    e.add_argument("--rate", type=float, default=0.05, help="share of the games looked at")
    e.add_argument("--seed", type=int, default=1)
    e.add_argument("--swing", type=int, default=100, help="centipawns a score swings after a mistake")
    s = commands.add_parser("select")
    s.add_argument("candidates")
    s.add_argument("--oracle", default="/usr/games/stockfish")
    s.add_argument("--engine", default="build/release/velkoro")
    s.add_argument("--pre-depth", type=int, default=10)
    s.add_argument("--pre-gap", type=int, default=100)
    s.add_argument("--depth", type=int, default=18)
    s.add_argument("--gap", type=int, default=150)
    s.add_argument("--confirm-depth", type=int, default=22, help="the same best move and gap again this deep (0: off)")
    s.add_argument("--second-max", type=int, default=MATE, help="the second move's score stays below this")
    s.add_argument("--tiny", default="depth 4", help="the go command of the tiny budget")
    s.add_argument("--keep", type=int, default=400)
    m = commands.add_parser("measure")
    m.add_argument("epd")
    m.add_argument("--engine", default="build/release/velkoro")
    m.add_argument("--times", default="100,300,1000")
    m.add_argument("--opt", action="append", default=[])
    m.add_argument("--label", default="")
    args = parser.parse_args()
    {"extract": extract, "select": select_positions, "measure": measure}[args.command](args)


if __name__ == "__main__":
    main()
