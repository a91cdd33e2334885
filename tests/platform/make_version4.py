"""Writes a version 4 compound file (4096-byte sectors) by hand: a stream
"Big" of 5000 bytes in regular sectors and a storage "Sub" holding a stream
"small" of 100 bytes in the mini stream. Usage: make_version4.py PATH"""
import struct
import sys

SECTOR = 4096
FREE, END, FATSECT, NONE = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
big = bytes((i * 7 + 3) % 256 for i in range(5000))
small = bytes((i * 13 + 1) % 256 for i in range(100))


def header():
    h = bytearray(SECTOR)
    h[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", h, 0x18, 0x3E, 4, 0xFFFE, 12, 6)
    struct.pack_into("<IIIIIIIII", h, 0x28, 1, 1, 1, 0, 4096, 2, 1, END, 0)
    difat = [0] + [FREE] * 108
    struct.pack_into("<109I", h, 0x4C, *difat)
    return h


def entry(name, kind, color, left, right, child, start, size):
    e = bytearray(128)
    encoded = name.encode("utf-16-le")
    e[0:len(encoded)] = encoded
    struct.pack_into("<HBBIII", e, 0x40, len(encoded) + 2, kind, color, left, right, child)
    struct.pack_into("<IQ", e, 0x74, start, size)
    return e


def sector(data):
    return bytes(data) + bytes(SECTOR - len(data))


fat = struct.pack("<6I", FATSECT, END, END, END, 5, END) + struct.pack("<I", FREE) * (SECTOR // 4 - 6)
directory = (entry("Root Entry", 5, 1, NONE, NONE, 1, 3, 128) + entry("Sub", 1, 1, 2, NONE, 3, 0, 0) +
             entry("Big", 2, 0, NONE, NONE, NONE, 4, len(big)) + entry("small", 2, 1, NONE, NONE, NONE, 0, len(small)))
for _ in range(SECTOR // 128 - 4):
    directory += entry("", 0, 0, NONE, NONE, NONE, 0, 0)
mini_fat = struct.pack("<2I", 1, END) + struct.pack("<I", FREE) * (SECTOR // 4 - 2)
with open(sys.argv[1], "wb") as out:
    out.write(header() + fat + directory + mini_fat + sector(small) + big[:SECTOR] + sector(big[SECTOR:]))
