#!/bin/sh
# Builds the Debian package from a configured build tree and checks what it
# holds, as dpkg-deb shows it (no root needed):
#   sh packaging/check-deb.sh BUILD_DIR SOURCE_DIR VERSION
# Exits 77 (skipped) where the Debian tools that make or read a package are
# missing.
set -eu
build=$1
source=$2
version=$3

for tool in dpkg dpkg-deb dpkg-shlibdeps file cpack readelf gzip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: no $tool (dpkg-dev, file and binutils make and read the package)"
    exit 77
  fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log" >&2; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb=$out/kalendrix_${version}-1_${arch}.deb
[ -f "$deb" ] || fail "no $deb; made: $(ls "$out")"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kalendrix ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# Exactly these entries, owned by root, with a package's modes.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3 >"$out/contents"
cat >"$out/expected" <<EOF
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/kalendrix
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/kalendrix/
-rw-r--r-- root/root ./usr/share/doc/kalendrix/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/kalendrix/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/kalendrix
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/kalendrix.1.gz
EOF
diff -u "$out/expected" "$out/contents" || fail "contents differ (- expected, + packaged)"

# The files themselves: a stripped program that runs, the man page of the
# source tree, and a machine-readable copyright file.
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
program=$out/root/usr/bin/kalendrix
# libc6 always; libstdc++6 exactly when the program is linked with it.
libraries=libc6
if readelf -d "$program" | grep -q 'NEEDED.*libstdc++'; then
  libraries="$libraries libstdc++6"
elif field Depends | grep -q libstdc++6; then
  fail "Depends names libstdc++6, which the program does not use: $(field Depends)"
fi
for library in $libraries; do
  field Depends | grep -q "$library (>= " || fail "Depends lacks $library: $(field Depends)"
done
if readelf -S "$program" | grep -E '\.(symtab|debug_info|comment)( |$)'; then
  fail "the program keeps the sections above"
fi
[ "$("$program" --version)" = "kalendrix $version" ] ||
  fail "the packaged program says: $("$program" --version)"
gzip -dc "$out/root/usr/share/man/man1/kalendrix.1.gz" | cmp -s - "$source/kalendrix.1" ||
  fail "the packaged man page is not kalendrix.1"
head -n 1 "$out/root/usr/share/doc/kalendrix/copyright" |
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "copyright file has no Format line"
echo "kalendrix_${version}-1_${arch}.deb: fields, contents and files as expected"
