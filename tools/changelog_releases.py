#!/usr/bin/env python3
"""Writes the metainfo's <releases> from CHANGELOG.md: one <release> per released version, newest
first, its notes the entry's sections and items, so software centres show what each version
brought. The Unreleased entry is left out: it is no release yet.

Usage: changelog_releases.py CHANGELOG.md OUTPUT
"""
import re
import sys
from xml.sax.saxutils import escape

HEADING = re.compile(r"^## \[(?P<version>[0-9][^\]]*)\] - (?P<date>\d{4}-\d{2}-\d{2})\s*$")


def plain(markdown):
    """The item's words as text: links by their words, code and emphasis unmarked."""
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", markdown)
    # Outside code spans, asterisks are emphasis; inside, they are the key they name.
    parts = text.split("`")
    text = "".join(part if i % 2 else re.sub(r"\*+(\S(?:[^*]*\S)?)\*+", r"\1", part) for i, part in enumerate(parts))
    return escape(" ".join(text.split()))


def releases(lines):
    out = []
    release = None  # (version, date, [(section, [items])])
    for line in lines:
        if line.startswith("## "):
            if release:
                out.append(release)
            m = HEADING.match(line)
            release = (m["version"], m["date"], []) if m else None
        elif release is None:
            continue
        elif line.startswith("### "):
            release[2].append((line[4:].strip(), []))
        elif line.startswith("- "):
            if not release[2]:
                release[2].append(("", []))
            release[2][-1][1].append(line[2:])
        elif line.startswith("  ") and release[2] and release[2][-1][1]:
            release[2][-1][1][-1] += " " + line.strip()
        elif line.strip() and not release[2]:
            release[2].append((line.strip(), []))
    if release:
        out.append(release)
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        found = releases(f.read().splitlines())
    xml = ["<releases>"]
    for version, date, sections in found:
        xml.append(f'    <release version="{escape(version)}" date="{date}">')
        xml.append("      <description>")
        for title, items in sections:
            if title:
                xml.append(f"        <p>{plain(title)}</p>")
            if items:
                xml.append("        <ul>")
                xml.extend(f"          <li>{plain(item)}</li>" for item in items)
                xml.append("        </ul>")
        xml.append("      </description>")
        xml.append("    </release>")
    xml.append("  </releases>")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(xml))


if __name__ == "__main__":
    main()
