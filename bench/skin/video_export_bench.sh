#!/bin/sh
# Skin retouch on video through the real export: the render tool of two builds (an older revision
# and this one) exports the same 10 s 1080p30 clip of moving faces with the skin effect (default
# settings) to H.264 as the render service asks it to (`render plan out --encode h264 --crf 18
# --preset medium`, one run, picture straight to the encoder), the two builds taking turns run by
# run. Prints each side's median wall and processor time, the ratio to real time (10 s) and between
# the sides, the load average before and after, and the PSNR of the newer export against the older
# (average and worst frame). The clip is made by skin_video_bench beside the newer build.
# Usage: bench/skin/video_export_bench.sh OLD_BUILD NEW_BUILD [rounds]
set -eu
old=${1:?usage: video_export_bench.sh OLD_BUILD NEW_BUILD [rounds]}
new=${2:?usage: video_export_bench.sh OLD_BUILD NEW_BUILD [rounds]}
rounds=${3:-3}
clip="$new/bench-media/skin-video/moving-faces.mp4"
[ -f "$clip" ] || KORVEL_BUILD_DIR="$new" "$new/bench/skin/skin_video_bench" 1 clip >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/plan.json" <<PLAN
{"duration":10,"fps":30,"renderWidth":1920,"renderHeight":1080,
 "lanes":[{"segments":[{"path":"$clip","duration":10,"effects":[{"skin":true,"params":{}}]}]}],
 "instructions":[{"end":10,"layers":[[0,0]]}]}
PLAN

# One export by the tool of build $1 into $2; appends "wall processor" seconds to $3.
export_once() {
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$1/engine/korvel-native-render" render "$work/plan.json" "$2" \
    --encode h264 --crf 18 --preset medium --container mp4 --size 1920x1080 --frames 300 >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time" >>"$3"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "skin retouch export, 10 s 1080p30 clip, H.264 medium CRF 18, $rounds alternated runs a side"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/old.times"
: >"$work/new.times"
k=0
while [ "$k" -lt "$rounds" ]; do
  export_once "$old" "$work/old.mp4" "$work/old.times"
  export_once "$new" "$work/new.mp4" "$work/new.times"
  k=$((k + 1))
done
old_wall=$(cut -d' ' -f1 "$work/old.times" | median)
new_wall=$(cut -d' ' -f1 "$work/new.times" | median)
old_cpu=$(cut -d' ' -f2 "$work/old.times" | median)
new_cpu=$(cut -d' ' -f2 "$work/new.times" | median)
awk -v ow="$old_wall" -v nw="$new_wall" -v oc="$old_cpu" -v nc="$new_cpu" 'BEGIN {
  printf "  old build  %6.2f s wall (%.2fx real time)  %7.2f s processor\n", ow, ow / 10, oc
  printf "  new build  %6.2f s wall (%.2fx real time)  %7.2f s processor\n", nw, nw / 10, nc
  printf "  new / old: %.2fx the wall time, %.2fx the processor time; real time met: %s\n", nw / ow, nc / oc,
    (nw <= 10 ? "yes" : "no")
}'
echo "  runs (wall processor): old $(tr '\n' ' ' <"$work/old.times")| new $(tr '\n' ' ' <"$work/new.times")"
ffmpeg -hide_banner -nostdin -i "$work/new.mp4" -i "$work/old.mp4" -lavfi "psnr=stats_file=$work/psnr.log" -f null - \
  2>"$work/psnr.err" || { cat "$work/psnr.err" >&2; exit 1; }
awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^psnr_avg:/) { v = substr($i, 10); if (v == "inf") v = 99;
       s += v; n += 1; if (n == 1 || v < m) m = v } }
     END { printf "  PSNR new against old: average %.2f dB, worst frame %.2f dB (99 = identical), %d frames\n", s / n, m, n }' \
  "$work/psnr.log"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
