#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# libFuzzer: builds the harness (clang++, preset fuzz), replays the committed seed corpus as
# a CTest test, then fuzzes for a bounded time (NORVALIN_FUZZ_SECONDS, default 60) from a
# copy of the corpus. Fails on any crash, sanitizer report or failed check.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

seconds="${NORVALIN_FUZZ_SECONDS:-60}"
cmake --workflow --preset fuzz

work=build/fuzz/session
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp fuzz/corpus/* "$work/corpus/"
status=0
OMP_NUM_THREADS=2 build/fuzz/fuzz/norvalin_fuzz -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
  >"$work/log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
crashes=$(find "$work/artifacts" -type f | wc -l)
seeds=$(find fuzz/corpus -type f | wc -l)
line="fuzz: ${executions:-0} executions in ${seconds} s, ${crashes} crashes (corpus of ${seeds} seeds replayed by CTest)"
echo "$line"
echo "$line" >>build/ci-figures.txt
if [[ $status -ne 0 || $crashes -ne 0 || -z "$executions" ]]; then
  tail -n 60 "$work/log"
  echo "fuzz: failed (exit status $status); inputs kept in $work/artifacts" >&2
  exit 1
fi
