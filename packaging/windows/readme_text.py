#!/usr/bin/env python3
"""Makes the README.txt of the Windows packages: the Windows desk's guide
(docs/windows.md) as plain text with CR LF line ends, marked as UTF-8 for
Notepad.  A line `<!-- include FILE: TITLE -->` in the guide stands for that
section of FILE, a guide beside it (the keys of docs/operator.md), so the two
cannot drift apart; what FILE marks as Linux's own, between
`<!-- linux-only -->` and `<!-- /linux-only -->`, is left out.  A link to a
section or to a guide becomes its text.  VERSION in the guide's file
names becomes the version.

    readme_text.py docs/windows.md README.txt VERSION
"""
import os
import re
import sys
import textwrap

WIDTH = 78
INCLUDE = re.compile(r"<!-- include ([\w.\-]+\.md): (.+) -->$")


def sections(lines, level, names, source):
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
        raise SystemExit("readme_text.py: %s has no section %s" % (source, ", ".join(missing)))
    return [found[n] for n in names]


def without_linux_only(lines):
    kept, skipping = [], False
    for line in lines:
        if line.strip() == "<!-- linux-only -->":
            skipping = True
        elif line.strip() == "<!-- /linux-only -->":
            skipping = False
        elif not skipping:
            kept.append(line)
    return kept


def guide_lines(guide, folder):
    """The guide with its includes of other guides' sections filled in."""
    out = []
    for line in guide:
        included = INCLUDE.match(line.strip())
        if included:
            name, title = included.groups()
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                other = f.read().splitlines()
            out += without_linux_only(sections(other, "## ", [title], name)[0])
        else:
            out.append(line)
    return out


def inline(text):
    """Markdown's inline marks taken off: code, emphasis, links."""
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) > 1:
            out.append(part[1:-1])
            continue
        # A guide's section or another guide: the text, since README.txt
        # ships no guide but itself and holds the included sections.
        part = re.sub(r"\[([^\]]+)\]\((#[^)]+|[\w./-]+\.md(#[^)]*)?)\)", r"\1", part)
        part = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", part)
        part = re.sub(r"\*\*([^*]+)\*\*", r"\1", part)
        part = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\1", part)
        out.append(part)
    return "".join(out)


def table(rows):
    """A Markdown table as text: the header underlined, then each row's
    first column with the second wrapped beside it."""
    # "\\|" is a bar inside a cell.
    cells = [[inline(c.strip().replace("\0", "|")) for c in
              row.strip().replace("\\|", "\0").strip("|").split("|")] for row in rows]
    cells = [c for c in cells if not all(re.fullmatch(r":?-+:?", x) for x in c)]
    first = max(len(r[0]) for r in cells) + 2
    out = []
    for n, r in enumerate(cells):
        rest = " | ".join(r[1:])
        wrapped = textwrap.wrap(rest, WIDTH - first - 2) or [""]
        out.append("  " + r[0].ljust(first) + wrapped[0])
        out.extend("  " + " " * first + w for w in wrapped[1:])
        if n == 0:  # the header, underlined
            out.append("  " + "-" * (len(out[-1]) - 2))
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
        if line.strip().startswith("<!--"):
            i += 1
            continue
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
        raise SystemExit("usage: readme_text.py docs/windows.md README.txt VERSION")
    with open(sys.argv[1], encoding="utf-8") as f:
        guide = f.read().splitlines()
    version = sys.argv[3]
    folder = os.path.dirname(os.path.abspath(sys.argv[1]))
    lines = [line.replace("VERSION", version) for line in guide_lines(guide, folder)]
    title = "dozimetar %s for Windows" % version
    text = [title, "=" * len(title), ""]
    text += plain(lines[1:])  # the guide's own title is the one above
    while text and not text[-1]:
        text.pop()
    with open(sys.argv[2], "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
