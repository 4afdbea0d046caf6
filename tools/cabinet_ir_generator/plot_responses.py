#!/usr/bin/python3
"""Plots magnitude responses of generated cabinet impulse responses to PNG files.

Usage: plot_responses.py <wav dir written by cabinet_ir_generator> <output dir>

Writes microphone_positions.png (the grid package: radius, distance, tilt and side) and
builtin_cabinets.png (a selection of the built-in cabinets).
"""
import struct
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np


def read_wav24(path):
    data = Path(path).read_bytes()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"data":
            raw = np.frombuffer(data[pos + 8:pos + 8 + size], dtype=np.uint8).reshape(-1, 3)
            v = raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16)
            v = np.where(v >= 1 << 23, v - (1 << 24), v)
            return v / float(1 << 23)
        pos += 8 + size + (size & 1)
    raise ValueError(f"{path}: no data chunk")


def magnitude_db(x, n=16384, rate=44100.0):
    spectrum = np.fft.rfft(x, n)
    f = np.fft.rfftfreq(n, 1.0 / rate)
    return f[1:], 20 * np.log10(np.maximum(np.abs(spectrum[1:]), 1e-9))


def plot(ax, wav_dir, name, label):
    f, m = magnitude_db(read_wav24(wav_dir / name))
    ax.semilogx(f, m, label=label, linewidth=1)


def main():
    wav_dir, out_dir = Path(sys.argv[1]), Path(sys.argv[2])
    out_dir.mkdir(parents=True, exist_ok=True)

    fig, axes = plt.subplots(2, 2, figsize=(12, 8), sharex=True)
    for radial in (0, 2, 4, 6):
        side = "C" if radial == 0 else "R"
        plot(axes[0][0], wav_dir, f"P_Z00_X{side}{radial:02d}_W00.wav", f"radius {radial}/6")
    axes[0][0].set_title("Off-axis radius (z 0, w 0)")
    for z in range(3):
        plot(axes[0][1], wav_dir, f"P_Z{z:02d}_XR02_W00.wav", f"z {z} ({z * 2} cm)")
    axes[0][1].set_title("Distance from the grille (radius 2, w 0)")
    for w in range(3):
        plot(axes[1][0], wav_dir, f"P_Z00_XR02_W{w:02d}.wav", f"w {w}")
    axes[1][0].set_title("Microphone tilt (radius 2, z 0)")
    plot(axes[1][1], wav_dir, "P_Z00_XR05_W00.wav", "right side, radius 5")
    plot(axes[1][1], wav_dir, "P_Z00_XL05_W00.wav", "left side, radius 5")
    axes[1][1].set_title("Left and right halves of the cone")
    for ax in axes.flat:
        ax.set_xlim(20, 20000)
        ax.set_ylim(-50, 25)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=8)
        ax.set_xlabel("Hz")
        ax.set_ylabel("dB")
    fig.tight_layout()
    fig.savefig(out_dir / "microphone_positions.png", dpi=90)

    fig, ax = plt.subplots(figsize=(12, 5))
    for name, label in (("Rhythm1IR", "Cab 1"), ("Clean1IR", "Cab 4"), ("Bass1IR", "Cab 6"),
                        ("IRBased013", "Cab 19"), ("IRBased025", "Cab 31"), ("IRBased046", "Cab 52")):
        plot(ax, wav_dir, f"{name}.wav", label)
    ax.set_xlim(20, 20000)
    ax.set_ylim(-50, 25)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    ax.set_title("Built-in cabinets")
    ax.set_xlabel("Hz")
    ax.set_ylabel("dB")
    fig.tight_layout()
    fig.savefig(out_dir / "builtin_cabinets.png", dpi=90)


if __name__ == "__main__":
    main()
