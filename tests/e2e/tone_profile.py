#!/usr/bin/env python3
"""What the application made of the 1 kHz test tone, from a two-channel recording (input, output).

  tone_profile.py harmonics <wav>   prints the output's 2nd to 8th harmonics over its fundamental (amplitude ratio)
"""
import array
import math
import sys
import wave


def channel(path, index):
    w = wave.open(path)
    channels, width = w.getnchannels(), w.getsampwidth()
    samples = array.array({2: "h", 4: "i"}[width], w.readframes(w.getnframes()))
    return samples[index::channels], w.getframerate()


def power_at(samples, hertz, rate):
    """Goertzel: the squared magnitude of one DFT frequency over the whole recording."""
    coefficient = 2.0 * math.cos(2.0 * math.pi * hertz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coefficient * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2


def harmonics(path):
    out, rate = channel(path, 1)
    fundamental = power_at(out, 1000.0, rate)
    if not fundamental > 0.0:
        return 1
    upper = sum(power_at(out, 1000.0 * k, rate) for k in range(2, 9))
    print(f"{math.sqrt(upper / fundamental):.6f}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "harmonics":
        sys.exit(harmonics(sys.argv[2]))
    print(__doc__)
    sys.exit(2)
