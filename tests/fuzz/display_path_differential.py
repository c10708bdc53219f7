#!/usr/bin/env python3
"""Differential check of display_path against Python's own UTF-8 decoder.

bytes.decode("utf-8", "replace") puts one U+FFFD in the place of each
maximal ill-formed subpart, the rule display_path follows, so the two must
agree on every byte string. The cases are every string of one and two
bytes, three- and four-byte strings built from the bytes at the edges of
the rule's ranges, strings long enough to leave a buffer's inline bytes,
and random strings (valid text, damaged text and raw bytes).

Usage: display_path_differential.py FILTER [--seed N] [--random N]
"""

import argparse
import itertools
import random
import struct
import subprocess
import sys

# Bytes at the edges of the lead and continuation ranges, and a few plain ones.
EDGE_BYTES = bytes.fromhex("00 41 7F 80 8F 90 9F A0 BF C0 C1 C2 DF E0 E1 EC ED EE EF F0 F1 F3 F4 F5 FF")
LEADS = bytes.fromhex("C0 C1 C2 DF E0 E1 EC ED EE EF F0 F1 F3 F4 F5 F8 FF")

# The rule's own examples: if the oracle disagrees with these, it is not
# the oracle this check needs (a decoder with another replacement rule).
RULE_EXAMPLES = [
    ("61 FF 62", "a\ufffdb"),
    ("E0 80", "\ufffd\ufffd"),
    ("E1 80 41", "\ufffdA"),
    ("ED A0 80", "\ufffd\ufffd\ufffd"),
    ("C0 AF", "\ufffd\ufffd"),
    ("F0 9F 98", "\ufffd"),
    ("0A 09 00", "\n\t\x00"),
]


def oracle(data):
    return data.decode("utf-8", "replace").encode("utf-8")


def exhaustive_cases():
    yield b""
    for a in range(256):
        yield bytes([a])
    for a, b in itertools.product(range(256), repeat=2):
        yield bytes([a, b])
    for lead in LEADS:
        for rest in itertools.product(EDGE_BYTES, repeat=2):
            yield bytes([lead, *rest])
        for rest in itertools.product(EDGE_BYTES, repeat=3):
            yield bytes([lead, *rest])


def random_text(rng, length):
    # Code points from every encoded length, surrogates left out.
    points = []
    for _ in range(length):
        top = rng.choice((0x7F, 0x7FF, 0xFFFF, 0x10FFFF))
        point = rng.randint(0, top)
        if 0xD800 <= point <= 0xDFFF:
            point -= 0x800
        points.append(chr(point))
    return "".join(points).encode("utf-8")


def damaged(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 3)):
        where = rng.randint(0, len(data))
        action = rng.randrange(3)
        if action == 0 and where < len(data):
            del data[where]
        elif action == 1:
            data.insert(where, rng.choice(EDGE_BYTES))
        elif where < len(data):
            data[where] = rng.randrange(256)
    return bytes(data)


def random_cases(rng, count):
    for _ in range(count):
        kind = rng.randrange(4)
        length = rng.randint(0, 40)
        if kind == 0:
            yield random_text(rng, length)
        elif kind == 1:
            yield damaged(rng, random_text(rng, length))
        elif kind == 2:
            yield bytes(rng.choice(EDGE_BYTES) for _ in range(length))
        else:
            yield bytes(rng.randrange(256) for _ in range(length))


def long_cases(rng):
    # Lengths around the inline capacity of the output buffer, where a
    # three-byte replacement can be the one that crosses the edge.
    for length in (85, 86, 255, 256, 257, 600, 5000):
        yield b"\xff" * length
        yield b"a" * length + b"\xe0\x80"
        yield damaged(rng, random_text(rng, length))


def run_filter(program, cases):
    request = b"".join(struct.pack(">I", len(case)) + case for case in cases)
    done = subprocess.run([program], input=request, stdout=subprocess.PIPE, check=True)
    out = done.stdout
    results = []
    at = 0
    while at < len(out):
        (length,) = struct.unpack_from(">I", out, at)
        results.append(out[at + 4 : at + 4 + length])
        at += 4 + length
    if len(results) != len(cases):
        sys.exit(f"filter answered {len(results)} of {len(cases)} cases")
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("filter")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--random", type=int, default=200000)
    args = parser.parse_args()

    for hex_bytes, text in RULE_EXAMPLES:
        if oracle(bytes.fromhex(hex_bytes)) != text.encode("utf-8"):
            sys.exit(f"this Python's decoder does not follow the replacement rule on {hex_bytes}")

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2**32)
    print(f"seed {seed}")
    rng = random.Random(seed)
    cases = [bytes.fromhex(h) for h, _ in RULE_EXAMPLES]
    cases += exhaustive_cases()
    cases += long_cases(rng)
    cases += random_cases(rng, args.random)

    results = run_filter(args.filter, cases)
    failures = [(case, got) for case, got in zip(cases, results) if got != oracle(case)]
    for case, got in failures[:10]:
        print(f"input {case.hex(' ')}\n  got      {got.hex(' ')}\n  expected {oracle(case).hex(' ')}")
    print(f"{len(cases)} byte strings, {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
