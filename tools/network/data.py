"""The 32-byte training records (velkoro-train expand makes them from game files), and the sparse features of both
perspectives."""

import os

import numpy as np

# 32 bytes, little-endian: occupied squares, piece codes of the occupied squares from a1 upwards two to a byte
# (first in the low half), side to move (0 White), result from White's side (0 loss, 1 draw, 2 win), score in
# centipawns from White's side, 4 unused bytes.
RECORD = np.dtype([("occupied", "<u8"), ("pieces", "u1", 16), ("side", "u1"), ("result", "u1"),
                   ("score", "<i2"), ("unused", "u1", 4)])
assert RECORD.itemsize == 32

GAME_FILE_MAGIC = b"VKGD"  # what datagen writes now: whole games, read by velkoro-train

# Engine piece kind (bits 0-2 of a code) -> feature kind: pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5.
KIND = np.array([0, 0, 1, 5, 2, 2, 3, 4], dtype=np.int64)
SQUARES = np.arange(64, dtype=np.uint64)


def read(paths):
    """All records of the files, in file order, memory-mapped where a file is large."""
    parts = []
    for path in paths:
        if os.path.getsize(path) == 0:
            raise ValueError(f"{path}: no records")
        with open(path, "rb") as f:
            if f.read(4) == GAME_FILE_MAGIC:
                raise ValueError(f"{path} is a game file: velkoro-train expand {path} --out RECORDS makes its records")
        mapped = np.memmap(path, dtype=np.uint8, mode="r")
        if mapped.size % RECORD.itemsize:
            raise ValueError(f"{path}: {mapped.size} bytes, not a whole number of {RECORD.itemsize}-byte records")
        parts.append(mapped.view(RECORD))
    return parts[0] if len(parts) == 1 else np.concatenate(parts)


def boards(records):
    """Piece codes by square, (n, 64) uint8."""
    occupied = ((records["occupied"][:, None] >> SQUARES) & np.uint64(1)).astype(bool)
    nibbles = np.empty((len(records), 32), dtype=np.uint8)
    nibbles[:, 0::2] = records["pieces"] & 15
    nibbles[:, 1::2] = records["pieces"] >> 4
    order = np.clip(np.cumsum(occupied, axis=1) - 1, 0, 31)
    return np.where(occupied, np.take_along_axis(nibbles, order, axis=1), 0).astype(np.uint8)


def king_views(board, king_bucket, mirror):
    """Per record, each side's input set (the bucket of its king's square as it sees the board) times 768,
    and 7 where it sees the files reversed (mirrored, king on files e-h), else 0. A missing king counts as on
    a1, as the engine counts it."""
    views = []
    for king, flip_ranks in ((3, 0), (11, 56)):
        seen = np.argmax(board == king, axis=1) ^ flip_ranks
        reverse = np.where(mirror & ((seen & 7) >= 4), 7, 0)
        views.append((king_bucket[seen].astype(np.int64) * 768, reverse))
    return views


def features(records, king_bucket=None, mirror=False):
    """The active features of each record, flattened: (side to move's indices, other side's indices, offsets),
    where record i owns entries offsets[i] up to offsets[i + 1]. With a king bucket table (64 buckets by own
    king square as the side sees it) the indices run over every bucket's 768 inputs."""
    board = boards(records)
    row, square = np.nonzero((board & 7) != 0)
    code = board[row, square].astype(np.int64)
    colour, kind = code >> 3, KIND[code & 7]
    white = (colour * 6 + kind) * 64 + square
    black = ((colour ^ 1) * 6 + kind) * 64 + (square ^ 56)
    if king_bucket is not None:
        (white_base, white_flip), (black_base, black_flip) = king_views(board, np.asarray(king_bucket), mirror)
        white = white_base[row] + (white ^ white_flip[row])
        black = black_base[row] + (black ^ black_flip[row])
    black_to_move = records["side"][row] == 1
    us = np.where(black_to_move, black, white)
    them = np.where(black_to_move, white, black)
    offsets = np.zeros(len(records) + 1, dtype=np.int64)
    np.cumsum(np.bincount(row, minlength=len(records)), out=offsets[1:])
    return us, them, offsets


def side_to_move_view(records):
    """Score in centipawns and result in [0, 1] from the side to move's view."""
    black = records["side"] == 1
    score = records["score"].astype(np.float64)
    result = records["result"].astype(np.float64) / 2
    return np.where(black, -score, score), np.where(black, 1 - result, result)


def sigmoid(x):
    return 0.5 * (1 + np.tanh(x / 2))  # no overflow for any score
