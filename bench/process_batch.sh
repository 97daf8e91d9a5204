#!/usr/bin/env bash
# A process run over a realistic batch, against the time it takes only to
# decode the same pages.
#
# Generates PAGES letter pages at 300 dpi of the three standard forms (one set
# as Group 4 TIFF, one as PNG), makes the three profiles, then for each set
# times `markwise-cli process` and `markwise-decode-only` on the same files with
# /usr/bin/time -v, checks that every page was moved with a result file, and
# prints wall time, the run's share over decoding and the peak memory.
#
# Usage: bench/process_batch.sh [BUILD_DIR] [PAGES] [ROUNDS]
#   BUILD_DIR  the CMake build folder (default: build)
#   PAGES      pages per set (default: 200)
#   ROUNDS     times each is measured; the median counts (default: 3)
# The working folders go to a temporary folder (KEEP=1 keeps it); the user's
# settings file is not touched. SETS=tif (or png) measures one set only.
set -euo pipefail

build=${1:-build}
pages=${2:-200}
rounds=${3:-3}
cli=$build/bin/markwise-cli
formgen=$build/bin/markwise-formgen
decode=$build/bench/markwise-decode-only
for program in "$cli" "$formgen" "$decode"; do
  [[ -x $program ]] || { echo "missing $program: build it first" >&2; exit 1; }
done
if [[ ! -x /usr/bin/time ]]; then
  if [[ $(id -u) == 0 ]]; then
    apt-get install -y -q time >/dev/null
  else
    echo "GNU time is needed: apt-get install time" >&2
    exit 1
  fi
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/markwise-batch-XXXXXX")
if [[ ${KEEP:-0} != 1 ]]; then trap 'rm -rf "$scratch"' EXIT; fi
export MARKWISE_SETTINGS=$scratch/settings.ini

# Pages shifted by up to 10 pixels, a fifth of the bubbles filled in, a little
# scanner noise.
generate() {  # EXT
  local ext=$1 layout count
  for layout in 0 1 2; do
    count=$(( pages / 3 + (layout < pages % 3 ? 1 : 0) ))
    [[ $count -gt 0 ]] || continue
    "$formgen" batch --layout "$layout" --pages "$count" --ext "$ext" --seed $((layout + 1)) \
      --max-shift 10 --fill-random 0.2 --noise 0.0005 --out-dir "$scratch/made-$ext/$layout" \
      >/dev/null
    for file in "$scratch/made-$ext/$layout"/*."$ext"; do
      mv "$file" "$scratch/pages-$ext/form$layout-$(basename "$file")"
    done
  done
}

# The profiles: made from blank forms by the detector where the program has
# it, else written from the blank forms' ground truth.
make_profiles() {  # WORKDIR
  local work=$1 layout
  for layout in 0 1 2; do
    if "$cli" create-profile --help >/dev/null 2>&1; then
      "$formgen" blank --layout "$layout" --out "$work/ProfileImages/form$layout.tif"
      "$cli" create-profile --workdir "$work" --name "form$layout" \
        --image "$work/ProfileImages/form$layout.tif" >/dev/null 2>&1
    else
      "$formgen" profile --layout "$layout" --out "$work/Profiles/form$layout.bsp"
    fi
  done
}

# Prints "WALL_SECONDS CPU_SECONDS PEAK_KB" of a command, from GNU time's
# report. CPU time (user and system) shows the work apart from waiting for the
# disk, which on a shared machine varies with what else writes.
measure() {  # LOG COMMAND...
  local log=$1
  shift
  /usr/bin/time -v -o "$log.time" "$@" >"$log" 2>&1 || {
    echo "failed: $* (see $log)" >&2
    exit 1
  }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
    /User time \(seconds\)/ || /System time \(seconds\)/ { cpu += $2 }
    /Maximum resident set size/ { kb = $2 }
    END { printf "%.2f %.2f %d\n", s, cpu, kb }' "$log.time"
}

# The medians of the wall and CPU times of "WALL CPU PEAK_KB" lines, and the
# largest peak.
median() {  # FILE
  local wall cpu kb
  wall=$(sort -n -k1,1 "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  cpu=$(sort -n -k2,2 "$1" | awk '{ v[NR] = $2 } END { print v[int((NR + 1) / 2)] }')
  kb=$(awk '$3 > kb { kb = $3 } END { print kb }' "$1")
  echo "$wall $cpu $kb"
}

ratio() {  # A B
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'
}

printf '%-4s %5s | %8s %8s %6s | %8s %8s %6s | %9s %7s\n' set pages decode-s run-s ratio \
  decode-cpu run-cpu ratio decode-MB run-MB
for ext in ${SETS:-tif png}; do
  mkdir -p "$scratch/pages-$ext"
  generate "$ext"
  work=$scratch/work-$ext
  mkdir -p "$work"/{ProfileImages,Profiles,ProcessIn,ProcessOut,ProcessFinal,ProcessReject,Temp,Log}
  make_profiles "$work"
  cp "$scratch/pages-$ext"/* "$work/ProcessIn/"

  # Both read files that the page cache already holds. Between rounds the
  # pages go back to ProcessIn and their results are dropped.
  "$decode" "$work/ProcessIn" >/dev/null
  : >"$scratch/decode-$ext.rounds"
  : >"$scratch/run-$ext.rounds"
  for ((round = 1; round <= rounds; round++)); do
    if ((round > 1)); then
      find "$work/ProcessOut" -name "*.$ext" -exec mv -t "$work/ProcessIn" {} +
      find "$work/ProcessOut" -name '*.xml' -delete
    fi
    measure "$scratch/decode-$ext.log" "$decode" "$work/ProcessIn" >>"$scratch/decode-$ext.rounds"
    measure "$scratch/run-$ext.log" "$cli" process --workdir "$work" >>"$scratch/run-$ext.rounds"
    left=$(find "$work/ProcessIn" -type f | wc -l)
    results=$(find "$work/ProcessOut" -name '*.xml' | wc -l)
    if [[ $left != 0 || $results != "$pages" ]]; then
      echo "$ext: $left pages left in ProcessIn, $results result files for $pages pages" >&2
      exit 1
    fi
  done
  read -r decode_s decode_cpu decode_kb < <(median "$scratch/decode-$ext.rounds")
  read -r run_s run_cpu run_kb < <(median "$scratch/run-$ext.rounds")
  printf '%-4s %5d | %8.2f %8.2f %6s | %8.2f %8.2f %6s | %9.1f %7.1f\n' "$ext" "$pages" \
    "$decode_s" "$run_s" "$(ratio "$run_s" "$decode_s")" "$decode_cpu" "$run_cpu" \
    "$(ratio "$run_cpu" "$decode_cpu")" "$(awk -v k="$decode_kb" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$run_kb" 'BEGIN { print k / 1024 }')"
done
echo "seconds: median of $rounds rounds (wall clock; CPU = user + system); MB: the largest peak"
echo "goal: tif run at most 1.5 x decode; peak memory under 100 MB"
