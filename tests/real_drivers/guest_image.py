"""Prepares, once, what the real-driver guest boots: Debian's own kernel (decompressed to a vmlinux
that qemu boots directly, which is about twice as fast as the compressed image), the few modules
the guest loads (virtio, 9p and overlay to reach the host's root; dummy_hcd, the gadget's ACM
function, cdc_acm and usbmon for the USB adapter), busybox, udev, and a small initramfs holding
busybox, those modules and the init script. The packages are fetched with `apt-get download`
and unpacked into the cache folder: nothing is installed on the host, whose own udev and systemd
must stay as they are.

    python3 guest_image.py CACHE      prints the folder of the prepared image (made if missing)
"""
import io
import lzma
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Loaded by the initramfs's init in this order (each after what it needs): the first four reach
# the host's root, the rest give the guest its USB adapter and a way to watch its control requests.
MODULES = ["virtio_pci", "9pnet_virtio", "9p", "overlay",
           "configfs", "dummy_hcd", "libcomposite", "usb_f_acm", "cdc_acm", "usbmon"]
READY = "ready"


def log(text):
    print("guest image: " + text, file=sys.stderr, flush=True)


def apt_get(*arguments, cwd=None):
    """Runs apt-get; the package lists are fetched again once when it cannot find a package (a
    fresh machine has none), waiting for another apt-get that holds their lock."""
    for attempt in range(2):
        done = subprocess.run(["apt-get", *arguments], cwd=cwd, capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout
        if attempt == 0:
            log("apt-get %s failed (%s); fetching the package lists" % (arguments[0], done.stderr.strip()[-200:]))
            update_package_lists()
    raise SystemExit("apt-get %s failed: %s" % (" ".join(arguments), done.stderr.strip()))


def update_package_lists(patience=900):
    end = time.monotonic() + patience
    while True:
        done = subprocess.run(["apt-get", "update", "-qq"], capture_output=True, text=True)
        if done.returncode == 0:
            return
        if "Could not get lock" not in done.stderr or time.monotonic() > end:
            raise SystemExit("apt-get update failed: " + done.stderr.strip())
        time.sleep(3)


def kernel_package():
    """The versioned kernel package the metapackage linux-image-amd64 points to."""
    for attempt in range(2):
        for line in subprocess.run(["apt-cache", "depends", "linux-image-amd64"], capture_output=True,
                                   text=True).stdout.splitlines():
            match = re.match(r"\s*Depends: (linux-image-(\d\S*-amd64))$", line)
            if match:
                return match.group(1), match.group(2)
        if attempt == 0:
            log("linux-image-amd64 is not in the package lists; fetching them")
            update_package_lists()
    raise SystemExit("no kernel package found behind linux-image-amd64")


def download(packages, directory):
    apt_get("download", *packages, cwd=directory)
    found = {}
    for name in os.listdir(directory):
        if name.endswith(".deb"):
            found[name.split("_", 1)[0]] = os.path.join(directory, name)
    return [found[package] for package in packages]


def unpack(deb, directory):
    subprocess.run(["dpkg-deb", "-x", deb, directory], check=True)


def decompress_kernel(vmlinuz, vmlinux):
    """The kernel image holds an XZ stream after its boot code; what it unpacks to is an ELF image
    that qemu boots through the PVH entry."""
    with open(vmlinuz, "rb") as file:
        data = file.read()
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        raise SystemExit("%s holds no XZ stream" % vmlinuz)
    decompressor = lzma.LZMADecompressor(format=lzma.FORMAT_XZ)
    with open(vmlinux, "wb") as file:
        file.write(decompressor.decompress(data[start:]))


def module_dependencies(path):
    """The modules a kernel module needs, from the `depends=` entry of its .modinfo section."""
    with open(path, "rb") as file:
        elf = file.read()
    section_headers, = struct.unpack_from("<Q", elf, 0x28)
    entry_size, count, names_index = struct.unpack_from("<HHH", elf, 0x3A)

    def section(index):
        _, _, _, _, offset, size = struct.unpack_from("<IIQQQQ", elf, section_headers + index * entry_size)
        return offset, size

    names_offset, _ = section(names_index)
    for index in range(count):
        name_at, = struct.unpack_from("<I", elf, section_headers + index * entry_size)
        name = elf[names_offset + name_at:elf.index(b"\0", names_offset + name_at)]
        if name == b".modinfo":
            offset, size = section(index)
            for entry in elf[offset:offset + size].split(b"\0"):
                if entry.startswith(b"depends="):
                    return [dependency for dependency in entry[8:].decode().split(",") if dependency]
    return []


def modules_in_load_order(kernel_tree, wanted):
    """Paths (under the kernel's module folder) of the wanted modules and all they need, each
    after what it needs."""
    by_name = {}
    for folder, _, files in os.walk(os.path.join(kernel_tree, "kernel")):
        for name in files:
            if name.endswith(".ko"):
                by_name[name[:-3].replace("-", "_")] = os.path.relpath(os.path.join(folder, name), kernel_tree)
    ordered = []

    def add(name):
        path = by_name[name.replace("-", "_")]
        if path in ordered:
            return
        for dependency in module_dependencies(os.path.join(kernel_tree, path)):
            add(dependency)
        ordered.append(path)

    for name in wanted:
        add(name)
    return ordered


def cpio(entries):
    """An uncompressed initramfs (cpio "newc"): entries of (path, mode, data or link target)."""
    out = io.BytesIO()

    def put(name, mode, data, number):
        name = name.encode() + b"\0"
        header = "070701" + "".join("%08X" % value for value in (
            number, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name), 0))
        out.write(header.encode() + name)
        out.write(b"\0" * (-(110 + len(name)) % 4))
        out.write(data)
        out.write(b"\0" * (-len(data) % 4))

    for number, (path, mode, data) in enumerate(entries, start=1):
        put(path, mode, data.encode() if isinstance(data, str) else data, number)
    put("TRAILER!!!", 0, b"", 0)
    return out.getvalue()


def make_initramfs(image, target):
    """The initramfs: busybox, the image's modules with their load order, and the init script as
    it is in this checkout (so a change to it needs no new image)."""
    entries = [(folder, stat.S_IFDIR | 0o755, b"") for folder in
               ("bin", "dev", "proc", "sys", "lower", "upper", "newroot", "modules")]
    with open(os.path.join(image, "busybox"), "rb") as file:
        entries.append(("bin/busybox", stat.S_IFREG | 0o755, file.read()))
    entries.append(("bin/sh", stat.S_IFLNK | 0o777, "busybox"))
    with open(os.path.join(HERE, "initramfs_init"), "rb") as file:
        entries.append(("init", stat.S_IFREG | 0o755, file.read()))
    for name in sorted(os.listdir(os.path.join(image, "modules"))):
        with open(os.path.join(image, "modules", name), "rb") as file:
            entries.append(("modules/" + name, stat.S_IFREG | 0o644, file.read()))
    with open(target, "wb") as file:
        file.write(cpio(entries))


def prepare(cache):
    """The folder of the prepared image in the cache, made if it is not there yet."""
    os.makedirs(cache, exist_ok=True)
    package, version = kernel_package()
    image = os.path.join(cache, version)
    if os.path.exists(os.path.join(image, READY)):
        return image
    log("preparing %s in %s" % (version, image))
    started = time.monotonic()
    shutil.rmtree(image, ignore_errors=True)
    os.makedirs(os.path.join(image, "modules"))
    with tempfile.TemporaryDirectory(dir=cache, prefix="unpack-") as work:
        debs = download([package, "busybox-static", "udev", "libsystemd-shared"], work)
        kernel = os.path.join(work, "kernel")
        unpack(debs[0], kernel)
        decompress_kernel(os.path.join(kernel, "boot", "vmlinuz-" + version), os.path.join(image, "vmlinux"))
        kernel_tree = os.path.join(kernel, "lib", "modules", version)
        load_order = []
        for path in modules_in_load_order(kernel_tree, MODULES):
            shutil.copy(os.path.join(kernel_tree, path), os.path.join(image, "modules"))
            load_order.append(os.path.basename(path))
        with open(os.path.join(image, "modules", "load-order"), "w") as file:
            file.write("\n".join(load_order) + "\n")
        busybox = os.path.join(work, "busybox")
        unpack(debs[1], busybox)
        shutil.copy(os.path.join(busybox, "bin", "busybox"), os.path.join(image, "busybox"))
        udev = os.path.join(image, "udev")
        for deb in debs[2:]:
            unpack(deb, udev)
    open(os.path.join(image, READY), "w").close()
    for other in os.listdir(cache):  # images of kernels the package lists no longer name
        if other != version and os.path.exists(os.path.join(cache, other, READY)):
            shutil.rmtree(os.path.join(cache, other), ignore_errors=True)
    log("ready after %.0f s" % (time.monotonic() - started))
    return image


if __name__ == "__main__":
    print(prepare(sys.argv[1]))
