#!/usr/bin/env bash
# Rebuilds the seed corpora kept in fuzz/*/corpus/<target>: the current corpus, the public test files
# of ../shared/corpus and any inputs a campaign found (build/asan/fuzz/*/<target>-corpus) merged with
# libFuzzer's -merge=1, which keeps the smallest set of inputs that reaches the same coverage.
# Usage: tools/fuzz-corpus.sh [target...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
shared=$root/../shared/corpus
all=(fuzz_audio_file fuzz_picture fuzz_midi_song fuzz_media_command accompaniment_unpack_fuzz text_gbk_fuzz fuzz_soundfont_index)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

nice tools/build.sh asan "${targets[@]}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The audio-file target reads its first byte as the file's extension (0 mp3, 1 wav, 2 mid).
prefixed() {
  local byte=$1 from=$2 to=$3 f
  mkdir -p "$to"
  for f in "$from"/*; do
    [ -f "$f" ] || continue
    { printf "\\$(printf %03o "$byte")"; cat "$f"; } >"$to/$(basename "$f")"
  done
}

for t in "${targets[@]}"; do
  case $t in
    fuzz_audio_file)
      area=media
      prefixed 0 "$shared/mp3/taglib-tests-data" "$work/$t-mp3"
      prefixed 1 "$shared/wav/taglib-tests-data" "$work/$t-wav"
      prefixed 2 "$shared/midi/jazz-soft-test-midi-files/midi" "$work/$t-mid"
      prefixed 2 "$shared/midi/jazz-soft-test-midi-files/midi2" "$work/$t-mid2"
      sources=("$work/$t-mp3" "$work/$t-wav" "$work/$t-mid" "$work/$t-mid2") ;;
    fuzz_picture)
      area=picture
      sources=("$shared"/bmp/bmpsuite/{g,q,b,x} "$shared/gif/pygif-test-suite"
               "$shared/jpeg/libjpeg-turbo-testimages" "$shared/ico/pillow-tests" "$shared/cur/pillow-tests"
               "$shared/pcx/pillow-tests" "$shared/pcx/zigimg-test-suite") ;;
    fuzz_midi_song)
      area=media
      sources=("$shared"/midi/jazz-soft-test-midi-files/{midi,midi2}) ;;
    fuzz_media_command)
      area=media; sources=() ;;
    accompaniment_unpack_fuzz)
      area=accompaniment; sources=() ;;
    text_gbk_fuzz)
      area=text; sources=() ;;
    fuzz_soundfont_index)
      area=synth; sources=() ;;
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  corpus=fuzz/$area/corpus/$t
  found=build/asan/fuzz/$area/$t-corpus
  mkdir -p "$corpus" "$work/$t-merged"
  existing=()
  for d in "$corpus" "$found" "${sources[@]}"; do
    [ -d "$d" ] && existing+=("$d")
  done
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 nice -n 19 \
    "build/asan/fuzz/$area/$t" -merge=1 -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    "$work/$t-merged" "${existing[@]}" >"$work/$t.log" 2>&1 || { tail -20 "$work/$t.log"; exit 1; }
  rm -rf "$corpus"
  mv "$work/$t-merged" "$corpus"
  echo "$t: $(ls "$corpus" | wc -l) files, $(du -sk "$corpus" | cut -f1) KiB"
done
