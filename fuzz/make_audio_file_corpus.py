#!/usr/bin/env python3
"""Writes the seed corpus of the audio_file fuzzer: small WAV and AIFF/AIFC images of every accepted form
and a few refused ones. Deterministic; run from anywhere: python3 fuzz/make_audio_file_corpus.py"""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "audio_file")


def chunk(cid, body, big=False, size=None):
    n = len(body) if size is None else size
    return cid + struct.pack(">I" if big else "<I", n) + body + (b"\0" if len(body) % 2 else b"")


def wav(tag=1, channels=1, rate=48000, bits=16, data=b"", extensible=False, sub=1, mask=0,
        data_first=False, extra=b"", data_size=None, riff=b"RIFF"):
    bps = (bits - 1) // 8 + 1
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * channels * bps,
                      bps * channels, bits)
    if extensible:
        fmt += struct.pack("<HHIH", 22, bits, mask, sub) + bytes.fromhex("000000001000800000AA00389B71")
    f, d = chunk(b"fmt ", fmt), chunk(b"data", data, size=data_size)
    body = b"WAVE" + extra + (d + f if data_first else f + d)
    return riff + struct.pack("<I", len(body)) + body


def extended(value):
    if value == 0:
        return bytes(10)
    m, e = math.frexp(abs(value))
    return struct.pack(">HQ", (0x8000 if value < 0 else 0) | (e - 1 + 16383), int(m * 2 ** 64))


def aiff(channels=1, bits=16, rate=44100.0, data=b"", aifc=None, frames=None, offset=0, extra=b""):
    bps = 4 if aifc in (b"FL32", b"fl32") else (bits - 1) // 8 + 1
    n = len(data) // (bps * channels) if frames is None else frames
    comm = struct.pack(">HIH", channels, n, bits) + extended(rate)
    if aifc is not None:
        comm += aifc + b"\0\0"
    ssnd = struct.pack(">II", offset, 0) + b"\xee" * offset + data
    body = (b"AIFC" if aifc is not None else b"AIFF") + extra + chunk(b"COMM", comm, True) + chunk(b"SSND", ssnd, True)
    return b"FORM" + struct.pack(">I", len(body)) + body


def ramp(n, fmt, scale):
    return b"".join(struct.pack(fmt, int(scale * math.sin(i * 0.7))) for i in range(n))


seeds = {
    "wav8.wav": wav(bits=8, data=bytes((128 + i * 9) % 256 for i in range(16))),
    "wav16_stereo.wav": wav(channels=2, data=ramp(16, "<h", 30000)),
    "wav24.wav": wav(bits=24, data=bytes(range(24))),
    "wav32.wav": wav(bits=32, data=ramp(6, "<i", 2 ** 30)),
    "wav_float.wav": wav(tag=3, bits=32, data=struct.pack("<4f", 0.5, -0.25, float("nan"), 1.0)),
    "wav_ext_pcm.wav": wav(extensible=True, channels=2, mask=3, data=ramp(8, "<h", 20000)),
    "wav_ext_float.wav": wav(extensible=True, sub=3, bits=32, data=struct.pack("<2f", 0.1, 0.2)),
    "wav_data_first.wav": wav(data_first=True, extra=chunk(b"LIST", b"INFOx"), data=ramp(4, "<h", 1000)),
    "wav_data_too_long.wav": wav(data=ramp(4, "<h", 1000), data_size=4000),
    "wav_adpcm.wav": wav(tag=2, data=b"\0" * 8),
    "wav_float64.wav": wav(tag=3, bits=64, data=b"\0" * 16),
    "rifx.wav": wav(riff=b"RIFX", data=b"\0\0"),
    "aiff8.aif": aiff(bits=8, data=bytes(range(0, 256, 16))),
    "aiff16_stereo.aif": aiff(channels=2, data=ramp(8, ">h", 30000), extra=chunk(b"MARK", b"\0\0\x07", True)),
    "aiff24.aif": aiff(bits=24, rate=96000.0, data=bytes(range(30))),
    "aiff32.aif": aiff(bits=32, data=ramp(4, ">i", 2 ** 30)),
    "aifc_none.aif": aiff(aifc=b"NONE", data=ramp(4, ">h", 1000), offset=3),
    "aifc_fl32.aif": aiff(aifc=b"FL32", bits=32, data=struct.pack(">3f", 0.25, -2.0, 0.5)),
    "aifc_fl32_lower.aif": aiff(aifc=b"fl32", bits=32, data=struct.pack(">f", 0.75)),
    "aifc_sowt.aif": aiff(aifc=b"sowt", data=b"\0" * 4),
    "aiff_no_frames.aif": aiff(frames=0),
    "aiff_odd_rate.aif": aiff(rate=22050.5, data=b"\0\1\0\2"),
}

os.makedirs(OUT, exist_ok=True)
for name, content in sorted(seeds.items()):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(content)
print("wrote", len(seeds), "seeds to", OUT)
