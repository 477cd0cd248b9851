#!/usr/bin/env bash
# Time per new copy at a full clipboard history (500 records of 5,000
# characters): ours against the same work with Python's json module (read,
# compare with the newest, append, keep 500, write a temporary file with
# fsync, rename), both on the same folder in the same run. Aim: ours at
# least 10 times faster. Usage: bench/clipboard_history_ratio.sh [build dir]
set -euo pipefail
build=${1:-build}
dir=$(mktemp -d)
json=$(mktemp)
trap 'rm -rf "$dir" "$json"' EXIT
QRN_BENCH_DIR=$dir "$build/bench/clipboard_history_bench" --benchmark_filter=AddClip \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$json"
python3 - "$json" "$dir" <<'PY'
import json, os, sys, time
med = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"][0]
ours, ours_cpu = med["real_time"], med["cpu_time"]
folder = os.path.join(sys.argv[2], "Brixmont", "data")
path = os.path.join(folder, "python.json")
hist = [{"id": i, "time": "10:00", "text": "x" * 4990 + str(1000000 + i)} for i in range(500)]
with open(path, "w", encoding="utf-8", newline="\r\n") as f:
    json.dump(hist, f, ensure_ascii=False, indent=1)

def add(text):
    try:
        with open(path, encoding="utf-8") as f:
            h = json.load(f)
    except Exception:
        h = []
    if h and h[-1]["text"] == text:
        return
    h.append({"id": int(time.time() * 1000) % 1000000000, "time": time.strftime("%H:%M"), "text": text})
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\r\n") as f:
        json.dump(h[-500:], f, ensure_ascii=False, indent=1)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)

n = 60
start, start_cpu = time.perf_counter(), time.process_time()
for i in range(n):
    add("y" * 4990 + str(2000000 + i))
theirs = (time.perf_counter() - start) / n * 1000
theirs_cpu = (time.process_time() - start_cpu) / n * 1000
# On a busy machine the elapsed times mostly measure the wait for a CPU;
# the processor times (user and system) compare the work itself.
print(f"add_clip at a full history, elapsed: ours {ours:.2f} ms, Python json {theirs:.2f} ms, "
      f"Python/ours {theirs / ours:.1f}x")
print(f"add_clip at a full history, CPU: ours {ours_cpu:.2f} ms, Python json {theirs_cpu:.2f} ms, "
      f"Python/ours {theirs_cpu / ours_cpu:.1f}x")
PY
