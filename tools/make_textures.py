#!/usr/bin/env python3
"""Draws the game's 16x16 pixel-art block textures and item icons into PNG files.

    python3 tools/make_textures.py [--out assets/textures]

Output is deterministic (a fixed integer PRNG, no randomness from the system), so re-running the
script reproduces the checked-in files byte for byte. Only the standard library is used: the PNG
writer below packs RGBA rows with zlib itself.
"""
import argparse
import os
import struct
import zlib

SIZE = 16


def write_png(path, pixels, width=SIZE, height=SIZE):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Rng:
    """xorshift32: the same sequence on every machine and Python version."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s

    def uniform(self):
        return self.next() / 4294967296.0

    def int(self, n):
        return self.next() % n


def clamp(v):
    return max(0, min(255, int(round(v))))


def shade(c, f, a=255):
    return (clamp(c[0] * f), clamp(c[1] * f), clamp(c[2] * f), a)


def blank():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def speckle(seed, base, spread=0.18, alpha=255):
    rng = Rng(seed)
    return [[shade(base, 1.0 + (rng.uniform() - 0.5) * 2 * spread, alpha) for _ in range(SIZE)] for _ in range(SIZE)]


def blotches(img, seed, color, count, radius=1):
    rng = Rng(seed)
    for _ in range(count):
        cx, cy = rng.int(SIZE), rng.int(SIZE)
        for y in range(cy - radius, cy + radius + 1):
            for x in range(cx - radius, cx + radius + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    img[y % SIZE][x % SIZE] = shade(color, 0.9 + rng.uniform() * 0.2)
    return img


# ---- blocks ---------------------------------------------------------------------------------

GRASS = (92, 178, 62)
DIRT = (134, 96, 62)
SAND = (226, 206, 142)
STONE = (128, 128, 132)
WOOD = (112, 80, 48)
PLANK = (176, 132, 80)
LEAF = (52, 140, 46)
JUNGLE_LEAF = (34, 120, 58)
WATER = (40, 110, 200)
MUD = (88, 72, 52)
SWAMP = (86, 120, 60)


def grass_top():
    img = speckle(1, GRASS, 0.16)
    return blotches(img, 2, (120, 200, 80), 10, 0)


def grass_side():
    img = speckle(3, DIRT, 0.14)
    rng = Rng(4)
    for x in range(SIZE):
        depth = 3 + rng.int(3)
        for y in range(depth):
            img[y][x] = shade(GRASS, 0.9 + rng.uniform() * 0.25)
    return img


def dirt():
    img = speckle(5, DIRT, 0.16)
    return blotches(img, 6, (100, 72, 46), 8, 0)


def sand():
    img = speckle(7, SAND, 0.07)
    return blotches(img, 8, (200, 180, 120), 10, 0)


def stone():
    img = speckle(9, STONE, 0.10)
    blotches(img, 10, (104, 104, 110), 6, 1)
    return img


def cobblestone():
    img = speckle(11, (120, 120, 124), 0.12)
    for y in range(SIZE):
        for x in range(SIZE):
            bx = (x + (4 if (y // 4) % 2 else 0)) % 8
            if y % 4 == 0 or bx == 0:
                img[y][x] = shade((70, 70, 74), 1.0)
    return img


def log_side():
    img = speckle(12, WOOD, 0.10)
    rng = Rng(13)
    for x in range(SIZE):
        if x % 4 == rng.int(2):
            for y in range(SIZE):
                img[y][x] = shade(WOOD, 0.7)
    return img


def log_top():
    img = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
            if d > 7.2:
                img[y][x] = shade(WOOD, 0.75)
            else:
                ring = int(d) % 3 == 0
                img[y][x] = shade(PLANK, 0.85 if ring else 1.0)
    return img


def planks():
    img = speckle(14, PLANK, 0.06)
    for y in range(SIZE):
        for x in range(SIZE):
            if y % 4 == 3 or (x == (5 if (y // 4) % 2 else 12)):
                img[y][x] = shade(PLANK, 0.65)
    return img


def leaves(seed, base):
    rng = Rng(seed)
    img = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            v = rng.uniform()
            if v < 0.12:
                img[y][x] = (0, 0, 0, 0)  # cutout holes
            else:
                img[y][x] = shade(base, 0.75 + v * 0.5)
    return img


def plant(seed, stem, bloom=None):
    """A crossed-quad plant: blades rising from the bottom edge, optional flower head."""
    rng = Rng(seed)
    img = blank()
    for blade in range(5):
        x = 2 + blade * 3 + rng.int(2)
        height = 7 + rng.int(8)
        lean = rng.int(3) - 1
        for h in range(height):
            px = x + (lean * h) // 6
            if 0 <= px < SIZE:
                img[SIZE - 1 - h][px] = shade(stem, 0.8 + 0.4 * h / height)
        if bloom and blade % 2 == 0:
            top = SIZE - height
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    if abs(dx) + abs(dy) < 2 and 0 <= x + dx < SIZE and 0 <= top + dy < SIZE:
                        img[top + dy][x + dx] = shade(bloom, 1.0 if dx or dy else 0.7)
    return img


def water():
    rng = Rng(20)
    img = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            wave = 1.0 + 0.12 * (((x + y * 2) % 8) < 2) + (rng.uniform() - 0.5) * 0.08
            img[y][x] = shade(WATER, wave, 170)
    return img


def mud():
    img = speckle(21, MUD, 0.12)
    return blotches(img, 22, (70, 58, 42), 6, 1)


def swamp_grass():
    img = speckle(23, SWAMP, 0.14)
    return blotches(img, 24, (70, 96, 50), 8, 0)


def gravel():
    img = speckle(25, (136, 128, 120), 0.2)
    return blotches(img, 26, (96, 90, 86), 12, 0)


def brick():
    img = blank()
    rng = Rng(27)
    for y in range(SIZE):
        for x in range(SIZE):
            bx = (x + (4 if (y // 4) % 2 else 0)) % 8
            if y % 4 == 3 or bx == 7:
                img[y][x] = (196, 190, 180, 255)
            else:
                img[y][x] = shade((166, 70, 52), 0.9 + rng.uniform() * 0.2)
    return img


def glass():
    img = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            if x in (0, 15) or y in (0, 15):
                img[y][x] = (210, 230, 240, 255)
            elif x == y + 3 or x == y + 4:
                img[y][x] = (255, 255, 255, 140)
            else:
                img[y][x] = (200, 230, 255, 40)
    return img


def snow():
    return speckle(28, (240, 244, 250), 0.03)


def torch():
    img = blank()
    for y in range(6, 16):
        for x in (7, 8):
            img[y][x] = shade(WOOD, 1.1)
    for y, x, c in ((4, 7, (255, 220, 80)), (4, 8, (255, 200, 60)), (5, 7, (255, 160, 40)),
                    (5, 8, (255, 180, 40)), (3, 7, (255, 240, 160)), (3, 8, (255, 120, 30))):
        img[y][x] = c + (255,)
    return img


def idol(front):
    img = speckle(30, (150, 126, 80), 0.08)
    if front:
        for x in (4, 5, 10, 11):
            img[5][x] = (40, 30, 20, 255)
        for x in range(5, 11):
            img[11][x] = (60, 40, 20, 255)
        for y in range(7, 10):
            img[y][7] = img[y][8] = shade((150, 126, 80), 0.7)
    return img


def stone_slab():
    img = speckle(31, (140, 140, 144), 0.06)
    for x in range(SIZE):
        img[0][x] = img[15][x] = img[7][x] = shade((140, 140, 144), 0.7)
    return img


BLOCKS = {
    "grass_top": grass_top,
    "grass_side": grass_side,
    "jungle_grass_top": lambda: blotches(speckle(32, (50, 140, 44), 0.16), 33, (30, 110, 40), 12, 0),
    "jungle_grass_side": lambda: side_with_top(34, (50, 140, 44)),
    "dirt": dirt,
    "sand": sand,
    "stone": stone,
    "cobblestone": cobblestone,
    "stone_slab": stone_slab,
    "wood_side": log_side,
    "wood_top": log_top,
    "palm_side": lambda: tint(log_side(), (1.25, 1.15, 1.0)),
    "palm_top": lambda: tint(log_top(), (1.2, 1.1, 0.95)),
    "planks": planks,
    "leaves": lambda: leaves(15, LEAF),
    "jungle_leaves": lambda: leaves(16, JUNGLE_LEAF),
    "tall_grass": lambda: plant(17, (96, 180, 60)),
    "fern": lambda: plant(18, (50, 140, 70)),
    "flower": lambda: plant(19, (80, 160, 50), (220, 50, 90)),
    "reed": lambda: plant(29, (130, 150, 70), (110, 80, 50)),
    "water": water,
    "mud": mud,
    "swamp_grass": swamp_grass,
    "gravel": gravel,
    "brick": brick,
    "glass": glass,
    "snow": snow,
    "idol_front": lambda: idol(True),
    "idol_side": lambda: idol(False),
    "torch": torch,
}


def side_with_top(seed, top):
    img = speckle(seed, DIRT, 0.14)
    rng = Rng(seed + 1)
    for x in range(SIZE):
        for y in range(3 + rng.int(3)):
            img[y][x] = shade(top, 0.9 + rng.uniform() * 0.25)
    return img


def tint(img, f):
    return [[(clamp(p[0] * f[0]), clamp(p[1] * f[1]), clamp(p[2] * f[2]), p[3]) for p in row] for row in img]


# ---- item icons -----------------------------------------------------------------------------


def line(img, x0, y0, x1, y1, color):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        if 0 <= x < SIZE and 0 <= y < SIZE:
            img[y][x] = color + (255,) if len(color) == 3 else color


def disc(img, cx, cy, r, color):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = color + (255,)


def outline(img):
    """Dark one-pixel outline around every drawn shape, for readability on any background."""
    out = [row[:] for row in img]
    for y in range(SIZE):
        for x in range(SIZE):
            if img[y][x][3]:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < SIZE and 0 <= ny < SIZE and img[ny][nx][3] > 128:
                    out[y][x] = (24, 20, 18, 255)
                    break
    return out


STEEL = (200, 206, 214)
GOLD = (230, 190, 60)
HANDLE = (120, 78, 40)
IRON = (70, 72, 80)


def icon_sword(curved):
    img = blank()
    for i in range(10):
        bend = (i * i) // 22 if curved else 0
        line(img, 4 + i, 11 - i - bend, 5 + i, 11 - i - bend, STEEL)
    line(img, 2, 10, 6, 14, GOLD)
    line(img, 2, 14, 4, 12, HANDLE)
    return outline(img)


def icon_bow():
    img = blank()
    for t in range(13):
        y = 2 + t
        x = 4 + round(5 * (1 - ((t - 6) / 6.5) ** 2))
        img[y][x] = HANDLE + (255,)
    line(img, 4, 2, 4, 14, (236, 236, 220))
    return outline(img)


def icon_arrow():
    img = blank()
    line(img, 3, 12, 12, 3, HANDLE)
    line(img, 11, 3, 13, 3, STEEL)
    line(img, 12, 2, 12, 5, STEEL)
    line(img, 2, 12, 4, 14, (240, 240, 240))
    line(img, 3, 11, 5, 13, (220, 60, 50))
    return outline(img)


def icon_gun(long_barrel, blade=False):
    img = blank()
    length = 13 if long_barrel else 8
    line(img, 2, 6, 2 + length, 6, IRON)
    line(img, 2, 7, 2 + length, 7, IRON)
    for y in range(8, 13):
        line(img, 2, y, 4 + (y - 8) // 2, y, HANDLE)
    if long_barrel:
        line(img, 2, 8, 9, 8, HANDLE)
    line(img, 6, 8, 7, 10, IRON)
    if blade:
        line(img, 14, 5, 15, 3, STEEL)
        line(img, 15, 5, 15, 2, STEEL)
    return outline(img)


def icon_bone():
    img = blank()
    line(img, 4, 11, 11, 4, (236, 230, 210))
    line(img, 5, 11, 11, 5, (236, 230, 210))
    for cx, cy in ((3, 11), (4, 12), (11, 3), (12, 4)):
        disc(img, cx, cy, 1, (244, 240, 224))
    return outline(img)


def icon_fork():
    img = blank()
    line(img, 3, 13, 9, 7, HANDLE)
    for dx in (0, 2, 4):
        line(img, 8 + dx, 6 - dx // 2, 10 + dx, 2 - dx // 2, STEEL)
    line(img, 8, 7, 12, 3, STEEL)
    return outline(img)


def icon_bomb():
    img = blank()
    disc(img, 7, 9, 5, (40, 40, 48))
    disc(img, 5, 7, 1, (110, 110, 124))
    line(img, 9, 4, 11, 2, HANDLE)
    img[1][12] = (255, 200, 40, 255)
    return outline(img)


def icon_potion():
    img = blank()
    disc(img, 7, 10, 4, (220, 40, 60))
    line(img, 6, 3, 6, 6, (200, 230, 255))
    line(img, 7, 3, 7, 6, (200, 230, 255))
    line(img, 6, 2, 7, 2, (150, 100, 60))
    img[9][5] = (255, 170, 180, 255)
    return outline(img)


def icon_hand():
    img = blank()
    skin = (236, 186, 140)
    for y in range(7, 14):
        line(img, 4, y, 11, y, skin)
    for i, x in enumerate((4, 6, 8, 10)):
        line(img, x, 3 + (i % 2), x, 7, skin)
    line(img, 12, 8, 13, 6, skin)
    return outline(img)


def block_icon(top, side):
    """A small cube seen from above a corner, drawn from the block's own textures."""
    img = blank()
    t, sd = BLOCKS[top](), BLOCKS[side]()
    for y in range(SIZE):
        for x in range(SIZE):
            cx, cy = x + 0.5, y + 0.5
            u, v = (cx - 8) / 7.5, (cy - 4) / 3.75  # top face: the diamond |u| + |v| <= 1
            if abs(u) + abs(v) <= 1:
                a, b = (u + v + 1) / 2, (v - u + 1) / 2
                img[y][x] = t[min(15, int(b * 16))][min(15, int(a * 16))]
                continue
            edge = 4 + abs(cx - 8) * -0.5 + 3.75  # upper edge of the side faces
            if cx < 0.5 or cx > 15.5 or cy < edge or cy > edge + 8:
                continue
            p = sd[min(15, int((cy - edge) * 2))][min(15, int(abs(cx - 8) * 2))]
            f = 0.82 if cx < 8 else 0.62
            img[y][x] = (clamp(p[0] * f), clamp(p[1] * f), clamp(p[2] * f), p[3])
    return outline(img)


ICONS = {
    "bow": icon_bow,
    "arrow": icon_arrow,
    "pistol": lambda: icon_gun(False),
    "musket": lambda: icon_gun(True),
    "musket_blade": lambda: icon_gun(True, True),
    "bone": icon_bone,
    "fork": icon_fork,
    "sword_curved": lambda: icon_sword(True),
    "sword_straight": lambda: icon_sword(False),
    "bomb": icon_bomb,
    "potion": icon_potion,
    "hand": icon_hand,
    "torch": torch,
}
for _name, _top, _side in (("sand", "sand", "sand"), ("dirt", "dirt", "dirt"), ("grass", "grass_top", "grass_side"),
                           ("jungle_grass", "jungle_grass_top", "jungle_grass_side"), ("mud", "mud", "mud"),
                           ("stone", "stone", "stone"), ("snow", "snow", "snow"), ("wood", "wood_top", "wood_side"),
                           ("palm_wood", "palm_top", "palm_side"), ("leaves", "leaves", "leaves"),
                           ("jungle_leaves", "jungle_leaves", "jungle_leaves"), ("planks", "planks", "planks"),
                           ("cobblestone", "cobblestone", "cobblestone"), ("stone_slab", "stone_slab", "stone_slab"),
                           ("brick", "brick", "brick"), ("glass", "glass", "glass"), ("idol", "idol_side", "idol_front"),
                           ("water", "water", "water")):
    ICONS[_name] = (lambda t, s: lambda: block_icon(t, s))(_top, _side)
for _plant in ("tall_grass", "fern", "flower", "reed"):
    ICONS[_plant] = (lambda p: lambda: outline(BLOCKS[p]()))(_plant)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "textures"))
    args = parser.parse_args()
    for folder, table in (("blocks", BLOCKS), ("icons", ICONS)):
        os.makedirs(os.path.join(args.out, folder), exist_ok=True)
        for name, draw in table.items():
            write_png(os.path.join(args.out, folder, name + ".png"), draw())
    print(f"wrote {len(BLOCKS)} block textures and {len(ICONS)} icons to {os.path.normpath(args.out)}")


if __name__ == "__main__":
    main()
