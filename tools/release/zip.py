#!/usr/bin/env python3
"""Writes a zip of a folder that depends on nothing but the files' contents:
entries sorted by name, one fixed time for all, fixed modes, no owners.
    zip.py OUT.zip DIR EPOCH   (entries are named relative to DIR's parent)"""
import os
import sys
import time
import zipfile


def entries(top):
    base = os.path.dirname(os.path.abspath(top))
    found = []
    for folder, dirs, files in os.walk(top):
        for name in dirs:
            found.append((os.path.relpath(os.path.join(folder, name), base) + "/", None))
        for name in files:
            path = os.path.join(folder, name)
            found.append((os.path.relpath(path, base), path))
    return sorted(found)


def main(out, top, epoch):
    # The zip format starts in 1980 and keeps local time in 2-second steps.
    stamp = time.gmtime(max(int(epoch), 315532800))[:6]
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for name, path in entries(top):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3
            if path is None:
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
                continue
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
