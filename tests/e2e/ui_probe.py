#!/usr/bin/env python3
"""Reads the window description that the application writes under ARDMOOR_TEST_PROBE (ui.jsonl: one JSON
object per showing component, windows numbered bottom to top).

  ui_probe.py at <dump> <field=value>...      prints "x y", the centre of the matching component in the
                                              topmost window that holds one; exit 1 when none matches
  ui_probe.py get <dump> <field> <field=value>...   prints that field of the match
  ui_probe.py windows <dump>                  prints the number of windows

Filters: "field=value" compares the whole value (booleans read True and False), "field!=value" the
opposite, "field~text" matches when the text occurs in the field.
"""
import json
import re
import sys


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except (OSError, ValueError):
        return []


def matches(entry, filters):
    """Each filter is "field=value" (whole value), "field!=value" or "field~text" (text occurs in it)."""
    for f in filters:
        key, op, value = re.match(r"([^=!~]+)(=|!=|~)(.*)", f, re.S).groups()
        shown = str(entry.get(key, ""))
        if op == "~" and value not in shown:
            return False
        if op == "=" and shown != value:
            return False
        if op == "!=" and shown == value:
            return False
    return True


def find(entries, filters):
    found = [e for e in entries if matches(e, filters)]
    if not found:
        return None
    top = max(e["window"] for e in found)
    return [e for e in found if e["window"] == top][0]


def main(argv):
    command, path = argv[1], argv[2]
    entries = load(path)
    if command == "windows":
        print(len({e["window"] for e in entries}))
        return 0
    if command == "at":
        e = find(entries, argv[3:])
        if e is None or e["w"] <= 0 or e["h"] <= 0:
            return 1
        print(e["x"] + e["w"] // 2, e["y"] + e["h"] // 2)
        return 0
    if command == "get":
        e = find(entries, argv[4:])
        if e is None:
            return 1
        print(e.get(argv[3], ""))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
