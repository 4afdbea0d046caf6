#!/usr/bin/env python3
"""Writes the seed archives of the zip_file fuzzer into corpus/zip_file (deterministic).

Run from this folder: python3 make_zip_file_corpus.py
"""
import io
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "zip_file")
STAMP = (2020, 6, 15, 12, 0, 0)


def archive(members, comment=b""):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, method in members:
            info = zipfile.ZipInfo(name, date_time=STAMP)
            info.compress_type = method
            z.writestr(info, data)
        z.comment = comment
    return bytearray(buf.getvalue())


def wave(frames):
    return b"RIFF....WAVEfmt " + bytes((i * 7) & 0xFF for i in range(frames))


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {}
    seeds["package.zip"] = archive([
        ("Config.json", b'{ "positions" : 3 }', zipfile.ZIP_STORED),
        ("P1.wav", wave(600), zipfile.ZIP_DEFLATED),
        ("P2.wav", wave(100), zipfile.ZIP_STORED),
        ("folder/", b"", zipfile.ZIP_STORED),
        ("empty.txt", b"", zipfile.ZIP_DEFLATED),
    ], comment=b"seed")
    seeds["empty_archive.zip"] = archive([])

    bad_crc = archive([("a.txt", b"hello hello hello", zipfile.ZIP_STORED)])
    bad_crc[14] ^= 0xFF          # local header CRC
    central = bad_crc.rfind(b"PK\x01\x02")
    bad_crc[central + 16] ^= 0xFF  # central directory CRC
    seeds["bad_crc.zip"] = bad_crc

    damaged = archive([("d.bin", bytes(range(256)) * 4, zipfile.ZIP_DEFLATED)])
    damaged[40] ^= 0x55
    seeds["damaged_deflate.zip"] = damaged

    seeds["truncated.zip"] = archive([("t.txt", b"truncated member", zipfile.ZIP_STORED)])[:-9]

    raw = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = raw.compress(b"x" * 1000) + raw.flush()
    seeds["raw_deflate_only.bin"] = bytearray(body)

    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes(data))


if __name__ == "__main__":
    main()
