#!/usr/bin/env python3
"""Independent model of the container's salt generator; prints the bytes SaltGenerator tests expect.

Written from the generator's description, not from branding/AesLib.cpp, with its own SHA-1
compression function, so the C++ tests compare two implementations rather than one with itself.
Run: python3 tests/branding/SaltGeneratorModel.py
"""

import struct

POOL = 260  # 13 blocks of 20 bytes
MASK32 = 0xFFFFFFFF
MASK64 = 0xFFFFFFFFFFFFFFFF


def rotl(x, n):
    return ((x << n) | (x >> (32 - n))) & MASK32


def sha1_compress(state, block):
    """One SHA-1 compression of a 64-byte block: no padding, no length."""
    w = list(struct.unpack(">16I", block))
    for t in range(16, 80):
        w.append(rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1))
    a, b, c, d, e = state
    for t in range(80):
        if t < 20:
            f, k = (b & c) | (~b & d), 0x5A827999
        elif t < 40:
            f, k = b ^ c ^ d, 0x6ED9EBA1
        elif t < 60:
            f, k = (b & c) | (b & d) | (c & d), 0x8F1BBCDC
        else:
            f, k = b ^ c ^ d, 0xCA62C1D6
        a, b, c, d, e = (rotl(a, 5) + (f & MASK32) + e + k + w[t]) & MASK32, a, rotl(b, 30), c, d
    return [(x + y) & MASK32 for x, y in zip(state, (a, b, c, d, e))]


def mix(buf):
    """For each block start i: chain from the 20 bytes before i (the last 20 for i = 0), compress the
    64 bytes from i (wrapping round), store the chaining value at i; words moved little-endian."""
    for i in range(0, POOL, 20):
        chain = (POOL if i == 0 else i) - 20
        state = list(struct.unpack("<5I", bytes(buf[chain:chain + 20])))
        message = bytes(buf[(i + k) % POOL] for k in range(64))
        buf[i:i + 20] = struct.pack("<5I", *sha1_compress(state, message))


class Clock:
    """The test clock: a counter from start, step per call; or, without one, ticks from tick, step
    tick_step per call."""

    def __init__(self, start=0x0123456789ABCDEF, step=0x9E3779B97F4A7C15, has_counter=True,
                 tick=0x11223344, tick_step=7):
        self.next, self.step, self.has_counter = start, step, has_counter
        self.tick, self.tick_step = tick, tick_step

    def entropy(self, count):
        """Up to 8 bytes: the counter little-endian, or the tick count and four zero bytes."""
        if self.has_counter:
            value, self.next = self.next, (self.next + self.step) & MASK64
            data = struct.pack("<Q", value)
        else:
            value, self.tick = self.tick, (self.tick + self.tick_step) & MASK32
            data = struct.pack("<I", value) + bytes(4)
        return data[:count]


class SaltGenerator:
    def __init__(self, clock):
        self.clock = clock
        self.pool = bytearray(POOL)
        self.out = bytearray(POOL)
        self.pos = 0
        self.refresh()
        for _ in range(20):
            mix(self.pool)
        self.refresh()

    def refresh(self):
        self.out = bytearray(self.pool)
        fresh = bytearray()
        while len(fresh) < POOL:
            fresh += self.clock.entropy(POOL - len(fresh))
        self.pool = bytearray(p ^ (~o & 0xFF) for p, o in zip(fresh, self.out))
        mix(self.pool)
        mix(self.out)

    def take(self, n):
        taken = bytearray()
        while len(taken) < n:
            if self.pos == POOL:
                self.refresh()
                self.pos = 0
            step = min(n - len(taken), POOL - self.pos)
            taken += self.out[self.pos:self.pos + step]
            self.pos += step
        return bytes(taken)


def initializer(data):
    return "{" + ", ".join("0x%02x" % b for b in data) + "}"


def main():
    assert sha1_compress([0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0],
                         b"\x80" + bytes(63)) == [0xDA39A3EE, 0x5E6B4B0D, 0x3255BFEF, 0x95601890,
                                                   0xAFD80709], "SHA-1 of the empty message"
    taken = SaltGenerator(Clock()).take(600)
    print("MatchesIndependentModelAcrossRefreshes")
    print("  first  (0..16):   ", initializer(taken[0:16]))
    print("  across (256..272):", initializer(taken[256:272]))
    print("  last   (584..600):", initializer(taken[584:600]))
    print("FallsBackToTickCount")
    print("  expected (0..16): ", initializer(SaltGenerator(Clock(has_counter=False)).take(16)))


if __name__ == "__main__":
    main()
