#!/usr/bin/env bash
# Makes one small file per image type the program offers, each written by
# the tool that is at home with the format (Debian packages: imagemagick,
# libopenjp2-tools, libheif-examples, icnsutils). The picture is four flat
# quadrants, red, green / blue, yellow, 64 x 32 pixels (32 x 32 where the
# format takes squares only). Camera raw files are written by the test
# itself. Run in this folder; the files are committed.
set -euo pipefail
IM=/usr/bin/convert-im6.q16
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

quadrants() { # width height file
  local w=$(($1 / 2)) h=$(($2 / 2))
  $IM \( -size ${w}x${h} xc:'rgb(220,30,30)' -size ${w}x${h} xc:'rgb(30,200,30)' +append \) \
      \( -size ${w}x${h} xc:'rgb(30,30,220)' -size ${w}x${h} xc:'rgb(230,220,30)' +append \) \
      -append +repage -type TrueColor -depth 8 "PNG24:$3"
}
quadrants 64 32 "$tmp/src.png"
quadrants 32 32 "$tmp/square.png"
$IM "$tmp/src.png" -depth 8 "$tmp/src.ppm"

for ext in bmp gif png tif tiff xpm webp ppm; do $IM "$tmp/src.png" "sample.$ext"; done
$IM "$tmp/src.png" -colorspace Gray "sample.pgm"
for ext in pbm xbm wbmp; do $IM "$tmp/src.png" -monochrome "sample.$ext"; done
$IM "$tmp/src.png" "MNG:sample.mng"
$IM "$tmp/src.png" -quality 92 "JPEG:sample.jpg"
for ext in jpeg jpe jfif; do cp sample.jpg "sample.$ext"; done
$IM "$tmp/square.png" "ICO:sample.ico"
$IM "$tmp/square.png" "CUR:sample.cur"
$IM "$tmp/square.png" "PNG32:$tmp/square32.png"
png2icns sample.icns "$tmp/square32.png" >/dev/null

# JPEG 2000: a JP2 file, bare codestreams, and a JPX file (.jpf) that JP2
# readers read (brand "jpx ", "jp2 " among the compatible ones).
opj_compress -i "$tmp/src.ppm" -o sample.jp2 -n 4 >/dev/null
for ext in j2k j2c jpc; do opj_compress -i "$tmp/src.ppm" -o "$tmp/cs.j2k" -n 4 >/dev/null; cp "$tmp/cs.j2k" "sample.$ext"; done
# Variants a JPEG 2000 decoder meets: grey at 16 bits, colour with alpha.
$IM "$tmp/src.png" -colorspace Gray -depth 16 "$tmp/grey16.pgm"
opj_compress -i "$tmp/grey16.pgm" -o variant-grey16.jp2 -n 4 >/dev/null
$IM "$tmp/src.png" -alpha set -channel A -fx 'i<w/2?1:0.5' +channel "PNG32:$tmp/alpha.png"
opj_compress -i "$tmp/alpha.png" -o variant-alpha.jp2 -n 4 >/dev/null
python3 - <<'PY'
data = bytearray(open('sample.jp2', 'rb').read())
at = data.index(b'ftyp')  # box type; brand follows, then minor version, then the compatible list
data[at + 4:at + 8] = b'jpx '
size = int.from_bytes(data[at - 4:at], 'big')
compat = data[at + 12:at - 4 + size]
if b'jpx ' not in [bytes(compat[i:i + 4]) for i in range(0, len(compat), 4)]:
    box = data[at - 4:at - 4 + size] + b'jpx '
    box[0:4] = (size + 4).to_bytes(4, 'big')
    data[at - 4:at - 4 + size] = box
open('sample.jpf', 'wb').write(data)
PY

heif-enc -q 90 -o sample.heic "$tmp/src.png" >/dev/null
cp sample.heic sample.heif
cp sample.heic sample.hif
# heif-enc's AV1 path stops on an assertion for pictures this small;
# ImageMagick writes AVIF through the same libheif.
$IM "$tmp/src.png" -quality 90 "AVIF:sample.avif"

# Scalable pictures are written by hand: what an editor saves, reduced.
cat > sample.svg <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32" viewBox="0 0 64 32">
  <rect x="0" y="0" width="32" height="16" fill="rgb(220,30,30)"/>
  <rect x="32" y="0" width="32" height="16" fill="rgb(30,200,30)"/>
  <rect x="0" y="16" width="32" height="16" fill="rgb(30,30,220)"/>
  <rect x="32" y="16" width="32" height="16" fill="rgb(230,220,30)"/>
</svg>
SVG
gzip -9 -n -c sample.svg > sample.svgz
