"""Prints the tree of a compound file, one line per element sorted by path:
"S <path>" for a storage, "F <path> <hex>" for a stream. With --json, the
tree comes from a fixture's description instead of from olefile."""
import json
import sys


def olefile_lines(path):
    import olefile

    ole = olefile.OleFileIO(path)
    for parts in ole.listdir(streams=True, storages=True):
        name = "/".join(parts)
        if ole.get_type(parts) == olefile.STGTY_STORAGE:
            yield name, "S " + name
        else:
            yield name, "F " + name + " " + ole.openstream(parts).read().hex()


def json_lines(path):
    with open(path) as description:
        for name, element in json.load(description).items():
            if element["type"] == "storage":
                yield name, "S " + name
            else:
                yield name, "F " + name + " " + element["data_hex"]


lines = json_lines(sys.argv[2]) if sys.argv[1] == "--json" else olefile_lines(sys.argv[1])
for _, line in sorted(lines):
    print(line)
