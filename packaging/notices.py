#!/usr/bin/env python3
"""Writes the third-party notices of one kind of release file to standard
output: which parts of other projects the program carries, under which
licence, where the source of the very version that was used is, and the
licence texts and copyright files themselves, as this machine's packages
install them (/usr/share/common-licenses, /usr/share/doc/PACKAGE/copyright).

Usage: notices.py linux|deb|windows|web [ARCHITECTURE]
  linux    the static program for Linux; ARCHITECTURE x86_64 or aarch64
  deb      the Debian package (the C and C++ run-times as shared
           libraries); ARCHITECTURE amd64 or arm64
  windows  kalendrix.exe
  web      the site and the single-file page
"""
import os
import subprocess
import sys
import textwrap

LICENCES = "/usr/share/common-licenses"


def package(name):
    """(version, source package, source version) of an installed package,
    or None where it is not installed."""
    done = subprocess.run(
        ["dpkg-query", "-W", "-f=${Version}\t${source:Package}\t"
         "${source:Version}\t${db:Status-Status}", name],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    fields = done.stdout.split("\t")
    if done.returncode != 0 or len(fields) != 4 or fields[3] != "installed":
        return None
    return fields[:3]


def copyright_file(name):
    return os.path.realpath(f"/usr/share/doc/{name}/copyright")


def gcc_exception():
    """The GCC Runtime Library Exception, as GCC's copyright file holds it."""
    text = open(copyright_file("libstdc++6")).read()
    start = text.index("GCC RUNTIME LIBRARY EXCEPTION")
    last = "requirements of the license of GCC."
    end = text.index(last, start) + len(last)
    return text[start:end] + "\n"


# The components, each with the Debian packages whose files are linked in.
GLIBC = {
    "title": "The GNU C Library (glibc)",
    "licence": "GNU Lesser General Public License, version 2.1 or later "
               "(LGPL-2.1+); some of its files under other free licences, "
               "listed in its copyright file below",
    "texts": ["LGPL-2.1"],
    "upstream": "https://sourceware.org/glibc/",
}
GCC = {
    "title": "The GNU C++ library (libstdc++) and GCC's run-time library "
             "(libgcc)",
    "licence": "GNU General Public License, version 3 or later (GPL-3+), "
               "with the GCC Runtime Library Exception, version 3.1, which "
               "lets a program compiled by GCC carry them under terms of "
               "its own choice",
    "texts": ["GPL-3", "GCC Runtime Library Exception"],
    "upstream": "https://gcc.gnu.org/",
}
MINGW_CXX = "x86_64-w64-mingw32-g++-posix"
MINGW = {
    "title": "The mingw-w64 run-time (the C run-time start-up, the Windows "
             "API import libraries, winpthreads)",
    "licence": "the Zope Public License 2.1 and other permissive licences, "
               "and public domain, as its copyright file below lists them",
    "texts": [],
    "upstream": "https://www.mingw-w64.org/",
}
EMSCRIPTEN = {
    "title": "Emscripten's run-time (its JavaScript glue, its C library "
             "from musl, libc++ and libc++abi, compiler-rt, emmalloc)",
    "licence": "the MIT licence and the University of Illinois/NCSA "
               "licence (libc++, libc++abi and compiler-rt also under the "
               "Apache License 2.0 with LLVM exceptions), as its copyright "
               "file below lists them",
    "texts": [],
    "upstream": "https://emscripten.org/",
}
FONT = {
    "title": "The 9x16 VGA font of the Oldschool PC Font Pack "
             "(site/vga9x16.woff2, and inside kalendrix.html)",
    "licence": "Creative Commons Attribution-ShareAlike 4.0 International "
               "(CC BY-SA 4.0); converted to WOFF2 unchanged otherwise",
    "texts": [],
    "upstream": "https://int10h.org/oldschool-pc-fonts/",
}

GLIBC_RELINK = """\
What the LGPL asks of a static program, and how to relink it: the static
programs carry glibc's code linked in. Section 6 of the LGPL lets them be
given out so, provided that you may change the library and link the
program again with the changed library. Everything needed is here:

  - the program's complete source, of the same commit, is the release's
    kalendrix-{version}.tar.gz, and it builds the same bytes again (the
    release's SHA256SUMS and buildinfo file let you check that);
  - glibc's source of the very version linked in is named above;
  - to link the program with a changed glibc, build that glibc, then in the
    unpacked source of Kalendrix:

        cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_TESTS=OFF \\
          -DKALENDRIX_STATIC_RUNTIME=OFF \\
          -DCMAKE_EXE_LINKER_FLAGS="-static-pie -B/path/to/your/glibc/lib -L/path/to/your/glibc/lib" \\
          -DCMAKE_CXX_FLAGS="-isystem /path/to/your/glibc/include"
        cmake --build build --target kalendrix

    (-B and -L make the linker take the start-up files and libc.a from your
    build; for aarch64 add -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake).
"""

# What each kind of file carries: per component, where it comes from (the
# library files that its compiler links in, whose Debian packages are looked
# up, or the packages by name) and the package whose copyright file it has.
# The Linux programs' compiler depends on the architecture; "CXX" stands for
# it.
LINUX_COMPONENTS = [
    (GLIBC, [("CXX", "libc.a")], "libc6"),
    (GCC, [("CXX", "libstdc++.a"), ("CXX", "libgcc.a")], "libstdc++6"),
]
EDITIONS = {
    "linux": {
        "what": "the static program for Linux",
        "own": "the file copyright beside this one",
        "components": LINUX_COMPONENTS,
        "relink": True,
    },
    "deb": {
        "what": "the Debian package's program",
        "note": "It uses the C and C++ run-times as Debian's shared "
                "libraries, and carries of them only their start-up code, "
                "what their headers compile into it and small helpers of "
                "libgcc.",
        "own": "the file copyright beside this one",
        "components": LINUX_COMPONENTS,
        "relink": False,
    },
    "windows": {
        "what": "kalendrix.exe, which is linked statically",
        "own": "README.txt",
        "components": [
            (MINGW, [(MINGW_CXX, "libmingw32.a"),
                     (MINGW_CXX, "libwinpthread.a")], "mingw-w64-common"),
            (GCC, [(MINGW_CXX, "libstdc++.a"), (MINGW_CXX, "libgcc.a")],
             "gcc-mingw-w64-base"),
        ],
        "relink": False,
    },
    "web": {
        "what": "the web page (site/) and the single-file page "
                "(kalendrix.html)",
        "own": "README.txt",
        "components": [
            (EMSCRIPTEN, ["emscripten"], "emscripten"),
            (FONT, ["fonts-pc"], "fonts-pc"),
        ],
        "relink": False,
    },
}
# The compilers of the Linux programs, by architecture (by these names on
# the machine of that architecture too).
CXX = {"x86_64": "x86_64-linux-gnu-g++", "amd64": "x86_64-linux-gnu-g++",
       "aarch64": "aarch64-linux-gnu-g++",
       "arm64": "aarch64-linux-gnu-g++"}


def owners(sources, architecture):
    """The Debian packages of the sources: names as they are; (compiler,
    library) pairs by the package that holds the file the compiler links."""
    names = []
    for source in sources:
        if isinstance(source, str):
            names.append(source)
            continue
        compiler, library = source
        if compiler == "CXX":
            compiler = CXX.get(architecture or "x86_64")
        path = subprocess.run([compiler, f"-print-file-name={library}"],
                              stdout=subprocess.PIPE, text=True).stdout.strip()
        done = subprocess.run(["dpkg", "-S", os.path.realpath(path)],
                              stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
        if done.returncode != 0:
            sys.exit(f"notices.py: no package holds {path}, the {library} "
                     f"of {compiler}")
        names.append(done.stdout.split(":", 1)[0])
    return list(dict.fromkeys(names))


def wrap(text, indent="    "):
    return textwrap.fill(text, 76, initial_indent=indent,
                         subsequent_indent=indent)


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in EDITIONS:
        sys.exit(__doc__.strip())
    edition = EDITIONS[sys.argv[1]]
    architecture = sys.argv[2] if len(sys.argv) == 3 else None
    version = os.environ.get("KALENDRIX_VERSION", "")
    out = ["Third-party notices", "===================", "",
           wrap(f"These are the parts of other projects that "
                f"{edition['what']} carries, under their own licences. "
                + (edition["note"] + " " if "note" in edition else "") +
                f"Kalendrix's own terms are in {edition['own']}.", ""), ""]
    texts = []
    copyrights = []
    for number, (component, packages, doc) in enumerate(
            edition["components"], 1):
        out += [f"{number}. {component['title']}", ""]
        out += [wrap("Licence: " + component["licence"] + "."), ""]
        packages = owners(packages, architecture)
        found = [(name, package(name)) for name in packages]
        found = [(name, info) for name, info in found if info]
        if not found:
            sys.exit(f"notices.py: none of {', '.join(packages)} is "
                     "installed")
        out.append("    Built with, and its source:")
        for name, (pversion, source, sversion) in found:
            out.append(f"      Debian's {name} {pversion}, from the source "
                       f"package {source} {sversion}:")
            out.append(f"        apt-get source {source}={sversion}")
            bare = sversion.split(":", 1)[-1]
            out.append(f"        https://snapshot.debian.org/package/"
                       f"{source}/{bare}/")
        out.append(f"    Upstream: {component['upstream']}")
        out.append("")
        for text in component["texts"]:
            if text not in texts:
                texts.append(text)
        path = copyright_file(doc)
        if path not in [p for _, p in copyrights]:
            copyrights.append((doc, path))
    if edition["relink"]:
        out += [GLIBC_RELINK.format(version=version or "VERSION"), ""]
    for text in texts:
        out += ["", "=" * 76, f"The licence text: {text}", "=" * 76, ""]
        if text == "GCC Runtime Library Exception":
            out.append(gcc_exception())
        else:
            out.append(open(os.path.join(LICENCES, text)).read())
    for doc, path in copyrights:
        out += ["", "=" * 76, f"The copyright file of Debian's {doc} "
                f"({path})", "=" * 76, "", open(path).read()]
    sys.stdout.write("\n".join(out).rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
