#!/usr/bin/env python3
"""Helpers of the cabinet end-to-end test.

  cabinet_check.py ir <wav>                        writes a user impulse response: a 48 kHz mono one-pole
                                                   low-pass at 400 Hz (16-bit, 4096 samples)
  cabinet_check.py levels <wav> <f1> <f2> ...      for a recording whose first channels are the tones at
                                                   f1, f2, ... and whose last channel is the output, prints
                                                   the gain in dB from each tone to the output at its frequency
                                                   (the median over the recording's three segments)
  cabinet_check.py shape <levels> <dB> <f1> <f2> ... exit 0 when the gains, relative to the first one,
                                                   follow the impulse response of "ir" within dB
  cabinet_check.py differ <levels a> <levels b> <dB> exit 0 when some frequency's gain moved by more than dB
  cabinet_check.py same <levels a> <levels b> <dB>   exit 0 when no frequency's gain moved by more than dB
"""
import array
import math
import struct
import sys
import wave


RATE, LENGTH, CUTOFF = 48000, 4096, 400.0


def pole():
    return math.exp(-2.0 * math.pi * CUTOFF / RATE)


def ir_response_db(frequency):
    """The written impulse response's magnitude in dB, in closed form: (1 - a) / (1 - a e^-jw), less the
    truncated tail (a^n of it), up to the constant factor of the peak normalisation."""
    a, w = pole(), 2.0 * math.pi * frequency / RATE
    z = complex(math.cos(w), -math.sin(w))
    full = (1.0 - a) / (1.0 - a * z)
    tail = full * (a * z) ** LENGTH
    return 20.0 * math.log10(abs(full - tail))


def write_ir(path):
    rate, n, a = RATE, LENGTH, pole()
    h = [(1.0 - a) * a ** i for i in range(n)]
    peak = max(h)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(round(30000 * v / peak))) for v in h))
    return 0


def goertzel(samples, frequency, rate):
    """The magnitude of the signal's component at frequency (a single DFT bin, any frequency)."""
    w = 2.0 * math.pi * frequency / rate
    coefficient = 2.0 * math.cos(w)
    s1 = s2 = 0.0
    for x in samples:
        s0 = x + coefficient * s1 - s2
        s2, s1 = s1, s0
    real = s1 - s2 * math.cos(w)
    imaginary = s2 * math.sin(w)
    return math.hypot(real, imaginary)


def levels(path, frequencies, segments=3):
    """Per frequency the median, over equal segments of the recording, of the gain from the tone to the
    output: a segment hit by a glitch of the audio server (a lost period on a loaded machine adds a broad
    click that swamps a strongly attenuated tone) does not move the result."""
    w = wave.open(path)
    channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
    samples = array.array({2: "h", 4: "i"}[width], w.readframes(w.getnframes()))
    if channels != len(frequencies) + 1:
        print(f"expected {len(frequencies) + 1} channels, found {channels}", file=sys.stderr)
        return 1
    frames = len(samples) // channels
    length = frames // segments
    output = samples[channels - 1 :: channels]
    gains = []
    for k, f in enumerate(frequencies):
        tone = samples[k::channels]
        per_segment = []
        for s in range(segments):
            part = slice(s * length, (s + 1) * length)
            t = goertzel(tone[part], f, rate)
            o = goertzel(output[part], f, rate)
            if t <= 0.0 or o <= 0.0:
                print(f"no signal at {f} Hz in segment {s} (tone {t}, output {o})", file=sys.stderr)
                return 1
            per_segment.append(20.0 * math.log10(o / t))
        gains.append(sorted(per_segment)[segments // 2])
    print(" ".join(f"{g:.2f}" for g in gains))
    return 0


def largest_move(a, b):
    first = [float(v) for v in a.split()]
    second = [float(v) for v in b.split()]
    if len(first) != len(second) or not first:
        raise SystemExit(f"level lists differ in length: '{a}' / '{b}'")
    return max(abs(x - y) for x, y in zip(first, second))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "ir":
        sys.exit(write_ir(sys.argv[2]))
    if command == "levels":
        sys.exit(levels(sys.argv[2], [float(f) for f in sys.argv[3:]]))
    if command == "shape":
        gains = [float(v) for v in sys.argv[2].split()]
        tolerance = float(sys.argv[3])
        frequencies = [float(f) for f in sys.argv[4:]]
        expected = [ir_response_db(f) - ir_response_db(frequencies[0]) for f in frequencies]
        heard = [g - gains[0] for g in gains]
        print("relative gains heard " + " ".join(f"{v:.2f}" for v in heard)
              + ", of the file " + " ".join(f"{v:.2f}" for v in expected))
        sys.exit(0 if max(abs(x - y) for x, y in zip(heard, expected)) <= tolerance else 1)
    move = largest_move(sys.argv[2], sys.argv[3])
    print(f"largest change {move:.2f} dB")
    if command == "differ":
        sys.exit(0 if move > float(sys.argv[4]) else 1)
    if command == "same":
        sys.exit(0 if move <= float(sys.argv[4]) else 1)
    sys.exit(2)
