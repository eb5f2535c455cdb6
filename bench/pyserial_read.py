#!/usr/bin/env python3
"""The pySerial side of the benchmarks: reads what the far end of a pty sends and prints the
seconds it took, measured from when it said it was ready.

  pyserial_read.py binary PATH SIZE COUNT   read(65536) until SIZE bytes came
  pyserial_read.py numbers PATH SIZE COUNT  read_until(b",") and float() until COUNT numbers came
"""
import sys
import time

import serial


def main():
    mode, path, size, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    line = serial.Serial(path, 921600, timeout=30)
    print("ready", flush=True)
    start = time.perf_counter()
    if mode == "binary":
        got = 0
        while got < size:
            chunk = line.read(min(65536, size - got))
            if not chunk:
                sys.exit("pySerial timed out")
            got += len(chunk)
    else:
        total = 0.0
        for _ in range(count):
            item = line.read_until(b",")
            if not item.endswith(b","):
                sys.exit("pySerial timed out")
            total += float(item[:-1])
    print("done %.6f" % (time.perf_counter() - start), flush=True)


main()
