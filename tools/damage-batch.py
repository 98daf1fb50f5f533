#!/usr/bin/env python3
"""Damaged audio files through the built tool, as a hostile user would feed them.

    tools/damage-batch.py TOOL [SEED...]      (default seeds: tests/fuzz/files/*)

From each seed it makes truncations, byte flips, and header fields (every aligned 16 and 32-bit
field of the first 64 bytes, and each chunk's size) set to 0, 1, 0xFFFF, 0x7FFFFFFF and
0xFFFFFFFF; runs the tool on each with a time limit, two at a time, and counts the endings. Every
file must end in readings (exit 0, nothing on stderr) or in one line on stderr with exit 1; a
crash, a hang or anything else is listed, and makes the exit status 1.
"""
import concurrent.futures
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

VALUES = (0, 1, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF)
TIME_LIMIT = 10.0


def chunk_size_offsets(data):
    """Where the size field of each RIFF or AIFF chunk sits."""
    big = data[:4] == b"FORM"
    offsets, position = [], 12
    while position + 8 <= len(data):
        offsets.append(position + 4)
        size = struct.unpack(">I" if big else "<I", data[position + 4:position + 8])[0]
        position += 8 + size + (size & 1)
    return offsets


def variants(data, rng):
    for length in sorted(set(rng.randrange(0, len(data)) for _ in range(60))):
        yield "cut%d" % length, data[:length]
    for _ in range(120):
        flipped = bytearray(data)
        offset = rng.randrange(len(data))
        flipped[offset] ^= 1 << rng.randrange(8)
        yield "flip%d" % offset, bytes(flipped)
    fields = [(o, 2) for o in range(0, min(64, len(data) - 1), 2)]
    fields += [(o, 4) for o in range(0, min(64, len(data) - 3), 4)] + [(o, 4) for o in chunk_size_offsets(data)]
    for offset, size in fields:
        for value in VALUES:
            for order in "<>":
                changed = bytearray(data)
                packed = struct.pack(order + ("I" if size == 4 else "H"), value & (0xFFFFFFFF if size == 4 else 0xFFFF))
                changed[offset:offset + size] = packed
                yield "set%d.%d%s%x" % (offset, size, "le" if order == "<" else "be", value), bytes(changed)


def run(tool, path):
    start = time.monotonic()
    try:
        done = subprocess.run([tool, path], capture_output=True, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return path, "hang", TIME_LIMIT, b""
    seconds = time.monotonic() - start
    errors = [line for line in done.stderr.splitlines() if line.strip() and not line.startswith(b"JUCE v")]
    if done.returncode == 0 and not errors:
        return path, "readings", seconds, b""
    if done.returncode == 1 and len(errors) == 1:
        return path, "one line", seconds, errors[0]
    return path, "exit %d, %d lines" % (done.returncode, len(errors)), seconds, b"\n".join(errors)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tool = sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    seeds = sys.argv[2:] or sorted(os.path.join(root, "tests/fuzz/files", name)
                                   for name in os.listdir(os.path.join(root, "tests/fuzz/files")))
    rng = random.Random(17)
    counts, slowest, bad = {}, 0.0, []
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for seed in seeds:
            with open(seed, "rb") as f:
                data = f.read()
            base, extension = os.path.splitext(os.path.basename(seed))
            for name, damaged in variants(data, rng):
                path = os.path.join(folder, "%s-%s%s" % (base, name, extension))
                with open(path, "wb") as f:
                    f.write(damaged)
                paths.append(path)
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            for path, ending, seconds, said in pool.map(lambda p: run(tool, p), paths):
                counts[ending] = counts.get(ending, 0) + 1
                slowest = max(slowest, seconds)
                if ending not in ("readings", "one line"):
                    bad.append((os.path.basename(path), ending, said.decode(errors="replace")))
    print("%d damaged files from %d seeds:" % (len(paths), len(seeds)))
    for ending, count in sorted(counts.items()):
        print("  %-20s %d" % (ending, count))
    print("  slowest: %.2f s" % slowest)
    for name, ending, said in bad:
        print("  %s: %s %s" % (name, ending, said))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
