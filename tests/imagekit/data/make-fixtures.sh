#!/usr/bin/env bash
# Rebuilds the picture fixtures of the kit's tests with writers other than the
# kit: hand-made PNG and TIFF files (Python), libtiff's raw2tiff and tiffcp,
# and ImageMagick's convert. The pixel values follow the formulas that
# FixtureTest.cpp checks. Needs python3, libtiff-tools and imagemagick.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

def png(path, width, height, depth, colour, rows, extra=b''):
    raw = b''.join(b'\0' + r for r in rows)
    ihdr = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

# 4-bit palette, 7 x 5, index (x + 2y) % 6, entry 5 transparent.
pal = b''.join(bytes([i * 40, 255 - i * 40, (i * 97) % 256]) for i in range(6))
rows = []
for y in range(5):
    idx = [(x + 2 * y) % 6 for x in range(7)] + [0]
    rows.append(bytes((idx[i] << 4) | idx[i + 1] for i in range(0, 8, 2)))
png('palette4.png', 7, 5, 4, 3, rows, chunk(b'PLTE', pal) + chunk(b'tRNS', bytes([255] * 5 + [0])))

# 8-bit grey and alpha, 5 x 3: grey 50x + y, alpha 255 - 20x - 7y.
rows = [b''.join(bytes([50 * x + y, 255 - 20 * x - 7 * y]) for x in range(5)) for y in range(3)]
png('greyalpha.png', 5, 3, 8, 4, rows)

# 16-bit grey, 9 x 4 (big-endian in the file): 7001x + 13y + 3.
rows = [b''.join(struct.pack('>H', 7001 * x + 13 * y + 3) for x in range(9)) for y in range(4)]
png('grey16.png', 9, 4, 16, 0, rows)

# Raw inputs for raw2tiff, native (little-endian) byte order.
with open(work + '/grey16.raw', 'wb') as f:
    f.write(b''.join(struct.pack('<H', 7001 * x + 13 * y + 3) for y in range(4) for x in range(9)))
with open(work + '/rgb16.raw', 'wb') as f:
    f.write(b''.join(struct.pack('<H', (9000 * x + 3000 * y + 1111 * c) % 65536)
                     for y in range(4) for x in range(6) for c in range(3)))
with open(work + '/float.raw', 'wb') as f:
    f.write(b''.join(struct.pack('<f', (x - 1) * 0.37 + y * 0.5 + c * 0.125)
                     for y in range(3) for x in range(5) for c in range(3)))
with open(work + '/floatgrey.raw', 'wb') as f:
    f.write(b''.join(struct.pack('<f', x * 0.025 - y * 0.01) for y in range(20) for x in range(40)))
with open(work + '/rgba8.raw', 'wb') as f:
    f.write(bytes((11 * x + 29 * y + 60 * c) % 256 for y in range(6) for x in range(10) for c in range(4)))
with open(work + '/cmyk8.raw', 'wb') as f:
    f.write(bytes((40 * x + 70 * c + 9 * y) % 256 for y in range(2) for x in range(5) for c in range(4)))
with open(work + '/smooth.raw', 'wb') as f:
    f.write(bytes((8 * x + 4 * y + 30 * c) % 256 for y in range(16) for x in range(16) for c in range(3)))
# Bilevel PBM for ppm2tiff, 400 x 400, 1 is black: white above row 40, a
# checkerboard of 20-pixel squares below, black columns 5 and 394.
with open(work + '/page.pbm', 'wb') as f:
    f.write(b'P4 400 400\n' + bytes(
        sum(0x80 >> (x % 8) for x in range(i * 8, i * 8 + 8)
            if (y >= 40 and (x // 20 + y // 20) % 2 == 0) or x in (5, 394))
        for y in range(400) for i in range(50)))
# Binary PPM for cjpeg, 64 x 32: red 4x, green 8y, blue 100.
with open(work + '/gradient.ppm', 'wb') as f:
    f.write(b'P6 64 32 255\n' + bytes(v for y in range(32) for x in range(64) for v in (4 * x, 8 * y, 100)))
with open(work + '/lab.raw', 'wb') as f:
    f.write(bytes([128, 0, 0] * 12))
# CMYK for ImageMagick: left 8 x 8 block C=200 M=30 Y=0 K=20, right Y=255.
with open(work + '/cmyk.raw', 'wb') as f:
    f.write(b''.join((bytes([200, 30, 0, 20]) * 8 + bytes([0, 0, 255, 0]) * 8) for y in range(8)))

# Bilevel TIFF, white is zero, 11 x 3: black where (x + y) % 3 == 0.
def tiff(path, width, height, entries, data):
    count = len(entries)
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * count + 4
    out = b'II*\0' + struct.pack('<I', ifd_at) + struct.pack('<H', count)
    for tag, kind, value in sorted(entries):
        if value == 'DATA':
            value = data_at
        out += struct.pack('<HHI', tag, kind, 1) + (struct.pack('<HH', value, 0) if kind == 3 else struct.pack('<I', value))
    out += struct.pack('<I', 0) + data
    with open(path, 'wb') as f:
        f.write(out)

rowbytes = (11 + 7) // 8
bits = b''
for y in range(3):
    row = [0] * rowbytes
    for x in range(11):
        if (x + y) % 3 == 0:
            row[x // 8] |= 0x80 >> (x % 8)
    bits += bytes(row)
tiff('bilevel.tif', 11, 3, [(256, 3, 11), (257, 3, 3), (258, 3, 1), (259, 3, 1), (262, 3, 0),
                           (273, 4, 'DATA'), (277, 3, 1), (278, 3, 3), (279, 4, len(bits))], bits)
PY

raw2tiff -w 9 -l 4 -d short -p minisblack "$work/grey16.raw" "$work/grey16le.tif"
tiffcp -B "$work/grey16le.tif" grey16be.tif
raw2tiff -w 6 -l 4 -b 3 -d short -p rgb -c lzw:2 "$work/rgb16.raw" rgb16lzw.tif
raw2tiff -w 5 -l 3 -b 3 -d float -p rgb -c zip "$work/float.raw" floatrgb.tif
raw2tiff -w 40 -l 20 -d float -p minisblack "$work/floatgrey.raw" "$work/floatgrey.tif"
tiffcp -t -w 16 -l 16 "$work/floatgrey.tif" floatgreytiled.tif
raw2tiff -w 10 -l 6 -b 4 -p rgb "$work/rgba8.raw" "$work/rgba8.tif"
tiffcp -p separate -c zip -r 4 "$work/rgba8.tif" rgba8separate.tif
raw2tiff -w 5 -l 2 -b 4 -p cmyk "$work/cmyk8.raw" cmyk8.tif
raw2tiff -w 16 -l 16 -b 3 -p rgb "$work/smooth.raw" "$work/smooth.tif"
tiffcp -c jpeg:95 "$work/smooth.tif" ycbcrjpeg.tif
raw2tiff -w 4 -l 3 -b 3 -p cielab "$work/lab.raw" lab.tif
convert -size 16x8 -depth 8 "cmyk:$work/cmyk.raw" -sampling-factor 1x1 -quality 100 cmyk.jpg
cjpeg -progressive -quality 95 -outfile progressive.jpg "$work/gradient.ppm"

# A broken picture: the page in CCITT G4, one strip, whose byte count is cut
# to 4 (the strip's other bytes stay in the file).
ppm2tiff -c g4 -r 400 "$work/page.pbm" "$work/page.tif"
python3 - "$work/page.tif" broken-pictures/tiff-g4-400x400-strip-4B.tif <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
ifd = struct.unpack_from('<I', b, 4)[0]
for i in range(struct.unpack_from('<H', b, ifd)[0]):
    entry = ifd + 2 + 12 * i
    if struct.unpack_from('<HHI', b, entry) == (279, 4, 1):
        struct.pack_into('<I', b, entry + 8, 4)
open(sys.argv[2], 'wb').write(b)
PY

# Photoshop documents written by ImageMagick (the stand-in named convert in
# /usr/local/bin is passed over), 40 x 30 from formula pixels:
# red 6x, green 8y, blue 3(x + y); grey 5x + 2y; alpha 255 - 6x; 16-bit red
# 1600x + 3, green 2100y + 5, blue 400(x + y); CMYK C 6x, M 8y, Y 0, K 20.
im=/usr/bin/convert
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
W, H = 40, 30
def write(name, data):
    with open(work + '/' + name, 'wb') as f:
        f.write(bytes(data))
write('psd-rgb.raw', [v for y in range(H) for x in range(W) for v in (6 * x, 8 * y, 3 * (x + y))])
write('psd-rgba.raw', [v for y in range(H) for x in range(W) for v in (6 * x, 8 * y, 3 * (x + y), 255 - 6 * x)])
write('psd-grey.raw', [5 * x + 2 * y for y in range(H) for x in range(W)])
write('psd-cmyk.raw', [v for y in range(H) for x in range(W) for v in (6 * x, 8 * y, 0, 20)])
with open(work + '/psd-rgb16.raw', 'wb') as f:
    f.write(b''.join(struct.pack('>HHH', 1600 * x + 3, 2100 * y + 5, 400 * (x + y)) for y in range(H) for x in range(W)))
PY
"$im" -size 40x30 -depth 8 "rgb:$work/psd-rgb.raw" -compress None psd-rgb8.psd
"$im" -size 40x30 -depth 8 "rgb:$work/psd-rgb.raw" -compress RLE psd-rgb8rle.psd
"$im" -size 40x30 -depth 8 "rgb:$work/psd-rgb.raw" -compress RLE psd-rgb8.psb
"$im" -size 40x30 -depth 16 -endian MSB "rgb:$work/psd-rgb16.raw" -compress RLE psd-rgb16.psd
"$im" -size 40x30 -depth 8 "gray:$work/psd-grey.raw" -compress None psd-grey.psd
"$im" -size 40x30 -depth 8 "rgba:$work/psd-rgba.raw" -compress RLE psd-rgba.psd
"$im" -size 40x30 -depth 8 "cmyk:$work/psd-cmyk.raw" -compress None psd-cmyk.psd
"$im" -size 40x30 -depth 8 "rgb:$work/psd-rgb.raw" -type Palette -colors 16 -compress None psd-palette.psd
