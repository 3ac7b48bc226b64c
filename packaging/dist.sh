#!/usr/bin/env bash
# Makes every release file of the commit at HEAD of a git work tree:
#   bash packaging/dist.sh SOURCE_DIR OUT_DIR WORK_DIR [JOBS]
# OUT_DIR then holds only these, SHA256SUMS over them and, where the
# environment names a SIGNING_KEY of gpg's, SHA256SUMS.asc:
#   kalendrix-V-linux-x86_64.tar.gz    static program, man page, README.txt,
#   kalendrix-V-linux-aarch64.tar.gz   copyright file, third-party notices
#   kalendrix_V-1_amd64.deb            the Debian packages (debian/)
#   kalendrix_V-1_arm64.deb
#   kalendrix-V-windows-x64.zip        kalendrix.exe, README.txt, notices
#   kalendrix-V-web.zip                the site and the single-file page
#   kalendrix-V.tar.gz                 the source (git archive, and VERSION)
#   kalendrix-V.buildinfo              the tools' versions
# V is the commit's version (packaging/version.sh): the project's VERSION
# where the commit is tagged with it, a snapshot's version otherwise.
#
# The builds start from the exported source, never from the work tree, so
# that every file is made from the commit alone, and they run side by side.
# A release (V from a tag) needs its sections in NEWS.md and
# debian/changelog. The same commit gives the same bytes wherever it is
# checked out: every time stamp is the commit's (SOURCE_DATE_EPOCH),
# archive members are sorted with fixed owners and modes, the build paths
# are mapped away in the compilers' output, and the exe carries no link
# time.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
out=$2
work=$3
jobs=${4:-$(nproc 2>/dev/null || echo 2)}
# WERROR=ON (as make's variable) turns the project's warnings into errors.
werror=${WERROR:-OFF}
packaging=$(cd "$(dirname "$0")" && pwd)

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 ||
      { echo "make dist: needs $tool (sh setup.sh test installs it)" >&2; exit 1; }
  done
}
need git cmake tar gzip python3 dpkg-buildpackage dh readelf \
  aarch64-linux-gnu-g++ x86_64-w64-mingw32-g++-posix emcmake

cd "$source_dir"
# The release is made of a commit of the project's own repository: not of an
# unpacked source tarball, nor of a copy of the source inside some other
# repository, whose HEAD is not the project's.
top=$(git rev-parse --show-toplevel 2>/dev/null || true)
if [ -z "$top" ]; then
  echo "make dist: $source_dir is not a git clone: a release is made of a commit of" \
    "Kalendrix's repository (an unpacked source tarball builds with make all or make deb)" >&2
  exit 1
fi
if [ "$(cd "$top" && pwd -P)" != "$(pwd -P)" ]; then
  echo "make dist: $source_dir is inside the git repository $top, not a clone of" \
    "Kalendrix's own: a release is made of a commit of Kalendrix's repository" >&2
  exit 1
fi
git rev-parse --verify -q HEAD >/dev/null ||
  { echo "make dist: the repository at $source_dir has no commit yet" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "make dist: the work tree has uncommitted changes; the release is made from HEAD without them" >&2
fi
# The release's version: a commit tagged v<VERSION> gives that version, any
# other a snapshot version that names the commit.
version=$(sh "$packaging/version.sh" --commit "$source_dir")
# A release says what changed in it, and its Debian package has its entry.
if ! { git show HEAD:NEWS.md 2>/dev/null || true; } |
    python3 "$packaging/readme.py" --check - "$version"; then
  echo "make dist: the release $version needs its section in NEWS.md" >&2
  exit 1
fi
case "$version" in
  *[!0-9.]*) ;;
  *) git show HEAD:debian/changelog | head -n 1 | grep -q "^kalendrix ($version-" || {
       echo "make dist: the release $version needs its entry in debian/changelog" >&2
       exit 1
     } ;;
esac
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
# The archive tools and the zip writer take the time from here; the
# programs' output never depends on the locale or the time zone.
export TZ=UTC LC_ALL=C.UTF-8
# The files written for the archives follow the umask.
umask 022

rm -rf "$out" "$work"
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd)
work=$(cd "$work" && pwd)
name=kalendrix-$version

# The source: git archive stamps every member with the commit's time; the
# modes are 0755 and 0644 whatever the umask of this machine.
# The source carries its version in the file VERSION, as it has no history.
mkdir "$work/version"
printf '%s\n' "$version" >"$work/version/VERSION"
touch -d "@$SOURCE_DATE_EPOCH" "$work/version/VERSION"
git -c tar.umask=0022 archive --format=tar --prefix="$name/" \
  --add-file="$work/version/VERSION" HEAD >"$work/source.tar"
gzip -9 -n <"$work/source.tar" >"$out/$name.tar.gz"
tar -xf "$work/source.tar" -C "$work"
src=$work/$name

build() {  # build NAME CMAKE-ARGUMENTS...: configures and builds the program
  local tree=$work/$1
  shift
  # Every path under the work folder is written as if the work folder were
  # the current one, in debug information, __FILE__ and the like.
  cmake -S "$src" -B "$tree" -DKALENDRIX_WERROR="$werror" -DKALENDRIX_TESTS=OFF \
    -DKALENDRIX_FILE_PREFIX_MAP="$work" "$@"
  cmake --build "$tree" -j "$jobs"
}

# The static program, position-independent (-static-pie), so that it is
# loaded at a random address as the dynamic programs are. -static-pie links
# the C++ run-time in already; gcc's -static-libstdc++ and -static-libgcc
# after it would make a program that needs shared libraries but has no
# loader to bring them.
linux_static() {  # linux_static NAME [TOOLCHAIN]: the static program
  local toolchain=()
  [ -z "${2:-}" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/$2")
  build "$1" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DKALENDRIX_STATIC_RUNTIME=OFF -DCMAKE_EXE_LINKER_FLAGS=-static-pie
}

# The Debian package as make deb builds it: dpkg-buildpackage with debian/,
# cross-building for another architecture.
deb() {  # deb NAME DEBIAN-ARCH
  WERROR=$werror bash "$src/packaging/deb.sh" "$src" "$work/$1" "$2" "$jobs"
  cp "$work/$1"/kalendrix_*_"$2".deb "$out/"
}

# The exe as make windows builds it: static, stripped by the linker and
# without a link time (a strip run afterwards would stamp it again).
windows() {
  build windows -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release
}

web() {
  NODE_PATH=/usr/share/nodejs emcmake cmake -S "$src" -B "$work/web" \
    -DKALENDRIX_WERROR="$werror" -DKALENDRIX_TESTS=OFF -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DKALENDRIX_FILE_PREFIX_MAP="$work"
  NODE_PATH=/usr/share/nodejs cmake --build "$work/web" -j "$jobs"
}

# The builds side by side, each with its log; a failure shows its log.
steps=(linux_static:linux-x86_64 "linux_static:linux-aarch64 aarch64-linux-gnu.cmake"
       "deb:deb-amd64 amd64" "deb:deb-arm64 arm64" windows web)
pids=()
for step in "${steps[@]}"; do
  function=${step%%:*}
  arguments=()
  [ "$function" = "$step" ] || read -r -a arguments <<<"${step#*:}"
  log=$work/${arguments[0]:-$function}.log
  ("$function" "${arguments[@]}" >"$log" 2>&1) &
  pids+=("$!:$log")
done
failed=0
for entry in "${pids[@]}"; do
  if ! wait "${entry%%:*}"; then
    failed=1
    echo "make dist: a build failed; its log, ${entry#*:}:" >&2
    tail -n 40 "${entry#*:}" >&2
  fi
done
[ "$failed" = 0 ] || exit 1
# A static program that called glibc's name services (getpwnam and the
# like), iconv or dlopen would load shared libraries of the machine it runs
# on, which need not match; the linker warns of each such call.
if grep -H "statically linked applications requires at runtime" \
    "$work"/linux-*.log >&2; then
  echo "make dist: the static programs need glibc's shared libraries at run time" >&2
  exit 1
fi

# The archives are made from staging folders of their own.
stage() {  # stage FOLDER: makes an empty staging folder
  rm -rf "$work/stage/$1"
  mkdir -p "$work/stage/$1"
  echo "$work/stage/$1"
}
# Directories and files take a release's modes (0755, 0644), then the
# programs named are made executable again.
modes() {  # modes FOLDER PROGRAM...
  local folder=$work/stage/$1
  shift
  find "$folder" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
  for program in "$@"; do chmod 0755 "$folder/$program"; done
}
tarball() {  # tarball FOLDER OUTPUT: a reproducible .tar.gz of FOLDER
  (cd "$work/stage" && tar --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner --mode='u=rwX,go=rX' -cf - "$1") |
    gzip -9 -n >"$2"
}
zipball() {  # zipball FOLDER OUTPUT
  python3 "$packaging/dist_zip.py" "$work/stage" "$1" "$2"
}
crlf() { sed 's/\r*$/\r/' "$1"; }

# Each binary archive has a README.txt of its own, with what changed, and
# the notices of what is linked into its program.
readme() {  # readme TEMPLATE NAME=VALUE...: the README's text
  local template=$1
  shift
  python3 "$src/packaging/readme.py" "$src/packaging/$template" "$src/NEWS.md" \
    "$version" "$@"
}
notices() { KALENDRIX_VERSION=$version python3 "$src/packaging/notices.py" "$@"; }

for arch in x86_64 aarch64; do
  folder=$name-linux-$arch
  dir=$(stage "$folder")
  strip=strip
  [ "$arch" = x86_64 ] || strip=aarch64-linux-gnu-strip
  "$strip" --strip-all --remove-section=.comment -o "$dir/kalendrix" "$work/linux-$arch/kalendrix"
  cp "$work/linux-$arch/kalendrix.1" "$src/debian/copyright" "$dir/"
  readme linux-readme.txt ARCH="$arch" >"$dir/README.txt"
  notices linux "$arch" >"$dir/THIRD-PARTY-NOTICES.txt"
  modes "$folder" kalendrix
  tarball "$folder" "$out/$folder.tar.gz"
done

folder=$name-windows-x64
dir=$(stage "$folder")
cp "$work/windows/kalendrix.exe" "$dir/"
readme windows-readme.txt EXE_SHA256="$(sha256sum <"$dir/kalendrix.exe" | cut -d' ' -f1)" \
  >"$work/windows-readme.txt"
crlf "$work/windows-readme.txt" >"$dir/README.txt"
notices windows >"$work/windows-notices.txt"
crlf "$work/windows-notices.txt" >"$dir/THIRD-PARTY-NOTICES.txt"
modes "$folder" kalendrix.exe
zipball "$folder" "$out/$folder.zip"

folder=$name-web
dir=$(stage "$folder")
cp -r "$work/web/site" "$dir/site"
cp "$work/web/kalendrix.html" "$dir/"
readme web-readme.txt >"$dir/README.txt"
notices web >"$dir/THIRD-PARTY-NOTICES.txt"
modes "$folder"
zipball "$folder" "$out/$folder.zip"

# The tools the files were built with, as Debian's packages name them, so
# that another machine with the same ones can make the same files again.
buildinfo() {
  echo "Kalendrix $version"
  echo "Commit: $(git rev-parse HEAD)"
  echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH"
  echo "Build architecture: $(dpkg --print-architecture)"
  echo "Made by: make dist (packaging/dist.sh), which sets TZ=UTC, LC_ALL=C.UTF-8 and umask 022"
  echo "Tools (Debian packages):"
  local packages=(binutils binutils-aarch64-linux-gnu binutils-mingw-w64-x86-64 binaryen
    clang-14 cmake debhelper dpkg-dev dwz emscripten fonts-pc g++-12 g++-12-aarch64-linux-gnu
    g++-mingw-w64-x86-64-posix gcc-12 git gzip libc6-dev libc6-dev-arm64-cross
    libstdc++-12-dev libstdc++-12-dev-arm64-cross lld-14 llvm-14 make
    mingw-w64-x86-64-dev nodejs python3 tar woff2 xz-utils)
  dpkg-query -W -f='  ${Package} ${Version}\n' "${packages[@]}" 2>/dev/null | sort
}
buildinfo >"$out/$name.buildinfo"

(cd "$out" && sha256sum -- *.tar.gz *.deb *.zip *.buildinfo >SHA256SUMS)
# SIGNING_KEY names a key of gpg's (its fingerprint, ID or user ID) that
# signs SHA256SUMS: SHA256SUMS.asc, the detached signature.
if [ -n "${SIGNING_KEY:-}" ]; then
  need gpg
  gpg --batch --yes --local-user "$SIGNING_KEY" --armor --detach-sign \
    --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
  signed="signed by $(gpg --batch --with-colons --fingerprint "$SIGNING_KEY" |
    awk -F: '$1 == "fpr" { print $10; exit }') (SHA256SUMS.asc)"
else
  signed="unsigned: no SIGNING_KEY was given, so SHA256SUMS has no signature"
fi
echo "make dist: $out (kalendrix $version, commit $(git rev-parse --short HEAD)), $signed"
cat "$out/SHA256SUMS"
