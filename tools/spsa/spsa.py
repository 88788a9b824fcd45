#!/usr/bin/env python3
"""SPSA tuning of the search parameters through games.

Each iteration perturbs every tuned parameter by +-c_k at random, plays a short match of the engine with the
values plus the perturbation against the engine with the values minus it (both a tuning build: every parameter
is a UCI option), and moves the values along the result. The state (values, iteration, the command line and the
seed) is a small JSON file written after every iteration, so a run can stop at any time and go on with the same
command. `--write` puts the values into the tuned column of search/parameters.h. The games are played by the
project's match runner, tools/match/match.py (`--runner` names another that takes its options).

  make TUNE=1
  tools/spsa/spsa.py --state data/spsa/state.json --iterations 200 --games 20 --nodes 40000
  tools/spsa/spsa.py --state data/spsa/state.json --write
"""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "search", "parameters.h")
RUNNER = os.path.join(ROOT, "tools", "match", "match.py")  # the project's own match runner


def engine_parameters(engine):
    """name -> (value, low, high, c_end, r_end) as the engine's `tune` command prints them."""
    out = subprocess.run([engine], input="tune\nquit\n", capture_output=True, text=True, timeout=60).stdout
    params = {}
    for line in out.splitlines():
        fields = [f.strip() for f in line.split(",")]
        if len(fields) == 7 and fields[1] == "int":
            params[fields[0]] = [int(fields[2]), int(fields[3]), int(fields[4]), float(fields[5]), float(fields[6])]
    return params


def new_state(args):
    params = engine_parameters(args.engine)
    if args.only:
        wanted = args.only.split(",")
        missing = [n for n in wanted if n not in params]
        if missing:
            sys.exit("unknown parameters: " + ", ".join(missing))
        params = {n: params[n] for n in wanted}
    # Switches are chosen by matches of their own, not by gradient steps.
    params = {n: p for n, p in params.items() if p[2] - p[1] > 1}
    return {"iteration": 0, "seed": args.seed, "command": sys.argv,
            "theta": {n: float(p[0]) for n, p in params.items()},
            "ranges": {n: p[1:] for n, p in params.items()}, "log": []}


def runner_command(runner):
    """How to start a match runner: a Python script with this interpreter, anything else as it is."""
    if not os.path.isfile(runner):
        sys.exit("no match runner at %s (the project's own is %s)" % (runner, os.path.relpath(RUNNER)))
    return [sys.executable, runner] if runner.endswith(".py") else [runner]


def match(args, plus, minus, seed):
    """W, D, L of the plus engine against the minus engine."""
    cmd = runner_command(args.runner) + ["-q", "-g", str(args.games), "-t", args.tc, "-c", str(args.concurrency),
                                         "--seed", str(seed), "--n1", "plus", "--n2", "minus"]
    for option in args.each:
        cmd += ["--each", option]
    if args.nodes:
        cmd += ["--each", "tune_nodes=%d" % args.nodes]
    for name, value in plus.items():
        cmd += ["--o1", "%s=%d" % (name, value)]
    for name, value in minus.items():
        cmd += ["--o2", "%s=%d" % (name, value)]
    cmd += [args.engine, args.engine]
    run = subprocess.run(cmd, capture_output=True, text=True)
    found = re.search(r"W-D-L (\d+)-(\d+)-(\d+)", run.stdout)
    if run.returncode or not found:
        sys.exit("no result from the match runner:\n" + run.stdout + run.stderr)
    return tuple(int(x) for x in found.groups())


def step(state, args):
    k = state["iteration"]
    n = args.iterations
    big_a = 0.1 * n
    rng = random.Random(state["seed"] * 1000003 + k)
    plus, minus, deltas, cks = {}, {}, {}, {}
    for name, theta in state["theta"].items():
        low, high, c_end, r_end = state["ranges"][name]
        c = c_end * n ** 0.101
        a_end = args.rate * r_end * c_end ** 2
        a = a_end * (big_a + n) ** 0.602
        c_k = c / (k + 1) ** 0.101
        a_k = a / (big_a + k + 1) ** 0.602
        delta = rng.choice((-1, 1))
        deltas[name], cks[name] = delta, (c_k, a_k / c_k ** 2)
        plus[name] = int(round(min(high, max(low, theta + c_k * delta))))
        minus[name] = int(round(min(high, max(low, theta - c_k * delta))))
    wins, draws, losses = match(args, plus, minus, state["seed"] + k)
    for name in state["theta"]:
        low, high = state["ranges"][name][:2]
        c_k, r_k = cks[name]
        theta = state["theta"][name] + r_k * c_k * (wins - losses) * deltas[name]
        state["theta"][name] = min(high, max(low, theta))
    state["iteration"] = k + 1
    state["log"].append({"iteration": k, "wdl": [wins, draws, losses], "time": int(time.time())})


def write_back(state):
    text = open(TABLE).read()
    for name, theta in state["theta"].items():
        pattern = re.compile(r"X\(%s, (-?\d+), (-?\d+), (-?\d+), (-?\d+)\)" % re.escape(name))
        text, count = pattern.subn(
            lambda m: "X(%s, %s, %d, %s, %s)" % (name, m.group(1), int(round(theta)), m.group(3), m.group(4)), text)
        if count != 1:
            sys.exit("%s: %d lines in the table" % (name, count))
    open(TABLE, "w").write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "tune", "velkoro"))
    parser.add_argument("--runner", default=RUNNER,
                        help="the match runner: tools/match/match.py, or any that takes its options and prints its "
                        "W-D-L line")
    parser.add_argument("--state", required=True)
    parser.add_argument("--iterations", type=int, default=200, help="planned length of the run (sets the gains)")
    parser.add_argument("--stop-after", type=int, default=0, help="iterations to play now (0: to the end)")
    parser.add_argument("--games", type=int, default=16, help="games per iteration (even)")
    parser.add_argument("--tc", default="30+0.5", help="time control, as the runner reads it (nodes=N, depth=N too)")
    parser.add_argument("--nodes", type=int, default=40000, help="nodes per move (0: play on the clock)")
    parser.add_argument("--concurrency", type=int, default=5)
    parser.add_argument("--each", action="append", default=["Use Network=true"])
    parser.add_argument("--only", default="", help="comma-separated parameters to tune (default: all)")
    parser.add_argument("--rate", type=float, default=1.0,
                        help="the engine's learning rates times this: a run of a few thousand games needs 10 or more")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--write", action="store_true", help="write the state's values into search/parameters.h")
    args = parser.parse_args()

    if os.path.exists(args.state):
        state = json.load(open(args.state))
    else:
        state = new_state(args)
    if args.write:
        write_back(state)
        return
    played = 0
    while state["iteration"] < args.iterations and (not args.stop_after or played < args.stop_after):
        step(state, args)
        played += 1
        tmp = args.state + ".tmp"
        json.dump(state, open(tmp, "w"), indent=1, sort_keys=True)
        os.replace(tmp, args.state)
        print("iteration %d: %s" % (state["iteration"], state["log"][-1]["wdl"]), flush=True)


if __name__ == "__main__":
    main()
