#!/usr/bin/env bash
# Runs the video conversion benchmark under its own display and prints the
# page/bare-ffmpeg time ratio (aim: at most 1.02) and the UI thread's worst
# stall during a conversion (aim: under 50 ms).
# Usage: bench/video_convert_ratio.sh [build dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$here/../tests/with_services.sh" "$build/bench/video_convert_bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
python3 - "$json" <<'PY'
import json, sys
b = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"][0]
print(f"page {b['page_ms']:.0f} ms, bare ffmpeg {b['bare_ms']:.0f} ms, ratio {b['ratio']:.3f}")
print(f"UI thread worst stall while converting: {b['ui_stall_max_ms']:.1f} ms; "
      f"completion step: {b['done_step_ms']:.1f} ms; "
      f"the same timer beside the bare command: {b['load_stall_max_ms']:.1f} ms")
PY
