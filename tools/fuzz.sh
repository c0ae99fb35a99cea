#!/usr/bin/env bash
# A fuzzing campaign: builds every fuzz target of the asan preset and runs each in turn for MINUTES
# minutes (at the lowest priority), starting from its seed corpus in fuzz/*/corpus/<target>. New inputs
# go to build/asan/fuzz/<area>/<target>-corpus, crash reproducers to build/asan/fuzz-crashes/<target>/,
# logs to build/asan/fuzz-logs/; the repository is never written. Prints a table of executions and
# coverage, lists every new reproducer, and fails when there is one.
# Usage: tools/fuzz.sh MINUTES [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:?usage: tools/fuzz.sh MINUTES [target...]}
shift
case $minutes in (*[!0-9]*|0) echo "MINUTES must be a whole number above 0" >&2; exit 2 ;; esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(fuzz_audio_file fuzz_audio_reader fuzz_picture fuzz_midi_song fuzz_media_command accompaniment_unpack_fuzz
    text_gbk_fuzz fuzz_soundfont_index)

nice tools/build.sh asan "${targets[@]}" >/dev/null
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
logs=build/asan/fuzz-logs
mkdir -p "$logs"
rows=()
crashes=()
for t in "${targets[@]}"; do
  binary=$(find build/asan/fuzz -type f -name "$t" -perm -u+x | head -1)
  area=$(basename "$(dirname "$binary")")
  seeds=fuzz/$area/corpus/$t
  [ "$t" = fuzz_audio_reader ] && seeds=fuzz/$area/corpus/fuzz_audio_file # the same inputs, read without the engine
  work=build/asan/fuzz/$area/$t-corpus
  artifacts=build/asan/fuzz-crashes/$t
  mkdir -p "$work" "$artifacts"
  before=$(ls "$artifacts" | sort)
  log=$logs/$t.log
  echo "=== $t: $minutes min (log: $log)"
  # A slow input on a loaded machine is not a hang: the per-input limit is generous.
  status=0
  nice -n 19 "$binary" -max_total_time=$((minutes * 60)) -max_len=65536 -rss_limit_mb=2048 -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" >"$log" 2>&1 || status=$?
  # The last status line carries the figures: "#N  DONE  cov: C ft: F corp: K/S ..." (or the line
  # before a crash report).
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  runs=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}' | tail -1)
  [ -n "$runs" ] || runs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$last")
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | awk '{print $2}')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | awk '{print $2}')
  corp=$(grep -oE 'corp: [0-9]+/[0-9]+[a-zA-Z]*' <<<"$last" | awk '{print $2}')
  rate=$(grep -E '^stat::average_exec_per_sec:' "$log" | awk '{print $2}' | tail -1)
  new=$(comm -13 <(echo "$before") <(ls "$artifacts" | sort) | sed '/^$/d' || true)
  result=clean
  if [ -n "$new" ]; then
    result="CRASH"
    while read -r f; do crashes+=("$artifacts/$f"); done <<<"$new"
  elif [ $status -ne 0 ]; then
    result="exit $status"
  fi
  rows+=("$(printf '%-26s %12s %8s %7s %7s %12s  %s' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result")")
done

echo
printf '%-26s %12s %8s %7s %7s %12s  %s\n' target executions exec/s cov ft corpus result
printf '%s\n' "${rows[@]}"
if [ ${#crashes[@]} -gt 0 ]; then
  echo
  echo "New reproducers (the stacks are in $logs/<target>.log):"
  printf '  %s\n' "${crashes[@]}"
  exit 1
fi
