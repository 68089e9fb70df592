"""Measures the sensor programs side by side in one call and writes RESULTS.md.

Wall time: hyperfine, in rounds that take the programs in turn (in an order
that turns each round), so that a drift of the machine falls on all of them
alike; the median of every run.
CPU time (user + system): the median over runs taken in turn (in an order
shuffled each run), each right after an unmeasured run of the same
program (as hyperfine warms up), read
from the kernel's accounting of each finished child (os.wait4, microseconds).
Peak memory: the median of /usr/bin/time -v's maximum resident set size.

    python3 measure.py RUNS RESULTS.md NAME=COMMAND...
"""
import datetime
import json
import os
import platform
import random
import re
import shlex
import statistics
import subprocess
import sys
import tempfile

runs, out = int(sys.argv[1]), sys.argv[2]
programs = [arg.split("=", 1) for arg in sys.argv[3:]]
names = [name for name, _ in programs]
rounds = max(1, min(5, runs // 10))

wall = {name: [] for name in names}
for round_ in range(rounds):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        args = ["hyperfine", "-N", "--style", "none", "--runs", str(max(1, runs // rounds)), "--export-json", report.name]
        if runs > 3:
            args += ["--warmup", "2"]
        # The order turns from round to round, so that no program always runs
        # right after the idle seconds of the untraced run.
        turn = round_ % len(programs)
        for name, command in programs[turn:] + programs[:turn]:
            args += ["-n", name, command]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        for result in json.load(open(report.name))["results"]:
            wall[result["command"]] += result["times"]

def cpu_seconds(command):
    """Runs the command once; its user + system time in seconds."""
    child = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime


rss = {name: [] for name in names}
for _ in range(runs):
    for name, command in programs:
        timed = subprocess.run(["/usr/bin/time", "-v"] + shlex.split(command), stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
        rss[name].append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", timed.stderr).group(1)))
cpu = {name: [] for name in names}
shuffle = random.Random(7)
for run in range(runs):
    # Like hyperfine's wall times, each CPU time is taken right after a run
    # of the same program. The order is shuffled anew each run: a run that
    # follows the Node.js peer, or a run's idle second, costs some 0.2 to
    # 0.3 ms more, even after a warm-up, and in an order that only turns, a
    # program would nearly always follow the same neighbour.
    order = list(programs)
    shuffle.shuffle(order)
    for name, command in order:
        cpu_seconds(command)
        cpu[name].append(cpu_seconds(command))

row = {name: dict(wall=statistics.median(wall[name]) * 1e3, cpu=statistics.median(cpu[name]) * 1e3,
                  rss=statistics.median(rss[name])) for name in names}
cpu_model = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
f = row["floor"]
ratio = lambda a, b: a / b if b else float("inf")
lines = [
    "# Benchmark results", "",
    f"Measured {datetime.date.today().isoformat()} by `bench/run {runs}` on a {os.cpu_count()}-core {cpu_model}, "
    f"Debian {open('/etc/debian_version').read().strip()}, against plcsim on loopback; {runs} runs of each program.", "",
    "Medians: wall time from hyperfine (in rounds taking the programs in turn), CPU time (user + system) from the",
    "kernel's accounting of each run, peak resident memory from `/usr/bin/time -v`. Wall times include the",
    "library's 1 ms sleeps while it polls for an answer, so they scatter by a millisecond or two from run to run;",
    "CPU time is the steadier measure of a program's own cost. An untraced run's wall time holds its final",
    "one-second wait, so only its CPU time is compared.", "",
    "| program | wall (ms) | CPU (ms) | peak memory (KiB) |", "|---|---:|---:|---:|",
]
lines += [f"| {name} | {row[name]['wall']:.2f} | {row[name]['cpu']:.2f} | {row[name]['rss']:.0f} |" for name in names]
lines += ["", "| program / floor | wall | CPU | peak memory |", "|---|---:|---:|---:|"]
for name in names:
    if name == "floor":
        continue
    r = row[name]
    waits = "untraced" in name or "wait" in name  # its wall time holds the one-second wait
    shown_wall = "" if waits else f"{ratio(r['wall'], f['wall']):.3f}"
    lines.append(f"| {name} | {shown_wall} | {ratio(r['cpu'], f['cpu']):.3f} | {ratio(r['rss'], f['rss']):.3f} |")
if "floor + wait" in row:
    w = row["floor + wait"]
    lines += ["", "| against the floor that makes the same final wait | CPU |", "|---|---:|"]
    lines += [f"| {name} / floor + wait | {ratio(row[name]['cpu'], w['cpu']):.3f} |" for name in names if "untraced" in name]
if "velkast traced + status" in row and "floor + status" in row:
    # The median of each run's own difference: the pairs were measured in
    # the same run, so a drift of the machine falls on both alike.
    paired = lambda a, b: statistics.median(x - y for x, y in zip(cpu[a], cpu[b])) * 1e3
    group = paired("velkast traced + status", "velkast traced")
    requests = paired("floor + status", "floor")
    lines += ["", f"The PLC status group costs velkast {group:.3f} ms of CPU; its two extra requests cost the floor "
              f"{requests:.3f} ms (medians of the differences within each run)."]
lines += [
    "", "Targets: a traced run within 1.15 times the floor's wall and CPU time, an untraced run within 1.10 times",
    "its CPU time; the status group no more than its two extra requests.", "",
]
open(out, "w").write("\n".join(lines))
print("\n".join(lines))
