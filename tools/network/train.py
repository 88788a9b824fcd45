#!/usr/bin/python3
"""Trains the engine's network on datagen records and writes the quantized network file.

    /usr/bin/python3 tools/network/train.py --data FILE [FILE ...] --out NETWORK [options]

The same data, flags and thread count give the same file, byte for byte.
"""

import argparse
import math
import os
import subprocess
import sys
import time

try:
    import numpy as np
    import torch
except ImportError:  # Debian's packages, installed on first use
    subprocess.run(["apt-get", "install", "-y", "python3-torch", "python3-numpy"], check=True)
    import numpy as np
    import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import data  # noqa: E402
import evaluate  # noqa: E402
from netfile import (BIAS_LIMIT, FEATURE_LIMIT, HIDDEN_SIZES, INPUTS, OUTPUT_BUCKETS_MAX, QA, QB,  # noqa: E402
                     SCALE_LIMIT, Network, king_layout, output_bucket, output_limit)

# Float clips whose quantized values stay within the engine's bounds (the output weights' by the hidden size).
FEATURE_CLIP = FEATURE_LIMIT / QA
OUTPUT_BIAS_CLIP = BIAS_LIMIT / (QA * QB)


def fit_scale(records, rng, sample=2_000_000):
    """The whole number K for which sigmoid(score / K) predicts the results best (least squares), over a sample."""
    if len(records) > sample:
        records = records[np.sort(rng.choice(len(records), sample, replace=False))]
    score = records["score"].astype(np.float64)
    result = records["result"].astype(np.float64) / 2

    def error(k):
        return float(np.mean((data.sigmoid(score / k) - result) ** 2))

    # A coarse logarithmic sweep, then every whole number around its best.
    coarse = np.unique(np.round(np.geomspace(10, SCALE_LIMIT, 160)))
    best = min(coarse, key=error)
    return int(min(range(max(1, int(best * 0.9)), int(best * 1.1) + 2), key=error))


class Model(torch.nn.Module):
    """Float twin of the engine's network: a hidden activation of 1.0 is QA there, an output weight of 1.0 is
    QB, and the output is the score divided by the scale (a logit of the expected result). 768 inputs for each
    king bucket of the layout, one output layer for each bucket of piece counts."""

    def __init__(self, hidden, output_buckets=1, layout=(np.zeros(64, dtype=np.uint8), False)):
        super().__init__()
        self.king_bucket, self.mirror = layout
        king_buckets = int(self.king_bucket.max()) + 1
        bound = 1 / math.sqrt(INPUTS)
        self.feature_weights = torch.nn.Parameter(torch.empty(king_buckets * INPUTS, hidden).uniform_(-bound, bound))
        self.feature_bias = torch.nn.Parameter(torch.empty(hidden).uniform_(-bound, bound))
        bound = 1 / math.sqrt(2 * hidden)
        self.output_weights = torch.nn.Parameter(torch.empty(output_buckets, 2 * hidden).uniform_(-bound, bound))
        self.output_bias = torch.nn.Parameter(torch.zeros(output_buckets))
        self.output_clip = output_limit(hidden) / QB

    def forward(self, us, them, offsets, bucket):
        def half(indices):
            summed = torch.nn.functional.embedding_bag(indices, self.feature_weights, offsets, mode="sum")
            return torch.clamp(summed + self.feature_bias, 0, 1)

        hidden = torch.cat([half(us), half(them)], dim=1)
        if self.output_weights.shape[0] == 1:
            return hidden @ self.output_weights[0] + self.output_bias[0]
        return torch.sum(hidden * self.output_weights[bucket], dim=1) + self.output_bias[bucket]

    @torch.no_grad()
    def load_quantized(self, network):
        """Starts from a network file's parameters, as floats. A narrower network fills the first hidden units;
        the others keep their small random input weights and get zero output weights; one output layer is
        copied to every output bucket, one input set to every king bucket. The start scores exactly as the file
        does, unless the new layout mirrors and the file's does not."""
        hidden, buckets = self.feature_bias.shape[0], self.output_weights.shape[0]
        king_buckets = self.feature_weights.shape[0] // INPUTS
        old = network.hidden
        if old > hidden:
            raise ValueError(f"the network's hidden size is {old}, more than {hidden}")
        if network.output_buckets not in (1, buckets):
            raise ValueError(f"the network has {network.output_buckets} output buckets, not 1 or {buckets}")
        same_layout = np.array_equal(network.king_bucket, self.king_bucket) and network.mirror == self.mirror
        if network.king_buckets != 1 and not same_layout:
            raise ValueError("the network's king buckets are laid out otherwise")
        if network.mirror and not self.mirror:
            raise ValueError("the network mirrors, the layout asked for does not")
        features = np.tile(network.feature_weights.reshape(-1, old), (king_buckets // network.king_buckets, 1))
        self.feature_weights[:, :old] = torch.from_numpy(features.astype(np.float32) / QA)
        self.feature_bias[:old] = torch.from_numpy(network.feature_bias.astype(np.float32) / QA)
        output = torch.from_numpy(network.output_weights.astype(np.float32) / QB)
        self.output_weights.zero_()
        self.output_weights[:, :old] = output[:, :old]
        self.output_weights[:, hidden:hidden + old] = output[:, old:]
        self.output_bias.copy_(torch.from_numpy(network.output_bias.astype(np.float32) / (QA * QB)))

    @torch.no_grad()
    def clip(self):
        self.feature_weights.clamp_(-FEATURE_CLIP, FEATURE_CLIP)
        self.feature_bias.clamp_(-FEATURE_CLIP, FEATURE_CLIP)
        self.output_weights.clamp_(-self.output_clip, self.output_clip)
        self.output_bias.clamp_(-OUTPUT_BIAS_CLIP, OUTPUT_BIAS_CLIP)

    @torch.no_grad()
    def quantized(self, scale):
        def rounded(tensor, factor, limit, dtype):
            return np.clip(np.round(tensor.double().numpy() * factor), -limit, limit).astype(dtype)

        hidden = self.feature_bias.shape[0]
        return Network(rounded(self.feature_weights, QA, FEATURE_LIMIT, np.int16),
                       rounded(self.feature_bias, QA, FEATURE_LIMIT, np.int16),
                       rounded(self.output_weights, QB, output_limit(hidden), np.int16),
                       rounded(self.output_bias, QA * QB, BIAS_LIMIT, np.int64), scale, self.king_bucket, self.mirror)


def batch_tensors(records, scale, blend, model):
    us, them, offsets = data.features(records, model.king_bucket, model.mirror)
    buckets = model.output_weights.shape[0]
    score, result = data.side_to_move_view(records)
    target = blend * data.sigmoid(score / scale) + (1 - blend) * result
    bucket = output_bucket(np.diff(offsets), buckets)
    return (torch.from_numpy(us), torch.from_numpy(them), torch.from_numpy(offsets[:-1]), torch.from_numpy(bucket),
            torch.from_numpy(target.astype(np.float32)))


def mean_loss(model, records, scale, blend, batch):
    """Mean squared error of the predicted result against the blended target, without learning."""
    total = 0.0
    with torch.no_grad():
        for start in range(0, len(records), batch):
            *inputs, target = batch_tensors(records[start:start + batch], scale, blend, model)
            total += float(torch.sum((torch.sigmoid(model(*inputs)) - target) ** 2))
    return total / max(1, len(records))


def plot_curves(curves, path):
    """The losses by epoch as a picture beside the network; skipped where matplotlib is missing."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return
    figure, axes = plt.subplots(figsize=(7, 4))
    epochs = [c[0] for c in curves]
    axes.plot(epochs, [c[1] for c in curves], marker="o", label="training")
    if curves[0][2] is not None:
        axes.plot(epochs, [c[2] for c in curves], marker="o", label="validation")
    axes.set_xlabel("epoch")
    axes.set_ylabel("mean squared error")
    axes.grid(True, alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", nargs="+", required=True, help="datagen files, read in the order given")
    parser.add_argument("--out", required=True, help="network file to write")
    parser.add_argument("--epochs", type=int, default=30, help="passes over the data (0: write the --init network)")
    parser.add_argument("--batch", type=int, default=16384, help="positions per step")
    parser.add_argument("--lr", type=float, default=0.001, help="Adam's rate at the start; cosine down to 1/100")
    parser.add_argument("--drops", type=int, nargs="*", default=[],
                        help="epochs after which the rate is cut to a tenth, instead of the cosine")
    parser.add_argument("--init", help="network file to start from instead of random weights (the same or a "
                        "narrower hidden size, one output bucket or as many)")
    parser.add_argument("--scale", type=int, help="the scale K to use instead of fitting it (for --init: its K)")
    parser.add_argument("--hidden", type=int, default=256, choices=HIDDEN_SIZES, help="hidden size")
    parser.add_argument("--output-buckets", type=int, default=1,
                        help=f"output layers by the number of pieces, (pieces - 1) * N / 32 (1 to {OUTPUT_BUCKETS_MAX})")
    parser.add_argument("--king-buckets", default="none", metavar="LAYOUT",
                        help="input sets by the own king's square: none, mirror, 4, 8, 16, 32 (mirrored), or a list "
                        "of 32 (files a-d, mirrored) or 64 bucket numbers")
    parser.add_argument("--lambda", dest="blend", type=float, default=0.5,
                        help="weight of the search score in the target, the rest the game result")
    parser.add_argument("--seed", type=int, default=1, help="initial weights, validation split and data order")
    parser.add_argument("--validation", type=float, default=0.05, help="share of positions held out, from the end")
    parser.add_argument("--threads", type=int, default=4, help="torch threads (part of what fixes the result)")
    args = parser.parse_args()
    if args.epochs < 0 or args.batch < 1 or not 0 <= args.blend <= 1:
        parser.error("epochs take 0 (with --init: widen and write) or more, batch a positive number, lambda one "
                     "from 0 to 1")
    if not 1 <= args.output_buckets <= OUTPUT_BUCKETS_MAX:
        parser.error(f"output buckets take 1 to {OUTPUT_BUCKETS_MAX}")
    try:
        args.layout = king_layout(args.king_buckets)
    except ValueError as error:
        parser.error(str(error))
    if not 0 <= args.validation < 1 or args.threads < 1 or args.lr <= 0:
        parser.error("validation takes a share below 1, threads and lr a positive number")
    return args


def main():
    args = arguments()
    torch.set_num_threads(args.threads)
    torch.use_deterministic_algorithms(True)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    started = time.time()

    try:
        records = data.read(args.data)
    except (OSError, ValueError) as error:
        sys.exit(f"train: {error}")
    # Held out from the end: datagen writes game after game, so these are whole games the training never sees
    # (positions of one game are too alike to test one another).
    held = int(len(records) * args.validation)
    training, validation = records[:len(records) - held], records[len(records) - held:]
    if len(training) == 0:
        sys.exit("train: no positions left to train on")
    initial = None
    if args.init:
        try:
            initial = Network.load(args.init)
        except (OSError, ValueError) as error:
            sys.exit(f"train: {args.init}: {error}")
    scale = args.scale or (initial.scale if initial else fit_scale(training, rng))
    print(f"positions {len(records)}: training {len(training)}, validation {len(validation)}; scale K = {scale}",
          flush=True)

    model = Model(args.hidden, args.output_buckets, args.layout)
    if initial:
        try:
            model.load_quantized(initial)
        except ValueError as error:
            sys.exit(f"train: {args.init}: {error}")
    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    per_epoch = math.ceil(len(training) / args.batch)
    steps = max(1, args.epochs * per_epoch)
    if args.drops:
        def rate(step):
            return 0.1 ** sum(1 for epoch in args.drops if step >= epoch * per_epoch)
    else:
        def rate(step):
            return 0.01 + 0.99 * 0.5 * (1 + math.cos(math.pi * step / steps))
    schedule = torch.optim.lr_scheduler.LambdaLR(optimiser, rate)
    curves = []
    if len(validation) and initial:
        start_loss = mean_loss(model, validation, scale, args.blend, args.batch)
        print(f"epoch 0/{args.epochs}  validation loss {start_loss:.6f} (the network started from)", flush=True)
    for epoch in range(1, args.epochs + 1):
        total = 0.0
        shuffled = rng.permutation(len(training))
        for start in range(0, len(training), args.batch):
            *inputs, target = batch_tensors(training[shuffled[start:start + args.batch]], scale, args.blend, model)
            loss = torch.mean((torch.sigmoid(model(*inputs)) - target) ** 2)
            optimiser.zero_grad()
            loss.backward()
            optimiser.step()
            schedule.step()
            model.clip()
            total += float(loss) * len(target)
        line = f"epoch {epoch}/{args.epochs}  training loss {total / len(training):.6f}"
        held_loss = mean_loss(model, validation, scale, args.blend, args.batch) if len(validation) else None
        if held_loss is not None:
            line += f"  validation loss {held_loss:.6f}"
        print(f"{line}  {time.time() - started:.1f} s", flush=True)
        curves.append((epoch, total / len(training), held_loss))
        plot_curves(curves, args.out + ".png")

    network = model.quantized(scale)
    with open(args.out, "wb") as f:
        f.write(network.to_bytes())
    # How far the engine's integer scores are from the float model's, in centipawns.
    sample = (validation if len(validation) else training)[:20000]
    *inputs, _ = batch_tensors(sample, scale, args.blend, model)
    with torch.no_grad():
        floating = model(*inputs).double().numpy() * scale
    gap = np.abs(evaluate.evaluate(network, sample) - floating)
    print(f"wrote {args.out}; integer against float scores on {len(sample)} positions: mean {gap.mean():.2f} cp, "
          f"largest {gap.max():.2f} cp; {time.time() - started:.1f} s", flush=True)


if __name__ == "__main__":
    main()
