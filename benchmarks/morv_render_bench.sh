#!/usr/bin/env bash
# morv-render as a whole process against its render alone, the default texture by thread count,
# a 100-seed batch against 100 separate calls, and the heaviest render on a loaded machine.
# Medians over repetitions, every figure measured in this one run. Needs build/native (Release);
# BASELINE=path/to/another/morv-render measures that build's whole process beside this one.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$PWD/build/native/tools/morv-render/morv-render
bench=$PWD/build/native/benchmarks/render_bench
reps=${REPS:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
heaviest=(--style drone --bars 16 --tempo 40 --dial density=1 --dial grain-size=1)

now_ms() { echo $(($(date +%s%N) / 1000)); }  # microseconds
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ms() { awk -v us="$1" 'BEGIN {printf "%.1f", us / 1000}'; }
bench_median() {  # filter -> median real time in ms
  "$bench" --benchmark_filter="$1" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | grep '_median"' | cut -d, -f3 | head -n 1
}
process_median() {  # arguments -> median wall time of the whole process in microseconds
  for _ in $(seq "$reps"); do
    rm -f "$work/out.wav"
    local start; start=$(now_ms)
    "$tool" "$@" -o "$work/out.wav" >/dev/null
    echo $(($(now_ms) - start))
  done | median
}

echo "== Heaviest texture to WAV: whole process against the render alone"
"$tool" "${heaviest[@]}" -o "$work/first.wav" >/dev/null
whole=$(process_median "${heaviest[@]}")
cmp "$work/first.wav" "$work/out.wav" && echo "bytes identical across runs"
alone=$(bench_median "heaviestTexture/threads:$(nproc)/")
echo "whole process $(ms "$whole") ms, render alone ${alone} ms, ratio $(awk -v w="$whole" -v a="$alone" 'BEGIN {printf "%.2f", w / 1000 / a}')"
if [ -n "${BASELINE:-}" ]; then  # another build of morv-render, measured the same way beside this one
  saved=$tool; tool=$BASELINE
  base=$(process_median "${heaviest[@]}")
  cmp "$work/first.wav" "$work/out.wav" && echo "baseline bytes identical"
  tool=$saved
  echo "baseline whole process $(ms "$base") ms, this build $(ms "$(process_median "${heaviest[@]}")") ms"
fi

echo "== Default texture by thread count (median ms)"
"$bench" --benchmark_filter='defaultTextureByThreads' --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | grep '_median"' |
  sed -E 's/^"defaultTextureByThreads\/threads:([0-9]+)\/real_time_median",[^,]*,([^,]*),.*/threads \1: \2 ms/'
echo "default texture, whole process: $(ms "$(process_median)") ms"

echo "== 100 seeds of the default texture: one --seeds 1-100 call against 100 separate calls"
batch=$(for _ in 1 2 3; do
  rm -rf "$work/batch"
  start=$(now_ms); "$tool" --seeds 1-100 -o "$work/batch" >/dev/null; echo $(($(now_ms) - start))
done | median)
mkdir -p "$work/single"
start=$(now_ms)
for seed in $(seq 100); do "$tool" --seed "$seed" -o "$work/single/$seed.wav" >/dev/null; done
separate=$(($(now_ms) - start))
differ=0
for seed in $(seq 100); do
  cmp -s "$work/single/$seed.wav" "$work/batch/MORV TESK 1.0-Atmospheric-4b-122.00bpm-$(printf %06d "$seed").wav" ||
    differ=$((differ + 1))
done
echo "batch $(ms "$batch") ms (median of 3), separate calls $(ms "$separate") ms, speed-up" \
  "$(awk -v s="$separate" -v b="$batch" 'BEGIN {printf "%.1f", s / b}')x, files differing: $differ"

echo "== Heaviest render with every core busy (stress-ng --cpu $(nproc))"
stress-ng --cpu "$(nproc)" --timeout 300 >/dev/null 2>&1 &
stress=$!
sleep 1
one=$(bench_median 'heaviestTexture/threads:1/')
all=$(bench_median "heaviestTexture/threads:$(nproc)/")
kill "$stress"; wait "$stress" 2>/dev/null || true
echo "loaded: one thread ${one} ms, $(nproc) threads ${all} ms"
