#!/usr/bin/env python3
"""Prints the Depends of the Debian package that holds PROGRAM, from what
the program itself asks of its shared libraries:

  libc6 (>= V)        V the newest GLIBC_V symbol version it needs
  libstdc++6 (>= V)   where it needs libstdc++.so.6: V the first release of
                      libstdc++6 with the newest GLIBCXX_ and CXXABI_
                      versions it needs
  libgcc-s1 (>= V)    likewise for libgcc_s.so.1 and its GCC_ versions

The first releases come from the symbols files that Debian's libstdc++6 and
libgcc-s1 install (lines "GLIBCXX_3.4.29@GLIBCXX_3.4.29 11"): the versions
of a library's symbols are the same on every architecture, so that the
packages of every architecture get the same Depends from the same needs,
where dpkg-shlibdeps knows a cross build's libraries only by their shlibs
files, which name no symbol versions.

Usage: deb_depends.py [--symbols DIR] PROGRAM
"""
import argparse
import glob
import os
import re
import subprocess
import sys

LIBRARIES = {  # soname: (package, prefix of its symbol versions)
    "libc.so.6": ("libc6", "GLIBC_"),
    "libm.so.6": ("libc6", "GLIBC_"),
    "libstdc++.so.6": ("libstdc++6", ("GLIBCXX_", "CXXABI_")),
    "libgcc_s.so.1": ("libgcc-s1", "GCC_"),
}


def version_key(text):
    return [int(part) if part.isdigit() else part
            for part in re.findall(r"\d+|[A-Za-z]+", text)]


def needs(program):
    """The sonames the program needs and the symbol versions it needs of
    each, as readelf shows them."""
    dynamic = subprocess.run(["readelf", "-d", "-W", program], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    sonames = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    versions = subprocess.run(["readelf", "-V", "-W", program], check=True,
                              stdout=subprocess.PIPE, text=True).stdout
    wanted = {soname: set() for soname in sonames}
    current = None
    for line in versions.splitlines():
        match = re.search(r"File: (\S+)\s+Cnt:", line)
        if match:
            current = match.group(1)
            continue
        match = re.search(r"Name: (\S+)\s+Flags:", line)
        if match and current in wanted:
            wanted[current].add(match.group(1))
    return wanted


def first_releases(symbols_dir, package):
    """Symbol version -> the first version of PACKAGE that has it, from the
    package's symbols file on this machine."""
    paths = sorted(glob.glob(os.path.join(symbols_dir, f"{package}:*.symbols"))
                   + glob.glob(os.path.join(symbols_dir, f"{package}.symbols")))
    if not paths:
        sys.exit(f"deb_depends.py: no symbols file of {package} in "
                 f"{symbols_dir}")
    releases = {}
    with open(paths[0]) as symbols:
        for line in symbols:
            match = re.match(r"\s+(\S+)@(\S+)\s+(\S+)", line)
            if match and match.group(1) == match.group(2):
                releases[match.group(1)] = match.group(3)
    return releases


def depends(program, symbols_dir):
    minimum = {}
    for soname, versions in needs(program).items():
        if soname.startswith("ld-linux"):
            soname = "libc.so.6"
        if soname not in LIBRARIES:
            sys.exit(f"deb_depends.py: {program} needs {soname}, which has "
                     "no package here")
        package, prefixes = LIBRARIES[soname]
        versions = {v for v in versions if v.startswith(prefixes)}
        if package == "libc6":
            # glibc's symbol versions are its release numbers.
            floors = [v[len("GLIBC_"):] for v in versions]
        else:
            releases = first_releases(symbols_dir, package)
            missing = sorted(v for v in versions if v not in releases)
            if missing:
                sys.exit(f"deb_depends.py: {package}'s symbols file does not "
                         f"know {', '.join(missing)}")
            floors = [releases[v] for v in versions]
        floors += [minimum[package]] if package in minimum else []
        minimum[package] = max(floors, key=version_key) if floors else None
    return ", ".join(f"{package} (>= {floor})" if floor else package
                     for package, floor in sorted(minimum.items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--symbols", default="/var/lib/dpkg/info")
    parser.add_argument("program")
    args = parser.parse_args()
    print(depends(args.program, args.symbols))


if __name__ == "__main__":
    main()
