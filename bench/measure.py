"""Measures the sensor programs side by side in one call and writes RESULTS.md.

Wall time: hyperfine, in rounds that take the programs in turn (in an order
that turns each round), so that a drift of the machine falls on all of them
alike; the median of every run. Programs whose run ends with the one-second
wait of an untraced run are left out of it: their wall time is that wait.
CPU time (user + system): the median over runs taken in turn (in an order
shuffled each run), each right after an unmeasured run of the same
program (as hyperfine warms up), read from the kernel's accounting of each
finished child (os.wait4, microseconds).
Peak memory: the median of /usr/bin/time -v's maximum resident set size.
Runs at once: N runs started together, their CPU summed and divided by N,
the median over several such batches.

    python3 measure.py RUNS RESULTS.md MACHINE SPEC...
    SPEC: run:NAME=COMMAND      a program measured for wall, CPU and memory
          wait:NAME=COMMAND     a program that ends with the one-second wait: CPU only
          together:NAME=COMMAND  CPU per run of 1, 10 and 50 runs at once
          requests:NAME=N       the requests one run of the program NAME made, as the simulated PLC counted them
"""
import datetime
import json
import os
import random
import re
import shlex
import statistics
import subprocess
import sys
import tempfile

runs, out, machine = int(sys.argv[1]), sys.argv[2], sys.argv[3]
programs, waiting, together, answered = [], set(), [], {}
counts = (1, 10, 50)
for spec in sys.argv[4:]:
    kind, rest = spec.split(":", 1)
    name, command = rest.split("=", 1)
    if kind == "requests":
        answered[name] = int(command)
        continue
    if kind == "together":
        together.append((name, command))
        continue
    programs.append((name, command))
    if kind == "wait":
        waiting.add(name)
names = [name for name, _ in programs]
timed = [(name, command) for name, command in programs if name not in waiting]
rounds = max(1, min(5, runs // 10))

wall = {name: [] for name, _ in timed}
for round_ in range(rounds):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        args = ["hyperfine", "-N", "--style", "none", "--runs", str(max(1, runs // rounds)), "--export-json", report.name]
        if runs > 3:
            args += ["--warmup", "2"]
        turn = round_ % len(timed)
        for name, command in timed[turn:] + timed[:turn]:
            args += ["-n", name, command]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        for result in json.load(open(report.name))["results"]:
            wall[result["command"]] += result["times"]


def cpu_seconds(command):
    """Runs the command once; its user + system time in seconds."""
    child = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime


rss = {name: [] for name, _ in timed}
for _ in range(runs):
    for name, command in timed:
        measured = subprocess.run(["/usr/bin/time", "-v"] + shlex.split(command), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
        rss[name].append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", measured.stderr).group(1)))
cpu = {name: [] for name in names}
shuffle = random.Random(7)
for run in range(runs):
    # Each CPU time is taken right after a run of the same program. The order
    # is shuffled anew each run: a run that follows the Node.js peer, or a
    # run's idle second, costs some 0.2 to 0.3 ms more, even after a warm-up,
    # and in an order that only turns, a program would nearly always follow
    # the same neighbour.
    order = list(programs)
    shuffle.shuffle(order)
    for name, command in order:
        cpu_seconds(command)
        cpu[name].append(cpu_seconds(command))


def at_once(command, n):
    """Starts n runs together; their CPU seconds per run, after checking each printed its channels."""
    children = [subprocess.Popen(shlex.split(command), stdout=subprocess.PIPE) for _ in range(n)]
    total = 0.0
    for child in children:
        output = child.stdout.read()
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0 or not output.rstrip().endswith(b"</Prtg>"):
            sys.exit(f"bench: one of {n} runs at once ended without its document")
        total += usage.ru_utime + usage.ru_stime
    return total / n


crowd = {name: {n: [] for n in counts} for name, _ in together}
for name, command in together:
    for n in counts:
        at_once(command, n)
for _ in range(max(1, min(10, runs // 4))):
    for name, command in together:
        for n in counts:
            crowd[name][n].append(at_once(command, n))
crowd = {name: {n: statistics.median(crowd[name][n]) * 1e3 for n in counts} for name in crowd}

row = {name: dict(wall=statistics.median(wall[name]) * 1e3 if name in wall else None,
                  cpu=statistics.median(cpu[name]) * 1e3,
                  rss=statistics.median(rss[name]) if name in rss else None) for name in names}
ratio = lambda a, b: a / b if b else float("inf")
# The median of each run's own difference: the pairs were measured in the
# same run, so a drift of the machine falls on both alike.
paired = lambda a, b: statistics.median(x - y for x, y in zip(cpu[a], cpu[b])) * 1e3
show = lambda value, form: "" if value is None else format(value, form)
floor = row["floor"]

lines = [
    "# Benchmark results", "",
    f"Measured {datetime.date.today().isoformat()} by `bench/run {runs}` on {machine}, against plcsim on loopback; "
    f"{runs} runs of each program.", "",
    "Medians: wall time from hyperfine (in rounds taking the programs in turn), CPU time (user + system) from the",
    "kernel's accounting of each run, peak resident memory from `/usr/bin/time -v`. \"patched\" is the S7 library",
    "as velkast ships it; \"stock\" is the same build without the patch that lets it wait for an answer on its",
    "socket, so that it polls in 1 ms sleeps as every Snap7 does. The floor makes a traced run's library calls",
    "and prints its channels, nothing else: a plain C++ program, its runtime shared. An untraced run's wall time",
    "holds its final one-second wait, so only its CPU time is compared. Requests: those of one run that the",
    "simulated PLC answered (system status lists, clock reads, and each variable read), the connection's",
    "own set-up not counted.", "",
    "| program | requests | wall (ms) | CPU (ms) | peak memory (KiB) |", "|---|---:|---:|---:|---:|",
]
lines += [f"| {name} | {show(answered.get(name), 'd')} | {show(row[name]['wall'], '.2f')} | {row[name]['cpu']:.2f} | "
          f"{show(row[name]['rss'], '.0f')} |" for name in names]
lines += ["", "| program / floor (stock) | wall | CPU | peak memory |", "|---|---:|---:|---:|"]
for name in names:
    if name == "floor":
        continue
    r = row[name]
    wall_ratio = None if r["wall"] is None else ratio(r["wall"], floor["wall"])
    rss_ratio = None if r["rss"] is None else ratio(r["rss"], floor["rss"])
    lines.append(f"| {name} | {show(wall_ratio, '.3f')} | {ratio(r['cpu'], floor['cpu']):.3f} | {show(rss_ratio, '.3f')} |")


def target(text, value, most):
    return f"| {text} | {value:.3f} | {most:.2f} | {'met' if value <= most else 'missed'} |"


lines += ["", "| target | measured | at most | |", "|---|---:|---:|---|"]
traced, untraced = row["velkast traced"], row["velkast untraced"]
lines.append(target("velkast traced, wall / floor", ratio(traced["wall"], floor["wall"]), 0.70))
lines.append(target("velkast traced, CPU / floor", ratio(traced["cpu"], floor["cpu"]), 1.05))
lines.append(target("velkast untraced, CPU / floor", ratio(untraced["cpu"], floor["cpu"]), 1.05))
if "floor + wait" in row:
    lines.append(target("velkast untraced, CPU / floor + wait", ratio(untraced["cpu"], row["floor + wait"]["cpu"]), 1.05))

if "velkast traced (stock)" in row:
    lines += ["", f"The patch alone, velkast traced over the patched library against the stock one: wall "
              f"{ratio(traced['wall'], row['velkast traced (stock)']['wall']):.3f}, CPU "
              f"{ratio(traced['cpu'], row['velkast traced (stock)']['cpu']):.3f}."]
if "floor, runtime inside" in row:
    lines += ["", f"The C++ runtime inside the program as velkast has it, for the floor (stock): CPU "
              f"{ratio(row['floor, runtime inside']['cpu'], floor['cpu']):.3f} of the floor's."]

values = [(n, f"velkast traced, {n} values") for n in (0, 20, 50) if f"velkast traced, {n} values" in row]
if values:
    base = row[values[0][1]]
    lines += ["", "How a run grows with the values it reads (PlcValues alone; 0 values is PduParams alone, the one",
              "request beyond the set-up that a run reading values makes at least):", "",
              "| values | wall (ms) | CPU (ms) | CPU / 0 values |", "|---:|---:|---:|---:|"]
    lines += [f"| {n} | {row[name]['wall']:.2f} | {row[name]['cpu']:.2f} | {ratio(row[name]['cpu'], base['cpu']):.3f} |"
              for n, name in values]
    if len(values) >= 2 and values[1][0] == 20:
        lines += ["", f"Twenty values against none cost {paired(values[1][1], values[0][1]):.3f} ms of CPU and "
                  f"{row[values[1][1]]['wall'] - base['wall']:.3f} ms of wall time (CPU: median of the differences "
                  "within each run)."]
    if len(values) == 3:
        lines += ["", f"Each value from 20 to 50 costs {paired(values[2][1], values[1][1]) / 30 * 1e3:.1f} µs of CPU "
                  "(median of the differences within each run, over 30)."]
if crowd:
    lines += ["", "Runs started at once against one simulated PLC, each ending with the one-second wait: CPU per",
              "run (ms), the median of batches, and against one run alone.", "",
              "| runs at once | " + " | ".join(f"{name} | / one" for name in crowd) + " |",
              "|---:|" + "---:|---:|" * len(crowd)]
    lines += [f"| {n} | " + " | ".join(f"{crowd[name][n]:.2f} | {ratio(crowd[name][n], crowd[name][1]):.3f}"
                                       for name in crowd) + " |" for n in counts]
if "velkast traced + status" in row and "floor + status" in row:
    group = paired("velkast traced + status", "velkast traced")
    requests = paired("floor + status", "floor (patched)")
    lines += ["", f"The PLC status group costs velkast {group:.3f} ms of CPU; its two extra requests cost the floor "
              f"{requests:.3f} ms (medians of the differences within each run, both over the patched library)."]
status, diagnostics = "velkast traced, status alone", "velkast traced, diagnostics alone"
if status in row and diagnostics in row:
    lines += ["", f"The diagnostics group alone against the status group alone: {show(answered.get(diagnostics), 'd')} "
              f"requests against {show(answered.get(status), 'd')}; CPU {row[diagnostics]['cpu']:.2f} ms against "
              f"{row[status]['cpu']:.2f} ms ({ratio(row[diagnostics]['cpu'], row[status]['cpu']):.3f}), "
              f"a difference of {paired(diagnostics, status):+.3f} ms (diagnostics minus status, the median of the "
              f"differences within each run); wall "
              f"{ratio(row[diagnostics]['wall'], row[status]['wall']):.3f}."]
if "velkast traced, PRTG" in row and "velkast traced, Nagios" in row:
    prtg, nagios = row["velkast traced, PRTG"], row["velkast traced, Nagios"]
    lines += ["", f"The Nagios dialect, which writes its output once at the end, against PRTG's (the same traced run, "
              f"both through env -C): wall {ratio(nagios['wall'], prtg['wall']):.3f}, CPU "
              f"{ratio(nagios['cpu'], prtg['cpu']):.3f}; {paired('velkast traced, Nagios', 'velkast traced, PRTG'):.3f} "
              "ms of CPU (median of the differences within each run)."]
lines.append("")
open(out, "w").write("\n".join(lines))
print("\n".join(lines))
