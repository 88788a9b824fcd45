#!/usr/bin/python3
"""Fits the win-draw-loss model that UCI_ShowWDL reports, on training records (a game file from datagen
expanded first: velkoro-train expand GAMES --out RECORDS).

    /usr/bin/python3 tools/network/fit_wdl.py --data FILE [FILE ...] [--limit N]

The model: with s the score in centipawns from the side to move's view and m the material on the board
(pawn 1, knight and bishop 3, rook 5, queen 9, both sides, at most 78), the side to move wins with
sigmoid((s - a(m)) / b(m)) and loses with sigmoid((-s - a(m)) / b(m)); the rest is the draw. a and b are
cubics in m / 78 (78 is the material of the start position).
It prints the eight coefficients, highest power first, for protocol/wdl.cpp.
"""

import argparse
import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import data  # noqa: E402

VALUE = np.array([0, 1, 3, 0, 3, 3, 5, 9], dtype=np.int64)  # by engine piece kind: pawn 1, knight 3, king 0, ...


def material(records):
    board = data.boards(records)
    return VALUE[board & 7].sum(axis=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", nargs="+", required=True)
    parser.add_argument("--limit", type=int, default=4_000_000, help="records used, spread over the data")
    args = parser.parse_args()
    records = data.read(args.data)
    if len(records) > args.limit:
        records = records[np.linspace(0, len(records) - 1, args.limit).astype(np.int64)]
    score, result = data.side_to_move_view(records)
    m = torch.tensor(material(records) / 78.0)
    s = torch.tensor(score)
    win = torch.tensor(result == 1.0)
    loss = torch.tensor(result == 0.0)
    draw = ~(win | loss)

    a_coefficients = torch.tensor([0.0, 0.0, 0.0, 100.0], dtype=torch.float64, requires_grad=True)
    b_coefficients = torch.tensor([0.0, 0.0, 0.0, 60.0], dtype=torch.float64, requires_grad=True)
    optimiser = torch.optim.LBFGS([a_coefficients, b_coefficients], max_iter=500, line_search_fn="strong_wolfe")

    def cubic(c):
        return ((c[0] * m + c[1]) * m + c[2]) * m + c[3]

    def negative_log_likelihood():
        optimiser.zero_grad()
        a = torch.clamp(cubic(a_coefficients), min=0.0)
        b = torch.clamp(cubic(b_coefficients), min=1.0)
        p_win = torch.sigmoid((s - a) / b)
        p_loss = torch.sigmoid((-s - a) / b)
        p_draw = torch.clamp(1 - p_win - p_loss, min=1e-9)
        value = -(torch.log(p_win[win] + 1e-9).sum() + torch.log(p_loss[loss] + 1e-9).sum() +
                  torch.log(p_draw[draw]).sum()) / len(s)
        value.backward()
        return value

    for _ in range(5):
        loss_value = optimiser.step(negative_log_likelihood)
    print(f"records {len(s)}: wins {int(win.sum())}, draws {int(draw.sum())}, losses {int(loss.sum())}; "
          f"mean negative log-likelihood {float(loss_value):.5f}")
    print("a:", ", ".join(f"{v:.4f}" for v in a_coefficients.detach().numpy()))
    print("b:", ", ".join(f"{v:.4f}" for v in b_coefficients.detach().numpy()))


if __name__ == "__main__":
    main()
