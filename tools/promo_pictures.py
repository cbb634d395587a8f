#!/usr/bin/env python3
"""Writes the pictures of the shipped cross-promotion catalogue (assets/promo/*.png): one
interstitial, banner and splash picture per app, upright and landscape, drawn from each app's
colours with Python's standard library only. Run it again after changing an app below.
    tools/promo_pictures.py [OUT_DIR]"""
import os
import struct
import sys
import zlib

# name, background, accent (RGB)
APPS = [
    ("quillmoor", (40, 62, 96), (236, 196, 92)),
    ("brambleward", (58, 92, 60), (222, 120, 84)),
    ("oakhush", (92, 60, 44), (150, 214, 200)),
    ("fennrow", (110, 36, 48), (240, 232, 210)),
]

SIZES = {
    "int_port": (360, 640), "int_land": (640, 360),
    "banner_port": (320, 50), "banner_land": (728, 90),
    "splash_port": (360, 640), "splash_land": (640, 360),
}


def png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def picture(bg, accent, w, h):
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.32
    def pixel(x, y):
        t = y / max(1, h - 1)
        base = [int(c * (1.15 - 0.45 * t)) for c in bg]
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if abs(d - r) < max(2, r * 0.08) or (d < r * 0.45 and (x // 6 + y // 6) % 2 == 0):
            base = list(accent)
        border = min(x, y, w - 1 - x, h - 1 - y) < 3
        return bytes(min(255, c) for c in (accent if border else base))
    return pixel


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "assets", "promo")
    os.makedirs(out, exist_ok=True)
    for name, bg, accent in APPS:
        for kind, (w, h) in SIZES.items():
            png(os.path.join(out, f"{name}_{kind}.png"), w, h, picture(bg, accent, w, h))


if __name__ == "__main__":
    main()
