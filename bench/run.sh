#!/usr/bin/env bash
# Measures brevlix against the floor program: builds both (brevlix as a
# Release build of its own in build-bench/), writes the workloads into a
# temporary directory, checks that both programs give the same output on
# each, and prints a table of time, memory and system calls. With
# `static`, it measures the static x86-64 binary (cmake/linux-x86_64.cmake,
# built in build-bench-static/) against the dynamic one instead. With
# `names`, it measures names given one by one against the wildcards over
# the same directories (bench/names.py), and with a path after it, that
# other build of brevlix against this one. With `slow`, it measures both
# programs where storage is slow: on a slow file system of FUSE
# (bench/slowfs.c), mounted and unmounted by the benchmark, and on a cold
# disk, whose caches it drops before each run (as root); with `cold`, on
# the disk alone (bench/slow.py).
#
#   bash bench/run.sh [static | names [OTHER_BREVLIX] | slow | cold]
#
# The workloads go under $TMPDIR (default /tmp); the file system there is the
# one measured.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$bench")
build=$top/build-bench

source "$top/.ci/require.sh"
require cmake make g++ gcc python3 strace util-linux time pkg-config \
  libfuse3-dev fuse3

echo "== building brevlix (Release) and the floor program in build-bench/"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target brevlix -j "$(nproc)" >/dev/null
cc -std=c11 -O2 -Wall -Wextra -Wpedantic -Werror -o "$build/floor" \
  "$bench/floor.c"
programs=("$build/brevlix" "$build/floor")
if [[ ${1:-} == static ]]; then
  echo "== building the static brevlix (Release) in build-bench-static/"
  cmake -S "$top" -B "$build-static" --toolchain "$top/cmake/linux-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBREVLIX_TESTS=OFF >/dev/null
  cmake --build "$build-static" --target brevlix -j "$(nproc)" >/dev/null
  programs=("$build-static/brevlix" "$build/brevlix")
  export NAMES="static dynamic"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brevlix-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [[ ${1:-} == names ]]; then
  echo "== $(uname -sr), $(nproc) CPUs, workloads on" \
    "$(findmnt -n -o FSTYPE -T "$work"), hot cache, list to a file"
  other=()
  [[ -n ${2:-} ]] && other=("$(realpath "$2")")
  python3 "$bench/names.py" "$build/brevlix" "${other[@]}" "$work/names"
  exit
fi
if [[ ${1:-} == slow || ${1:-} == cold ]]; then
  echo "== $(uname -sr), $(nproc) CPUs, workloads on" \
    "$(findmnt -n -o FSTYPE -T "$work"), list to a file"
  PYTHONDONTWRITEBYTECODE=1 python3 "$bench/slow.py" "${programs[@]}" \
    "$work/slow" ${1/slow/}
  exit
fi
echo "== writing the workloads"
python3 "$bench/make_workloads.py" "$work/workloads"

echo "== $(uname -sr), $(nproc) CPUs," \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "workloads on $(findmnt -n -o FSTYPE -T "$work"), hot cache, list to a file"
python3 "$bench/compare.py" "${programs[@]}" "$work/workloads"
