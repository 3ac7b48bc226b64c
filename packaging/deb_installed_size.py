#!/usr/bin/env python3
"""Sets a Debian package's Installed-Size from its files alone.

CPack counts the sizes of the staged directories too, which the file system
decides (4 KiB each on ext4, a few bytes on tmpfs), so the same sources
gave packages that differ with the folder they were built in. This counts
as dpkg-gencontrol does: each regular file's size in whole KiB, rounded up,
and 1 KiB for each other entry. The package is written again with the same
members, headers and compression settings but for the one control field.

usage: deb_installed_size.py PACKAGE.deb
"""

import gzip
import io
import sys
import tarfile

AR_MAGIC = b"!<arch>\n"


def read_ar(data):
    """The members of an ar archive, each as (header, content)."""
    if not data.startswith(AR_MAGIC):
        raise SystemExit("not an ar archive")
    members = []
    at = len(AR_MAGIC)
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58].decode().strip())
        members.append((header, data[at + 60:at + 60 + size]))
        at += 60 + size + (size % 2)
    return members


def write_ar(members):
    out = bytearray(AR_MAGIC)
    for header, content in members:
        size = f"{len(content):<10}".encode()
        out += header[:48] + size + header[58:60] + content
        if len(content) % 2:
            out += b"\n"
    return bytes(out)


def installed_kib(data_tar):
    total = 0
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as archive:
        for member in archive.getmembers():
            if member.name in (".", "./"):
                continue
            total += (member.size + 1023) // 1024 if member.isfile() else 1
    return total


def gunzip(name, content):
    if not name.endswith(b".gz"):
        raise SystemExit(f"{name.decode()}: not gzip-compressed")
    return gzip.decompress(content)


def with_installed_size(control_tar, kib):
    source = tarfile.open(fileobj=io.BytesIO(control_tar))
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=source.format) as archive:
        for member in source.getmembers():
            content = source.extractfile(member) if member.isfile() else None
            if member.name in ("./control", "control"):
                lines = content.read().decode().splitlines(keepends=True)
                lines = [f"Installed-Size: {kib}\n"
                         if line.startswith("Installed-Size:") else line
                         for line in lines]
                text = "".join(lines).encode()
                member.size = len(text)
                content = io.BytesIO(text)
            archive.addfile(member, content)
    source.close()
    return out.getvalue()


def gzip_fixed(data):
    """gzip with no name and no time in its header."""
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0,
                       compresslevel=9) as stream:
        stream.write(data)
    return out.getvalue()


def main():
    path = sys.argv[1]
    with open(path, "rb") as package:
        members = read_ar(package.read())
    names = [header[:16].rstrip(b" /") for header, _ in members]
    data = next(c for n, (_, c) in zip(names, members)
                if n.startswith(b"data.tar"))
    data_name = next(n for n in names if n.startswith(b"data.tar"))
    kib = installed_kib(gunzip(data_name, data))
    rewritten = []
    for name, (header, content) in zip(names, members):
        if name.startswith(b"control.tar"):
            content = gzip_fixed(with_installed_size(gunzip(name, content),
                                                     kib))
        rewritten.append((header, content))
    with open(path, "wb") as package:
        package.write(write_ar(rewritten))


if __name__ == "__main__":
    main()
