#!/usr/bin/env bash
# Tags one small photo per metadata field the search filter looks at, with
# exiftool (Debian libimage-exiftool-perl), the way cameras, Windows and
# photo managers write them. Run in this folder; the files are committed.
set -euo pipefail
base=../types/sample.jpg
tag() { # file, then exiftool assignments
  local file=$1
  shift
  cp "$base" "$file"
  exiftool -q -overwrite_original "$@" "$file"
}
tag comment.jpg '-EXIF:UserComment=Harbour at dawn'
tag comment-windows.jpg '-EXIF:XPComment=Harbour at dusk'
tag location.jpg '-XMP-iptcCore:Location=Old Town Square'
tag location-iptc.jpg '-IPTC:Sub-location=Charles Bridge' '-IPTC:City=Prague' '-XMP-photoshop:City=Prague'
tag subject.jpg '-XMP-dc:Subject=lighthouse' '-XMP-dc:Subject=coast'
