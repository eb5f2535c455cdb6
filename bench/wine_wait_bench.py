#!/usr/bin/env python3
"""Waiting on a serial line under Wine: the CPU that ZTKRead2/O=5 costs Tarq64.exe and the
wineserver while the line stays silent for the whole time-out, beside a blocking ReadFile with no
time-out (bench/wine_blocking_read.cpp) waiting as long on another port; and how soon after the far
end writes a number Tarq64.exe has read it and answered with a byte of its own (the median of many
round trips, an upper bound of the wait's own delay). Run by `scripts/test-windows --bench`, which
sets up the prefix and its socat-backed COM5 and COM6; prints RESULT lines for scripts/bench.
  wine_wait_bench.py [SAMPLES]   (default 50)"""
import os
import random
import select
import subprocess
import sys
import time
import tty

PREFIX = os.environ["WINEPREFIX"]
PORTS_DIR = os.environ["WINE_TEST_DIR"]
TARQ = os.environ["TARQ"]
FLOOR = os.path.join(os.environ["ZTK2_WINDOWS_BUILD_DIR"], "bin", "wine_blocking_read.exe")


def in_prefix(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as environ:
            return ("WINEPREFIX=" + PREFIX).encode() in environ.read().split(b"\0")
    except OSError:
        return False


def processes(match):
    """The processes of this prefix whose command line holds `match`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                    if match.encode() in cmdline.read() and in_prefix(int(entry)):
                        found.append(int(entry))
            except OSError:
                pass
    return found


def cpu_seconds(pids):
    """CPU time of every thread of the processes, to the nanosecond (schedstat)."""
    total = 0
    for pid in pids:
        try:
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
                    total += int(stat.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def far_end(port):
    fd = os.open(os.path.join(PORTS_DIR, port + ".peer"), os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    return fd


class Lines:
    """A child's standard output, line by line, with a time-out."""

    def __init__(self, process):
        self.process, self.pending = process, b""

    def until(self, text, timeout=60):
        end = time.monotonic() + timeout
        while text.encode() not in self.pending:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                raise RuntimeError("no %r from the program; it said %r" % (text, self.pending[-300:]))
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise RuntimeError("the program ended before %r; it said %r" % (text, self.pending[-300:]))
            self.pending += chunk
        self.pending = self.pending.split(text.encode(), 1)[1]


def main():
    samples = int(sys.argv[1]) if len(sys.argv) > 1 else 50
    wineserver = processes("wineserver")
    tarq = subprocess.Popen([TARQ, "--prefs", PORTS_DIR], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    out = Lines(tarq)

    def send(text):
        tarq.stdin.write(text.encode())
        tarq.stdin.flush()

    send('Variable v\nZTKOperationsPort2 COM5\nZTKOpenPort2 COM5\nprint "ready"\n')
    out.until("ready")
    host = processes("Tarq64.exe")

    # A silent line for the whole time-out; both commands go at once, so that tarq's own wait for
    # its next line is not counted.
    before_tarq, before_server = cpu_seconds(host), cpu_seconds(wineserver)
    start = time.monotonic()
    send('ZTKRead2/O=5/Q v\nprint "waited"\n')
    out.until("waited", timeout=30)
    wall = time.monotonic() - start
    tarq_cpu = cpu_seconds(host) - before_tarq
    server_cpu = cpu_seconds(wineserver) - before_server
    print("ZTKRead2/O=5 on a silent line: %.2f s; CPU %.3f s of Tarq64.exe + %.3f s of the wineserver"
          % (wall, tarq_cpu, server_cpu))

    # The far end writes at a moment the reader cannot foresee; tarq answers once its read returns.
    peer = far_end("COM5")
    delays = []
    for _ in range(samples):
        send('ZTKRead2/O=5 v\nZTKWrite2 "x"\n')
        time.sleep(random.uniform(0.02, 0.06))
        written = time.monotonic()
        os.write(peer, b"1,")
        got = b""
        while b"x" not in got:
            if not select.select([peer], [], [], 10)[0]:
                raise RuntimeError("tarq never answered")
            got += os.read(peer, 64)
        delays.append((time.monotonic() - written) * 1000)
    send("quit\n")
    tarq.wait(timeout=60)
    os.close(peer)
    delays.sort()
    median = delays[len(delays) // 2]
    print("byte written to ZTKRead2 returning and answering, %d round trips: median %.2f ms, 90%% within %.2f ms"
          % (samples, median, delays[len(delays) * 9 // 10]))

    # The floor: a blocking ReadFile waiting as long on the other port.
    floor = subprocess.Popen(["wine", FLOOR, "COM6"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    floor_out = Lines(floor)
    floor_out.until("reading")
    reader = processes("wine_blocking_read.exe")
    before_floor, before_server = cpu_seconds(reader), cpu_seconds(wineserver)
    time.sleep(wall)
    peer = far_end("COM6")
    os.write(peer, b"!")
    floor_out.until("read 33")
    floor_cpu = cpu_seconds(reader) - before_floor
    floor_server = cpu_seconds(wineserver) - before_server
    floor.wait(timeout=60)
    os.close(peer)
    print("blocking ReadFile for as long: CPU %.3f s of the reader + %.3f s of the wineserver"
          % (floor_cpu, floor_server))

    print("RESULT wine_wait_cpu_seconds %.6f" % (tarq_cpu + server_cpu))
    print("RESULT wine_wait_floor_cpu_seconds %.6f" % (floor_cpu + floor_server))
    print("RESULT wine_wait_round_trip_median_ms %.6f" % median)


if __name__ == "__main__":
    main()
