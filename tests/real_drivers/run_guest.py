"""Boots the real-driver guest once and runs test suites in it against a build's tarq: one qemu
(TCG, one CPU) with Debian's kernel, the host's root shared read-only over virtio-9p under a
tmpfs overlay, a 16550 UART on ttyS1 with a host pseudo-terminal behind it, and a results folder
shared writable. The guest's console is this program's output. What the UART's far end sends,
the host sends (uart_feeder.py), on the guest's request. Ends with the summary line
"N passed, N failed, N skipped" (an expected failure counts as skipped), each skip and expected
failure with its reason, and a non-zero status when a test failed or the guest did not report.

    run_guest.py --cache DIR --build DIR SUITE...
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile
import threading
import time

import guest_image
import uart_feeder

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
# More than a slow machine needs for every suite; a guest that hangs must not hold CI for long.
GUEST_TIME_LIMIT = 1200


def qemu_command(image, initramfs, results, uart):
    return [
        "qemu-system-x86_64", "-accel", "tcg", "-smp", "1", "-m", "1536",
        "-nodefaults", "-no-reboot", "-display", "none", "-serial", "stdio",
        "-kernel", os.path.join(image, "vmlinux"), "-initrd", initramfs,
        "-append", "console=ttyS0 quiet panic=-1 ztk2_session=" + os.path.join(HERE, "guest_session"),
        "-virtfs", "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap",
        "-virtfs", "local,path=%s,mount_tag=results,security_model=none,multidevs=remap" % results,
        # The guest's ttyS1: a 16550 whose far end is a pseudo-terminal of this program's.
        "-chardev", "serial,id=uart,path=" + uart, "-device", "isa-serial,chardev=uart",
    ]


def write_request(results, image, build, suites):
    request = {
        "ZTK2_ROOT": ROOT,
        "ZTK2_GUEST_IMAGE": image,
        "ZTK2_PYTHON": os.path.realpath(sys.executable),
        "ZTK2_SUITES": " ".join(suites),
        "ZTK2_REAL_DRIVERS": "guest",
        "TARQ": os.path.join(build, "bin", "tarq"),
        "HOME": "/tmp/home",
    }
    if os.environ.get("PYTHONPATH"):
        request["PYTHONPATH"] = os.environ["PYTHONPATH"]
    with open(os.path.join(results, "request"), "w") as file:
        for name, value in request.items():
            file.write("%s=%s\n" % (name, shlex.quote(value)))


def report(summary):
    """Prints the verdict; True when every test that ran passed."""
    skipped, expected = summary["skipped"], summary["expected_failures"]
    for label, entries in (("skipped", skipped), ("expected failure", expected)):
        for test, reason in entries:
            print("%s: %s: %s" % (label, test, reason))
    for test in summary["failed"]:
        print("FAILED: " + test)
    print("the tests ran for %.0f s; the slowest:" % summary["seconds"])
    for seconds, test in reversed(summary["slowest"]):
        print("  %5.1f s  %s" % (seconds, test))
    failed = len(summary["failed"])
    passed = summary["ran"] - failed - len(skipped) - len(expected)
    print("%d passed, %d failed, %d skipped" % (passed, failed, len(skipped) + len(expected)))
    return failed == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cache", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("suites", nargs="+")
    arguments = parser.parse_args()
    image = guest_image.prepare(arguments.cache)
    with tempfile.TemporaryDirectory(prefix="ztk2-guest-") as work:
        results = os.path.join(work, "results")
        os.mkdir(results)
        initramfs = os.path.join(work, "initramfs")
        guest_image.make_initramfs(image, initramfs)
        write_request(results, image, os.path.abspath(arguments.build), arguments.suites)
        started = time.monotonic()
        print("== booting the guest", flush=True)
        uart, device = os.openpty()
        threading.Thread(target=uart_feeder.serve, args=(uart, results), daemon=True).start()
        guest = subprocess.Popen(qemu_command(image, initramfs, results, os.ttyname(device)), stdin=subprocess.DEVNULL)
        os.close(device)
        try:
            guest.wait(timeout=GUEST_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            guest.kill()
            guest.wait()
            print("the guest did not finish within %d s" % GUEST_TIME_LIMIT)
        print("== the guest ran for %.0f s" % (time.monotonic() - started), flush=True)
        try:
            with open(os.path.join(results, "summary.json")) as file:
                summary = json.load(file)
        except (OSError, ValueError) as error:
            print("the guest left no verdict (%s)" % error)
            print("0 passed, 1 failed, 0 skipped")
            return 1
    return 0 if report(summary) else 1


if __name__ == "__main__":
    sys.exit(main())
