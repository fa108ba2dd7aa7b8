#!/usr/bin/env python3
"""The figures of bench/experiment_bench.sh, from what each run left in its folder.

  experiment_report.py heading          what the figures mean
  experiment_report.py run N FOLDER     run N's figures; also writes FOLDER/figures.json
  experiment_report.py medians FOLDER...  the medians over the runs' figures.json

A run's folder holds: times (start= and end= of the run, seconds of the system clock),
program.stat and program.status (the program's /proc/PID/stat and status at the end), out.txt
(the program's lines, each after the time it came), pauses.txt (the stand-in's holds, start and
end), standin.txt and bare.txt (the stand-in's and the bare receiver's key=value reports).
"""

import json
import os
import re
import statistics
import sys

# A generation line ends with its span: "0.123 (10 s)".
GENERATION_LINE = re.compile(r" s\)$")
# A hold counts for a generation line that came at most this long before it began.
LINE_BEFORE_HOLD = 0.002

HEADING = """\
CPU time per datagram, in microseconds: the program's, per datagram the stand-in sent to its
socket, and the floor's, per datagram the bare receiver took. The bare receiver runs beside
the program in the same run, takes a copy of every datagram at the same pace, and sends as
many datagrams of the same sizes as the program sent in answer: the same receives and sends
with no work between them. program / floor is measured side by side in each run; "own work"
is the program's time above the floor, user and system apart."""


def key_values(path):
    values = {}
    with open(path) as lines:
        for line in lines:
            key, sep, value = line.strip().partition("=")
            if sep and re.fullmatch(r"\w+", key):
                values[key] = value
    return values


def cpu_seconds(stat_path):
    """User and system seconds of a process from its /proc/PID/stat."""
    with open(stat_path) as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()  # from field 3, the state
    ticks = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / ticks, int(fields[12]) / ticks


def peak_kilobytes(status_path):
    with open(status_path) as lines:
        for line in lines:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def storing(folder):
    """The holds under the generation lines: how many lines had one, and their seconds."""
    with open(os.path.join(folder, "pauses.txt")) as lines:
        pauses = [tuple(map(float, line.split())) for line in lines if line.strip()]
    times = []
    with open(os.path.join(folder, "out.txt")) as lines:
        for line in lines:
            stamp, _, text = line.rstrip("\n").partition(" ")
            if GENERATION_LINE.search(text):
                times.append(float(stamp))
    seen, seconds = 0, 0.0
    for t in times:
        hold = next((end - start for start, end in pauses
                     if start <= t + LINE_BEFORE_HOLD and t <= end), None)
        if hold is not None:
            seen += 1
            seconds += hold
    return len(times), seen, seconds


def per_datagram(user, system, datagrams):
    return {"cpu": (user + system) / datagrams * 1e6, "user": user / datagrams * 1e6,
            "system": system / datagrams * 1e6}


def describe(name, cost, answers):
    user_share = 100 * cost["user"] / cost["cpu"] if cost["cpu"] else 0.0
    return (f"  {name:<8} {cost['cpu']:7.3f} us per datagram (user {cost['user']:.3f} us = "
            f"{user_share:.1f} %, system {cost['system']:.3f} us); {answers} datagrams sent in "
            f"answer")


def run(number, folder):
    times = key_values(os.path.join(folder, "times"))
    standin = key_values(os.path.join(folder, "standin.txt"))
    bare = key_values(os.path.join(folder, "bare.txt"))
    wall = float(times["end"]) - float(times["start"])
    user, system = cpu_seconds(os.path.join(folder, "program.stat"))
    program = per_datagram(user, system, int(standin["to_program"]))
    floor = per_datagram(float(bare["user_seconds"]), float(bare["system_seconds"]),
                         int(bare["datagrams"]))
    generations, seen, store_seconds = storing(folder)
    figures = {
        "wall": wall,
        "program": program,
        "floor": floor,
        "ratio": program["cpu"] / floor["cpu"],
        "storing_share": 100 * store_seconds / wall,
    }
    print(f"run {number}: {generations} generations in {wall:.1f} s; the stand-in sent "
          f"{standin['sent']} datagrams, {standin['to_program']} to the program's socket; the "
          f"bare receiver took {bare['datagrams']}")
    answers = sum(int(standin[k]) for k in ("keys", "data_set_writes", "placements", "ignored",
                                            "bad"))
    print(describe("program", program, answers)
          + f"; peak memory {peak_kilobytes(os.path.join(folder, 'program.status'))} kB")
    print(describe("floor", floor, bare["answers"]))
    print(f"  program / floor {figures['ratio']:.3f}; own work {program['cpu'] - floor['cpu']:.3f} "
          f"us per datagram (user {program['user'] - floor['user']:+.3f} us, system "
          f"{program['system'] - floor['system']:+.3f} us)")
    if int(standin["unmirrored_answers"]) or int(bare["send_errors"]):
        print(f"  the floor is short of the program's sends: {standin['unmirrored_answers']} "
              f"not told to the bare receiver, {bare['send_errors']} failed")
    print(f"  storing the evolution (and breeding the next generation): {seen} of {generations} "
          f"generations seen, {store_seconds:.3f} s = {figures['storing_share']:.3f} % of the run")
    with open(os.path.join(folder, "figures.json"), "w") as out:
        json.dump(figures, out)


def medians(folders):
    runs = []
    for folder in folders:
        path = os.path.join(folder, "figures.json")
        if os.path.exists(path):
            with open(path) as f:
                runs.append(json.load(f))
    if len(runs) < 2:
        return

    def median(*keys):
        values = []
        for figures in runs:
            for key in keys:
                figures = figures[key]
            values.append(figures)
        return statistics.median(values)

    print(f"medians of {len(runs)} runs (each figure's own median):")
    for name in ("program", "floor"):
        print(f"  {name:<8} {median(name, 'cpu'):7.3f} us per datagram (user "
              f"{median(name, 'user'):.3f} us, system {median(name, 'system'):.3f} us)")
    print(f"  program / floor {median('ratio'):.3f}; wall {median('wall'):.1f} s; storing "
          f"{median('storing_share'):.3f} % of the run")


def main(argv):
    if argv[1:2] == ["heading"]:
        print(HEADING)
    elif argv[1:2] == ["run"] and len(argv) == 4:
        run(int(argv[2]), argv[3])
    elif argv[1:2] == ["medians"]:
        medians(argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
