#!/usr/bin/env python3
"""The release made in the cases that make dist at HEAD does not meet by
itself, each in clones of HEAD in a temporary folder whose path has a
blank (tags are made there only, never in the source's repository):

  tagged, signed    HEAD tagged v<VERSION> in a clone: make dist, with a
                    throwaway gpg key made here (GNUPGHOME in the temporary
                    folder), makes the release VERSION, which check_dist.py
                    passes (every version is VERSION, the signature holds);
                    a changed archive fails its sum, a changed SHA256SUMS
                    its signature
  after the tag     a commit after the tag is a snapshot that sorts, in
                    Debian's order, after the release and before the next,
                    and the program built there says so
  no notes          a release whose version has no section in NEWS.md is
                    refused
  clean clone       dpkg-buildpackage -us -uc -b in a clean clone of the
                    tag builds a package that lintian passes, whose program
                    is the same bytes as the release's amd64 package's
  other repository  the source inside another git repository: make dist
                    refuses with a message that says so

Usage: check_release_cases.py --source DIR [--jobs N]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_dist import check, failures  # noqa: E402


def run(command, cwd=None, env=None, check_status=True):
    done = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if check_status and done.returncode != 0:
        print(done.stdout[-4000:])
        raise SystemExit(f"FAIL: {' '.join(command)} exits "
                         f"{done.returncode}")
    return done


GIT = ["git", "-c", "user.name=Release test",
       "-c", "user.email=release-test@kalendrix.invalid"]


def version_of(tree):
    return run(["sh", os.path.join(tree, "packaging", "version.sh"),
                "--commit", tree]).stdout.strip()


def debian_order(a, relation, b):
    return subprocess.run(["dpkg", "--compare-versions", a, relation,
                           b]).returncode == 0


def deb_program(deb, scratch):
    tree = tempfile.mkdtemp(dir=scratch, prefix="deb-")
    run(["dpkg-deb", "-x", deb, tree])
    with open(os.path.join(tree, "usr", "bin", "kalendrix"), "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--jobs", default=str(os.cpu_count() or 2))
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    werror = os.environ.get("WERROR", "OFF")
    top = tempfile.mkdtemp(prefix="kalendrix-release-")
    folder = os.path.join(top, "with blank")
    os.mkdir(folder)
    gnupg = os.path.join(top, "gnupg")
    os.mkdir(gnupg, 0o700)
    env = dict(os.environ, GNUPGHOME=gnupg)
    try:
        head = run(["git", "-C", source, "rev-parse", "HEAD"]).stdout.strip()
        cmake = run(["git", "-C", source, "show", "HEAD:CMakeLists.txt"]
                    ).stdout
        base = re.search(r"^project\(kalendrix VERSION ([0-9.]+) ", cmake,
                         re.M).group(1)

        def clone(name):
            path = os.path.join(folder, name)
            run(["git", "clone", "--quiet", "--no-hardlinks", source, path])
            run(["git", "-C", path, "checkout", "--quiet", "--detach", head])
            return path

        # tagged, signed
        tagged = clone("tagged clone")
        run(GIT + ["-C", tagged, "tag", f"v{base}"])
        check(version_of(tagged) == base,
              f"tagged: the version is {version_of(tagged)}, not {base}")
        run(["gpg", "--batch", "--passphrase", "", "--quick-generate-key",
             "Kalendrix release test <release-test@kalendrix.invalid>",
             "ed25519", "sign", "never"], env=env)
        listing = run(["gpg", "--batch", "--with-colons", "--list-secret-keys"],
                      env=env).stdout
        key = re.search(r"^fpr:+([0-9A-F]+):", listing, re.M).group(1)
        build = os.path.join(top, "build of the clone")

        def native_build():
            run(["cmake", "-S", tagged, "-B", build,
                 "-DCMAKE_BUILD_TYPE=Release", "-DKALENDRIX_TESTS=OFF"])
            run(["cmake", "--build", build, "--target", "kalendrix", "-j",
                 args.jobs])
            return os.path.join(build, "kalendrix")

        native = native_build()
        made = run(["make", "-C", tagged, "dist", f"JOBS={args.jobs}",
                    f"WERROR={werror}", f"SIGNING_KEY={key}"], env=env,
                   check_status=False)
        if check(made.returncode == 0, "tagged: make dist fails in a path "
                 "with a blank:\n" + made.stdout[-3000:]):
            check(f"signed by {key}" in made.stdout,
                  "tagged: make dist does not say that it signed")
            dist = os.path.join(tagged, "build-dist")
            checked = run([sys.executable, os.path.join(
                source, "packaging", "check_dist.py"), "--dist", dist,
                "--native", native, "--source", tagged, "--work",
                os.path.join(tagged, "build-dist-work")], env=env,
                check_status=False)
            print("\n".join("tagged: " + line for line in
                            checked.stdout.splitlines()
                            if line.startswith(("FAIL", "check_dist"))))
            check(checked.returncode == 0, "tagged: check_dist.py fails")
            for changed, tool in (("archive", "sha256sum"),
                                  ("SHA256SUMS", "gpg")):
                copy = os.path.join(top, f"changed {changed}")
                shutil.copytree(dist, copy)
                target = os.path.join(copy, f"kalendrix-{base}.tar.gz"
                                      if changed == "archive" else
                                      "SHA256SUMS")
                with open(target, "r+b") as f:
                    data = bytearray(f.read())
                    at = len(data) // 2 if changed == "archive" else 0
                    data[at] = ord("0") if data[at] != ord("0") else ord("1")
                    f.seek(0)
                    f.write(data)
                command = ["sha256sum", "--quiet", "-c", "SHA256SUMS"] \
                    if tool == "sha256sum" else \
                    ["gpg", "--batch", "--verify", "SHA256SUMS.asc",
                     "SHA256SUMS"]
                check(run(command, cwd=copy, env=env,
                          check_status=False).returncode != 0,
                      f"tagged: {tool} passes a changed {changed}")

        # after the tag
        run(GIT + ["-C", tagged, "commit", "--quiet", "--allow-empty", "-m",
                   "A commit after the release"])
        after = version_of(tagged)
        untagged = version_of(source)
        check(re.fullmatch(re.escape(base) + r"\+git1\.g[0-9a-f]{12}", after),
              f"after the tag: the version is {after}")
        major, minor, patch = (base.split(".") + ["0", "0"])[:3]
        following = f"{major}.{minor}.{int(patch) + 1}"
        check(debian_order(base, "lt", after) and
              debian_order(after, "lt", following),
              f"after the tag: {after} does not sort between {base} and "
              f"{following}")
        tags = run(["git", "-C", source, "tag", "--list", "v*", "--merged",
                    "HEAD"]).stdout.split()
        if not tags:
            check(debian_order(untagged, "lt", base),
                  f"HEAD, with no release before it, is {untagged}, which "
                  f"does not sort before {base}")
        said = run([native_build(), "--version"]).stdout
        check(said == f"kalendrix {after}\n",
              f"after the tag: the program says {said!r}")

        # no notes
        notes = clone("no notes")
        following_cmake = cmake.replace(f"VERSION {base} ",
                                        f"VERSION {following} ", 1)
        with open(os.path.join(notes, "CMakeLists.txt"), "w") as f:
            f.write(following_cmake)
        run(GIT + ["-C", notes, "commit", "--quiet", "-am",
                   f"Version {following}"])
        run(GIT + ["-C", notes, "tag", f"v{following}"])
        refused = run(["bash", os.path.join(notes, "packaging", "dist.sh"),
                       notes, os.path.join(top, "no-notes-dist"),
                       os.path.join(top, "no-notes-work"), args.jobs],
                      check_status=False)
        check(refused.returncode != 0 and "NEWS.md" in refused.stdout,
              f"no notes: make dist of {following} without its notes: "
              f"status {refused.returncode}: {refused.stdout[-500:]}")

        # clean clone
        clean = clone("clean clone")
        run(GIT + ["-C", clean, "tag", f"v{base}"])
        built = run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=clean,
                    env=dict(env, WERROR=werror,
                             DEB_BUILD_OPTIONS=f"parallel={args.jobs}"),
                    check_status=False)
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        debs = [f for f in os.listdir(folder) if f.endswith(f"_{arch}.deb")]
        if check(built.returncode == 0 and len(debs) == 1,
                 "clean clone: dpkg-buildpackage fails or makes "
                 f"{debs}:\n{built.stdout[-3000:]}"):
            deb = os.path.join(folder, debs[0])
            check(debs[0].startswith(f"kalendrix_{base}-"),
                  f"clean clone: the package is {debs[0]}")
            linted = run(["lintian", "--fail-on", "error,warning", deb],
                         check_status=False)
            print(linted.stdout, end="")
            check(linted.returncode == 0, "clean clone: lintian finds errors "
                  "or warnings")
            released = [f for f in os.listdir(os.path.join(
                tagged, "build-dist")) if f.endswith(f"_{arch}.deb")] \
                if os.path.isdir(os.path.join(tagged, "build-dist")) else []
            if check(released, "clean clone: no package of the tagged "
                     "release to compare with"):
                check(deb_program(deb, top) == deb_program(os.path.join(
                    tagged, "build-dist", released[0]), top),
                    "clean clone: dpkg-buildpackage's program differs from "
                    "make dist's (make deb's)")

        # other repository
        outer = os.path.join(top, "other repository")
        os.mkdir(outer)
        run(GIT + ["-C", outer, "init", "--quiet"])
        run(GIT + ["-C", outer, "commit", "--quiet", "--allow-empty", "-m",
                   "Another project"])
        inner = os.path.join(outer, "kalendrix")
        os.mkdir(inner)
        archive = subprocess.run(["git", "-C", source, "archive", "HEAD"],
                                 stdout=subprocess.PIPE, check=True).stdout
        subprocess.run(["tar", "-xf", "-", "-C", inner], input=archive,
                       check=True)
        refused = run(["bash", os.path.join(inner, "packaging", "dist.sh"),
                       inner, os.path.join(top, "outer-dist"),
                       os.path.join(top, "outer-work"), args.jobs],
                      check_status=False)
        check(refused.returncode != 0 and
              "inside the git repository" in refused.stdout,
              f"other repository: make dist: status {refused.returncode}: "
              f"{refused.stdout[-500:]}")
    finally:
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(top, ignore_errors=True)
    if failures:
        print(f"check_release_cases: {len(failures)} failures")
        return 1
    print("check_release_cases: tagged and signed, after the tag, without "
          "notes, from a clean clone and inside another repository, as "
          "expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
