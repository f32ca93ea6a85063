#!/usr/bin/env python3
"""The units the static analysers read, from the lint build's compile database.

Writes a database that keeps one command per source and set of the unit's own
definitions (a unit built the same way for several targets is analysed once), and compiles
each test file of a batch alone, syntax only, so that every file still
includes what it uses. Exits non-zero when one of them does not compile.

usage: lint_units.py COMPILE_COMMANDS OUT_DIR
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def main():
    source, out_dir = sys.argv[1], sys.argv[2]
    seen, units, alone = set(), [], []
    for entry in json.load(open(source)):
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        # GoogleTest's own definitions, which the build adds to every unit
        # that links it, change nothing in a unit that does not include it.
        key = (entry["file"], tuple(w for w in words if w.startswith("-D") and not w.startswith("-DGTEST_")))
        if key in seen:
            continue
        seen.add(key)
        units.append(entry)
        if "/Unity/unity_" in entry["file"]:
            for member in re.findall(r'^#include "(.*)"$', open(entry["file"]).read(), re.M):
                alone.append((entry["directory"], member, alone_command(words, entry["file"], member)))
    os.makedirs(out_dir, exist_ok=True)
    json.dump(units, open(os.path.join(out_dir, "compile_commands.json"), "w"), indent=1)

    def compile_alone(job):
        directory, member, command = job
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return member, run.returncode, run.stderr

    failed = 0
    with ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        for member, status, errors in pool.map(compile_alone, alone):
            if status != 0:
                failed += 1
                print(f"{member} does not compile alone:\n{errors}")
    print(f"{len(alone)} batched test files compile alone")
    return 1 if failed else 0


def alone_command(words, batch, member):
    """The batch's command for `member` alone, syntax only, with no output file."""
    command, skip = [], False
    for w in words:
        if skip:
            skip = False
        elif w == "-o":
            skip = True
        elif w == batch:
            command.append(member)
        elif w != "-c":
            command.append(w)
    return command + ["-fsyntax-only"]


if __name__ == "__main__":
    sys.exit(main())
