"""The two forms of the library's resources agree: the resource note in libztk2.so (what tarq
reads here) and the resource script the Windows build compiles, put through an independent
resource compiler (MinGW's windres)."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import tarq_harness as tarq

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(tarq.TARQ)))
LIBRARY = os.path.join(BUILD, "bin", "libztk2.so")
SCRIPT = os.path.join(BUILD, "src", "resources", "ztk2.rc")
WINDRES = shutil.which("x86_64-w64-mingw32-windres")

PT_NOTE = 4
NOTE_TYPE = 0x5253


def note_resources(path):
    """{(type, id): bytes} from the ZTK2 resource notes of an ELF file's PT_NOTE segments."""
    with open(path, "rb") as f:
        elf = f.read()
    assert elf[:4] == b"\x7fELF" and elf[4] == 2, "a 64-bit ELF file"
    phoff, = struct.unpack_from("<Q", elf, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
    found = {}
    for index in range(phnum):
        p_type, _, p_offset, _, _, p_filesz, _, p_align = struct.unpack_from("<IIQQQQQQ", elf, phoff + index * phentsize)
        if p_type != PT_NOTE:
            continue
        align = 8 if p_align == 8 else 4
        at, end = p_offset, p_offset + p_filesz
        while at + 12 <= end:
            namesz, descsz, kind = struct.unpack_from("<III", elf, at)
            name_at = at + 12
            desc_at = name_at + (namesz + align - 1) // align * align
            if kind == NOTE_TYPE and elf[name_at:name_at + namesz] == b"ZTK2\0":
                count, _ = struct.unpack_from("<II", elf, desc_at)
                for entry in range(count):
                    entry_at = desc_at + 8 + 32 * entry
                    offset, size, type_id, number = struct.unpack_from("<iIII", elf, entry_at)
                    type_name = elf[entry_at + 16:entry_at + 32].rstrip(b"\0").decode("ascii")
                    key = (type_id or type_name, number)
                    assert key not in found, f"{key} twice"
                    found[key] = elf[entry_at + offset:entry_at + offset + size]
            at = desc_at + (descsz + align - 1) // align * align
    return found


def res_resources(path):
    """{(type, id): bytes} from a compiled .res file."""
    with open(path, "rb") as f:
        res = f.read()

    def name_or_number(at):
        if struct.unpack_from("<H", res, at)[0] == 0xFFFF:
            return struct.unpack_from("<H", res, at + 2)[0], at + 4
        end = at
        while struct.unpack_from("<H", res, end)[0]:
            end += 2
        return res[at:end].decode("utf-16-le"), end + 2

    found, at = {}, 0
    while at < len(res):
        data_size, header_size = struct.unpack_from("<II", res, at)
        kind, after = name_or_number(at + 8)
        number, _ = name_or_number(after)
        data = res[at + header_size:at + header_size + data_size]
        if data_size or kind != 0:  # the empty first entry marks a 32-bit .res file
            found[(kind, number)] = data
        at = (at + header_size + data_size + 3) & ~3
    return found


@tarq.skip_under_wine("the resource note is libztk2.so's, of the POSIX build; under Wine ztk2.dll carries the "
                      "compiled script itself, which Tarq64.exe reads its operations and menus from (test_wine, "
                      "test_menus); this test on Linux covers the note")
class ResourceForms(unittest.TestCase):
    @unittest.skipUnless(WINDRES, "x86_64-w64-mingw32-windres is not installed (scripts/setup installs it)")
    def test_the_note_and_the_compiled_script_hold_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as scratch:
            compiled = os.path.join(scratch, "ztk2.res")
            subprocess.run([WINDRES, "--preprocessor=cpp", "-i", SCRIPT, "-O", "res", "-o", compiled], check=True)
            windows = res_resources(compiled)
        posix = note_resources(LIBRARY)
        self.assertEqual(sorted(map(str, posix)), sorted(map(str, windows)))
        for key, data in windows.items():
            with self.subTest(resource=key):
                self.assertEqual(posix[key], data)

    def test_the_note_holds_every_resource_once(self):
        posix = note_resources(LIBRARY)
        self.assertEqual(set(posix), {("STR#", 1100), ("STR#", 1102), ("ZEPC", 1100), (4, 100), (4, 101), (4, 102),
                                      ("ZEPM", 1100), ("ZEPS", 1100), ("ZEPH", 100), (5, 1100)})
        self.assertEqual(len(posix[("ZEPC", 1100)]), 311)


if __name__ == "__main__":
    unittest.main()
