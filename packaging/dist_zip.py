#!/usr/bin/env python3
"""Writes a zip of one folder that is the same bytes on every machine and
at every time: members sorted by name, each stamped with SOURCE_DATE_EPOCH
(in UTC), directories 0755, programs 0755, other files 0644, no extra
fields.

Usage: dist_zip.py BASE FOLDER OUTPUT   (zips BASE/FOLDER as FOLDER/...)
"""
import os
import stat
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    base, folder, output = sys.argv[1:]
    # A zip's times are DOS times, from 1980 on, in steps of two seconds.
    epoch = max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800)
    stamp = time.gmtime(epoch)[:6]
    entries = []
    for root, directories, files in os.walk(os.path.join(base, folder)):
        for entry in directories + files:
            path = os.path.join(root, entry)
            entries.append((os.path.relpath(path, base).replace(os.sep, "/"),
                            path))
    entries.append((folder, os.path.join(base, folder)))
    # Sorted by the names as the zip holds them, a folder's with its slash
    # ("site/page.css" before "site/page/").
    entries = [(name + "/" if os.path.isdir(path) else name, path)
               for name, path in entries]
    with zipfile.ZipFile(output, "w") as archive:
        for name, path in sorted(entries):
            mode = os.stat(path).st_mode
            if stat.S_ISDIR(mode):
                info = zipfile.ZipInfo(name, stamp)
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                archive.writestr(info, b"")
                continue
            info = zipfile.ZipInfo(name, stamp)
            permissions = 0o755 if mode & stat.S_IXUSR else 0o644
            info.external_attr = (stat.S_IFREG | permissions) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)


if __name__ == "__main__":
    main()
