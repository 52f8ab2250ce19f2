#!/usr/bin/python3
"""Reads the programs that compile_tests wrote icons into, with pefile on the build machine, and
compares each icon resource byte for byte with the .ico file it came from; then extracts the
program's icon with icoutils' wrestool, as a user would, and compares it with the chosen .ico.

usage: check_icon_resources.py <written folder> <icon folder> <templates folder>"""
import os
import struct
import subprocess
import sys
import tempfile

import pefile

RT_ICON, RT_GROUP_ICON = 3, 14


def resources(path, kind):
    """{integer name: bytes} of one resource type, every language."""
    pe = pefile.PE(path)
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for name in entry.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found[name.id] = pe.get_memory_mapped_image()[data.OffsetToData:data.OffsetToData + data.Size]
    return found


def ico_images(data):
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        fields = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        size, offset = fields[6], fields[7]
        images.append((fields, data[offset:offset + size]))
    return images


def check(written, icons, templates, program, icon, template):
    failures = []
    ico = open(os.path.join(written, icon), "rb").read()
    images = sorted(ico_images(ico), key=lambda image: image[0][0])  # by the width byte: 256 (0) first
    own = resources(os.path.join(templates, template), RT_ICON)
    base = len(own)
    got = resources(os.path.join(written, program), RT_ICON)
    if sorted(got) != sorted(list(own) + [base + 1 + i for i in range(len(images))]):
        failures.append("%s: RT_ICON ids %s" % (program, sorted(got)))
    for i, (fields, image) in enumerate(images):
        if got.get(base + 1 + i) != image:
            failures.append("%s: RT_ICON %d differs from image %d of %s" % (program, base + 1 + i, i, icon))
    for ident, data in own.items():
        if got.get(ident) != data:
            failures.append("%s: the template's RT_ICON %d changed" % (program, ident))
    group = struct.pack("<HHH", 0, 1, len(images))
    for i, (fields, _) in enumerate(images):
        group += struct.pack("<BBBBHHIH", *fields[:7], base + 1 + i)
    if resources(os.path.join(written, program), RT_GROUP_ICON).get(103) != group:
        failures.append("%s: RT_GROUP_ICON 103 is not the expected %d bytes" % (program, len(group)))
    failures += check_extracted(os.path.join(written, program), images)
    return failures


def check_extracted(program, images):
    """The icon wrestool rebuilds from the program's group 103: the chosen images, sorted."""
    with tempfile.TemporaryDirectory() as folder:
        extracted = os.path.join(folder, "icon.ico")
        subprocess.run(["wrestool", "-x", "--type=14", "--name=103", program, "-o", extracted], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(extracted):
            return ["%s: wrestool extracted no icon 103" % program]
        got = ico_images(open(extracted, "rb").read())
    if [(fields[:7], image) for fields, image in got] != [(fields[:7], image) for fields, image in images]:
        return ["%s: the icon wrestool extracts differs from the chosen one" % program]
    return []


def main():
    written, icons, templates = sys.argv[1:4]
    lines = open(os.path.join(written, "manifest.txt"), encoding="utf-8").read().split("\n")
    entries = [line.split(" ") for line in lines if line.strip()]
    if not entries:
        print("no written programs listed")
        return 1
    failures = []
    for program, icon, template in entries:
        failures += check(written, icons, templates, program, icon, template)
    for failure in failures:
        print(failure)
    print("%d programs checked, %d failures" % (len(entries), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
