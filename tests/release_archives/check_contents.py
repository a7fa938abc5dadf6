#!/usr/bin/env python3
"""What a musician unpacks: every release file of a dist folder holds exactly
the expected entries, the very bytes of the built plugins and the factory
kicks, the licence texts of the installed Debian packages, one fixed time and
root ownership; SHA256SUMS lists them all.
    check_contents.py DIST VERSION WITH_CLAP BUILD PRESETS EPOCH"""
import hashlib
import io
import os
import subprocess
import sys
import tarfile
import time
import zipfile

faults = []


def check(ok, what):
    if not ok:
        faults.append(what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def copyright_text(package):
    return read("/usr/share/doc/%s/copyright" % package)


def check_licences(text, packages, crlf, where):
    unix = text.replace(b"\r\n", b"\n")
    check(not crlf or unix.count(b"\n") == text.count(b"\r\n"), where + ": lines do not all end in CRLF")
    check(b"Copyright" in unix.split(b"\n\n")[0] and b"Velmoran Instruments" in unix.split(b"\n\n")[0],
          where + ": the notice does not name Velmoran Instruments as the copyright holder")
    for package in packages:
        check(copyright_text(package) in unix, where + ": lacks the copyright file of " + package)


def check_readme(text, version, with_clap, where):
    check(version.encode() in text, where + ": does not name version " + version)
    check((b"Tamblor.clap" in text) == with_clap, where + ": mentions Tamblor.clap %s" %
          ("not at all" if with_clap else "though there is none"))
    check(b"@" not in text, where + ": holds an unfilled @...@ marker")


def check_zip(path, top, expected, epoch, version, with_clap):
    stamp = time.gmtime(epoch)[:6]
    stamp = stamp[:5] + (stamp[5] // 2 * 2,)
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = [i.filename for i in infos]
        check(names == sorted(names), path + ": entries are not in name order")
        files = {n[len(top) + 1:]: archive.read(n) for n in names if not n.endswith("/")}
        check(set(files) == set(expected), path + ": entries %s, expected %s" %
              (sorted(files), sorted(expected)))
        for name, want in expected.items():
            check(want is None or files.get(name) == want, path + ": " + name + " differs from the built file")
        check(all(i.date_time == stamp for i in infos), path + ": not every entry has the commit's time")
        check_readme(files.get("README.txt", b""), version, with_clap, path + " README.txt")
        return files


def check_tar(path, top, expected, epoch, where):
    members = {}
    with tarfile.open(fileobj=io.BytesIO(path) if isinstance(path, bytes) else open(path, "rb")) as archive:
        names = []
        for m in archive.getmembers():
            names.append(m.name)
            check(m.uid == 0 and m.gid == 0, where + ": " + m.name + " is not owned by root")
            check(m.mtime == epoch, where + ": " + m.name + " does not have the commit's time")
            if m.isfile():
                members[os.path.relpath(m.name, top)] = (archive.extractfile(m).read(), m.mode)
        check(names == sorted(names), where + ": entries are not in name order")
    check(set(members) == set(expected), where + ": files %s, expected %s" % (sorted(members), sorted(expected)))
    for name, want in expected.items():
        check(want is None or members.get(name, (None,))[0] == want, where + ": " + name + " differs from the built file")
    return members


def main(dist, version, with_clap, build, presets, epoch):
    with_clap = with_clap == "1"
    epoch = int(epoch)
    deb_version = version.replace("-dirty", "+dirty")
    zip_name = "Tamblor-%s-windows.zip" % version
    tar_name = "Tamblor-%s-linux-x86_64.tar.gz" % version
    exe_name = "Tamblor-%s-setup.exe" % version
    deb_name = "tamblor_%s_amd64.deb" % deb_version
    check(sorted(os.listdir(dist)) == sorted([zip_name, tar_name, exe_name, deb_name, "SHA256SUMS"]),
          "dist holds %s" % sorted(os.listdir(dist)))

    sums = {}
    for line in read(os.path.join(dist, "SHA256SUMS")).decode().splitlines():
        digest, name = line.split("  ", 1)
        sums[name] = digest
    for name in (zip_name, tar_name, exe_name, deb_name):
        check(sums.get(name) == hashlib.sha256(read(os.path.join(dist, name))).hexdigest(),
              "SHA256SUMS has no right sum for " + name)

    kicks = {f: read(os.path.join(presets, f)) for f in os.listdir(presets) if f.endswith(".fxp")}
    check(len(kicks) == 16, "expected sixteen kicks in " + presets)

    win = {"32-bit/Tamblor.dll": read(os.path.join(build, "win32/Tamblor.dll")),
           "64-bit/Tamblor.dll": read(os.path.join(build, "win64/Tamblor.dll")),
           "README.txt": None, "LICENSES.txt": None}
    win.update({"Kicks/" + k: v for k, v in kicks.items()})
    if with_clap:
        win["CLAP/Tamblor.clap"] = read(os.path.join(build, "win64/Tamblor.clap"))
    files = check_zip(os.path.join(dist, zip_name), "Tamblor-%s-windows" % version, win, epoch, version, with_clap)
    check_licences(files.get("LICENSES.txt", b""), ["libpng-dev", "libz-mingw-w64-dev"], True, zip_name + " LICENSES.txt")
    check(b"\r\n" in files.get("README.txt", b""), zip_name + ": README.txt has no Windows line ends")

    lin = {"Tamblor.so": read(os.path.join(build, "linux/Tamblor.so")), "install.sh": None,
           "README.txt": None, "LICENSES.txt": None}
    lin.update({"Kicks/" + k: v for k, v in kicks.items()})
    if with_clap:
        lin["Tamblor.clap"] = read(os.path.join(build, "linux/Tamblor.clap"))
    members = check_tar(os.path.join(dist, tar_name), "Tamblor-%s-linux-x86_64" % version, lin, epoch, tar_name)
    check(members.get("install.sh", (b"", 0))[1] & 0o111 == 0o111, tar_name + ": install.sh is not executable")
    check_licences(members.get("LICENSES.txt", (b"",))[0], ["libpng-dev", "zlib1g-dev"], False, tar_name + " LICENSES.txt")
    check_readme(members.get("README.txt", (b"",))[0], version, with_clap, tar_name + " README.txt")

    deb_path = os.path.join(dist, deb_name)
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb_path], check=True, capture_output=True).stdout
    deb = {"usr/lib/vst/Tamblor.so": lin["Tamblor.so"], "usr/share/doc/tamblor/copyright": None,
           "usr/share/doc/tamblor/changelog.gz": None, "usr/share/doc/tamblor/README.txt": None,
           "usr/share/lintian/overrides/tamblor": None}
    deb.update({"usr/share/tamblor/kicks/" + k: v for k, v in kicks.items()})
    if with_clap:
        deb["usr/lib/clap/Tamblor.clap"] = lin["Tamblor.clap"]
    members = check_tar(data, ".", deb, epoch, deb_name)
    check_licences(members.get("usr/share/doc/tamblor/copyright", (b"",))[0], ["libpng-dev", "zlib1g-dev"], False,
                   deb_name + " copyright")
    control = subprocess.run(["dpkg-deb", "--field", deb_path, "Version"], check=True, capture_output=True).stdout
    check(control.decode().strip() == deb_version, deb_name + ": Version is " + control.decode().strip())

    for fault in faults:
        print("release_contents: " + fault, file=sys.stderr)
    if not faults:
        print("release_contents: %s: %d files checked, all as built" % (dist, len(win) + len(lin) + len(deb)))
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
