# Draws the program icon and the About bitmap: python3 draw_images.py <output folder>
import zlib, struct, math, sys
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(c for x in range(w) for c in px(x, y)) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
BLUE=(28,63,148,255); SILVER=(216,221,230,255); RIM=(90,97,112,255); GOLD=(242,194,48,255); ORANGE=(224,122,31,255); NONE=(0,0,0,0)
def disc(cx, cy, r, x, y, bg):
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    if d < r * 0.14: return bg
    if d < r * 0.30: return ORANGE
    if d < r * 0.55: return GOLD
    if d < r * 0.92: return SILVER
    if d < r: return RIM
    return None
def icon(x, y):
    c = disc(16, 16, 13, x, y, BLUE)
    if c: return c
    return BLUE if 2 <= x <= 29 and 5 <= y <= 26 else NONE
def about(x, y):
    c = disc(48, 40, 32, x, y, BLUE)
    if c: return c
    if 78 <= y <= 81 and 10 <= x <= 85: return GOLD if x <= 60 else (255,255,255,255)
    return BLUE if y < 70 else (42,86,192,255)
png(sys.argv[1] + '/burndeck_icon.png', 32, 32, icon)
png(sys.argv[1] + '/burndeck_about.png', 96, 96, about)

# The icon in the sizes desktops ask for, drawn on the same 32-unit grid and smoothed by 4x4
# supersampling (the 32x32 icon above stays pixel-exact, since the program embeds it).
def icon_smooth(size):
    def px(x, y):
        acc = [0, 0, 0, 0]
        for sy in range(4):
            for sx in range(4):
                u = (x + (sx + 0.5) / 4) * 32 / size
                v = (y + (sy + 0.5) / 4) * 32 / size
                c = icon(u - 0.5, v - 0.5) if 0 <= u < 32 and 0 <= v < 32 else NONE
                if c is NONE and 2 <= u < 30 and 5 <= v < 27: c = BLUE
                for i in range(3): acc[i] += c[i] * c[3]
                acc[3] += c[3]
        a = acc[3] / 16
        return tuple(int(round(acc[i] / acc[3])) if acc[3] else 0 for i in range(3)) + (int(round(a)),)
    return px
for size in (16, 24, 48, 64, 128, 256):
    png('%s/burndeck_icon_%d.png' % (sys.argv[1], size), size, size, icon_smooth(size))
