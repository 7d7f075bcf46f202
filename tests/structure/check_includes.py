#!/usr/bin/env python3
"""Fails when an #include crosses the rooms of docs/rooms.md.

Usage: check_includes.py SOURCE_DIR

The rooms table says which rooms each room may include; the "Known crossings" table lists the
includes accepted although they cross it (file, included header). A crossing listed there that
no longer exists fails too, so the list only shrinks with the code.
"""
import os
import re
import sys

ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|([^|]*)\|")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_map(path):
    rooms, crossings = {}, set()
    section = "rooms"
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## Known crossings"):
                section = "crossings"
                continue
            m = ROW.match(line)
            if not m:
                continue
            if section == "rooms":
                rooms[m.group(1)] = set(re.findall(r"`([^`]+)`", m.group(2)))
            else:
                crossings.add((m.group(1), re.findall(r"`([^`]+)`", m.group(2))[0]))
    return rooms, crossings


def room_of(path, rooms):
    best = None
    for room in rooms:
        if path == room or path.startswith(room + "/"):
            if best is None or len(room) > len(best):
                best = room
    return best


def target_of(src_dir, including, bracket, name):
    """The repository path an include names, or None for system and outside headers."""
    if name.startswith("oxadmin/"):
        return "include/" + name
    if bracket == "<":
        return None
    for candidate in (os.path.join(os.path.dirname(including), name), os.path.join("src", name)):
        if os.path.isfile(os.path.join(src_dir, candidate)):
            return os.path.normpath(candidate)
    return None


def main():
    src_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    rooms, crossings = read_map(os.path.join(src_dir, "docs", "rooms.md"))
    if not rooms:
        print("docs/rooms.md: no rooms table found")
        return 2
    bad, seen = [], set()
    for top in ("include", "src"):
        for root, _, files in os.walk(os.path.join(src_dir, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.relpath(os.path.join(root, name), src_dir)
                own = room_of(path, rooms)
                if own is None:
                    bad.append(f"{path}: in no room of docs/rooms.md")
                    continue
                with open(os.path.join(src_dir, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = target_of(src_dir, path, m.group(1), m.group(2))
                        if target is None:
                            continue
                        theirs = room_of(target, rooms)
                        if theirs is None or theirs == own or theirs in rooms[own]:
                            continue
                        if (path, target) in crossings:
                            seen.add((path, target))
                            continue
                        bad.append(f"{path}:{number}: {own} may not include {target} ({theirs})")
    for path, target in sorted(crossings - seen):
        bad.append(f"docs/rooms.md: the known crossing {path} -> {target} is gone; remove its line")
    for line in bad:
        print(line)
    print(f"{len(bad)} crossings" if bad else "includes stay within their rooms")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
