#!/usr/bin/env python3
"""kalendrix.exe as a Windows program, read from its file:

  exe_check.py resources --exe EXE --prefix PREFIX
      its version resource gives the version that --version prints (under
      Wine), in the strings and in the fixed numbers; its manifest runs it
      as the invoker and names Windows 10 and 11; its icon has 16, 32 and
      48 pixel images; no debug section is left and the header carries no
      link time.
  exe_check.py reproducible --source DIR --work DIR
      two clean Release builds of the source, in two build trees, are the
      same bytes.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys

RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 14, 16, 24


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "no PE header"
        (self.machine, count, self.timestamp, _, _, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        table = pe + 24 + optional_size
        self.sections = []
        for i in range(count):
            name, vsize, rva, raw_size, raw = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("latin-1"),
                                  rva, vsize, raw, raw_size))

    def at_rva(self, rva, size):
        for _, start, vsize, raw, raw_size in self.sections:
            if start <= rva < start + max(vsize, raw_size):
                offset = raw + rva - start
                return self.data[offset:offset + size]
        raise KeyError(rva)

    def resources(self):
        """{(type, name): data} of the first language of each resource."""
        rsrc = [s for s in self.sections if s[0] == ".rsrc"]
        if not rsrc:
            return {}
        _, base_rva, _, base, _ = rsrc[0]

        def entries(offset):
            named, ids = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from(
                    "<II", self.data, base + offset + 16 + 8 * i)
                yield key, target

        found = {}
        for rtype, types in entries(0):
            for name, names in entries(types & 0x7FFFFFFF):
                for _, leaf in entries(names & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data,
                                                   base + leaf)
                    found[(rtype, name)] = self.at_rva(rva, size)
                    break
        return found


def check_resources(args):
    failures = []
    with open(args.exe, "rb") as f:
        pe = Pe(f.read())
    names = [s[0] for s in pe.sections]
    left = [n for n in names if n.startswith((".debug", "/"))]
    if left:
        failures.append(f"debug sections left: {left}")
    if pe.timestamp != 0:
        failures.append(f"link time in the header: {pe.timestamp:#x}")
    resources = pe.resources()
    env = dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix),
               WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    printed = subprocess.run(["wine", args.exe, "--version"], env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             timeout=120).stdout.decode()
    # A snapshot's version carries a suffix after the release numbers
    # (1.0.0~git12.gabc...); the resource's texts hold the whole version and
    # its fixed numbers the release's three.
    match = re.fullmatch(r"kalendrix ((\d+)\.(\d+)\.(\d+)\S*)\r\n", printed)
    if not match:
        failures.append(f"--version printed {printed!r}")
        return failures
    version = match.group(1)
    numbers = [int(n) for n in match.groups()[1:]]

    blob = next((d for (t, _), d in resources.items() if t == RT_VERSION), None)
    if blob is None:
        failures.append("no version resource")
    else:
        text = blob.decode("utf-16-le", "replace")
        for key in ("FileVersion", "ProductVersion"):
            value = re.search(key + r"\x00+([^\x00]*)", text)
            if not value or value.group(1) != version:
                failures.append(f"{key} {value and value.group(1)!r}, "
                                f"--version {version}")
        fixed = blob.find(struct.pack("<I", 0xFEEF04BD))
        if fixed < 0:
            failures.append("no fixed version numbers")
        else:
            file_ms, file_ls = struct.unpack_from("<II", blob, fixed + 8)
            got = [file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16]
            if got != numbers:
                failures.append(f"fixed file version {got}, --version "
                                f"{numbers}")

    manifest = resources.get((RT_MANIFEST, 1))
    if manifest is None:
        failures.append("no manifest (RT_MANIFEST 1)")
    else:
        text = manifest.decode("utf-8")
        for wanted in ('level="asInvoker"',
                       "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
            if wanted not in text:
                failures.append(f"the manifest lacks {wanted}")
        for claim in ("dpiAware", "dpiAwareness", "activeCodePage"):
            if claim in text:
                failures.append(f"the manifest claims {claim}")

    group = next((d for (t, _), d in resources.items() if t == RT_GROUP_ICON),
                 None)
    if group is None:
        failures.append("no icon")
    else:
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = sorted((group[6 + 14 * i] or 256) for i in range(count))
        if sizes != [16, 32, 48]:
            failures.append(f"icon sizes {sizes}")
    return failures


def check_reproducible(args):
    toolchain = os.path.join(args.source, "cmake", "mingw-w64.cmake")

    def build(tree):
        shutil.rmtree(tree, ignore_errors=True)
        subprocess.run(["cmake", "-S", args.source, "-B", tree,
                        f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
                        "-DCMAKE_BUILD_TYPE=Release", "-DKALENDRIX_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL, timeout=300)
        subprocess.run(["cmake", "--build", tree, "--target", "kalendrix",
                        "-j", str(os.cpu_count() or 2)], check=True,
                       stdout=subprocess.DEVNULL, timeout=600)
        with open(os.path.join(tree, "kalendrix.exe"), "rb") as f:
            return f.read()

    trees = [os.path.join(args.work, name) for name in ("first", "second")]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        first, second = pool.map(build, trees)
    if first != second:
        at = next(i for i, (a, b) in enumerate(zip(first, second)) if a != b)
        return [f"two builds differ, first at byte {at}"]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=("resources", "reproducible"))
    parser.add_argument("--exe")
    parser.add_argument("--prefix")
    parser.add_argument("--source")
    parser.add_argument("--work")
    args = parser.parse_args()
    if args.check == "resources":
        failures = check_resources(args)
    else:
        os.makedirs(args.work, exist_ok=True)
        failures = check_reproducible(args)
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print(f"exe check ({args.check}): passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
