#!/usr/bin/python3
"""Scores of a network file on training records, in the engine's integer arithmetic: one line per record,
centipawns from the side to move's view.

    /usr/bin/python3 tools/network/evaluate.py NETWORK DATA [--limit N]
"""

import argparse
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError:  # Debian's package, installed on first use
    subprocess.run(["apt-get", "install", "-y", "python3-numpy"], check=True)
    import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import data  # noqa: E402
from netfile import QA, QB, SQUARED, Network, output_bucket, square  # noqa: E402


def wrap16(values):
    """int16 wrap-around, as the engine's sums behave (never reached within the loader's bounds)."""
    return (values + 32768) % 65536 - 32768


def accumulate(network, indices, offsets):
    """Bias plus the feature rows of each record (the records own consecutive runs of indices)."""
    table = network.feature_weights.reshape(-1, network.hidden)
    rows = np.zeros((len(indices) + 1, network.hidden), dtype=np.int64)
    np.cumsum(table[indices], axis=0, dtype=np.int64, out=rows[1:])
    return wrap16(rows[offsets[1:]] - rows[offsets[:-1]] + network.feature_bias.astype(np.int64))


def evaluate(network, records, chunk=2048):
    """Centipawns from the side to move's view, int64, exactly as the engine computes them."""
    weights = network.output_weights.astype(np.int64)
    hidden = network.hidden

    def active(indices, offsets):
        clipped = np.clip(accumulate(network, indices, offsets), 0, QA)
        return square(clipped) if network.activation == SQUARED else clipped

    scores = []
    for start in range(0, len(records), chunk):
        us, them, offsets = data.features(records[start:start + chunk], network.king_bucket, network.mirror)
        bucket = output_bucket(np.diff(offsets), network.output_buckets)
        output = (np.sum(active(us, offsets) * weights[bucket, :hidden], axis=1) +
                  np.sum(active(them, offsets) * weights[bucket, hidden:], axis=1) + network.output_bias[bucket])
        scaled = output * network.scale
        scores.append(np.sign(scaled) * (np.abs(scaled) // (QA * QB)))  # truncated toward zero, as C++ divides
    return np.concatenate(scores) if scores else np.zeros(0, dtype=np.int64)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("network")
    parser.add_argument("data")
    parser.add_argument("--limit", type=int, default=0, help="only the first N records (0: all)")
    args = parser.parse_args()
    try:
        network = Network.load(args.network)
        records = data.read([args.data])
    except (OSError, ValueError) as error:
        sys.exit(f"evaluate: {error}")
    if args.limit > 0:
        records = records[:args.limit]
    for start in range(0, len(records), 65536):
        sys.stdout.write("".join(f"{v}\n" for v in evaluate(network, records[start:start + 65536]).tolist()))


if __name__ == "__main__":
    main()
