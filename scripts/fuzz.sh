#!/usr/bin/env bash
# Coverage-guided fuzzing of every reader of outside bytes (libFuzzer, not
# part of the test suite): builds the fuzz tree build/fuzz with clang-14
# (every layer under AddressSanitizer and UndefinedBehaviorSanitizer) and the
# heap fuzz tree build/fuzz-heap (the same without AddressSanitizer, for
# fuzz_heap, which fills the C library's heap), writes the seeds, and runs
# each target for the given time, several at once.
#   scripts/fuzz.sh [-j <targets at once>] [seconds-per-target] [targets...]
# Targets are named fuzz_<family>[_<entry>] (fuzz/families.txt); without
# names every one runs (default 180 s each, half the cores at once). Every
# crash, leak, timeout and out-of-memory found is copied into
# fuzz/findings/<family>/, which the broken-input corpus tests and the fuzz
# tests of the suite replay; commit it with the fix. A finding waiting for its
# fix waits in fuzz/findings/open/<family>/, which nothing replays.
#   scripts/fuzz.sh --replay <target binary> <folders...>
# runs a built target once over the inputs of the folders that exist, no
# mutation (what ctest's fuzz tests do), under the campaign's limits; an
# input that fails leaves its crash-, leak-, oom- or timeout- file in
# artifacts/<target>/ beside the binary, in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The limits of every run, the campaign's and the replay's alike: no input may
# take more than 1.5 GB, nor one allocation ask for more, nor more than 5 s.
# The targets run the project's code under AddressSanitizer,
# UndefinedBehaviorSanitizer and coverage (comparisons traced, but for pixel
# loops), the decoding libraries plain, and the kit's size limits 32 times
# smaller than in Release (imagekit/ImageKit.h). An input makes two loads;
# measured against one load of the same picture built for Release, a load
# takes 2 to 6 times as long here (a flat 4000 x 4000 PNG: 0.29 s against
# 0.14 s; a 4096 x 4095 fax page: 0.19 s against 0.03 s) and a thumbnail 6 to
# 22 times (0.94 s against 0.14 s; 0.79 s against 0.04 s). The largest
# picture the scaled limits let an input hold takes about 2 s an input, so 5 s
# leaves a margin of 2.5 and stands for 0.2 to 0.8 s of Release work: a
# timeout is a fault. Every seed and finding replays within 1 s. The heap
# target runs without AddressSanitizer, whose allocator enforces
# -malloc_limit_mb: only -rss_limit_mb holds it.
limits=(-rss_limit_mb=1536 -malloc_limit_mb=1536 -timeout=5)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ "${1:-}" = "--replay" ]; then
  binary=$2; shift 2
  folders=()
  for f in "$@"; do [ -d "$f" ] && folders+=("$f"); done
  artifacts=$(dirname "$binary")/artifacts/$(basename "$binary")
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  exec "$binary" "${limits[@]}" -runs=0 -artifact_prefix="$artifacts/" "${folders[@]}"
fi

# The whole run is one function, read before it starts: editing this file
# while it runs cannot change what it does.
main() {
  jobs=$(( $(nproc 2>/dev/null || echo 2) / 2 ))
  if [ "${1:-}" = "-j" ]; then jobs=$2; shift 2; fi
  [ "$jobs" -ge 1 ] || jobs=1
  seconds=${1:-180}
  shift $(( $# > 0 ? 1 : 0 ))

  tree=build/fuzz
  heap_tree=build/fuzz-heap
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  for t in "$tree" "$heap_tree"; do
    heap=OFF
    [ "$t" = "$heap_tree" ] && heap=ON
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$t" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORT_BUILD_FUZZ=ON \
      -DORT_FUZZ_HEAP=$heap -DORT_BUILD_TESTS=OFF -DORT_BUILD_BENCH=OFF -DORT_BUILD_GUI=OFF "${launcher[@]}" >/dev/null
    cmake --build "$t" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz-targets fuzz_seeds
  done
  # One seed folder for both trees (the seed maker writes every family's).
  seeds=$tree/fuzz/seeds
  TZ=UTC LC_ALL=C.UTF-8 "$tree/fuzz/fuzz_seeds" "$seeds"

  # A target's binary, in whichever tree builds it.
  binary() {
    local t
    for t in "$tree" "$heap_tree"; do
      [ -x "$t/fuzz/$1" ] && { echo "$t/fuzz/$1"; return; }
    done
  }

  targets=("$@")
  if [ ${#targets[@]} -eq 0 ]; then
    for f in "$tree"/fuzz/fuzz_* "$heap_tree"/fuzz/fuzz_*; do
      name=$(basename "$f")
      [ "$name" = fuzz_seeds ] || targets+=("$name")
    done
  fi

  # The extension of a family's files and its picture format row, if any
  # (fuzz/families.txt).
  extension() {
    awk -v f="$1" '$1 == f { print $2 }' fuzz/families.txt
  }
  format() {
    awk -v f="$1" '$1 == f { print $3 }' fuzz/families.txt
  }

  # One target: its growing corpus and artifacts under build/fuzz/runs/<target>,
  # seeds and findings read beside it; fork mode goes on after a finding.
  # Inputs of a picture family (and the heap target's) grow to 64 KB (or its
  # largest seed or finding): libFuzzer would stop near the largest seed, a
  # few KB, and forged files that cost much are often tens of KB.
  run() {
    local target=$1 family=${1#fuzz_}
    family=${family%%_*}
    local work=$tree/runs/$target dict=() length=()
    mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
    [ -f "fuzz/dict/$family.dict" ] && dict=(-dict="fuzz/dict/$family.dict")
    local inputs=("$seeds/$family")
    [ -d "fuzz/findings/$family" ] && inputs+=("fuzz/findings/$family")
    if [ -n "$(format "$family")" ] || [ "$family" = heap ]; then
      local largest
      largest=$(find "${inputs[@]}" -type f -printf '%s\n' | sort -n | tail -1)
      length=(-max_len=$(( ${largest:-0} > 65536 ? largest : 65536 )))
    fi
    TMPDIR="$root/$work/tmp" TZ=UTC LC_ALL=C.UTF-8 OMP_NUM_THREADS=1 \
      "$(binary "$target")" "${limits[@]}" "${length[@]}" -max_total_time="$seconds" -fork=1 \
        -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "${dict[@]}" "$work/corpus" "${inputs[@]}" >"$work/log" 2>&1 || true
  }

  echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at once"
  running=0
  for t in "${targets[@]}"; do
    [ -n "$(binary "$t")" ] || { echo "fuzz: no target $t" >&2; exit 2; }
    rm -rf "$tree/runs/$t/artifacts"
    run "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  done
  wait

  total=0
  printf '%-26s %12s %9s\n' target executions findings
  for t in "${targets[@]}"; do
    family=${t#fuzz_}; family=${family%%_*}
    work=$tree/runs/$t
    # Fork mode's progress lines begin "#<executions>:"; the last one counts.
    runs=$(grep -o '^#[0-9]*' "$work/log" | tail -1 | tr -d '#')
    found=0
    for a in "$work"/artifacts/*; do
      [ -f "$a" ] || continue
      kind=$(basename "$a"); kind=${kind%%-*}
      mkdir -p "fuzz/findings/$family"
      cp "$a" "fuzz/findings/$family/$t-$kind-$(sha1sum "$a" | cut -c1-12).$(extension "$family")"
      found=$((found + 1))
    done
    total=$((total + found))
    printf '%-26s %12s %9s\n' "$t" "${runs:-?}" "$found"
  done
  echo "fuzz: $total findings (logs in $tree/runs/<target>/log)"
}
main "$@"
exit
