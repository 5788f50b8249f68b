#!/usr/bin/env python3
"""Checks the project's includes: each names its file from src/ (or tests/ for the
test support), no folder includes a header from a folder that includes it back, the
production line and the jobs include nothing of the command line, and only the command
line and the virtual printer's main include the argument parser. Exits 1 and lists
what is wrong."""
import collections
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
system_include = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
# Folders of src/ that stand below the command line: a window drives them too.
below_cli = ("line", "jobs")
# The argument parser (CLI11) belongs to these folders of src/ alone.
parser_users = ("cli", "sim/app")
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
            in_src = os.path.relpath(path, os.path.join(root, "src"))
            if tree == "src" and not in_src.startswith(tuple(f + os.sep for f in parser_users)):
                for found in system_include.finditer(text):
                    if found.group(1).startswith("CLI/"):
                        problems.append(f"{relative}: includes <{found.group(1)}>: only src/cli and "
                                        "src/sim/app parse arguments")
            for found in include.finditer(text):
                target = found.group(1)
                if target.endswith(".moc"):
                    continue
                roots = ["src"] + (["tests"] if tree == "tests" else [])
                if not any(os.path.isfile(os.path.join(root, r, target)) for r in roots):
                    problems.append(f'{relative}: "{target}" is not a path from src/ or tests/')
                    continue
                if tree == "src" and in_src.startswith(tuple(f + os.sep for f in below_cli)) and \
                        target.startswith("cli/"):
                    problems.append(f'{relative}: includes "{target}": the production line and the '
                                    "jobs know nothing of the command line")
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
