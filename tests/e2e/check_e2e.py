#!/usr/bin/env python3
"""Helpers of the stand-alone end-to-end test.

  check_e2e.py gain <wav>                          prints channel 1 RMS / channel 0 RMS (output over input)
  check_e2e.py near <a> <b> <relative tolerance>   exit 0 when a and b agree
  check_e2e.py state <settings file>               prints "x y mute preset inputLevel outputLevel" from the file
  check_e2e.py params <settings file> <name>...    prints the stored preset's values of the named parameters
"""
import json
import math
import sys
import wave
import xml.etree.ElementTree as ET

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(text):
    """JUCE's MemoryBlock text form: the byte count, a dot, then 6-bit groups, least significant bits first."""
    count, data = text.split(".", 1)
    bits = nbits = 0
    out = bytearray()
    for c in data:
        bits |= TABLE.index(c) << nbits
        nbits += 6
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    return bytes(out[: int(count)])


def gain(path):
    w = wave.open(path)
    channels, width = w.getnchannels(), w.getsampwidth()
    raw = w.readframes(w.getnframes())
    import array
    samples = array.array({2: "h", 4: "i"}[width], raw)
    rms = []
    for ch in range(channels):
        values = samples[ch::channels]
        rms.append(math.sqrt(sum(float(v) * v for v in values) / max(1, len(values))))
    ratio = rms[1] / rms[0] if rms[0] > 0 else float("nan")
    print(f"{ratio:.6f}")
    return 0 if rms[0] > 0 and rms[1] > 0 else 1


def stored(path):
    """The settings file's values and the preset held in its processor state."""
    values = {v.get("name"): v.get("val") for v in ET.parse(path).getroot().iter("VALUE")}
    block = juce_base64(values["filterState"]).rstrip(b"\0")
    return values, json.loads(block.decode("utf-8"))


def parameters(program):
    params = {}
    for entry in program.get("Parameters", []):
        params.update(entry)
    return params


def params(path, names):
    found = parameters(stored(path)[1])
    missing = [n for n in names if n not in found]
    if missing:
        print("not stored: " + ", ".join(missing), file=sys.stderr)
        return 1
    print(" ".join(f"{float(found[n]):.6f}" for n in names))
    return 0


def state(path):
    values, program = stored(path)
    session = program.get("Session Metadata", {})
    params = parameters(program)
    print(values.get("windowX"), values.get("windowY"), values.get("shouldMuteInput"), program["Name"].replace(" ", "_"),
          f'{float(session.get("InputLevel")):.4f}', f'{float(params.get("Output Level", 0.5)):.4f}')
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "gain":
        sys.exit(gain(sys.argv[2]))
    if sys.argv[1] == "near":
        a, b, tolerance = (float(v) for v in sys.argv[2:5])
        sys.exit(0 if abs(a - b) <= tolerance * abs(b) else 1)
    if sys.argv[1] == "params":
        sys.exit(params(sys.argv[2], sys.argv[3:]))
    sys.exit(state(sys.argv[2]))
