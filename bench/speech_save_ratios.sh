#!/usr/bin/env bash
# Runs the speech-save benchmark and prints saved/espeak-ng time ratios for
# WAV and MP3 (1.0 = as fast as espeak-ng's own program; aim: at most 1.1).
# Usage: bench/speech_save_ratios.sh [build dir]
set -euo pipefail
build=${1:-build}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build/bench/speech_save_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
for kind in ("Wav", "Mp3"):
    ours, theirs = runs[f"BM_Save{kind}"], runs[f"BM_Espeak{kind}"]
    print(f"{kind.upper()}: saved {ours:.0f} ms, espeak-ng {theirs:.0f} ms, ratio {ours / theirs:.3f}")
PY
