#!/usr/bin/env bash
# Export throughput of zelbo-cli against other ways of making the same
# composite from the same photos:
#   - zelbo-cli export with 1 and 2 workers (with the PDF, as users run it,
#     and without it);
#   - ImageMagick: one `convert` per image that places the group and the
#     individual photo and writes the three texts (no codes, no shadow), as a
#     plain command and with the JPEG size hints that let it decode smaller;
#   - the floor: decoding both photos with djpeg and encoding the 2400 x 3000
#     page with cjpeg (libjpeg-turbo) and nothing else.
# Each is timed with /usr/bin/time (wall seconds and peak resident memory).
#
# Usage: bench/export_compare.sh [PEOPLE]   (default 200; the job is made once
# in $ZELBO_BENCH_DIR, default /tmp/zelbo-export-bench). The other tools make
# the images of the first $OTHER_PEOPLE people only (default 40): their
# throughput per image does not depend on how many there are.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${ZELBO_BUILD_PACKAGES[@]}" imagemagick libjpeg-turbo-progs time fonts-liberation2

people="${1:-200}"
dir="${ZELBO_BENCH_DIR:-/tmp/zelbo-export-bench}/p$people"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zelbo-ccache}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBO_BUILD_TESTS=OFF -DZELBO_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target zelbo-cli make_export_job >/dev/null
cli=build-bench/src/zelbo-cli
export QT_QPA_PLATFORM=offscreen

if [ ! -e "$dir/people.txt" ]; then
  rm -rf "$dir"; mkdir -p "$dir"
  echo "Making a job of $people people with 24-megapixel photos in $dir ..." >&2
  build-bench/bench/make_export_job "$dir" "$people" >/dev/null
fi
job="$dir/Demo School"
count=$(wc -l < "$dir/people.txt")
out="$dir/out"; mkdir -p "$out"
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
font2=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf

others="${OTHER_PEOPLE:-40}"
[ "$others" -le "$count" ] || others=$count
head -n "$others" "$dir/people.txt" > "$dir/others.txt"

# Runs a command under /usr/bin/time; prints images/s, seconds and peak memory.
measure() {
  local label="$1" count="$2"; shift 2
  local stats rc=0
  /usr/bin/time -o "$dir/time.txt" -f "%e %M" "$@" >/dev/null 2>"$dir/last.err" || rc=$?
  if [ "$rc" -ne 0 ]; then echo "$label: failed ($rc), see $dir/last.err"; return 0; fi
  stats=$(tail -1 "$dir/time.txt")
  local secs=${stats% *} kb=${stats#* }
  awk -v l="$label" -v n="$count" -v s="$secs" -v k="$kb" \
    'BEGIN { printf "%-44s %7.2f images/s  %6.1f s  peak %6.0f MB\n", l, n / s, s, k / 1024 }'
}

im_one() { # group indiv name album code out hint
  local hint=()
  if [ "$7" = hint ]; then hint=(-define jpeg:size=2200x1467); fi
  local hint2=()
  if [ "$7" = hint ]; then hint2=(-define jpeg:size=800x1200); fi
  convert -size 2400x3000 xc:'#F4F1EA' -fill '#23395B' -draw 'rectangle 0,1640 2400,3000' \
    \( "${hint[@]}" "$1" -resize '2200x1467^' -gravity center -extent 2200x1467 \) \
    -gravity northwest -geometry +100+100 -composite \
    \( "${hint2[@]}" "$2" -resize '800x1200^' -gravity center -extent 800x1200 \) \
    -gravity northwest -geometry +1500+1720 -composite \
    -fill white -font "$font" -pointsize 110 -annotate +150+1860 "$3" \
    -fill '#D8E1F0' -font "$font2" -pointsize 75 -annotate +150+1990 "$4" \
    -pointsize 56 -annotate +150+2090 "Access code: $5" \
    -quality 80 "$6"
}
floor_one() { # group indiv out
  djpeg "$1" >/dev/null
  djpeg "$2" >/dev/null
  cjpeg -quality 80 "$page" >"$3"
}
export -f im_one floor_one
export font font2 out
page="$dir/page.ppm"; export page
[ -e "$page" ] || convert -size 2400x3000 plasma:fractal -depth 8 "$page"

run_list() { # parallel mode
  local p="$1" mode="$2"
  mkdir -p "$out/$mode"
  awk -F'\t' -v o="$out/$mode" '{ printf "%s\t%s\t%s\t%s\t%s\t%s/%d.jpg\n", $1, $2, $3, $4, $5, o, NR }' "$dir/others.txt" |
    while IFS=$'\t' read -r g i n a c f; do printf '%s\0%s\0%s\0%s\0%s\0%s\0' "$g" "$i" "$n" "$a" "$c" "$f"; done |
    if [ "$mode" = floor ]; then
      xargs -0 -n 6 -P "$p" bash -c 'floor_one "$0" "$1" "$5"'
    else
      xargs -0 -n 6 -P "$p" bash -c 'im_one "$0" "$1" "$2" "$3" "$4" "$5" '"$mode"
    fi
}
export -f run_list
export dir

echo "Export of $count composites (2400 x 3000) from 24-megapixel photos, $(nproc) cores"
for t in 1 2; do
  measure "zelbo-cli export, $t worker(s), with PDF" "$count" "$cli" export "$job" --overwrite --threads "$t" --quiet
  measure "zelbo-cli export, $t worker(s), no PDF" "$count" "$cli" export "$job" --overwrite --threads "$t" --no-pdf --quiet
done
for p in 1 2; do
  measure "ImageMagick convert, $p at a time" "$others" bash -c "run_list $p plain"
  measure "ImageMagick convert + size hints, $p at a time" "$others" bash -c "run_list $p hint"
  measure "floor djpeg x2 + cjpeg, $p at a time" "$others" bash -c "run_list $p floor"
done
