#!/usr/bin/env python3
"""Checks the project's includes: each names its file from src/ (or tests/ for the
test support), no folder includes a header from a folder that includes it back, the
libraries below the command line include nothing of it, and a heavy header-only library
is included only where it is kept. Exits 1 and lists what is wrong."""
import collections
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
any_include = re.compile(r'^\s*#\s*include\s+[<"]([^">]+)[">]', re.M)

# Libraries the command line is built on: none of them reaches back into cli/.
BELOW_CLI = ("src/dashboard", "src/trace", "src/line", "src/jobs", "src/recipe")
# A heavy header-only library and the folders it is kept in (with their precompiled
# header), so that it costs nothing anywhere else.
KEPT_IN = {
    "boost/": ("src/dashboard", "tests/unit/dashboard"),
    # The recipe's TOML reader.
    "toml++/": ("src/recipe",),
    # The argument parser: the command line and the virtual printer's main parse arguments.
    "CLI/": ("src/cli", "src/sim/app", "tests/unit/cli/app"),
}


def within(relative, folders):
    return any(relative == f or relative.startswith(f + "/") for f in folders)


problems = []
edges = collections.defaultdict(dict)  # folder -> {included folder: (file, include)}

for tree in ("src", "tests", "bench", "fuzz"):
    for folder, _, files in os.walk(os.path.join(root, tree)):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as source:
                text = source.read()
            for found in any_include.finditer(text):
                target = found.group(1)
                if within(relative, BELOW_CLI) and target.startswith("cli/"):
                    problems.append(f'{relative}: includes "{target}": this library is below the command line')
                for library, folders in KEPT_IN.items():
                    if target.startswith(library) and not within(relative, folders):
                        problems.append(f"{relative}: includes <{target}>, kept in {', '.join(folders)} only")
            for found in include.finditer(text):
                target = found.group(1)
                if target.endswith(".moc"):
                    continue
                roots = ["src"] + (["tests"] if tree == "tests" else [])
                if not any(os.path.isfile(os.path.join(root, r, target)) for r in roots):
                    problems.append(f'{relative}: "{target}" is not a path from src/ or tests/')
                    continue
                if tree == "src":
                    here = os.path.dirname(os.path.relpath(path, os.path.join(root, "src")))
                    there = os.path.dirname(target)
                    if there != here:
                        edges[here].setdefault(there, (relative, target))

for folder, targets in sorted(edges.items()):
    for there, (source, target) in sorted(targets.items()):
        back = edges.get(there, {}).get(folder)
        if back and folder < there:
            problems.append(f"src/{folder} and src/{there} include each other: {source} includes "
                            f'"{target}", {back[0]} includes "{back[1]}"')

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
