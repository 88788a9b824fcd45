#!/usr/bin/python3
"""Fits the table from playing level to node budget (search/strength_table.h) by matches against a reference
engine playing at the same level, and rewrites the table.

    /usr/bin/python3 tools/strength/calibrate.py [--levels 1500,2000,2500] [--games 40] [--tc 10+0.1]
        [--concurrency 3] [--passes 1] [--option "Use Network=true"] [--state tools/strength/state.json]
    /usr/bin/python3 tools/strength/calibrate.py --fit-only      # refit the table from the state, no games

One pass plays, for each level, a match of Velkoro at UCI_Elo L against the reference at UCI_Elo L, records the
result in the state file at once (so an interrupted run loses at most one match and a rerun continues), refits
the level's node budget and rebuilds the engine. The fit per level is a weighted least-squares line of the Elo
difference against log2(nodes) over every match recorded at that level; with one node count measured, the
default slope stands in. The budget where the line crosses zero is the level's; one step moves it by at most
--max-step doublings. Levels outside the fitted ones are extrapolated geometrically from the two nearest.
The matches are played by the project's match runner, tools/match/match.py (--match names another that takes
its options); the reference is Debian's stockfish (apt-get install stockfish) unless --reference names another.
"""

import argparse
import datetime
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUNNER = os.path.join(ROOT, "tools", "match", "match.py")  # the project's own match runner
SOURCE = ROOT  # the tree whose table is refitted and built
TABLE = os.path.join(SOURCE, "search", "strength_table.h")
ELO_MINIMUM, ELO_MAXIMUM = 1350, 2850  # the UCI_Elo range, as search/strength.h has it
NODES_MINIMUM = 300  # below it the first iteration of several lines does not finish
NODES_MAXIMUM = 50_000_000


def read_table():
    text = open(TABLE).read()
    return {int(e): int(n) for e, n in re.findall(r"\{(\d+),\s*(\d+)\}", text)}


def write_table(anchors, note):
    rows = ", ".join(f"{{{e}, {anchors[e]}}}" for e in sorted(anchors))
    text = f"""// Nodes per level: the anchors fitted from matches by tools/strength/calibrate.py (see its README).
#pragma once

#include <cstdint>

namespace velkoro {{

struct strength_anchor {{
    int32_t elo;
    uint64_t nodes;
}};

// {note}
// Between two anchors the node count is interpolated geometrically.
constexpr strength_anchor strength_table[] = {{
    {rows},
}};

}}  // namespace velkoro
"""
    open(TABLE, "w").write(text)
    subprocess.run(["clang-format", "-i", TABLE], check=False)


def elo_of(wins, draws, losses):
    games = wins + draws + losses
    score = (wins + draws / 2) / games
    score = min(max(score, 0.5 / games), 1 - 0.5 / games)  # a whitewash counts as half a game short of it
    return -400 * math.log10(1 / score - 1)


def fit_level(records, default_slope):
    """Node budget where the Elo difference crosses zero, from the matches at one level."""
    points = [(math.log2(r["nodes"]), elo_of(r["wins"], r["draws"], r["losses"]), r["games"]) for r in records]
    total = sum(w for _, _, w in points)
    mean_x = sum(x * w for x, _, w in points) / total
    mean_y = sum(y * w for _, y, w in points) / total
    spread = sum(w * (x - mean_x) ** 2 for x, _, w in points)
    slope = default_slope
    if spread > 0.25:  # node counts at least about a doubling apart between them
        slope = sum(w * (x - mean_x) * (y - mean_y) for x, y, w in points) / spread
        slope = max(slope, default_slope / 3)  # more nodes never play worse; noise can say otherwise
    return mean_x - mean_y / slope


def refit(state, anchors, levels, max_step, default_slope):
    fitted = dict(anchors)
    for level in levels:
        records = [r for r in state["matches"] if r["level"] == level]
        if not records:
            continue
        last = math.log2(records[-1]["nodes"])
        target = fit_level(records, default_slope)
        target = min(max(target, last - max_step), last + max_step)
        fitted[level] = int(round(min(max(2**target, NODES_MINIMUM), NODES_MAXIMUM)))
    measured = sorted(level for level in fitted if any(r["level"] == level for r in state["matches"]))
    if len(measured) >= 2 and all(level in measured for level in levels):
        # The ends of the range follow the nearest two measured levels.
        for end, (a, b) in ((ELO_MINIMUM, measured[:2]), (ELO_MAXIMUM, measured[-2:])):
            if end in measured:
                continue
            per_elo = (math.log2(fitted[b]) - math.log2(fitted[a])) / (b - a)
            fitted[end] = int(round(2 ** (math.log2(fitted[a]) + per_elo * (end - a))))
            fitted[end] = min(max(fitted[end], NODES_MINIMUM), NODES_MAXIMUM)
        # Anchors neither measured nor about to be are the guesses of an older table.
        for level in list(fitted):
            if level not in measured and level not in levels and level not in (ELO_MINIMUM, ELO_MAXIMUM):
                del fitted[level]
    return fitted


def build():
    """The engine with the table as it stands, built in a folder of its own and copied out, so that neither a
    build of the tests nor the next refit touches the binary a match plays."""
    folder = os.path.join(SOURCE, "build", "calibrate")
    subprocess.run(["cmake", "-S", SOURCE, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVELKORO_TESTS=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["nice", "-n", "5", "cmake", "--build", folder, "--target", "velkoro", "-j", "4"], check=True,
                   stdout=subprocess.DEVNULL)
    copy = os.path.join(tempfile.mkdtemp(prefix="velkoro-strength-"), "velkoro")
    shutil.copy(os.path.join(folder, "velkoro"), copy)
    return copy


def runner_command(runner):
    """How to start a match runner: a Python script with this interpreter, anything else as it is."""
    if not os.path.isfile(runner):
        sys.exit(f"no match runner at {runner} (the project's own is {os.path.relpath(RUNNER)})")
    return [sys.executable, runner] if runner.endswith(".py") else [runner]


def play(engine, level, args):
    command = runner_command(args.match) + [
        "-q", "-g", str(args.games), "-t", args.tc, "-c", str(args.concurrency),
        "--seed", str(args.seed + len(args.state_data["matches"])),
        "--n1", f"velkoro{level}", "--n2", f"reference{level}",
        "--o1", "UCI_LimitStrength=true", "--o1", f"UCI_Elo={level}",
        # The pause spends the level's clock without searching: the matches measure the search alone.
        "--o1", "Strength Pause=false",
        "--o2", "UCI_LimitStrength=true", "--o2", f"UCI_Elo={level}"]
    for option in args.option:
        command += ["--o1", option]
    command += [engine, args.reference]
    run = subprocess.run(command, capture_output=True, text=True)
    output = run.stdout
    found = re.search(r"W-D-L (\d+)-(\d+)-(\d+)", output)
    if run.returncode or not found:
        sys.exit("no result in the match output:\n" + output + run.stderr)
    faults = re.findall(r"time losses (\d+), illegal moves (\d+), crashes/stalls (\d+)", output)
    return [int(x) for x in found.groups()], faults[0] if faults else None, output


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", default="1500,2000,2500")
    parser.add_argument("--games", type=int, default=40)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--concurrency", type=int, default=3)
    parser.add_argument("--passes", type=int, default=1)
    parser.add_argument("--option", action="append", default=[], help="UCI option for Velkoro, NAME=VALUE")
    parser.add_argument("--state", default=os.path.join(ROOT, "tools", "strength", "state.json"))
    parser.add_argument("--match", default=RUNNER,
                        help="the match runner: tools/match/match.py, or any that takes its options and prints its "
                        "W-D-L line")
    parser.add_argument("--reference", default="stockfish")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-step", type=float, default=2.0, help="most doublings of nodes one refit moves")
    parser.add_argument("--slope", type=float, default=120.0, help="Elo per doubling of nodes when unmeasured")
    parser.add_argument("--fit-only", action="store_true")
    parser.add_argument("--source", default=ROOT, help="tree to refit and build (a copy leaves this one alone)")
    args = parser.parse_args()
    global SOURCE, TABLE
    SOURCE = os.path.abspath(args.source)
    TABLE = os.path.join(SOURCE, "search", "strength_table.h")
    levels = [int(x) for x in args.levels.split(",")]
    state = json.load(open(args.state)) if os.path.exists(args.state) else {"matches": []}
    args.state_data = state

    def save():
        json.dump(state, open(args.state, "w"), indent=1)

    def refit_and_write():
        anchors = read_table()
        for level in levels:  # a level not in the table yet starts where the table puts it
            if level not in anchors:
                anchors[level] = nodes_at(anchors, level)
        fitted = refit(state, anchors, levels, args.max_step, args.slope)
        write_table(fitted, f"Fitted from {len(state['matches'])} matches, last on {datetime.date.today()}.")
        print("table:", ", ".join(f"{e}: {fitted[e]}" for e in sorted(fitted)), flush=True)

    if args.fit_only:
        refit_and_write()
        return
    for _ in range(args.passes):
        for level in levels:
            anchors = read_table()
            if level not in anchors:
                refit_and_write()
                anchors = read_table()
            engine = build()
            (wins, draws, losses), faults, _ = play(engine, level, args)
            state["matches"].append({"level": level, "nodes": anchors[level], "games": wins + draws + losses,
                                     "wins": wins, "draws": draws, "losses": losses, "tc": args.tc,
                                     "options": args.option, "faults": faults,
                                     "when": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")})
            save()
            print(f"level {level}, nodes {anchors[level]}: +{wins} ={draws} -{losses}, "
                  f"Elo {elo_of(wins, draws, losses):+.0f}, faults {faults}", flush=True)
            refit_and_write()
    build()


def nodes_at(anchors, elo):
    """The engine's own interpolation of the table."""
    keys = sorted(anchors)
    if elo <= keys[0]:
        return anchors[keys[0]]
    if elo >= keys[-1]:
        return anchors[keys[-1]]
    high = next(k for k in keys if k >= elo)
    low = keys[keys.index(high) - 1]
    t = (elo - low) / (high - low)
    return int(round(math.exp(math.log(anchors[low]) * (1 - t) + math.log(anchors[high]) * t)))


if __name__ == "__main__":
    main()
