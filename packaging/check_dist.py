#!/usr/bin/env python3
"""Checks the release files that packaging/dist.sh made:

  - SHA256SUMS lists exactly the eight files (the buildinfo file among
    them), and sha256sum -c passes; where SHA256SUMS.asc is there, gpg
    verifies it (with the keys of GNUPGHOME);
  - every archive holds exactly its members, with a release's modes and
    owners and the commit's time stamp; the Windows README.txt has CR LF
    line ends; the source is the commit's tree;
  - every version is the commit's: file names, --version, the packages,
    the exe's resource (flagged pre-release for a snapshot), the page's
    footer and its service worker's cache;
  - each binary archive's README.txt names its version, says what changed
    (NEWS.md's section) and points at no file the archive lacks; its
    third-party notices hold the licence texts of what is linked in;
  - the static Linux programs are position-independent (static-pie) with
    no interpreter and no shared library;
    the x86-64 one, alone in an empty root (chroot, as root), and the
    aarch64 one, under qemu-aarch64-static in such a root, write the
    native build's bytes and end with its exit status on the generated
    batch inputs, with a locale named in the environment that the root
    does not hold;
  - both Debian packages have their fields and the same entries, their
    programs say the version, their Depends are the same and no lower than
    the symbol versions their programs need (by the libraries' symbols
    files), and lintian finds no error;
  - the exe needs no DLL beyond Windows' own and has no link time stamp;
  - no binary holds the build path.

Usage: check_dist.py --dist DIR --native PROGRAM --source DIR --work DIR
"""
import argparse
import concurrent.futures
import gzip
import hashlib
import io
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

# The modules it imports from the source tree leave no compiled copies
# there.
sys.dont_write_bytecode = True
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


def git(source, *arguments):
    return subprocess.run(["git", "-C", source] + list(arguments), check=True,
                          stdout=subprocess.PIPE).stdout


def elf_segments(data):
    """The machine and the program header types of a 64-bit ELF file."""
    if data[:4] != b"\x7fELF" or data[4] != 2:
        return None, []
    machine, = struct.unpack_from("<H", data, 18)
    offset, = struct.unpack_from("<Q", data, 32)
    size, count = struct.unpack_from("<HH", data, 54)
    types = [struct.unpack_from("<I", data, offset + i * size)[0]
             for i in range(count)]
    return machine, types


def batch_inputs(source):
    """The Windows parity test's inputs and a long generated session."""
    sys.path.insert(0, os.path.join(source, "tests", "editions", "windows"))
    import batch_parity
    # --version is checked against the release's version on its own: the
    # native build may be of a work tree with changes, or of another commit.
    cases = [(name, data, env, arguments)
             for name, data, env, arguments in batch_parity.generated_inputs()
             if "--version" not in arguments]
    long_run = subprocess.run(
        [sys.executable, os.path.join(source, "bench", "batch",
                                      "make_input.py"), "20000", "7"],
        check=True, stdout=subprocess.PIPE).stdout
    cases.append(("20000 generated computations", long_run, {}, []))
    return cases


def run(command, data, env):
    # A locale that no empty root holds, and no terminal: a static program
    # that loaded locale files or asked for a terminal would differ.
    full_env = {"PATH": "/", "LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}
    full_env.update(env)
    command = [shutil.which(command[0]) or command[0]] + command[1:]
    done = subprocess.run(command, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, env=full_env, timeout=300)
    return done.returncode, done.stdout


def compare_batch(label, command, native, cases):
    def both(case):
        name, data, env, arguments = case
        return (name, run([native] + arguments, data, env),
                run(command + arguments, data, env))

    workers = max(2, min(16, os.cpu_count() or 2))
    differing = 0
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for name, expected, got in pool.map(both, cases):
            if expected != got:
                differing += 1
                check(False, f"{label}: {name}: status {got[0]}, "
                             f"{len(got[1])} bytes; the native build: "
                             f"status {expected[0]}, {len(expected[1])} bytes")
    print(f"{label}: {len(cases) - differing} of {len(cases)} batch inputs "
          "give the native build's bytes")


def empty_root(work, files):
    """A folder holding only the given files (name: source path)."""
    root = tempfile.mkdtemp(dir=work, prefix="empty-root-")
    for name, path in files.items():
        shutil.copy(path, os.path.join(root, name))
        os.chmod(os.path.join(root, name), 0o755)
    return root


def can_chroot(root, program):
    if os.geteuid() != 0:
        return "not root"
    done = subprocess.run(["chroot", root] + program + ["--version"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0 and b"Operation not permitted" in done.stderr:
        return "chroot is not permitted here"
    return None


def tar_members(path):
    with tarfile.open(path) as archive:
        return {member.name: member for member in archive.getmembers()}, \
            {member.name: archive.extractfile(member).read()
             for member in archive.getmembers() if member.isfile()}


def check_tar_stamps(label, members, epoch, file_mode=0o644):
    stamped = []
    for name, member in members.items():
        mode = 0o755 if member.isdir() else file_mode
        if name.endswith("/kalendrix"):
            mode = 0o755
        if member.mtime != epoch:
            stamped.append(name)
        check((member.uid, member.gid) == (0, 0) and member.uname in ("", "root")
              and member.gname in ("", "root"),
              f"{label}: {name} is owned by {member.uid}:{member.gid} "
              f"({member.uname}:{member.gname})")
        if file_mode is not None:
            check(stat.S_IMODE(member.mode) == mode,
                  f"{label}: {name} has mode {stat.S_IMODE(member.mode):o}")
    check(not stamped, f"{label}: {len(stamped)} members, {stamped[:1]} "
          f"among them, are not stamped with the commit's time {epoch}")


def zip_members(label, path, epoch, programs):
    stamp = time.gmtime(epoch)[:5] + (time.gmtime(epoch)[5] // 2 * 2,)
    with zipfile.ZipFile(path) as archive:
        check(archive.testzip() is None, f"{label}: a member fails its CRC")
        contents = {}
        stamped = []
        for info in archive.infolist():
            mode = info.external_attr >> 16
            expected = 0o755 if info.is_dir() or info.filename in programs \
                else 0o644
            check(stat.S_IMODE(mode) == expected,
                  f"{label}: {info.filename} has mode {stat.S_IMODE(mode):o}")
            if info.date_time != stamp:
                stamped.append(info.filename)
            check(info.extra == b"", f"{label}: {info.filename} has extra "
                  "fields")
            if not info.is_dir():
                contents[info.filename] = archive.read(info)
        check(not stamped, f"{label}: {len(stamped)} members, {stamped[:1]} "
              f"among them, are not stamped {stamp}")
        names = [info.filename for info in archive.infolist()]
        check(names == sorted(names), f"{label}: members not sorted")
        return set(names), contents


NOTICES = "THIRD-PARTY-NOTICES.txt"
DEB_ENTRIES = [
    "./", "./usr/", "./usr/bin/", "./usr/bin/kalendrix", "./usr/share/",
    "./usr/share/doc/", "./usr/share/doc/kalendrix/",
    "./usr/share/doc/kalendrix/NEWS.md.gz",
    "./usr/share/doc/kalendrix/THIRD-PARTY-NOTICES.gz",
    "./usr/share/doc/kalendrix/changelog.Debian.gz",
    "./usr/share/doc/kalendrix/copyright", "./usr/share/lintian/",
    "./usr/share/lintian/overrides/",
    "./usr/share/lintian/overrides/kalendrix", "./usr/share/man/",
    "./usr/share/man/man1/", "./usr/share/man/man1/kalendrix.1.gz"]
# Names a README may use that are not files of its archive: the release's
# other files, and the files of the examples.
README_NAMES_ELSEWHERE = {"SHA256SUMS", "SHA256SUMS.asc", "dates.txt",
                          "spans.txt", "dates-cr.txt"}


def is_release(version):
    return re.fullmatch(r"[0-9]+(\.[0-9]+)*", version) is not None


def check_readme(label, contents, folder, version, news, phrases):
    """README.txt names the version, carries NEWS.md's section for it (or
    says that it is a snapshot), holds the phrases, and names no file that
    the archive lacks (nor any link or picture)."""
    data = contents.get(f"{folder}/README.txt", b"")
    text = data.decode("utf-8", "replace").replace("\r\n", "\n")
    check(f"Version {version}." in text, f"{label}: README.txt does not "
          f"name version {version}")
    section = re.search(rf"^## {re.escape(version)}\n(.*?)(?=^## |\Z)",
                        news, re.M | re.S)
    if is_release(version):
        check(section and section.group(1).strip() in text,
              f"{label}: README.txt lacks NEWS.md's section for {version}")
    else:
        check(f"snapshot of the development, {version}, not a release" in
              " ".join(text.split()), f"{label}: README.txt does not say "
              "that it is a snapshot")
    flat = " ".join(text.split())
    for phrase in phrases:
        check(" ".join(phrase.split()) in flat,
              f"{label}: README.txt lacks {phrase!r}")
    # The notes of NEWS.md speak of every edition; the rest of the README
    # of its archive.
    for notes in re.findall(r"^## \S+\n(.*?)(?=^## |\Z)", news,
                            re.M | re.S):
        text = text.replace(notes.strip(), "")
    check("](" not in text and "docs/" not in text,
          f"{label}: README.txt has a link or a picture")
    members = {name[len(folder) + 1:] for name in contents}
    for named in set(re.findall(
            r"(?<![\w./-])((?:site/)?[\w-]+\.(?:txt|1|html|woff2|exe|md|asc|"
            r"js|wasm|tar\.gz|zip|deb|buildinfo))(?![\w])", text)):
        if named in README_NAMES_ELSEWHERE or named.startswith(
                f"kalendrix-{version}") or named.startswith("kalendrix_"):
            continue
        check(named in members or named.split("/")[-1] in members or
              f"site/{named}" in members,
              f"{label}: README.txt names {named}, which the archive lacks")


def check_notices(label, data, phrases):
    text = data.decode("utf-8", "replace")
    for phrase in phrases:
        check(phrase in text, f"{label}: the third-party notices lack "
              f"{phrase!r}")


def check_depends(label, program, depends):
    """Each shared library the program needs is in Depends, with a version
    no lower than the first of its package to have every symbol version
    the program asks of it (by the symbols files of the libraries'
    packages on this machine, and glibc's versions by their numbers)."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import deb_depends
    floors = dict(re.findall(r"([a-z0-9.+-]+) \(>= ([^)]+)\)", depends))
    for soname, versions in deb_depends.needs(program).items():
        if soname.startswith("ld-linux"):
            soname = "libc.so.6"
        package, prefixes = deb_depends.LIBRARIES.get(soname, (soname, "-"))
        if not check(package in floors, f"{label}: Depends ({depends}) "
                     f"has no version of {package}, for {soname}"):
            continue
        releases = {} if package == "libc6" else \
            deb_depends.first_releases("/var/lib/dpkg/info", package)
        for needed in sorted(v for v in versions if v.startswith(prefixes)):
            first = needed.split("_", 1)[1] if package == "libc6" \
                else releases.get(needed, "unknown")
            check(subprocess.run(["dpkg", "--compare-versions",
                                  floors[package], "ge", first]).returncode
                  == 0, f"{label}: Depends has {package} (>= "
                  f"{floors[package]}), the program needs {needed} of it, "
                  f"first in {first}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--dist", "--native", "--source", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    work = os.path.abspath(args.work)
    dist = os.path.abspath(args.dist)
    cmake = git(source, "show", "HEAD:CMakeLists.txt").decode()
    version = subprocess.run(
        ["sh", os.path.join(source, "packaging", "version.sh"), "--commit",
         source], check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    epoch = int(git(source, "log", "-1", "--format=%ct", "HEAD"))
    name = f"kalendrix-{version}"
    linux = {arch: f"{name}-linux-{arch}" for arch in ("x86_64", "aarch64")}
    revision = "1"
    if is_release(version):
        revision = re.match(r"kalendrix \([^)]*-([^)-]+)\)", git(
            source, "show", "HEAD:debian/changelog").decode()).group(1)
    debs = {arch: f"kalendrix_{version}-{revision}_{arch}.deb"
            for arch in ("amd64", "arm64")}
    files = [f"{linux['x86_64']}.tar.gz", f"{linux['aarch64']}.tar.gz",
             debs["amd64"], debs["arm64"], f"{name}-windows-x64.zip",
             f"{name}-web.zip", f"{name}.tar.gz", f"{name}.buildinfo"]
    news = git(source, "show", "HEAD:NEWS.md").decode()
    scratch = tempfile.mkdtemp(prefix="check-dist-")
    try:
        # The sums.
        signed = os.path.exists(os.path.join(dist, "SHA256SUMS.asc"))
        check(sorted(os.listdir(dist)) == sorted(
            files + ["SHA256SUMS"] + (["SHA256SUMS.asc"] if signed else [])),
              f"{dist} holds {sorted(os.listdir(dist))}")
        if signed:
            done = subprocess.run(["gpg", "--batch", "--verify",
                                   "SHA256SUMS.asc", "SHA256SUMS"], cwd=dist,
                                  stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            check(done.returncode == 0 and "Good signature" in done.stdout,
                  f"gpg does not verify SHA256SUMS.asc: {done.stdout}")
        buildinfo = open(os.path.join(dist, f"{name}.buildinfo")).read()
        commit = git(source, "rev-parse", "HEAD").decode().strip()
        check(f"Kalendrix {version}\n" in buildinfo and commit in buildinfo
              and re.search(r"^  g\+\+-12 \S+$", buildinfo, re.M),
              f"{name}.buildinfo names no version, commit or compiler")
        listed = [line.split("  ", 1)[1] for line in
                  open(os.path.join(dist, "SHA256SUMS")).read().splitlines()]
        check(sorted(listed) == sorted(files), f"SHA256SUMS lists {listed}")
        check(subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"],
                             cwd=dist).returncode == 0, "sha256sum -c fails")

        binaries = {}
        # The manual page with the version in its title line.
        page = re.sub(rb'^(\.TH [^\n]*)"kalendrix [^"]*"',
                      rb'\1"kalendrix ' + version.encode() + b'"',
                      git(source, "show", "HEAD:kalendrix.1"), count=1)
        copyright = git(source, "show", "HEAD:debian/copyright")

        # The static Linux programs and what their tarballs hold.
        machines = {"x86_64": 62, "aarch64": 183}
        for arch, folder in linux.items():
            label = folder + ".tar.gz"
            members, contents = tar_members(os.path.join(dist, label))
            check(set(members) == {folder} | {
                f"{folder}/{f}" for f in ("kalendrix", "kalendrix.1",
                                          "README.txt", "copyright",
                                          NOTICES)},
                  f"{label} holds {sorted(members)}")
            check_tar_stamps(label, members, epoch)
            check(contents.get(f"{folder}/kalendrix.1") == page and
                  contents.get(f"{folder}/copyright") == copyright,
                  f"{label}: kalendrix.1 (with its version) or copyright "
                  "is not the commit's")
            check_readme(label, contents, folder, version, news,
                         [f"{folder}.tar.gz", "kalendrix --version",
                          "tr '\\n' '\\r'"])
            check_notices(label, contents.get(f"{folder}/{NOTICES}", b""),
                          ["GNU LESSER GENERAL PUBLIC LICENSE",
                           "GNU GENERAL PUBLIC LICENSE",
                           "GCC RUNTIME LIBRARY EXCEPTION",
                           "apt-get source glibc=" if arch == "x86_64" else
                           "apt-get source cross-toolchain-base=",
                           "relink", f"kalendrix-{version}.tar.gz"])
            program = contents.get(f"{folder}/kalendrix", b"")
            binaries[label] = program
            machine, segments = elf_segments(program)
            check(machine == machines[arch], f"{label}: ELF machine {machine}")
            check(program[16:18] == b"\x03\x00" and 3 not in segments,
                  f"{label}: the program is not position-independent "
                  "(static-pie) or has an interpreter")
            path = os.path.join(scratch, arch)
            with open(path, "wb") as out:
                out.write(program)
            check("NEEDED" not in subprocess.run(
                ["readelf", "-d", path], stdout=subprocess.PIPE,
                text=True).stdout, f"{label}: the program needs a shared "
                  "library: it is not static")
            os.chmod(path, 0o755)

        cases = batch_inputs(source)
        native = os.path.abspath(args.native)
        root = empty_root(scratch, {"kalendrix": os.path.join(scratch,
                                                              "x86_64")})
        why = can_chroot(root, ["/kalendrix"])
        if why:
            print(f"skipped: the x86-64 program in an empty root ({why}); "
                  "it runs outside one instead")
            command = [os.path.join(scratch, "x86_64")]
        else:
            command = ["chroot", root, "/kalendrix"]
        check(run(command + ["--version"], b"", {})[1] ==
              f"kalendrix {version}\n".encode(), "x86-64: --version")
        compare_batch("x86-64" + ("" if why else " in an empty root"),
                      command, native, cases)

        qemu = shutil.which("qemu-aarch64-static")
        if not qemu:
            print("skipped: the aarch64 program (no qemu-aarch64-static: "
                  "apt-get install qemu-user-static)")
        else:
            root = empty_root(scratch, {
                "kalendrix": os.path.join(scratch, "aarch64"), "qemu": qemu})
            why = can_chroot(root, ["/qemu", "/kalendrix"])
            if why:
                print(f"skipped: the aarch64 program in an empty root "
                      f"({why}); it runs under qemu outside one instead")
                command = [qemu, os.path.join(scratch, "aarch64")]
            else:
                command = ["chroot", root, "/qemu", "/kalendrix"]
            check(run(command + ["--version"], b"", {})[1] ==
                  f"kalendrix {version}\n".encode(), "aarch64: --version")
            compare_batch("aarch64 under qemu" + ("" if why else
                                                  " in an empty root"),
                          command, native, cases)

        # The Debian packages.
        listings = {}
        dependencies = {}
        for arch, emulator in (("amd64", []),
                               ("arm64", [qemu or "qemu-aarch64-static", "-L",
                                          "/usr/aarch64-linux-gnu"])):
            deb = os.path.join(dist, debs[arch])
            for field, value in (("Package", "kalendrix"),
                                 ("Version", f"{version}-{revision}"),
                                 ("Architecture", arch),
                                 ("Section", "utils"),
                                 ("Priority", "optional")):
                got = subprocess.run(["dpkg-deb", "-f", deb, field],
                                     stdout=subprocess.PIPE, text=True).stdout
                check(got.strip() == value, f"{arch}.deb: {field}: {got}")
            dependencies[arch] = subprocess.run(
                ["dpkg-deb", "-f", deb, "Depends"], stdout=subprocess.PIPE,
                text=True).stdout.strip()
            listing = subprocess.run(["dpkg-deb", "-c", deb], check=True,
                                     stdout=subprocess.PIPE, text=True).stdout
            listings[arch] = sorted(
                (fields[0], fields[1], fields[5]) for fields in
                (line.split() for line in listing.splitlines()))
            tree = os.path.join(scratch, arch + "-deb")
            subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
            program = os.path.join(tree, "usr", "bin", "kalendrix")
            binaries[arch + ".deb"] = open(program, "rb").read()
            check_depends(f"{arch}.deb", program, dependencies[arch])
            sections = subprocess.run(["readelf", "-S", "-W", program],
                                      stdout=subprocess.PIPE,
                                      text=True).stdout
            kept = re.findall(r"\s(\.symtab|\.debug_info|\.comment)\s",
                              sections)
            check(not kept, f"{arch}.deb: the program keeps {kept}")
            if not emulator or shutil.which(emulator[0]):
                got = subprocess.run(emulator + [program, "--version"],
                                     stdout=subprocess.PIPE).stdout
                check(got == f"kalendrix {version}\n".encode(),
                      f"{arch}.deb: the program says {got!r}")
            check(gzip.open(os.path.join(tree, "usr", "share", "man", "man1",
                                         "kalendrix.1.gz")).read() == page,
                  f"{arch}.deb: the manual page is not the commit's with "
                  "its version")
            doc = os.path.join(tree, "usr", "share", "doc", "kalendrix")
            check(open(os.path.join(doc, "copyright")).readline() ==
                  "Format: https://www.debian.org/doc/packaging-manuals/"
                  "copyright-format/1.0/\n",
                  f"{arch}.deb: the copyright file has no Format line")
            changelog = gzip.open(os.path.join(doc, "changelog.Debian.gz")
                                  ).read().decode()
            check(changelog.startswith(f"kalendrix ({version}-{revision})"),
                  f"{arch}.deb: its changelog starts {changelog[:40]!r}")
            check_notices(f"{arch}.deb", gzip.open(os.path.join(
                doc, "THIRD-PARTY-NOTICES.gz")).read(),
                ["GNU LESSER GENERAL PUBLIC LICENSE",
                 "GCC RUNTIME LIBRARY EXCEPTION"])
        expected = sorted(("drwxr-xr-x" if entry.endswith("/") else
                           "-rwxr-xr-x" if entry.endswith("bin/kalendrix")
                           else "-rw-r--r--", "root/root", entry)
                          for entry in DEB_ENTRIES)
        check(listings["amd64"] == expected, "amd64.deb holds "
              f"{[e[2] for e in listings['amd64']]}, with these modes: "
              f"{listings['amd64']}")
        check(listings["amd64"] == listings["arm64"],
              "the two packages' entries differ")
        check(dependencies["amd64"] == dependencies["arm64"],
              f"the two packages' Depends differ: {dependencies}")
        if shutil.which("lintian"):
            done = subprocess.run(
                ["lintian", "--fail-on", "error,warning"] +
                [os.path.join(dist, deb) for deb in debs.values()],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(done.stdout, end="")
            check(done.returncode == 0, "lintian finds errors or warnings")
        else:
            print("skipped: lintian (apt-get install lintian)")

        # The Windows zip.
        label = f"{name}-windows-x64.zip"
        folder = f"{name}-windows-x64"
        names, contents = zip_members(label, os.path.join(dist, label), epoch,
                                      {f"{folder}/kalendrix.exe"})
        check(names == {f"{folder}/", f"{folder}/README.txt",
                        f"{folder}/{NOTICES}", f"{folder}/kalendrix.exe"},
              f"{label} holds {names}")
        for text_file in ("README.txt", NOTICES):
            text = contents.get(f"{folder}/{text_file}", b"")
            check(text.endswith(b"\r\n") and
                  text.count(b"\n") == text.count(b"\r\n") ==
                  text.count(b"\r"),
                  f"{label}: {text_file}'s lines do not all end with CR LF")
        exe = contents.get(f"{folder}/kalendrix.exe", b"\0" * 64)
        check_readme(label, contents, folder, version, news, [
            "kalendrix < dates.txt > spans.txt", "type dates.txt | kalendrix",
            ".\\kalendrix.exe", "The '<'", 'cmd /c "kalendrix < dates.txt',
            "UTF-8 with BOM", "LF alone", "[Text.Encoding]::ASCII",
            "powershell -NoProfile -Command", "not signed",
            hashlib.sha256(exe).hexdigest()])
        check_notices(label, contents.get(f"{folder}/{NOTICES}", b""),
                      ["mingw-w64", "GCC RUNTIME LIBRARY EXCEPTION",
                       "GNU GENERAL PUBLIC LICENSE", "apt-get source "])
        binaries[label] = exe
        header, = struct.unpack_from("<I", exe, 0x3c)
        check(exe[:2] == b"MZ" and exe[header:header + 6] == b"PE\0\0\x64\x86",
              f"{label}: kalendrix.exe is not an x86-64 PE file")
        stamp, = struct.unpack_from("<I", exe, header + 8)
        check(stamp == 0, f"{label}: kalendrix.exe is stamped {stamp}")
        # The version in --version's text and, in UTF-16, in the version
        # resource.
        resource = re.escape("FileVersion".encode("utf-16-le")) + \
            b"(?:\0\0)+" + re.escape(version.encode("utf-16-le")) + b"\0\0"
        check(version.encode() in exe and re.search(resource, exe),
              f"{label}: kalendrix.exe does not carry its version")
        # The fixed part of the version resource: flagged as a pre-release
        # for a snapshot (VS_FF_PRERELEASE in dwFileFlags).
        fixed = exe.find(struct.pack("<I", 0xFEEF04BD))
        flags, = struct.unpack_from("<I", exe, fixed + 28)
        check(fixed > 0 and bool(flags & 2) != is_release(version),
              f"{label}: kalendrix.exe's file flags are {flags:#x}")
        # It must run with Windows' own DLLs alone.
        objdump = shutil.which("x86_64-w64-mingw32-objdump")
        if objdump:
            path = os.path.join(scratch, "kalendrix.exe")
            with open(path, "wb") as out:
                out.write(exe)
            headers = subprocess.run([objdump, "-p", path],
                                     stdout=subprocess.PIPE, text=True).stdout
            dlls = re.findall(r"DLL Name: (\S+)", headers)
            system = {"kernel32.dll", "user32.dll", "msvcrt.dll",
                      "advapi32.dll", "ucrtbase.dll", "gdi32.dll",
                      "shell32.dll", "ntdll.dll"}
            check(dlls and all(dll.lower() in system or
                               dll.lower().startswith("api-ms-win-")
                               for dll in dlls),
                  f"{label}: kalendrix.exe imports {dlls}")
        else:
            print("skipped: the exe's DLLs (no x86_64-w64-mingw32-objdump)")

        # The web zip.
        label = f"{name}-web.zip"
        folder = f"{name}-web"
        names, contents = zip_members(label, os.path.join(dist, label), epoch,
                                      set())
        wanted = {f"{folder}/{f}" for f in (
            "", "README.txt", NOTICES, "kalendrix.html", "site/",
            "site/index.html",
            "site/kalendrix.js", "site/kalendrix.wasm", "site/vga9x16.woff2",
            "site/font-licence.txt")}
        check(wanted <= names and all(
            n in wanted or n.startswith(f"{folder}/site/") for n in names),
              f"{label} holds {sorted(names)}")
        binaries[label] = contents.get(f"{folder}/site/kalendrix.wasm", b"")
        check_readme(label, contents, folder, version, news,
                     ["python3 -m http.server -d site"])
        check_notices(label, contents.get(f"{folder}/{NOTICES}", b""),
                      ["emscripten", "musl", "fonts-pc",
                       "apt-get source emscripten="])
        for page in ("site/index.html", "kalendrix.html"):
            check(f"Kalendrix {version}.".encode() in
                  contents.get(f"{folder}/{page}", b""),
                  f"{label}: {page} does not name version {version}")
        check(f"'kalendrix-{version}'".encode() in
              contents.get(f"{folder}/site/sw.js", b""),
              f"{label}: the service worker's cache is not named for {version}")

        # The source.
        label = f"{name}.tar.gz"
        members, contents = tar_members(os.path.join(dist, label))
        tracked = git(source, "ls-tree", "-r", "--name-only", "HEAD").decode()
        files_in = {f"{name}/{path}" for path in tracked.splitlines()}
        check({n for n, m in members.items() if not m.isdir()} ==
              files_in | {f"{name}/VERSION"},
              f"{label}: its files are not the commit's and VERSION")
        check(contents.get(f"{name}/VERSION") == f"{version}\n".encode(),
              f"{label}: VERSION is not {version}")
        check_tar_stamps(label, members, epoch, file_mode=None)
        check(contents.get(f"{name}/CMakeLists.txt") == cmake.encode(),
              f"{label}: CMakeLists.txt is not the commit's")

        # No binary tells where it was built.
        for label, data in binaries.items():
            for path in (work, source):
                check(path.encode() not in data,
                      f"{label}: holds the build path {path}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print(f"check_dist: {len(failures)} failures")
        return 1
    print(f"check_dist: the release files of kalendrix {version} are as "
          "expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
