#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite: the release
# build (every test), the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests without a GUI), the ThreadSanitizer
# build of the tests labelled threads, and the fuzz trees (clang-14: the
# sanitizers' and the heap target's, on the C library's allocator), whose
# targets each run once over their seeds and findings.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh

bash scripts/build.sh build/release -DORT_BUILD_TESTS=ON -DORT_BUILD_BENCH=ON -DORT_BUILD_GUI=ON
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"

bash scripts/build.sh build/sanitize -DORT_SANITIZE=ON -DORT_BUILD_TESTS=ON -DORT_BUILD_GUI=OFF -DORT_BUILD_BENCH=OFF
ctest --test-dir build/sanitize --output-on-failure --no-tests=error -j "$jobs" -LE gui

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DORT_SANITIZE_THREAD=ON -DORT_BUILD_TESTS=ON \
  -DORT_BUILD_GUI=OFF -DORT_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target threads-tests
ctest --test-dir build/tsan --output-on-failure --no-tests=error -j "$jobs" -L threads

CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DORT_BUILD_FUZZ=ON \
  -DORT_BUILD_TESTS=OFF -DORT_BUILD_BENCH=OFF -DORT_BUILD_GUI=OFF
cmake --build build/fuzz -j "$jobs" --target fuzz-targets fuzz_seeds
ctest --test-dir build/fuzz --output-on-failure --no-tests=error -j "$jobs" -L fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz-heap -G Ninja -DCMAKE_BUILD_TYPE=Release -DORT_BUILD_FUZZ=ON \
  -DORT_FUZZ_HEAP=ON -DORT_BUILD_TESTS=OFF -DORT_BUILD_BENCH=OFF -DORT_BUILD_GUI=OFF
cmake --build build/fuzz-heap -j "$jobs" --target fuzz-targets fuzz_seeds
ctest --test-dir build/fuzz-heap --output-on-failure --no-tests=error -j "$jobs" -L fuzz

echo "test.sh: all tests passed"
