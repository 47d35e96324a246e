#!/usr/bin/env bash
# Builds the fuzzers with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs them all at once for FUZZ_SECONDS seconds each (60 by default),
# starting from the seeds in fuzz/corpus. Fails when any of them finds an
# input that breaks a property; the input is kept in the build directory's
# fuzz-findings/ to be replayed with `<fuzzer> <file>`.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build-fuzz}
# name and the longest input worth trying: paths past PATH_MAX, headers
# past their 136 bytes.
fuzzers=(split_join:8192 match:1024 header:512)

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DBREVLIX_FUZZ=ON \
    -DBREVLIX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for fuzzer in "${fuzzers[@]}"; do
  targets+=(--target "${fuzzer%%:*}_fuzzer")
done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
rm -rf "$findings"
mkdir -p "$findings"

declare -A pids
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer%%:*}
  mkdir -p "$work/$name"
  # New inputs go to the scratch corpus; the committed seeds stay as they are.
  "$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" \
    -max_len="${fuzzer##*:}" -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" \
    "$work/$name" "fuzz/corpus/$name" >"$work/$name.log" 2>&1 &
  pids[$name]=$!
done

failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer%%:*}
  if wait "${pids[$name]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    echo "$name: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    failed=1
    echo "$name: FINDING" >&2
    tail -n 40 "$work/$name.log" >&2
  fi
done
if ((failed)); then
  ls -l "$findings" >&2
  exit 1
fi
