#!/usr/bin/python3
"""check_links: every link in the tree's Markdown files resolves. A relative link must name a
file or folder that is there, and a link with `#anchor` a heading of the file it names (the
anchor as the forge makes it: lower case, punctuation dropped, spaces to hyphens). Links to the
web are left alone: the check runs offline. Prints each broken link as FILE:LINE: TARGET and
exits 1 when there is one.

Usage: check_links.py SOURCE_DIR
"""
import os
import re
import sys

# Inline links and images, [text](target) and ![alt](target), outside code; the target ends at
# the first space (a title may follow) or the closing parenthesis.
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
CODE_SPAN = re.compile(r"`[^`]*`")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
# Folders that are made, not written: build trees and a release's output.
SKIPPED = re.compile(r"^(build[^/]*|dist|\.git|node_modules)$")


def anchor(heading):
    text = CODE_SPAN.sub(lambda m: m.group(0)[1:-1], heading).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def markdown_lines(path):
    """The file's lines with fenced code blocks blanked, so nothing in them counts."""
    out, fence = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            stripped = line.lstrip()
            if fence:
                if stripped.startswith(fence):
                    fence = None
                out.append("")
                continue
            if stripped.startswith("```") or stripped.startswith("~~~"):
                fence = stripped[:3]
                out.append("")
                continue
            out.append(line.rstrip("\n"))
    return out


def anchors_of(path, cache):
    if path not in cache:
        seen, found = {}, set()
        for line in markdown_lines(path):
            m = HEADING.match(line)
            if not m:
                continue
            a = anchor(m.group(2))
            n = seen.get(a, 0)
            seen[a] = n + 1
            found.add(a if n == 0 else f"{a}-{n}")
        cache[path] = found
    return cache[path]


def broken_links(source):
    cache, broken = {}, []
    for folder, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if not SKIPPED.match(d))
        for name in sorted(files):
            if not name.endswith(".md"):
                continue
            path = os.path.join(folder, name)
            for number, line in enumerate(markdown_lines(path), 1):
                for target in LINK.findall(CODE_SPAN.sub("", line)):
                    if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # https:, mailto: ...
                        continue
                    file_part, _, fragment = target.partition("#")
                    linked = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
                    rel = os.path.relpath(path, source)
                    if not os.path.exists(linked):
                        broken.append(f"{rel}:{number}: {target} (no such file)")
                    elif fragment and (not linked.endswith(".md") or fragment not in anchors_of(linked, cache)):
                        broken.append(f"{rel}:{number}: {target} (no such heading)")
    return broken


if __name__ == "__main__":
    problems = broken_links(sys.argv[1])
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
