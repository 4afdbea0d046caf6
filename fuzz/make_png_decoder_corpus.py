#!/usr/bin/env python3
"""Writes the seed pictures of the png_decoder fuzzer into corpus/png_decoder (deterministic).

Run from this folder: python3 make_png_decoder_corpus.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "png_decoder")


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, depth, colour, rows, interlace=0, extra=b"", split=1):
    """rows: each row's bytes with its filter byte first."""
    packed = zlib.compress(b"".join(rows), 9)
    parts = [packed[len(packed) * i // split:len(packed) * (i + 1) // split] for i in range(split)]
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
            + extra
            + b"".join(chunk(b"IDAT", p) for p in parts)
            + chunk(b"IEND", b""))


def rgba_rows(width, height, filters):
    rows = []
    for y in range(height):
        pixels = b"".join(bytes(((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, ((x ^ y) * 29) & 0xFF,
                                 (x * 13 + y * 7) & 0xFF)) for x in range(width))
        rows.append(bytes([filters[y % len(filters)]]) + pixels)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {}
    # The kind the window's pictures come in, every filter type (the bytes stand as filtered data).
    seeds["rgba8_filters.png"] = png(9, 5, 8, 6, rgba_rows(9, 5, [0, 1, 2, 3, 4]), split=2)
    seeds["rgba8_text_chunk.png"] = png(4, 2, 8, 6, rgba_rows(4, 2, [0]), extra=chunk(b"tEXt", b"C\x00x"))
    seeds["grey1.png"] = png(10, 3, 1, 0, [b"\x00\xa5\xc0"] * 3)
    seeds["grey_alpha16.png"] = png(2, 2, 16, 4, [b"\x00" + bytes(range(8))] * 2)
    seeds["rgb8_transparency.png"] = png(2, 1, 8, 2, [b"\x00" + bytes(6)], extra=chunk(b"tRNS", bytes(6)))
    seeds["palette4.png"] = png(5, 2, 4, 3, [b"\x00\x01\x23\x40"] * 2, extra=chunk(b"PLTE", bytes(range(48))))
    seeds["rgba16.png"] = png(3, 2, 16, 6, [b"\x00" + bytes(range(24))] * 2)
    seeds["rgba8_interlaced.png"] = png(3, 3, 8, 6, [b"\x00" + bytes(4)] * 2 + [b"\x00" + bytes(8)] * 2
                                        + [b"\x00" + bytes(4)] * 2 + [b"\x00" + bytes(12)] * 3, interlace=1)
    damaged = bytearray(seeds["rgba16.png"])
    damaged[8 + 8 + 13] ^= 0x5A  # the header chunk's checksum
    seeds["rgba16_damaged_header_checksum.png"] = damaged
    seeds["huge_header.png"] = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8300, 8200, 8, 6, 0, 0, 0))
                                + chunk(b"IDAT", b"\x78\x9c\x63") + chunk(b"IEND", b""))
    seeds["truncated.png"] = seeds["rgba8_filters.png"][:-30]
    # Damaged signatures: refused, and handed to no other reader (bytes 1 to 3 still say "PNG").
    sound = png(4, 4, 8, 6, rgba_rows(4, 4, [0]))
    seeds["signature_first_byte_x.png"] = b"x" + sound[1:]
    seeds["signature_last_byte_0b.png"] = sound[:7] + b"\x0b" + sound[8:]

    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as stream:
            stream.write(bytes(data))


if __name__ == "__main__":
    main()
