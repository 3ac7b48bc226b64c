#!/usr/bin/env python3
"""Batch parity of the Windows edition: kalendrix.exe under Wine and the
Linux build read the same generated inputs with both streams redirected,
and must write the same bytes and end with the same exit status.

The inputs: computations with random and edge-case dates, refused lines
(wrong item counts, non-numbers, overflows), editing bytes, LF-only and
Ctrl-Z line ends, random bytes, the NO87 echo and ignored arguments, and
one session cut at every byte; and a long run whose reader closes the
output early, which must end both editions alike. The help and the version
are each system's own, so they are checked apart, edition by edition. Each
input is given once from a file and once through a pipe, which the Windows
edition tells apart (a file never waits, a pipe may).

Exit status 77 (skipped) when the Linux build is not at hand.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile


def generated_inputs():
    rng = random.Random(20240601)
    cases = []

    def add(name, data, env=None, arguments=()):
        cases.append((name, data, env or {}, list(arguments)))

    add("typical computation", b"1,31,2000\r3,1,2000\rE")
    add("next, then exit", b"1,31,2000\r3,1,2000\rN2,29,1900\r3,1,1900\re")
    add("refused reply key", b"1,1,2000\r1,2,2000\rxE")
    add("reversed pair", b"12,31,9999\r1,1,1\rE")
    add("edge years", b"1,1,1\r12,31,9999\rN2,29,2000\r2,29,2400\rE")
    add("zero and negative", b"0,0,0\r-1,-1,-1\rN-12,-31,-9999\r0,1,0\rE")
    add("32-bit limits", b"1,1,2147483647\r1,1,-2147483648\rE")
    add("overflowing items", b"99999999999,1,1\r1,1,1\r1,1,1\rE")
    add("too few items", b"1,2\r1,2,3\r4,5,6\rE")
    add("too many items", b"1,2,3,4\r1,2,3\r4,5,6\rE")
    add("empty line", b"\r1,2,3\r4,5,6\rE")
    add("not numbers", b"abc\rx,y,z\r1,2,3\r4,5,6\rE")
    add("decimals and exponents", b"1.5,2.5,2000.4\r1e1,2d1,3E2\rE")
    add("hex and octal", b"&H10,&O17,&HFFFF\r1,2,3\rE")
    add("spaces and signs", b"  +1 , -2 ,  3  \r 4,5,6 \rE")
    add("quoted item", b"\"1\",2,3\r1,2,3\r4,5,6\rE")
    add("editing bytes", b"12\x08,31,2000\r1\t,2,3\r\x1b9,9,9\rE")
    add("break in the entry", b"1,2\x03")
    add("LF-only line ends", b"1,31,2000\n3,1,2000\nE")
    add("CR LF line ends", b"1,31,2000\r\n3,1,2000\r\nE")
    add("Ctrl-Z in a line", b"1,31\x1a,2000\r3,1,2000\rE")
    add("long line", b"1" * 300 + b"\r1,2,3\r4,5,6\rE")
    add("bytes 253 and 254", b"1,2,3\xfd\r1,2,3\xfe\r4,5,6\rE")
    add("no input", b"")
    add("input ends in the reply", b"1,31,2000\r3,1,2000\r")
    add("NO87 echo", b"1,2,3\r4,5,6\rE", {"NO87": "   off"})
    add("NO87 of spaces", b"1,2,3\r4,5,6\rE", {"NO87": "   "})
    add("no87 in lower case", b"E", {"no87": "x"})
    add("other arguments ignored", b"1,2,3\r4,5,6\rE", arguments=["-x", "y"])
    for n in range(6):
        data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200)))
        add(f"random bytes {n}", data)
    session = []
    for n in range(300):
        start = (rng.randint(1, 12), rng.randint(1, 31), rng.randint(1, 9999))
        end = (rng.randint(1, 12), rng.randint(1, 31), rng.randint(1, 9999))
        session.append(b"%d,%d,%d\r%d,%d,%d\r" % (start + end))
    add("300 computations", b"N".join(session) + b"E")
    cut = b"1,31,2000\r3,1,2000\rx\x1bN12,25,1999\r1\x082,3\rE"
    for length in range(len(cut) + 1):
        add(f"session cut at byte {length}", cut[:length])
    return cases


def run(command, data, env, from_pipe, work, read_only=None):
    """The exit status and output of `command` on the input `data`. With
    `read_only`, the reader takes that many bytes and closes the output."""
    full_env = dict(os.environ)
    full_env.pop("NO87", None)
    full_env.update(env)
    if read_only is not None:
        with tempfile.TemporaryFile(dir=work) as source:
            source.write(data)
            source.seek(0)
            process = subprocess.Popen(command, stdin=source,
                                       stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL,
                                       env=full_env)
            taken = process.stdout.read(read_only)
            process.stdout.close()
            return process.wait(timeout=120), taken
    if from_pipe:
        done = subprocess.run(command, input=data, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=full_env,
                              timeout=120)
    else:
        with tempfile.TemporaryFile(dir=work) as source:
            source.write(data)
            source.seek(0)
            done = subprocess.run(command, stdin=source,
                                  stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=full_env,
                                  timeout=120)
    return done.returncode, done.stdout


def stream_fault_failures(args):
    """Streams that fail: a full disk as standard output and a directory as
    standard input. Both editions report the failure on standard error in
    their system's words and end with the same status, 74."""
    session = b"1,31,2000\r3,1,2000\rE"
    failures = []
    for name, stdin_path, stdout_path in (("output to a full disk", None,
                                           "/dev/full"),
                                          ("a directory as input", args.work,
                                           os.devnull)):
        statuses = []
        for command in ([args.linux], ["wine", args.exe]):
            with tempfile.TemporaryFile(dir=args.work) as data:
                data.write(session)
                data.seek(0)
                source = (os.open(stdin_path, os.O_RDONLY)
                          if stdin_path else data.fileno())
                try:
                    with open(stdout_path, "wb") as sink:
                        done = subprocess.run(command, stdin=source,
                                              stdout=sink,
                                              stderr=subprocess.PIPE,
                                              timeout=120)
                finally:
                    if stdin_path:
                        os.close(source)
            if not done.stderr.startswith(b"kalendrix: cannot "):
                failures.append(f"{name}: {command[0]} said "
                                f"{done.stderr[:80]!r}")
            statuses.append(done.returncode)
        if statuses != [74, 74]:
            failures.append(f"{name}: statuses {statuses}, not 74 and 74")
    return failures


def help_failures(args):
    """The help and version of each edition in its own system's words: on
    Windows /?, -?, /h, /help (either case), -h and --help give the same
    text, every line ended with CR LF and with the batch examples of its
    shells, and --version ends with CR LF too; on Linux -h and --help give
    the LF text, and /? is a path, ignored. No help starts the dialogue,
    though its input is there."""
    session = b"1,31,2000\r3,1,2000\rE"
    failures = []

    def answer(command):
        status, out = run(command, session, {}, True, args.work)
        if status != 0:
            failures.append(f"{command[1:]}: status {status}")
        if b"Total Time" in out:
            failures.append(f"{command[1:]}: the dialogue ran")
        return out

    windows = {flag: answer(["wine", args.exe, flag])
               for flag in ("/?", "-?", "/h", "/H", "/help", "/HELP", "-h",
                            "--help")}
    text = windows["/?"]
    if any(out != text for out in windows.values()):
        failures.append("Windows: the help flags answer differently")
    if not text.endswith(b"\r\n") or text.count(b"\n") != text.count(b"\r\n"):
        failures.append("Windows: a help line does not end with CR LF")
    for example in (b"  kalendrix < dates.txt > spans.txt\r\n",
                    b"  type dates.txt | kalendrix\r\n"):
        if example not in text:
            failures.append(f"Windows: the help lacks {example!r}")
    # The version's one line ends as the help's lines do on each system.
    windows_version = answer(["wine", args.exe, "--version"])
    linux_version = answer([args.linux, "--version"])
    if (windows_version != linux_version.replace(b"\n", b"\r\n") or
            not linux_version.endswith(b"\n") or b"\r" in linux_version):
        failures.append(f"--version: {windows_version!r} on Windows, "
                        f"{linux_version!r} on Linux")
    linux = answer([args.linux, "-h"])
    if linux != answer([args.linux, "--help"]) or b"\r" in linux:
        failures.append("Linux: -h and --help differ, or have CR")
    _, path = run([args.linux, "/?"], session, {}, True, args.work)
    if b"Total Time" not in path:
        failures.append("Linux: /? did not run the dialogue")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--linux", default="")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not args.linux or not os.access(args.linux, os.X_OK):
        print("batch parity: no Linux build given (KALENDRIX_LINUX_BINARY)")
        return 77
    os.makedirs(args.work, exist_ok=True)
    os.environ.update(WINEPREFIX=os.path.abspath(args.prefix),
                      WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    os.environ.pop("DISPLAY", None)

    jobs = [(name, data, env, arguments, from_pipe)
            for name, data, env, arguments in generated_inputs()
            for from_pipe in (False, True)]

    def compare(job):
        name, data, env, arguments, from_pipe = job
        linux = run([args.linux] + arguments, data, env, from_pipe, args.work)
        windows = run(["wine", args.exe] + arguments, data, env, from_pipe,
                      args.work)
        # Under load, Wine now and then fails to start a program at all: it
        # ends with status 1 and writes nothing, which kalendrix.exe never
        # does for these inputs. Such a run is tried once more; a second
        # failure counts.
        if windows != linux and windows == (1, b""):
            print(f"note: {name}: Wine gave status 1 and no output; "
                  "run again")
            windows = run(["wine", args.exe] + arguments, data, env,
                          from_pipe, args.work)
        return job, linux, windows

    # Output that nobody reads any more ends the run as the end of input
    # does, from the first write after the reader left.
    many = b"N".join(b"1,1,2000\r%d,1,2001\r" % (n % 12 + 1)
                     for n in range(3000)) + b"E"
    closed = [(f"output closed after {n} bytes", many, {}, [], n)
              for n in (0, 100, 70000)]

    failed = 0
    for name, data, env, arguments, read_only in closed:
        linux = run([args.linux], data, env, False, args.work, read_only)
        windows = run(["wine", args.exe], data, env, False, args.work,
                      read_only)
        if linux != windows:
            failed += 1
            print(f"DIFFERS: {name}: Linux status {linux[0]}, Windows "
                  f"status {windows[0]}; the bytes read "
                  f"{'agree' if linux[1] == windows[1] else 'differ'}")
    workers = max(2, min(16, os.cpu_count() or 2))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for (name, _, _, _, from_pipe), linux, windows in pool.map(compare,
                                                                   jobs):
            where = "pipe" if from_pipe else "file"
            if linux == windows:
                continue
            failed += 1
            print(f"DIFFERS: {name} (from a {where}): Linux status "
                  f"{linux[0]}, {len(linux[1])} bytes; Windows status "
                  f"{windows[0]}, {len(windows[1])} bytes")
            for i, (a, b) in enumerate(zip(linux[1], windows[1])):
                if a != b:
                    print(f"  first difference at byte {i}: "
                          f"{linux[1][max(0, i - 20):i + 20]!r} vs "
                          f"{windows[1][max(0, i - 20):i + 20]!r}")
                    break
    # The help and the failing streams are one case each, however many of
    # their checks fail.
    for label, failures in (("HELP", help_failures(args)),
                            ("STREAMS", stream_fault_failures(args))):
        for failure in failures:
            print(f"{label}:", failure)
        if failures:
            failed += 1
    cases = len(jobs) + len(closed) + 2
    print(f"batch parity: {cases - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
