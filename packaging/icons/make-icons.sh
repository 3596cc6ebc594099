#!/usr/bin/env bash
# Renders the application icon from its SVG into the files that are checked in, so that the
# build needs neither librsvg nor ImageMagick:
#   packaging/icons/hicolor/<N>x<N>/apps/com.corvantis.MultiFileSearch.png  (installed, and
#                                                   embedded as the Qt window's icon)
#   src/ui/res/SearchFiles.ico                       (the Windows programs' icon, 16 to 256)
# Run it after changing the SVG (needs rsvg-convert from librsvg2-bin, convert from imagemagick).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
id=com.corvantis.MultiFileSearch
svg="$here/$id.svg"
sizes=(16 24 32 48 64 128 256)

pngs=()
for n in "${sizes[@]}"; do
  out="$here/hicolor/${n}x${n}/apps/$id.png"
  mkdir -p "$(dirname "$out")"
  rsvg-convert --width "$n" --height "$n" --format png "$svg" --output "$out"
  pngs+=("$out")
done

# One image per size, 32-bit with alpha; no dates or other metadata, so that the same SVG gives
# the same bytes.
convert "${pngs[@]}" -define png:exclude-chunks=date,time +set date:create +set date:modify \
  "ICO:$root/src/ui/res/SearchFiles.ico"
