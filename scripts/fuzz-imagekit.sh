#!/usr/bin/env bash
# Mutation fuzz of the image kit's readers under AddressSanitizer and
# UndefinedBehaviorSanitizer (optional; CI does not run it). Builds the
# sanitizer tree's corpus test and feeds it mutated pictures of every format.
#   scripts/fuzz-imagekit.sh [inputs] [seed]     (default 100000 inputs)
# Inputs slower than ORT_KIT_FUZZ_SLOW seconds (default 1) are kept in
# build/fuzz-slow and fail the run; a sanitizer report or a crash ends it, and
# so does an allocation past 2 GB (the most the kit ever asks for a record).
set -euo pipefail
cd "$(dirname "$0")/.."
inputs=${1:-100000}
seed=${2:-$RANDOM}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DORT_SANITIZE=ON -DORT_BUILD_TESTS=ON \
  -DORT_BUILD_GUI=OFF -DORT_BUILD_BENCH=OFF >/dev/null
cmake --build build/sanitize -j "$jobs" --target imagekit_CorpusTest

mkdir -p build/fuzz-slow build/fuzz-tmp
echo "fuzz-imagekit: $inputs inputs, seed $seed"
start=$(date +%s)
TMPDIR="$PWD/build/fuzz-tmp" TZ=UTC LC_ALL=C.UTF-8 OMP_NUM_THREADS=1 \
  ASAN_OPTIONS=max_allocation_size_mb=2048:allocator_may_return_null=0:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ORT_KIT_FUZZ_INPUTS="$inputs" ORT_KIT_FUZZ_SEED="$seed" ORT_KIT_FUZZ_KEEP="$PWD/build/fuzz-slow" \
  build/sanitize/tests/imagekit/imagekit_CorpusTest --gtest_filter=Corpus.MutationFuzz
echo "fuzz-imagekit: done in $(( $(date +%s) - start )) s"
