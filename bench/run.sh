#!/usr/bin/env bash
# Measures brevlix against the floor program: builds both (brevlix as a
# Release build of its own in build-bench/), writes the workloads into a
# temporary directory, checks that both programs give the same output on
# each, and prints a table of time, memory and system calls.
#
#   bash bench/run.sh
#
# The workloads go under $TMPDIR (default /tmp); the file system there is the
# one measured.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$bench")
build=$top/build-bench

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v cc >/dev/null || missing+=(gcc)
command -v python3 >/dev/null || missing+=(python3)
command -v strace >/dev/null || missing+=(strace)
command -v setarch >/dev/null || missing+=(util-linux)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
  sudo=$( ((EUID == 0)) || echo sudo)
  $sudo apt-get update
  $sudo apt-get install -y "${missing[@]}"
fi

echo "== building brevlix (Release) and the floor program in build-bench/"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target brevlix -j "$(nproc)" >/dev/null
cc -std=c11 -O2 -Wall -Wextra -Wpedantic -Werror -o "$build/floor" \
  "$bench/floor.c"

work=$(mktemp -d "${TMPDIR:-/tmp}/brevlix-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "== writing the workloads"
python3 "$bench/make_workloads.py" "$work/workloads"

echo "== $(uname -sr), $(nproc) CPUs," \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "workloads on $(findmnt -n -o FSTYPE -T "$work"), hot cache, list to a file"
python3 "$bench/compare.py" "$build/brevlix" "$build/floor" "$work/workloads"
