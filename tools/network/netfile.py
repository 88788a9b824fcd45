"""The network file: header, architecture, parameters, checksum and bounds, shared by the trainer and the
evaluator. Version 2 is written for the clipped activation, version 3 (version 2 and the activation) for the
squared one; version 1 (hidden size 256, no buckets) is read as well."""

import struct

import numpy as np

MAGIC = b"VKNW"
VERSION = 2
HEADER_V1 = struct.Struct("<4sIIiQ")  # magic, version, hidden size, scale, FNV-1a 64 of the parameter bytes
# magic, version, FNV-1a 64 of every byte after it; hidden size, scale, king buckets, mirror, output buckets,
# the king bucket of each own king square as the side sees it.
HEADER = struct.Struct("<4sIQIiIII64s")
assert HEADER.size == 100
ACTIVATION = struct.Struct("<I")  # version 3, after the header of version 2: 0 clipped, 1 squared
CLIPPED, SQUARED = 0, 1
INPUTS = 768
QA = 255  # a hidden activation of 1.0, and the clip of the hidden layer
QB = 64   # an output weight of 1.0
HIDDEN_SIZES = (256, 512, 768, 1024)
KING_BUCKETS_MAX = 64
OUTPUT_BUCKETS_MAX = 16

# The engine refuses files beyond these: sums of any board stay within int16, the output sum within int32.
FEATURE_LIMIT = 504
BIAS_LIMIT = 1 << 25
SCALE_LIMIT = 10000


def output_limit(hidden: int) -> int:
    """|output weight|: narrower as the hidden layer widens (16000 at 256, 4000 at 1024)."""
    return 16000 * 256 // hidden


def fnv1a(data: bytes) -> int:
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def file_size(hidden: int, king_buckets: int = 1, output_buckets: int = 1, version: int = VERSION) -> int:
    header = HEADER.size + (ACTIVATION.size if version == 3 else 0)
    return header + 2 * (king_buckets * INPUTS + 1) * hidden + output_buckets * (4 * hidden + 4)


def square(clipped):
    """The squared activation of a clipped value c in [0, QA]: round(c * c / 256), in the clipped one's units."""
    c = np.asarray(clipped, dtype=np.int64)
    return (c * c + 128) >> 8


def king_layout(layout: str):
    """The king bucket table (64 entries, by own king square as the side sees it, a1 = 0) and the mirror of a
    layout: "none"; "mirror" (one bucket, files reversed for a king on e-h); "4", "8", "16" or "32" (mirrored,
    by rank and file: see the trainer's README); or a list of bucket numbers, 32 for files a-d (a1 b1 c1 d1
    a2 ... d8, mirrored) or 64 for every square (not mirrored), each number from 0 up used."""
    presets = {
        "none": ([0] * 32, False),
        "mirror": ([0] * 32, True),
        "4": ([0, 0, 1, 1] + [2] * 4 + [3] * 24, True),
        "8": ([0, 0, 1, 1, 2, 2, 3, 3] + [4, 4, 5, 5] * 2 + [6, 6, 7, 7] * 4, True),
        "16": (list(range(8)) + [8, 8, 9, 9, 10, 10, 11, 11] + [12, 12, 13, 13] * 2 + [14, 14, 15, 15] * 2, True),
        "32": (list(range(32)), True),
    }
    if layout in presets:
        half, mirror = presets[layout]
    else:
        try:
            half = [int(v) for v in layout.split(",")]
        except ValueError:
            raise ValueError(f"king buckets: {layout!r} is no layout name and no list of numbers") from None
        if len(half) not in (32, 64):
            raise ValueError(f"king buckets: {len(half)} numbers, expected 32 (files a-d, mirrored) or 64")
        mirror = len(half) == 32
    # 32 numbers name files a-d, and e-h take their mirror's.
    table = [half[(s // 8) * 4 + min(s % 8, 7 - s % 8)] for s in range(64)] if len(half) == 32 else half
    if min(table) < 0 or sorted(set(table)) != list(range(max(table) + 1)) or max(table) >= KING_BUCKETS_MAX:
        raise ValueError(f"king buckets: the numbers must run over 0 to N - 1 with N at most {KING_BUCKETS_MAX}")
    return np.array(table, dtype=np.uint8), mirror


def output_bucket(pieces, buckets: int):
    """The output layer of a position with this many pieces: (pieces - 1) * buckets / 32, clipped."""
    return np.clip((np.asarray(pieces, dtype=np.int64) - 1) * buckets // 32, 0, buckets - 1)


class Network:
    """Quantized parameters: feature weights [king buckets][768][hidden] and bias int16, output weights
    [output buckets][2 * hidden] int16 (side to move's half first), output biases int32, the score scale in
    centipawns, the king bucket layout (bucket by own king square as the side sees it, and the mirror), and the
    activation the output layer reads (CLIPPED or SQUARED)."""

    def __init__(self, feature_weights, feature_bias, output_weights, output_bias, scale, king_bucket=None,
                 mirror=False, activation=CLIPPED):
        self.feature_bias = np.asarray(feature_bias, dtype=np.int16)
        self.hidden = self.feature_bias.shape[0]
        self.feature_weights = np.asarray(feature_weights, dtype=np.int16).reshape(-1, INPUTS, self.hidden)
        self.output_weights = np.asarray(output_weights, dtype=np.int16).reshape(-1, 2 * self.hidden)
        self.output_bias = np.asarray(output_bias, dtype=np.int64).reshape(-1)
        self.scale = int(scale)
        self.king_buckets = self.feature_weights.shape[0]
        self.output_buckets = self.output_weights.shape[0]
        self.king_bucket = np.zeros(64, dtype=np.uint8) if king_bucket is None else np.asarray(king_bucket, np.uint8)
        self.mirror = bool(mirror)
        self.activation = int(activation)
        if self.activation not in (CLIPPED, SQUARED):
            raise ValueError(f"activation {self.activation}, expected 0 (clipped) or 1 (squared)")
        if self.output_bias.shape[0] != self.output_buckets:
            raise ValueError("one output bias for each output bucket")

    def to_bytes(self) -> bytes:
        version = 3 if self.activation != CLIPPED else VERSION
        body = (self.feature_weights.astype("<i2").tobytes() + self.feature_bias.astype("<i2").tobytes() +
                self.output_weights.astype("<i2").tobytes() + self.output_bias.astype("<i4").tobytes())
        if version == 3:
            body = ACTIVATION.pack(self.activation) + body
        fields = (self.hidden, self.scale, self.king_buckets, int(self.mirror), self.output_buckets,
                  self.king_bucket.tobytes())
        architecture = HEADER.pack(MAGIC, version, 0, *fields)[16:]
        return HEADER.pack(MAGIC, version, fnv1a(architecture + body), *fields) + body

    @staticmethod
    def from_bytes(data: bytes) -> "Network":
        if len(data) < 8:
            raise ValueError(f"{len(data)} bytes, shorter than the header")
        magic, version = struct.unpack_from("<4sI", data)
        if magic != MAGIC:
            raise ValueError("not a network file (wrong magic)")
        if version == 1:
            return Network._from_v1(data)
        if version not in (2, 3):
            raise ValueError(f"version {version}, expected 1, 2 or 3")
        header = HEADER.size + (ACTIVATION.size if version == 3 else 0)
        if len(data) < header:
            raise ValueError(f"{len(data)} bytes, shorter than the header")
        _, _, checksum, hidden, scale, king_buckets, mirror, output_buckets, table = HEADER.unpack_from(data)
        activation = ACTIVATION.unpack_from(data, HEADER.size)[0] if version == 3 else CLIPPED
        if activation not in (CLIPPED, SQUARED):
            raise ValueError(f"activation {activation}, expected 0 (clipped) or 1 (squared)")
        if hidden not in HIDDEN_SIZES:
            raise ValueError(f"hidden size {hidden}, expected one of {HIDDEN_SIZES}")
        if not 1 <= king_buckets <= KING_BUCKETS_MAX or mirror > 1 or not 1 <= output_buckets <= OUTPUT_BUCKETS_MAX:
            raise ValueError(f"king buckets {king_buckets}, mirror {mirror}, output buckets {output_buckets}")
        table = np.frombuffer(table, dtype=np.uint8)
        if table.max() >= king_buckets or (mirror and np.any(table != table[np.arange(64) ^ 7])):
            raise ValueError("the king bucket table does not fit the count or the mirror")
        expected = file_size(hidden, king_buckets, output_buckets, version)
        if len(data) != expected:
            raise ValueError(f"size {len(data)}, expected {expected}")
        if fnv1a(data[16:]) != checksum:
            raise ValueError("checksum does not match")
        features = king_buckets * INPUTS * hidden
        values = np.frombuffer(data, dtype="<i2", offset=header,
                               count=features + hidden + output_buckets * 2 * hidden).astype(np.int16)
        biases = np.frombuffer(data, dtype="<i4", offset=len(data) - 4 * output_buckets).astype(np.int64)
        return Network._checked(values[:features], values[features:features + hidden],
                                values[features + hidden:], biases, scale, table, mirror, activation)

    @staticmethod
    def _from_v1(data: bytes) -> "Network":
        if len(data) < HEADER_V1.size:
            raise ValueError(f"{len(data)} bytes, shorter than the header")
        _, _, hidden, scale, checksum = HEADER_V1.unpack_from(data)
        size = HEADER_V1.size + 2 * (INPUTS * 256 + 3 * 256) + 4
        if hidden != 256 or len(data) != size:
            raise ValueError(f"version 1: hidden size {hidden}, size {len(data)}, expected 256 and {size}")
        body = data[HEADER_V1.size:]
        if fnv1a(body) != checksum:
            raise ValueError("checksum of the parameters does not match")
        values = np.frombuffer(body, dtype="<i2", count=INPUTS * hidden + 3 * hidden).astype(np.int16)
        (output_bias,) = struct.unpack_from("<i", body, len(body) - 4)
        return Network._checked(values[:INPUTS * hidden], values[INPUTS * hidden:INPUTS * hidden + hidden],
                                values[INPUTS * hidden + hidden:], [output_bias], scale, None, False)

    @staticmethod
    def _checked(weights, bias, output, output_bias, scale, table, mirror, activation=CLIPPED) -> "Network":
        if not 1 <= scale <= SCALE_LIMIT:
            raise ValueError(f"scale {scale} outside 1..{SCALE_LIMIT}")
        network = Network(weights, bias, output, output_bias, scale, table, mirror, activation)
        if max(np.abs(weights.astype(np.int32)).max(), np.abs(bias.astype(np.int32)).max()) > FEATURE_LIMIT:
            raise ValueError(f"a feature weight or bias beyond +-{FEATURE_LIMIT}")
        if np.abs(output.astype(np.int32)).max() > output_limit(network.hidden):
            raise ValueError(f"an output weight beyond +-{output_limit(network.hidden)}")
        if np.abs(network.output_bias).max() > BIAS_LIMIT:
            raise ValueError(f"output bias beyond +-{BIAS_LIMIT}")
        return network

    @staticmethod
    def load(path: str) -> "Network":
        with open(path, "rb") as f:
            return Network.from_bytes(f.read())
