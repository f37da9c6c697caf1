#!/usr/bin/env python3
"""Makes the README.txt of the Windows packages from README.md, so that the
two cannot drift apart: the Windows section (without its part on building
on Linux) and the keys, as plain text with CR LF line ends, marked as UTF-8
for Notepad.

    readme_text.py README.md README.txt VERSION
"""
import re
import sys
import textwrap

WIDTH = 78
LEFT_OUT = {"Building and testing the Windows program on Linux"}


def sections(lines, level, names):
    """The sections of `level` ("## ") whose titles are in `names`, in that
    order, each as its lines from the title on."""
    found = {}
    current = None
    for line in lines:
        if line.startswith(level) and not line.startswith(level + "#"):
            current = line[len(level):].strip()
            found.setdefault(current, [])
        if current in names:
            found[current].append(line)
    missing = [n for n in names if n not in found]
    if missing:
        raise SystemExit("readme_text.py: README.md has no section %s" % ", ".join(missing))
    return [found[n] for n in names]


def without_subsections(lines, titles):
    kept, skipping = [], False
    for line in lines:
        if line.startswith("### "):
            skipping = line[4:].strip() in titles
        if not skipping:
            kept.append(line)
    return kept


def inline(text):
    """Markdown's inline marks taken off: code, emphasis, links."""
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) > 1:
            out.append(part[1:-1])
            continue
        part = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", part)
        part = re.sub(r"\*\*([^*]+)\*\*", r"\1", part)
        part = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\1", part)
        out.append(part)
    return "".join(out)


def table(rows):
    """A Markdown table as text: the first column, then the second wrapped
    beside it."""
    # "\\|" is a bar inside a cell.
    cells = [[inline(c.strip().replace("\0", "|")) for c in
              row.strip().replace("\\|", "\0").strip("|").split("|")] for row in rows]
    cells = [c for c in cells if not all(re.fullmatch(r":?-+:?", x) for x in c)]
    body = cells[1:]
    first = max(len(r[0]) for r in body) + 2
    out = []
    for r in body:
        rest = " | ".join(r[1:])
        wrapped = textwrap.wrap(rest, WIDTH - first - 2) or [""]
        out.append("  " + r[0].ljust(first) + wrapped[0])
        out.extend("  " + " " * first + w for w in wrapped[1:])
    return out


def plain(lines):
    out, i = [], 0
    paragraph = []

    def end_paragraph():
        # Marks that span a line end are taken off the paragraph as a whole.
        if paragraph:
            out.extend(line.rstrip() for line in inline("\n".join(paragraph)).split("\n"))
            paragraph.clear()

    while i < len(lines):
        line = lines[i]
        if line.startswith("```") or line.startswith("|") or line.startswith("#"):
            end_paragraph()
        if line.startswith("```"):
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                out.append("    " + lines[i])
                i += 1
            i += 1
            continue
        if line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out.extend(table(rows))
            continue
        heading = re.match(r"(#+) (.*)", line)
        if heading:
            title = inline(heading.group(2).strip())
            out.append(title)
            out.append(("=" if len(heading.group(1)) <= 2 else "-") * len(title))
        else:
            paragraph.append(line)
        i += 1
    end_paragraph()
    return out


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: readme_text.py README.md README.txt VERSION")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    windows, keys = sections(lines, "## ", ["Windows", "Keys"])
    title = "dozimetar %s for Windows" % sys.argv[3]
    text = [title, "=" * len(title), ""]
    text += plain(without_subsections(windows, LEFT_OUT)[1:])
    text += plain(keys)
    while text and not text[-1]:
        text.pop()
    with open(sys.argv[2], "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
