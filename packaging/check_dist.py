#!/usr/bin/env python3
"""Checks the release files that packaging/dist.sh made:

  - SHA256SUMS lists exactly the seven files, and sha256sum -c passes;
  - every archive holds exactly its members, with a release's modes and
    owners and the commit's time stamp; the Windows README.txt has CR LF
    line ends; the source is the commit's tree;
  - the static Linux programs have no interpreter and no dynamic section;
    the x86-64 one, alone in an empty root (chroot, as root), and the
    aarch64 one, under qemu-aarch64-static in such a root, write the
    native build's bytes and end with its exit status on the generated
    batch inputs, with a locale named in the environment that the root
    does not hold;
  - both Debian packages have their fields and the same entries, their
    programs say the version, and lintian finds no error;
  - the exe needs no DLL beyond Windows' own and has no link time stamp;
  - no binary holds the build path.

Usage: check_dist.py --dist DIR --native PROGRAM --source DIR --work DIR
"""
import argparse
import concurrent.futures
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
    cases = [(name, data, env, arguments)
             for name, data, env, arguments in batch_parity.generated_inputs()]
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
    files = [f"{linux['x86_64']}.tar.gz", f"{linux['aarch64']}.tar.gz",
             f"kalendrix_{version}-1_amd64.deb",
             f"kalendrix_{version}-1_arm64.deb",
             f"{name}-windows-x64.zip", f"{name}-web.zip", f"{name}.tar.gz"]
    scratch = tempfile.mkdtemp(prefix="check-dist-")
    try:
        # The sums.
        check(sorted(os.listdir(dist)) == sorted(files + ["SHA256SUMS"]),
              f"{dist} holds {sorted(os.listdir(dist))}")
        listed = [line.split("  ", 1)[1] for line in
                  open(os.path.join(dist, "SHA256SUMS")).read().splitlines()]
        check(sorted(listed) == sorted(files), f"SHA256SUMS lists {listed}")
        check(subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"],
                             cwd=dist).returncode == 0, "sha256sum -c fails")

        binaries = {}
        readme = git(source, "show", "HEAD:README.md")
        page = git(source, "show", "HEAD:kalendrix.1")
        copyright = git(source, "show", "HEAD:packaging/copyright")

        # The static Linux programs and what their tarballs hold.
        machines = {"x86_64": 62, "aarch64": 183}
        for arch, folder in linux.items():
            label = folder + ".tar.gz"
            members, contents = tar_members(os.path.join(dist, label))
            check(set(members) == {folder} | {
                f"{folder}/{f}" for f in ("kalendrix", "kalendrix.1",
                                          "README.md", "copyright")},
                  f"{label} holds {sorted(members)}")
            check_tar_stamps(label, members, epoch)
            check(contents.get(f"{folder}/README.md") == readme and
                  contents.get(f"{folder}/kalendrix.1") == page and
                  contents.get(f"{folder}/copyright") == copyright,
                  f"{label}: README.md, kalendrix.1 or copyright is not the "
                  "commit's")
            program = contents.get(f"{folder}/kalendrix", b"")
            binaries[label] = program
            machine, segments = elf_segments(program)
            check(machine == machines[arch], f"{label}: ELF machine {machine}")
            check(3 not in segments and 2 not in segments,
                  f"{label}: the program has an interpreter or a dynamic "
                  "section: it is not static")
            path = os.path.join(scratch, arch)
            with open(path, "wb") as out:
                out.write(program)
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
            deb = os.path.join(dist, f"kalendrix_{version}-1_{arch}.deb")
            for field, value in (("Package", "kalendrix"),
                                 ("Version", f"{version}-1"),
                                 ("Architecture", arch)):
                got = subprocess.run(["dpkg-deb", "-f", deb, field],
                                     stdout=subprocess.PIPE, text=True).stdout
                check(got.strip() == value, f"{arch}.deb: {field}: {got}")
            depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"],
                                     stdout=subprocess.PIPE, text=True).stdout
            check(re.match(r"libc6 \(>= [0-9.]+\)", depends) and ":" not in
                  depends and "cross" not in depends,
                  f"{arch}.deb: Depends: {depends}")
            dependencies[arch] = re.findall(r"([a-z0-9.+-]+)(?: \([^)]*\))?",
                                            depends)
            listing = subprocess.run(["dpkg-deb", "-c", deb], check=True,
                                     stdout=subprocess.PIPE, text=True).stdout
            listings[arch] = sorted(
                (fields[0], fields[1], fields[5]) for fields in
                (line.split() for line in listing.splitlines()))
            tree = os.path.join(scratch, arch + "-deb")
            subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
            program = os.path.join(tree, "usr", "bin", "kalendrix")
            binaries[arch + ".deb"] = open(program, "rb").read()
            if not emulator or shutil.which(emulator[0]):
                got = subprocess.run(emulator + [program, "--version"],
                                     stdout=subprocess.PIPE).stdout
                check(got == f"kalendrix {version}\n".encode(),
                      f"{arch}.deb: the program says {got!r}")
        check(listings["amd64"] == listings["arm64"],
              "the two packages' entries differ")
        check(dependencies["amd64"] == dependencies["arm64"],
              f"the two packages depend on other packages: {dependencies}")
        check(("-rwxr-xr-x", "root/root", "./usr/bin/kalendrix")
              in listings["amd64"], "amd64.deb: no /usr/bin/kalendrix")
        if shutil.which("lintian"):
            debs = [os.path.join(dist, f) for f in files if f.endswith(".deb")]
            done = subprocess.run(["lintian", "--fail-on", "error"] + debs,
                                  stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            print(done.stdout, end="")
            check(done.returncode == 0, "lintian finds errors")
        else:
            print("skipped: lintian (apt-get install lintian)")

        # The Windows zip.
        label = f"{name}-windows-x64.zip"
        folder = f"{name}-windows-x64"
        names, contents = zip_members(label, os.path.join(dist, label), epoch,
                                      {f"{folder}/kalendrix.exe"})
        check(names == {f"{folder}/", f"{folder}/README.txt",
                        f"{folder}/kalendrix.exe"}, f"{label} holds {names}")
        text = contents.get(f"{folder}/README.txt", b"")
        check(text.endswith(b"\r\n") and
              text.count(b"\n") == text.count(b"\r\n") == text.count(b"\r"),
              f"{label}: README.txt's lines do not all end with CR LF")
        for phrase in (f"Version {version}.", "kalendrix < dates.txt > "
                       "spans.txt", "type dates.txt | kalendrix"):
            check(phrase.encode() in text, f"{label}: README.txt lacks "
                  f"{phrase!r}")
        exe = contents.get(f"{folder}/kalendrix.exe", b"\0" * 64)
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
            "", "README.txt", "kalendrix.html", "site/", "site/index.html",
            "site/kalendrix.js", "site/kalendrix.wasm", "site/vga9x16.woff2",
            "site/font-licence.txt")}
        check(wanted <= names and all(
            n in wanted or n.startswith(f"{folder}/site/") for n in names),
              f"{label} holds {sorted(names)}")
        binaries[label] = contents.get(f"{folder}/site/kalendrix.wasm", b"")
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
