#!/usr/bin/env python3
"""Writes a binary archive's README.txt from its template, to standard
output: @VERSION@ becomes the version, @NAME@ the VALUE of each NAME=VALUE
argument, and @NEWS@ what changed, from NEWS.md:

  - a release: the section of NEWS.md headed "## VERSION";
  - a snapshot: says so, with the section of the version it leads to (or
    follows) where NEWS.md has one.

Usage: readme.py TEMPLATE NEWS.md VERSION [NAME=VALUE...]
       readme.py --check NEWS.md|- VERSION   (exits 1 where a release's
                                              version has no section)
"""
import re
import sys
import textwrap


def sections(news):
    """Heading version -> the section's text, from "## V" lines."""
    found = {}
    current = None
    for line in news.splitlines():
        match = re.match(r"## (\S+)\s*$", line)
        if match:
            current = match.group(1)
            found[current] = []
        elif line.startswith("# "):
            current = None
        elif current:
            found[current].append(line)
    return {version: "\n".join(lines).strip("\n")
            for version, lines in found.items()}


def is_release(version):
    return re.fullmatch(r"[0-9]+(\.[0-9]+)*", version) is not None


def news_text(news, version):
    notes = sections(news)
    if is_release(version):
        return f"What changed in {version}:\n\n{notes[version]}"
    base = re.match(r"[0-9.]*[0-9]", version).group(0)
    snapshot = textwrap.fill(
        f"This is a snapshot of the development, {version}, not a "
        "release: it names one commit (the part after 'g'), and its "
        "changes are not all written down yet.", 76)
    if base in notes:
        return (f"{snapshot}\n\nThe notes of {base} so far:\n\n"
                f"{notes[base]}")
    return snapshot


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--check":
        news = sys.stdin.read() if sys.argv[2] == "-" else \
            open(sys.argv[2]).read()
        version = sys.argv[3]
        if is_release(version) and version not in sections(news):
            sys.exit(f"NEWS.md has no section for {version} (a line "
                     f"'## {version}'): write down what changed in it")
        return
    if len(sys.argv) < 4 or not all("=" in a for a in sys.argv[4:]):
        sys.exit(__doc__.strip())
    template = open(sys.argv[1]).read()
    news, version = open(sys.argv[2]).read(), sys.argv[3]
    values = dict(a.split("=", 1) for a in sys.argv[4:])
    values["VERSION"] = version
    values["NEWS"] = news_text(news, version)
    text = re.sub(r"@([A-Z0-9_]+)@",
                  lambda m: values.get(m.group(1), m.group(0)), template)
    left = re.findall(r"@[A-Z0-9_]+@", text)
    if left:
        sys.exit(f"readme.py: {sys.argv[1]} has {left[0]} with no value")
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
