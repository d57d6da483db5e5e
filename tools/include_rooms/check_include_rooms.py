#!/usr/bin/env python3
"""Lists the includes from one room of the tree to another and fails on an
include that points upward: a room may include its own headers and those of
the rooms below it, never those above. Services of a higher room are reached
through the hook tables the lower room declares and the higher one fills.

Usage: check_include_rooms.py <source root>
"""
import os
import re
import sys

# The rooms, lowest first. A path belongs to the room with the longest
# matching prefix (a folder, or a file name without its extension).
ROOMS = [
    # The chart's code rules: a library of their own that the plug-in
    # stand-in shares with the accounting model.
    "accounting/account_codes",
    # The one rounding rule of money (header only): the database engine
    # stand-in rounds money by it too.
    "core/money_rounding",
    # Which programs Wine starts as Linux processes (header only): the
    # plug-in stand-in's command runner asks it too.
    "core/linux_program",
    # The outside modules' interfaces and their stand-ins.
    "outside",
    "core",
    # lvsheet.dll: sees nothing of the program; the table export reaches it.
    "sheet",
    "ui",
    "db",
    "accounting",
    "script",
    "reports",
    "blanks",
    "editors",
    "app",
    # The stand-in database server: a program of its own built on the
    # database engine layer.
    "outside/ledserv",
]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(path):
    best = None
    for rank, room in enumerate(ROOMS):
        if path == room or path.startswith(room + "/") or path.startswith(room + "."):
            if best is None or len(room) > len(ROOMS[best]):
                best = rank
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    top_rooms = sorted({room.split("/")[0] for room in ROOMS})
    edges = {}
    upward = []
    unknown = []
    for top in top_rooms:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                relative = os.path.relpath(full, root).replace(os.sep, "/")
                own = room_of(relative)
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue
                        target = match.group(1)
                        if not os.path.exists(os.path.join(root, target)):
                            continue  # relative to the including file
                        other = room_of(target)
                        where = "%s:%d: %s" % (relative, number, target)
                        if other is None:
                            unknown.append(where)
                            continue
                        if other == own:
                            continue
                        key = (ROOMS[own], ROOMS[other])
                        edges[key] = edges.get(key, 0) + 1
                        if other > own:
                            upward.append("%s (%s above %s)" % (where, ROOMS[other], ROOMS[own]))

    print("Rooms, lowest first: " + " < ".join(ROOMS))
    for (source, target), count in sorted(edges.items(), key=lambda e: (ROOMS.index(e[0][0]), ROOMS.index(e[0][1]))):
        print("  %-26s -> %-26s %4d" % (source, target, count))
    for where in unknown:
        print("include of a folder that is in no room: " + where)
    for where in upward:
        print("upward include: " + where)
    if upward or unknown:
        print("%d upward, %d outside every room" % (len(upward), len(unknown)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
