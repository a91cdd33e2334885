"""Checks, with olefile's view of the directory, whether the children of each
storage of a compound file form a valid red-black tree in the format's name
order (shorter names first, then upper-case comparison). Prints one line per
storage, in directory order: its name, then "valid" or the fault."""
import sys

import olefile

NONE = 0xFFFFFFFF
RED, BLACK = 0, 1


def key(name):
    return (len(name), name.upper())


def check(entries, node, low, high, parent_red):
    """Black height of the subtree; raises ValueError on a fault."""
    if node == NONE:
        return 1
    entry = entries[node]
    k = key(entry.name)
    if (low is not None and k <= low) or (high is not None and k >= high):
        raise ValueError("order broken at " + entry.name)
    red = entry.color == RED
    if red and parent_red:
        raise ValueError("red child of a red node: " + entry.name)
    left = check(entries, entry.sid_left, low, k, red)
    right = check(entries, entry.sid_right, k, high, red)
    if left != right:
        raise ValueError("black heights differ below " + entry.name)
    return left + (0 if red else 1)


ole = olefile.OleFileIO(sys.argv[1])
entries = ole.direntries
for entry in entries:
    if entry is None or entry.entry_type not in (olefile.STGTY_STORAGE, olefile.STGTY_ROOT):
        continue
    try:
        if entry.sid_child != NONE and entries[entry.sid_child].color == RED:
            raise ValueError("red root")
        check(entries, entry.sid_child, None, None, False)
        print(entry.name, "valid")
    except ValueError as fault:
        print(entry.name, fault)
