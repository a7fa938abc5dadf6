#!/usr/bin/env python3
"""Runs voice_benchmark once (repetitions interleaved) and prints the voice's
speed ratios from that run, using each benchmark's fastest repetition (the
least disturbed by other load).  Usage: voice_ratios.py <voice_benchmark> [reps]"""
import json
import subprocess
import sys

program = sys.argv[1]
reps = sys.argv[2] if len(sys.argv) > 2 else "5"
run = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=" + reps,
                      "--benchmark_enable_random_interleaving=true"],
                     check=True, capture_output=True, text=True)
best = {}
for b in json.loads(run.stdout)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"]
    best[name] = min(best.get(name, float("inf")), b["per_frame"] * 1e9)

for name in sorted(best):
    print(f"{name:60s} {best[name]:9.3f} ns/frame")

def ratio(label, a, b, target):
    print(f"{label:60s} {best[a] / best[b]:6.2f}  (target {target})")

after = "BM_After_Voice_Block/start_ms:{}/longest:{}/iterations:30"
print()
ratio("ringing, block / floor", "BM_Ringing_Voice_Block", "BM_Ringing_Floor", "<= 1.2")
ratio("ringing, per sample / floor", "BM_Ringing_Voice_PerSample", "BM_Ringing_Floor", "info")
ratio("pattern, reference / block", "BM_Pattern_Reference", "BM_Pattern_Voice_Block", ">= 4")
ratio("pattern, reference / per sample", "BM_Pattern_Reference", "BM_Pattern_Voice_PerSample", "info")
for longest in (0, 1):
    ratio(f"60 s after / right after, block, longest={longest}",
          after.format(60000, longest), after.format(70, longest), "<= 1.2")
