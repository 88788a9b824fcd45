"""The network file: header, parameters, checksum and bounds, shared by the trainer and the evaluator."""

import struct

import numpy as np

MAGIC = b"VKNW"
VERSION = 1
HEADER = struct.Struct("<4sIIiQ")  # magic, version, hidden size, scale, FNV-1a 64 of the parameter bytes
INPUTS = 768
QA = 255  # a hidden activation of 1.0, and the clip of the hidden layer
QB = 64   # an output weight of 1.0

# The engine refuses files beyond these: sums of any board stay within int16, the output sum within int32.
FEATURE_LIMIT = 504
OUTPUT_LIMIT = 16000
BIAS_LIMIT = 1 << 25
SCALE_LIMIT = 10000


def fnv1a(data: bytes) -> int:
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def file_size(hidden: int) -> int:
    return HEADER.size + 2 * (INPUTS * hidden + 3 * hidden) + 4


class Network:
    """Quantized parameters: feature weights [768][hidden] and bias int16, output weights [2 * hidden] int16
    (side to move's half first), output bias int32, and the score scale in centipawns."""

    def __init__(self, feature_weights, feature_bias, output_weights, output_bias, scale):
        self.feature_weights = np.asarray(feature_weights, dtype=np.int16)
        self.feature_bias = np.asarray(feature_bias, dtype=np.int16)
        self.output_weights = np.asarray(output_weights, dtype=np.int16)
        self.output_bias = int(output_bias)
        self.scale = int(scale)
        self.hidden = self.feature_bias.shape[0]

    def to_bytes(self) -> bytes:
        body = (self.feature_weights.astype("<i2").tobytes() + self.feature_bias.astype("<i2").tobytes() +
                self.output_weights.astype("<i2").tobytes() + struct.pack("<i", self.output_bias))
        return HEADER.pack(MAGIC, VERSION, self.hidden, self.scale, fnv1a(body)) + body

    @staticmethod
    def from_bytes(data: bytes) -> "Network":
        if len(data) < HEADER.size:
            raise ValueError(f"{len(data)} bytes, shorter than the header")
        magic, version, hidden, scale, checksum = HEADER.unpack_from(data)
        if magic != MAGIC:
            raise ValueError("not a network file (wrong magic)")
        if version != VERSION:
            raise ValueError(f"version {version}, expected {VERSION}")
        if len(data) != file_size(hidden):
            raise ValueError(f"size {len(data)}, expected {file_size(hidden)} for hidden size {hidden}")
        body = data[HEADER.size:]
        if fnv1a(body) != checksum:
            raise ValueError("checksum of the parameters does not match")
        if not 1 <= scale <= SCALE_LIMIT:
            raise ValueError(f"scale {scale} outside 1..{SCALE_LIMIT}")
        values = np.frombuffer(body, dtype="<i2", count=INPUTS * hidden + 3 * hidden).astype(np.int16)
        weights = values[:INPUTS * hidden].reshape(INPUTS, hidden)
        bias = values[INPUTS * hidden:INPUTS * hidden + hidden]
        output = values[INPUTS * hidden + hidden:]
        (output_bias,) = struct.unpack_from("<i", body, len(body) - 4)
        if np.abs(weights.astype(np.int32)).max() > FEATURE_LIMIT or np.abs(bias.astype(np.int32)).max() > FEATURE_LIMIT:
            raise ValueError(f"a feature weight or bias beyond +-{FEATURE_LIMIT}")
        if np.abs(output.astype(np.int32)).max() > OUTPUT_LIMIT:
            raise ValueError(f"an output weight beyond +-{OUTPUT_LIMIT}")
        if abs(output_bias) > BIAS_LIMIT:
            raise ValueError(f"output bias beyond +-{BIAS_LIMIT}")
        return Network(weights, bias, output, output_bias, scale)

    @staticmethod
    def load(path: str) -> "Network":
        with open(path, "rb") as f:
            return Network.from_bytes(f.read())
