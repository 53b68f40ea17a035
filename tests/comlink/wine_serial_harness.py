#!/usr/bin/env python3
"""Plays an encoder on a pseudo-terminal that the Wine prefix sees as COM7.

Usage: wine_serial_harness.py WINE_RUN TEST.exe PREFIX

Maps PREFIX/dosdevices/com7 to the slave side of a new pseudo-terminal,
runs the test program's WineSerialTest under WINE_RUN with
TARVO_WINE_SERIAL_PORT=COM7, and answers the first frame that arrives
(0xFE ... 0xFF) with its bytes reversed between the two marks. Every wait
is bounded; the exit code is the program's, or 1 when no frame came or the
program did not end.
"""
import os
import pty
import select
import subprocess
import sys
import time
import tty

PORT = "COM7"
START, STOP = 0xFE, 0xFF
FRAME_SECONDS = 90  # Wine's first start in a fresh prefix takes a while
END_SECONDS = 60


def fail(text):
    print(f"wine_serial_harness: {text}", file=sys.stderr)
    return 1


def read_frame(master, deadline):
    got = bytearray()
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], max(0.0, min(1.0, deadline - time.monotonic())))
        if not ready:
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:
            chunk = b""
        got += chunk
        start = got.find(bytes([START]))
        if start >= 0 and got.find(bytes([STOP]), start) > start:
            return bytes(got[start:got.index(bytes([STOP]), start) + 1])
    return None


def main():
    if len(sys.argv) != 4:
        return fail(__doc__)
    wine_run, program, prefix = sys.argv[1:]
    env = dict(os.environ, WINEPREFIX=prefix)
    # Makes the prefix on first use (bounded inside wine-run).
    listed = subprocess.run([wine_run, program, "--gtest_list_tests"], env=env, stdout=subprocess.DEVNULL,
                            timeout=600, check=False)
    if listed.returncode != 0:
        return fail(f"{program} does not run under Wine")

    master, slave = pty.openpty()
    tty.setraw(master)
    link = os.path.join(prefix, "dosdevices", PORT.lower())
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    try:
        child = subprocess.Popen([wine_run, program, "--gtest_filter=WineSerialTest.*"],
                                 env=dict(env, TARVO_WINE_SERIAL_PORT=PORT))
        try:
            frame = read_frame(master, time.monotonic() + FRAME_SECONDS)
            if frame is None:
                child.kill()
                child.wait(timeout=10)
                return fail("no frame arrived")
            os.write(master, bytes([START]) + frame[1:-1][::-1] + bytes([STOP]))
            status = child.wait(timeout=END_SECONDS)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait(timeout=10)
            return fail("the program did not end in time")
        return status
    finally:
        os.unlink(link)
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    sys.exit(main())
