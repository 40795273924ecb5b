#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# libFuzzer: builds the harness (clang++, preset fuzz), replays the committed seed corpus as
# a CTest test, then fuzzes from a copy of the corpus with NORVALIN_FUZZ_WORKERS (default 6)
# workers sharing it, until together they have run NORVALIN_FUZZ_EXECUTIONS inputs
# (default 2000000). NORVALIN_FUZZ_MAX_SECONDS (default 2100) bounds the time; a run that
# stops short of the executions fails too, as do crashes, sanitizer reports and failed checks.
#
# A quick bounded run, for a developer: NORVALIN_FUZZ_QUICK=<seconds> fuzzes for that long
# and fails only on findings, whatever the number of executions it reached
# (NORVALIN_FUZZ_QUICK=60 bash .ci/fuzz.sh). CI runs the full check.
source "$(dirname "$0")/lib.sh"

workers="${NORVALIN_FUZZ_WORKERS:-6}"
target="${NORVALIN_FUZZ_EXECUTIONS:-2000000}"
# The bound is a safety net: threaded products on teams of up to 16 threads slow the run
# several times over on a machine busy with other work.
# With the decompositions the two million runs take about 1600 s with CI alone.
max_seconds="${NORVALIN_FUZZ_MAX_SECONDS:-2100}"
required=$target
if [[ -n ${NORVALIN_FUZZ_QUICK:-} ]]; then
  max_seconds=$NORVALIN_FUZZ_QUICK
  required=0
  echo "fuzz: quick run of ${max_seconds} s; the number of executions is not required"
fi
cmake --workflow --preset fuzz

work=$PWD/build/fuzz/session
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/logs"
cp tests/fuzz/corpus/* "$work/corpus/"
fuzzer=$PWD/build/fuzz/tests/fuzz/norvalin_fuzz
status=0
start=$SECONDS
# Each worker runs its share of the executions; each logs to fuzz-<n>.log in logs/.
(cd "$work/logs" && OMP_NUM_THREADS=2 OMP_WAIT_POLICY=passive "$fuzzer" -jobs="$workers" -workers="$workers" \
  -runs=$(((target + workers - 1) / workers)) -max_total_time="$max_seconds" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  "$work/corpus" >"$work/log" 2>&1) || status=$?
seconds=$((SECONDS - start))

executions=$(cat "$work"/logs/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
  awk '{ n += $1 } END { print n + 0 }')
coverage=$(cat "$work"/logs/fuzz-*.log | sed -n 's/.*DONE *cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' |
  sort -n | tail -n 1)
crashes=$(find "$work/artifacts" -type f | wc -l)
seeds=$(find tests/fuzz/corpus -type f | wc -l)
units=$(find "$work/corpus" -type f | wc -l)
line="fuzz: ${executions} executions by ${workers} workers in ${seconds} s, coverage ${coverage%% *} edges / ${coverage##* } features, corpus ${seeds} seeds -> ${units} units (seeds replayed by CTest), ${crashes} crashes"
figure "$line"
# libFuzzer exits 0 when -max_total_time ends the run first; the executions count decides.
if [[ $status -ne 0 || $crashes -ne 0 || $executions -lt $required ]]; then
  for f in "$work"/logs/fuzz-*.log; do
    grep -B2 -A30 -E 'check failed|ERROR:|SUMMARY:' "$f" | head -n 60 || true
  done
  echo "fuzz: failed (exit status $status, ${executions} of ${required} executions required); inputs kept in $work/artifacts" >&2
  exit 1
fi

# The file readers' harness: the same rules, with its own seeds, NORVALIN_FUZZ_FILE_EXECUTIONS
# inputs (default 4000000; 4 workers did 1000000 in 8 s on a busy 15-CPU machine) within the same bound.
file_target="${NORVALIN_FUZZ_FILE_EXECUTIONS:-4000000}"
file_required=$file_target
[[ -n ${NORVALIN_FUZZ_QUICK:-} ]] && file_required=0
files_work=$PWD/build/fuzz/session-files
rm -rf "$files_work"
mkdir -p "$files_work/corpus" "$files_work/artifacts" "$files_work/logs"
cp tests/fuzz/corpus_files/* "$files_work/corpus/"
status=0
start=$SECONDS
files_fuzzer=$PWD/build/fuzz/tests/fuzz/norvalin_fuzz_files
(cd "$files_work/logs" && "$files_fuzzer" -jobs="$workers" -workers="$workers" \
  -runs=$(((file_target + workers - 1) / workers)) -max_total_time="$max_seconds" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$files_work/artifacts/" \
  "$files_work/corpus" >"$files_work/log" 2>&1) || status=$?
seconds=$((SECONDS - start))
executions=$(cat "$files_work"/logs/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
  awk '{ n += $1 } END { print n + 0 }')
crashes=$(find "$files_work/artifacts" -type f -name 'crash-*' -o -type f -name 'timeout-*' -o -type f -name 'oom-*' | wc -l)
figure "fuzz (files): ${executions} executions by ${workers} workers in ${seconds} s, ${crashes} crashes"
if [[ $status -ne 0 || $crashes -ne 0 || $executions -lt $file_required ]]; then
  for f in "$files_work"/logs/fuzz-*.log; do
    grep -B2 -A30 -E 'check failed|ERROR:|SUMMARY:' "$f" | head -n 60 || true
  done
  echo "fuzz (files): failed (exit status $status, ${executions} of ${file_required} executions required); inputs kept in $files_work/artifacts" >&2
  exit 1
fi
