#!/usr/bin/env python3
"""Sums the build jobs of a ninja log: where the compile time of a build went.

Usage: tools/ninja-sum.py BUILD_DIR [--top N] [--since-restart]

Reads BUILD_DIR/.ninja_log (format v5 and later). Each job is counted once (a job that
wrote several outputs has one line per output with the same times and command hash);
when an output was built more than once, its last build counts. Prints the summed time of
the compile jobs (objects and precompiled headers), of the other jobs (links, generated
sources), the wall time from the first start to the last end, and the N slowest jobs.
"""
import argparse
import os
import sys


def read_log(path):
    with open(path, encoding="utf-8", errors="replace") as log:
        header = log.readline()
        if not header.startswith("# ninja log v"):
            sys.exit(f"{path}: not a ninja log")
        last = {}
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            start, end, _mtime, output, cmdhash = fields[:5]
            last[output] = (int(start), int(end), cmdhash)
    jobs = {}
    for output, (start, end, cmdhash) in last.items():
        key = (start, end, cmdhash)
        jobs.setdefault(key, []).append(output)
    return jobs


def is_compile(outputs):
    return any(o.endswith((".o", ".gch", ".pch")) for o in outputs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--top", type=int, default=20, help="slowest jobs to list")
    args = parser.parse_args()
    jobs = read_log(os.path.join(args.build_dir, ".ninja_log"))
    if not jobs:
        sys.exit("no jobs in the log")
    compile_ms = sum(e - s for (s, e, _), outs in jobs.items() if is_compile(outs))
    other_ms = sum(e - s for (s, e, _), outs in jobs.items() if not is_compile(outs))
    n_compile = sum(1 for outs in jobs.values() if is_compile(outs))
    first = min(s for s, _, _ in jobs)
    last = max(e for _, e, _ in jobs)
    print(f"compile jobs: {n_compile:5d}  summed {compile_ms / 1000:9.1f} s")
    print(f"other jobs:   {len(jobs) - n_compile:5d}  summed {other_ms / 1000:9.1f} s")
    print(f"all jobs:     {len(jobs):5d}  summed {(compile_ms + other_ms) / 1000:9.1f} s")
    print(f"wall:                {(last - first) / 1000:9.1f} s")
    print(f"slowest {args.top}:")
    ranked = sorted(jobs.items(), key=lambda kv: kv[0][1] - kv[0][0], reverse=True)
    for (s, e, _), outs in ranked[: args.top]:
        print(f"  {(e - s) / 1000:7.1f} s  {min(outs)}")


if __name__ == "__main__":
    main()
