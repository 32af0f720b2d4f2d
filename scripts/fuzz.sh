#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs each for
# SECONDS (default 30), all at once, from seed corpora out of assets/ and fuzz/seeds/. Fails when any target
# finds a crash; the input that crashed is left in BUILD/artifacts/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: scene animator input_script wav png font level_data)
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
[ $# -gt 0 ] && shift
TARGETS=${*:-scene animator input_script wav png font level_data}
BUILD=${MINIGAMES_FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${MINIGAMES_FUZZ_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DMINIGAMES_FUZZ=ON -DMINIGAMES_SANITIZE=OFF -DMINIGAMES_BENCH=OFF >/dev/null
names=""
for t in $TARGETS; do names="$names ${t}_fuzz"; done
# shellcheck disable=SC2086
cmake --build "$BUILD" --parallel "$JOBS" --target $names

# Seeds: the files of each kind that the assets hold.
seeds() {
  dir="$BUILD/seeds/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  case $1 in
    scene) find assets -name '*.json' ! -path 'assets/animators/*' -exec cp {} "$dir" \; ;;
    animator) cp assets/animators/*.json "$dir" ;;
    wav) find assets -name '*.wav' -exec cp {} "$dir" \; ;;
    png) find assets -name '*.png' -exec cp {} "$dir" \; ;;
    font) cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$dir" ;;
    input_script | level_data) cp "fuzz/seeds/$1"/* "$dir" ;;
  esac
}

mkdir -p "$BUILD/logs" "$BUILD/artifacts"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in $TARGETS; do
  seeds "$t"
  mkdir -p "$BUILD/corpus/$t"
  (
    "$BUILD/fuzz/${t}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$BUILD/artifacts/$t-" "$BUILD/corpus/$t" "$BUILD/seeds/$t" >"$BUILD/logs/$t.log" 2>&1
    echo $? >"$BUILD/logs/$t.rc"
  ) &
done
wait

status=0
printf '%-14s %12s %8s %s\n' target executions corpus result
for t in $TARGETS; do
  rc=$(cat "$BUILD/logs/$t.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/logs/$t.log" | tail -1)
  files=$(find "$BUILD/corpus/$t" -type f | wc -l)
  if [ "$rc" = 0 ]; then result=clean; else result="FAILED (see $BUILD/logs/$t.log)"; status=1; fi
  printf '%-14s %12s %8s %s\n' "$t" "${runs:-?}" "$files" "$result"
done
if [ $status != 0 ]; then
  for t in $TARGETS; do
    [ "$(cat "$BUILD/logs/$t.rc")" = 0 ] || { echo "--- $t"; grep -A30 -m1 'ERROR\|runtime error\|deadly signal' "$BUILD/logs/$t.log" || tail -30 "$BUILD/logs/$t.log"; }
  done
fi
exit $status
