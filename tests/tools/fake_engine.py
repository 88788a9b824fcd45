#!/usr/bin/env python3
"""A UCI engine for the match runner's tests: plays the first legal move, or misbehaves as its argument says
(illegal, crash, stall, slow)."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "match"))
import rules  # noqa: E402

mode = sys.argv[1] if len(sys.argv) > 1 else "first"
position = rules.Position()
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "uci":
        print("id name fake %s\noption name Hash type spin default 16 min 1 max 1024\nuciok" % mode, flush=True)
    elif words[0] == "isready":
        print("readyok", flush=True)
    elif words[0] == "position":
        moves = words.index("moves") + 1 if "moves" in words else len(words)
        fen = rules.START if words[1] == "startpos" else " ".join(words[2:8])
        position = rules.Position(fen)
        for move in words[moves:]:
            position = position.play(move)
    elif words[0] == "go":
        if mode == "crash":
            sys.exit(3)
        if mode == "stall":
            continue
        if mode == "slow":
            time.sleep(1.5)
        move = "a1a1" if mode == "illegal" else position.legal_moves()[0]
        print("info depth 1 score cp 0\nbestmove " + move, flush=True)
    elif words[0] == "quit":
        break
