#!/usr/bin/env bash
# Makes every release file of the commit at HEAD of a git work tree:
#   bash packaging/dist.sh SOURCE_DIR OUT_DIR WORK_DIR [JOBS]
# OUT_DIR then holds only these, and SHA256SUMS over them:
#   kalendrix-V-linux-x86_64.tar.gz    static program, man page, README,
#   kalendrix-V-linux-aarch64.tar.gz   copyright file
#   kalendrix_V-1_amd64.deb            the Debian packages (CPack)
#   kalendrix_V-1_arm64.deb
#   kalendrix-V-windows-x64.zip        kalendrix.exe and README.txt
#   kalendrix-V-web.zip                the site and the single-file page
#   kalendrix-V.tar.gz                 the source (git archive)
# V is the commit's version (packaging/version.sh): the project's VERSION
# where the commit is tagged with it, a snapshot's version otherwise.
#
# The builds start from the exported source, never from the work tree, so
# that every file is made from the commit alone, and they run side by side.
# The same commit gives the same bytes wherever it is checked out: every
# time stamp is the commit's (SOURCE_DATE_EPOCH), archive members are sorted
# with fixed owners and modes, the build paths are mapped away in the
# compilers' output, and the exe carries no link time.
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
need git cmake tar gzip python3 dpkg-buildflags dpkg-shlibdeps dpkg-architecture \
  cpack file aarch64-linux-gnu-g++ x86_64-w64-mingw32-g++-posix emcmake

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
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
# The archive tools and the zip writer take the time from here; the
# programs' output never depends on the locale or the time zone.
export TZ=UTC LC_ALL=C.UTF-8
# CPack gives the members of a .deb's ar archive the modes of the files it
# writes, which follow the umask.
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

# Every path under the work folder is written as if the work folder were
# the current one, in debug information, __FILE__ and the like.
prefix_map="-ffile-prefix-map=$work=."

build() {  # build NAME CMAKE-ARGUMENTS...: configures and builds the program
  local tree=$work/$1
  shift
  cmake -S "$src" -B "$tree" -DKALENDRIX_WERROR="$werror" -DKALENDRIX_TESTS=OFF "$@"
  cmake --build "$tree" -j "$jobs"
}

linux_static() {  # linux_static NAME [TOOLCHAIN]: the static program
  local toolchain=()
  [ -z "${2:-}" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/$2")
  build "$1" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$prefix_map" -DCMAKE_EXE_LINKER_FLAGS=-static
}

deb() {  # deb NAME DEBIAN-ARCH [TOOLCHAIN]: the Debian package, as make deb
  local tree=$work/$1 arch=$2 extra=()
  flags() { dpkg-architecture -a"$arch" -c env DEB_BUILD_MAINT_OPTIONS=hardening=+all \
    dpkg-buildflags --get "$1" 2>/dev/null; }
  if [ -n "${3:-}" ]; then
    extra=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/$3" -DKALENDRIX_DEB_ARCHITECTURE="$arch")
  fi
  build "$1" "${extra[@]}" -DCMAKE_BUILD_TYPE=Release -DKALENDRIX_STATIC_RUNTIME=OFF \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) $prefix_map" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
  if [ -n "${3:-}" ]; then
    # dpkg-shlibdeps finds libraries of this machine's architecture only;
    # the cross libraries' shlibs files name the Debian packages with an
    # architecture qualifier or a -cross suffix, which the package's own
    # Depends must not carry.
    local depends
    depends=$(cd "$tree" && mkdir -p shlibdeps/debian && cd shlibdeps &&
      : >debian/control && dpkg-architecture -a"$arch" -c \
      dpkg-shlibdeps -O -l/usr/aarch64-linux-gnu/lib "$tree/kalendrix" 2>/dev/null |
      sed -n "s/^shlibs:Depends=//p" | sed "s/:$arch//g; s/-$arch-cross//g")
    [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; return 1; }
    cmake "$tree" -DKALENDRIX_DEB_DEPENDS="$depends"
  fi
  (cd "$tree" && cpack -G DEB)
  # CPack's Installed-Size counts the staged directories, whose sizes the
  # file system decides: counted again from the files alone.
  python3 "$src/packaging/deb_installed_size.py" "$tree/kalendrix_${version}-1_$arch.deb"
  cp "$tree/kalendrix_${version}-1_$arch.deb" "$out/"
}

# The exe as make windows builds it: static, stripped by the linker and
# without a link time (a strip run afterwards would stamp it again).
windows() {
  build windows -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$prefix_map"
}

web() {
  NODE_PATH=/usr/share/nodejs emcmake cmake -S "$src" -B "$work/web" \
    -DKALENDRIX_WERROR="$werror" -DKALENDRIX_TESTS=OFF -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_CXX_FLAGS="$prefix_map"
  NODE_PATH=/usr/share/nodejs cmake --build "$work/web" -j "$jobs"
}

# The builds side by side, each with its log; a failure shows its log.
steps=(linux_static:linux-x86_64 "linux_static:linux-aarch64 aarch64-linux-gnu.cmake"
       "deb:deb-amd64 amd64" "deb:deb-arm64 arm64 aarch64-linux-gnu.cmake"
       windows web)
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

for arch in x86_64 aarch64; do
  folder=$name-linux-$arch
  dir=$(stage "$folder")
  strip=strip
  [ "$arch" = x86_64 ] || strip=aarch64-linux-gnu-strip
  "$strip" --strip-all --remove-section=.comment -o "$dir/kalendrix" "$work/linux-$arch/kalendrix"
  cp "$src/kalendrix.1" "$src/README.md" "$src/packaging/copyright" "$dir/"
  modes "$folder" kalendrix
  tarball "$folder" "$out/$folder.tar.gz"
done

folder=$name-windows-x64
dir=$(stage "$folder")
cp "$work/windows/kalendrix.exe" "$dir/"
sed "s/@VERSION@/$version/g" "$src/packaging/windows-readme.txt" >"$work/windows-readme.txt"
crlf "$work/windows-readme.txt" >"$dir/README.txt"
modes "$folder" kalendrix.exe
zipball "$folder" "$out/$folder.zip"

folder=$name-web
dir=$(stage "$folder")
cp -r "$work/web/site" "$dir/site"
cp "$work/web/kalendrix.html" "$dir/"
sed "s/@VERSION@/$version/g" "$src/packaging/web-readme.txt" >"$dir/README.txt"
modes "$folder"
zipball "$folder" "$out/$folder.zip"

(cd "$out" && sha256sum -- *.tar.gz *.deb *.zip >SHA256SUMS)
echo "make dist: $out (kalendrix $version, commit $(git rev-parse --short HEAD))"
cat "$out/SHA256SUMS"
