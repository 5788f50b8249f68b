#!/usr/bin/env python3
"""The links of the documentation lead somewhere: every relative link and picture of
the Markdown files names a file of the tree, every #anchor a heading of its page, and
the README links every chapter of the user's manual (one click from the front door).

    check_links.py ROOT
"""

import re
import sys
from pathlib import Path

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def without_code(text):
    """The text with fenced blocks and inline code blanked, so examples are not links."""
    lines, fenced = [], False
    for line in text.split("\n"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            lines.append("")
            continue
        lines.append("" if fenced else re.sub(r"`[^`]*`", "", line))
    return lines


def slug(heading):
    """The anchor a heading gets on the repository's web pages."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).replace("`", "").lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    for line in without_code(path.read_text(encoding="utf-8")):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def main():
    root = Path(sys.argv[1]).resolve()
    pages = [root / "README.md", root / "CONTRIBUTING.md", root / "CHANGELOG.md"]
    pages += sorted((root / "docs").rglob("*.md"))
    pages += [root / "examples" / "README.md", root / "bench" / "README.md"]
    problems = []
    readme_targets = set()
    for page in pages:
        for number, line in enumerate(without_code(page.read_text(encoding="utf-8")), 1):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue  # a web address: not this tree's to check
                where = f"{page.relative_to(root)}:{number}: {target}"
                path_part, _, anchor = target.partition("#")
                file = (page.parent / path_part).resolve() if path_part else page
                if not file.exists():
                    problems.append(f"{where}: no such file")
                    continue
                if page.name == "README.md" and page.parent == root:
                    readme_targets.add(file)
                if anchor:
                    if file.suffix != ".md":
                        problems.append(f"{where}: an anchor into a file that is not Markdown")
                    elif anchor not in anchors(file):
                        problems.append(f"{where}: {file.relative_to(root)} has no heading #{anchor}")
    for chapter in sorted((root / "docs" / "manual").glob("*.md")):
        if chapter.resolve() not in readme_targets:
            problems.append(f"README.md: no link to {chapter.relative_to(root)}")
    for problem in problems:
        print(problem)
    print(f"{len(pages)} pages checked, {len(problems)} broken links")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
