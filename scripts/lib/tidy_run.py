"""Runs clang-tidy over the sources of a build folder, one source per call, several at
once, skipping a source that passed before and whose inputs are unchanged.

    tidy_run.py TIDY ROOT BUILD JOBS [FILE ...]

Called by scripts/tidy.sh, which says why each step is so. Exits 1 on any finding.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys

PCH = re.compile(r" -Winvalid-pch -include (\S*/cmake_pch\.hxx)")
OUTPUT = re.compile(r" -o (\S+)")
NOISE = re.compile(r"^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$")


def one_command_per_source(commands):
    """Every source with its batch's command (without the precompiled header), the
    object ninja built it into and the precompiled header that object used."""
    sources = {}
    for entry in commands:
        batch = [entry["file"]]
        if "/Unity/" in entry["file"]:
            with open(entry["file"]) as unity:
                batch = re.findall(r'^#include "([^"]+)"$', unity.read(), re.M)
        pch = PCH.search(entry["command"])
        output = OUTPUT.search(entry["command"])
        for source in batch:
            if source in sources:
                continue
            command = PCH.sub("", entry["command"].replace(entry["file"], source))
            sources[source] = {
                "entry": dict(entry, file=source, command=command),
                "object": output.group(1) if output else None,
                "pch": os.path.relpath(pch.group(1) + ".gch", entry["directory"]) if pch else None,
            }
    return sources


def ninja_deps(build):
    """Each object's inputs as ninja recorded them when it built the object."""
    text = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif line.startswith("    ") and current is not None:
            deps[current].append(line.strip())
        elif ": #deps" in line:
            current = line.split(": #deps")[0]
            deps[current] = []
    return deps


class Contents:
    """Hashes of file contents, each file read once."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def key_of(source, deps, contents, fixed):
    inputs = deps.get(source["object"]) if source["object"] else None
    if not inputs:
        return None  # never built: nothing says what it reads
    if source["pch"]:
        inputs = inputs + deps.get(source["pch"], [])
    digest = hashlib.sha256(fixed)
    digest.update(source["entry"]["command"].encode())
    for path in sorted(set(inputs)):
        digest.update(f"\0{path}\0{contents.of(path)}".encode())
    return digest.hexdigest()


def main():
    tidy, root, build, jobs, *wanted = sys.argv[1:]
    db = os.path.join(build, "tidy")
    passed = os.path.join(db, "passed")
    os.makedirs(passed, exist_ok=True)

    with open(os.path.join(build, "compile_commands.json")) as f:
        sources = one_command_per_source(json.load(f))
    with open(os.path.join(db, "compile_commands.json"), "w") as f:
        json.dump([s["entry"] for s in sources.values()], f, indent=1)

    files = wanted or sorted(s for s in sources if s.startswith(os.path.join(root, "src") + os.sep))
    if not files:
        return 0

    version = subprocess.run([tidy, "--version"], capture_output=True, text=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        fixed = version.encode() + f.read()
    deps, contents = ninja_deps(build), Contents()
    keys = {file: key_of(sources[file], deps, contents, fixed) if file in sources else None for file in files}
    todo = [f for f in files if not (keys[f] and os.path.exists(os.path.join(passed, keys[f])))]

    def check(file):
        run = subprocess.run(
            [tidy, "-p", db, "--quiet", "--extra-arg=-Wno-unknown-warning-option", file],
            capture_output=True, text=True)
        if run.returncode == 0 and keys[file]:
            open(os.path.join(passed, keys[file]), "w").close()
        err = "\n".join(line for line in run.stderr.splitlines() if not NOISE.match(line))
        return run.returncode, run.stdout, err

    status = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(jobs)) as pool:
        for returncode, out, err in pool.map(check, todo):
            sys.stdout.write(out)
            if err:
                print(err, file=sys.stderr)
            status |= returncode != 0
    sys.stdout.flush()
    skipped = len(files) - len(todo)
    if status == 0:
        print(f"clang-tidy: {len(files)} files, no findings"
              + (f" ({skipped} unchanged since they passed)" if skipped else ""))
    else:
        print("clang-tidy: findings above (the checks are in .clang-tidy)", file=sys.stderr)
    return 1 if status else 0


if __name__ == "__main__":
    sys.exit(main())
