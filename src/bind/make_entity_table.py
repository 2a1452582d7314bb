#!/usr/bin/env python3
"""Writes the named character references of HTML (the WHATWG list, as
Python's html.entities keeps it) as the C++ table that
src/bind/markdown_entity_table.h declares, sorted by name for a binary
search.

Usage: make_entity_table.py OUTPUT
"""

import html.entities
import os
import sys


def escaped(ch):
    return "\\U%08X" % ord(ch)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_entity_table.py OUTPUT")
    rows = []
    # Markdown knows only the names written with their semicolon; the list
    # also holds the legacy forms without one ("amp"), which it leaves as
    # written.
    for name, text in html.entities.html5.items():
        if not name.endswith(";"):
            continue
        if not 1 <= len(text) <= 2:
            sys.exit("make_entity_table.py: &%s gives %d characters, the table holds 1 or 2"
                     % (name, len(text)))
        rows.append((name[:-1].encode("ascii"), text))
    rows.sort()
    lines = [
        "// Written by src/bind/make_entity_table.py from Python's html.entities.html5.",
        "",
        '#include "bind/markdown_entity_table.h"',
        "",
        "namespace quire::bind::markdown {",
        "namespace {",
        "",
        "constexpr NamedEntity kTable[] = {",
    ]
    for name, text in rows:
        second = escaped(text[1]) if len(text) > 1 else "\\0"
        lines.append('    {"%s", U\'%s\', U\'%s\'},' % (name.decode(), escaped(text[0]), second))
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "constinit const std::span<const NamedEntity> kNamedEntities{kTable};",
        "",
        "}  // namespace quire::bind::markdown",
    ]
    temporary = sys.argv[1] + ".new"
    with open(temporary, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(temporary, sys.argv[1])


if __name__ == "__main__":
    main()
