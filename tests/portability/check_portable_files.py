#!/usr/bin/env python3
"""Checks that stored files and wire blocks do not depend on the machine that wrote them.

    check_portable_files.py --native TOOL [-- BOARD_COMMAND...]

TOOL is portable_files of a PC build. With a board command (the board build's portable_files,
behind its emulator), the board's files must be byte-identical to the PC's, and each build must
read the other's. Without one, only the PC build is checked against Python. Either way, Python's
plistlib and wave read what the builds wrote, and the builds read what Python wrote.

Exit status 0 when every check holds, 1 when one fails, 77 when the PC build's tool is missing.
The expected contents are those of PortableFiles.cpp: change both together.
"""

import argparse
import os
import plistlib
import struct
import subprocess
import sys
import tempfile
import wave

FILES = ("settings.plist", "variant.bin", "tone.wav")

EXPECTED_PLIST = {
    "Name": "Deck A <1> & \u00c4rger",
    "Count": -123456789,
    "Largest": 2147483647,
    "Smallest": -2147483648,
    "Gain": -1.5,
    "Enabled": True,
    "Muted": False,
    "Serial": bytes([0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 0x3C, 0x26]),
    "Channels": [1, 2, "three"],
    "Audio": {"Rate": 48000},
}

WAV_RATE = 48000
WAV_SAMPLES = [((i * 37) % 97 - 48) * 10000 for i in range(64)]


def packed_item(type_code, payload):
    """One packed variant item: size, format 1 and type code as little-endian 32-bit words."""
    return struct.pack("<III", 12 + len(payload), 1, type_code) + payload


def expected_variant_block():
    items = [
        (1, b"\x01"),
        (2, struct.pack("<b", -5)),
        (3, struct.pack("<B", 250)),
        (4, struct.pack("<h", -30000)),
        (5, struct.pack("<H", 60000)),
        (6, struct.pack("<i", -2000000000)),
        (7, struct.pack("<I", 4000000000)),
        (8, struct.pack("<f", 0.75)),
        (9, struct.pack("<d", -1234.5)),
        (10, struct.pack("<q", -(1 << 40) - 5)),
        (11, struct.pack("<Q", (1 << 63) + 7)),
        (15, b"Deck B\x00"),
        (14, bytes([0x00, 0x01, 0x02, 0xFF])),
        (16, packed_item(9, struct.pack("<d", 0.5)) + packed_item(2, struct.pack("<b", 7))),
    ]
    return b"".join(packed_item(t, p) for t, p in items)


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print("ok   " + what)
        else:
            self.failed += 1
            print("FAIL " + what + (": " + detail if detail else ""))

    def run(self, command, what):
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
        self.check(result.returncode == 0, what, result.stdout.strip())


def read_with_python(checks, folder, who):
    try:
        with open(os.path.join(folder, "settings.plist"), "rb") as f:
            plist = plistlib.load(f)
        checks.check(plist == EXPECTED_PLIST, "plistlib reads the property list of " + who, repr(plist))
    except Exception as error:  # any failure to parse is a failed check
        checks.check(False, "plistlib reads the property list of " + who, str(error))

    with open(os.path.join(folder, "variant.bin"), "rb") as f:
        block = f.read()
    checks.check(block == expected_variant_block(), "the packed variant block of " + who + " has the expected bytes",
                 block.hex())

    try:
        with wave.open(os.path.join(folder, "tone.wav"), "rb") as w:
            params = (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())
            data = w.readframes(w.getnframes())
        samples = [int.from_bytes(data[i:i + 3], "little", signed=True) for i in range(0, len(data), 3)]
        checks.check(params == (1, 3, WAV_RATE, len(WAV_SAMPLES)) and samples == WAV_SAMPLES,
                     "wave reads the recording of " + who, repr(params))
    except Exception as error:
        checks.check(False, "wave reads the recording of " + who, str(error))


def write_with_python(folder):
    with open(os.path.join(folder, "settings.plist"), "wb") as f:
        plistlib.dump(EXPECTED_PLIST, f)
    with open(os.path.join(folder, "variant.bin"), "wb") as f:
        f.write(expected_variant_block())
    with wave.open(os.path.join(folder, "tone.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(3)
        w.setframerate(WAV_RATE)
        w.writeframes(b"".join(s.to_bytes(3, "little", signed=True) for s in WAV_SAMPLES))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True, help="portable_files of a PC build")
    parser.add_argument("board", nargs="*", help="the board build's portable_files, behind its emulator")
    args = parser.parse_args()
    if not os.access(args.native, os.X_OK):
        print("the PC build's portable_files is missing: " + args.native +
              " (build it with: bash scripts/build.sh test portable_files)")
        return 77

    builds = [("the PC build", [args.native])]
    if args.board:
        builds.append(("the board build", args.board))
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="portable-files-") as root:
        folders = {}
        for who, tool in builds:
            folder = os.path.join(root, who.split()[-2])
            os.mkdir(folder)
            folders[who] = folder
            checks.run(tool + ["write", folder], who + " writes its files")
            read_with_python(checks, folder, who)
        if len(builds) == 2:
            pc, board = folders["the PC build"], folders["the board build"]
            for name in FILES:
                with open(os.path.join(pc, name), "rb") as a, open(os.path.join(board, name), "rb") as b:
                    checks.check(a.read() == b.read(), name + " is byte-identical from both builds")
            checks.run(builds[0][1] + ["read", board], "the PC build reads the board build's files")
            checks.run(builds[1][1] + ["read", pc], "the board build reads the PC build's files")

        python = os.path.join(root, "python")
        os.mkdir(python)
        write_with_python(python)
        for who, tool in builds:
            checks.run(tool + ["read", python], who + " reads Python's files")

    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
