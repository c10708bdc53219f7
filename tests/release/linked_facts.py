#!/usr/bin/env python3
"""What a build tree's binary holds of other packages, found without the
build's own lists (linked-libraries.txt, linked-members.txt), for the
release checks to hold the packages and bills of materials against:

    linked_facts.py SOURCE_DIR TREE ARCH

prints a line for each library whose archive the link map of the build
tree TREE (TREE/rmdx.map), built for ARCH, says members were taken from,
tab-separated:

    NAME PACKAGE VERSION ARCHITECTURE SOURCE SOURCE_VERSION UPSTREAM
    COPYRIGHT_FILE SPDX DEP5 HOLDERS

NAME is the library's row of tables/libraries.txt for that archive; the
package fields are what dpkg-query says of the package that holds the
archive (for a musl-dev the build unpacked into its cache, dpkg-query over
the control fields kept beside it); UPSTREAM the upstream version of the
source for musl, and for libgcc, which lives in the compiler's own
directory, the compiler's version; SPDX, DEP5 and HOLDERS ("; " apart) the
licences and holders of the Files: stanzas of the package's copyright file
that cover the members the map names (the "fixed" rows of libraries.txt
where its licence is fixed). Imported, facts(source_dir, tree, arch) gives
the same as dicts.
"""
import fnmatch
import os
import re
import subprocess
import sys
import tempfile

FIELDS = ["name", "package", "version", "architecture", "source", "source_version", "upstream",
          "copyright", "spdx", "dep5", "holders"]


class Failure(Exception):
    pass


def table(source_dir, kind):
    """The rows of KIND of tables/libraries.txt, as lists of words."""
    rows = []
    with open(os.path.join(source_dir, "tables/libraries.txt")) as file:
        for line in file:
            words = line.split()
            if words and words[0] == kind:
                rows.append(words[1:])
    return rows


def fixed(source_dir, name, field):
    with open(os.path.join(source_dir, "tables/libraries.txt")) as file:
        return [m.group(1) for m in (re.match(rf"^fixed +{re.escape(name)} +{field} +(.+)$", line.rstrip("\n"))
                                     for line in file) if m]


def included_members(map_path):
    """(archive, member) in the order the map's first section, "Archive
    member included to satisfy reference by file (symbol)", lists them:
    the lines that start in the first column with ARCHIVE(MEMBER)."""
    members = []
    with open(map_path) as file:
        for line in file:
            if line.startswith(("Discarded input sections", "Memory Configuration", "Allocating common symbols")):
                break
            match = re.match(r"^(/\S+\.a)\(([^()]+)\)$", line.rstrip("\n"))
            if match and (match.group(1), match.group(2)) not in members:
                members.append((match.group(1), match.group(2)))
    if not members:
        raise Failure(f"{map_path} names no archive member")
    return members


def handwritten(readelf, archive):
    """The members of ARCHIVE whose code is in a .text section of some
    size: hand-written ones (musl's C members put theirs in .text.NAME)."""
    output = subprocess.run([readelf, "-S", "-W", archive], capture_output=True, text=True, check=True).stdout
    members = set()
    member = None
    for line in output.splitlines():
        match = re.match(r"^File: .*\(([^()]+)\)$", line)
        if match:
            member = match.group(1)
            continue
        words = line.replace("[", " ").replace("]", " ").split()
        # Nr Name Type Address Off Size ...
        if member and len(words) > 5 and words[1] == ".text" and int(words[5], 16) > 0:
            members.add(member)
    return members


def dpkg_fields(archive):
    """dpkg-query's fields of the package holding ARCHIVE, and its
    copyright file."""
    query = "${Package}\t${Version}\t${Architecture}\t${source:Package}\t${source:Version}\t${source:Upstream-Version}"
    # A package the build unpacked into its cache: ENTRY/root/usr/lib/...,
    # its control fields in ENTRY/control.
    entry = archive.split("/root/usr/")[0] if "/root/usr/" in archive else None
    if entry and os.path.isfile(os.path.join(entry, "control")):
        with tempfile.TemporaryDirectory() as admin:
            os.makedirs(os.path.join(admin, "updates"))
            with open(os.path.join(entry, "control")) as control, open(os.path.join(admin, "status"), "w") as status:
                status.write(control.read().rstrip("\n") + "\nStatus: install ok installed\n")
            result = subprocess.run(["dpkg-query", f"--admindir={admin}", "-W", f"-f={query}"],
                                    capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
        root = os.path.join(entry, "root")
    else:
        owner = subprocess.run(["dpkg-query", "-S", archive], capture_output=True, text=True,
                               env=dict(os.environ, LC_ALL="C"))
        if owner.returncode != 0:
            raise Failure(f"no installed package holds {archive}")
        package = owner.stdout.split(": ")[0].split(", ")[0]
        result = subprocess.run(["dpkg-query", "-W", f"-f={query}", package], capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL="C"))
        root = "/"
    if result.returncode != 0 or result.stdout.count("\t") != 5:
        raise Failure(f"dpkg-query knows no package of {archive}: {result.stderr.strip()}")
    fields = result.stdout.split("\t")
    return fields, os.path.join(root, "usr/share/doc", fields[0], "copyright")


def copyright_stanzas(path):
    """The Files: stanzas of a copyright file: (patterns, licence, holders)."""
    with open(path) as file:
        paragraphs = re.split(r"\n[ \t]*\n", file.read())
    if not paragraphs[0].startswith("Format: ") or "copyright-format/1.0" not in paragraphs[0].split("\n")[0]:
        raise Failure(f"{path} is not in Debian's machine-readable copyright format")
    stanzas = []
    for paragraph in paragraphs:
        fields = {}
        key = None
        for line in paragraph.split("\n"):
            match = re.match(r"^([A-Za-z-]+):\s*(.*)$", line)
            if match:
                key = match.group(1)
                fields[key] = [match.group(2)] if match.group(2) else []
            elif key and line[:1] in (" ", "\t"):
                fields[key].append(line.strip())
        if "Files" in fields:
            patterns = " ".join(fields["Files"]).split()
            stanzas.append((patterns, fields["License"][0], [h for h in fields.get("Copyright", []) if h]))
    return stanzas


def covering(stanzas, path):
    """The last stanza whose patterns match PATH ("*" matches "/" too)."""
    found = None
    for stanza in stanzas:
        if any(fnmatch.fnmatchcase(path, pattern) for pattern in stanza[0]):
            found = stanza
    return found


def member_licences(stanzas, layout, members, written):
    """The stanzas that cover the MEMBERS (the WRITTEN ones hand-written,
    from src/*/LAYOUT/): in every directory a stanza names and in one none
    does, as the archive does not say which."""
    directories = ["-"] + sorted({p.split("/")[1] for s in stanzas for p in s[0]
                                  if p.startswith("src/") and p.count("/") > 1 and not set("*?") & set(p.split("/")[1])})
    found = []
    for member in members:
        name = member.rsplit(".", 1)[0]
        sources = [f"src/{{}}/{layout}/{name}.s", f"src/{{}}/{layout}/{name}.S"] if member in written else [f"src/{{}}/{name}.c"]
        hits = [covering(stanzas, source.format(directory)) for source in sources for directory in directories]
        hits = [hit for hit in hits if hit]
        if not hits:
            raise Failure(f"no Files: stanza covers {member}")
        for hit in hits:
            if hit not in found:
                found.append(hit)
    # In the copyright file's order.
    return sorted(found, key=stanzas.index)


def compiler_of(tree):
    for directory in os.listdir(os.path.join(tree, "CMakeFiles")):
        path = os.path.join(tree, "CMakeFiles", directory, "CMakeCXXCompiler.cmake")
        if os.path.isfile(path):
            with open(path) as file:
                match = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', file.read(), re.M)
            if match:
                return match.group(1)
    raise Failure(f"{tree} names no C++ compiler")


def cache_value(tree, name):
    with open(os.path.join(tree, "CMakeCache.txt")) as file:
        for line in file:
            match = re.match(rf"^{name}:[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                return match.group(1)
    return ""


def facts(source_dir, tree, arch):
    readelf = cache_value(tree, "CMAKE_READELF") or "readelf"
    spdx_names = {row[0]: row[1] for row in table(source_dir, "spdx")}
    libraries = {row[1]: row for row in table(source_dir, "library")}
    layouts = {(row[0], row[1]): row[2] for row in table(source_dir, "layout")}
    by_archive = {}
    for archive, member in included_members(os.path.join(tree, "rmdx.map")):
        by_archive.setdefault(os.path.realpath(archive), []).append(member)
    result = []
    for archive, members in by_archive.items():
        row = libraries.get(os.path.basename(archive))
        if row is None:
            raise Failure(f"{arch}: the map names {archive}, of no library of tables/libraries.txt")
        name, licence_source = row[0], row[3]
        fields, copyright = dpkg_fields(archive)
        package, version, architecture, source, source_version, upstream = fields
        if name == "libgcc":
            upstream = subprocess.run([compiler_of(tree), "-dumpfullversion"], capture_output=True, text=True,
                                      check=True).stdout.strip()
        if licence_source == "members":
            stanzas = member_licences(copyright_stanzas(copyright), layouts[(name, arch)], members,
                                      handwritten(readelf, archive))
            unknown = [s[1] for s in stanzas if s[1] not in spdx_names]
            if unknown:
                raise Failure(f"{arch}: {name}'s members are under {unknown}, which no spdx row names")
            spdx = list(dict.fromkeys(spdx_names[s[1]] for s in stanzas))
            dep5 = list(dict.fromkeys(s[1] for s in stanzas))
            holders = list(dict.fromkeys(h for s in stanzas for h in s[2]))
        else:
            spdx, dep5, holders = fixed(source_dir, name, "spdx"), fixed(source_dir, name, "dep5"), fixed(source_dir, name, "holder")
        result.append(dict(zip(FIELDS, [name, package, version, architecture, source, source_version, upstream,
                                        copyright, " AND ".join(spdx), " and ".join(dep5), "; ".join(holders)])))
    return result


if __name__ == "__main__":
    try:
        for library in facts(*sys.argv[1:4]):
            print("\t".join(library[field] for field in FIELDS))
    except (Failure, OSError, subprocess.CalledProcessError) as error:
        print(f"FAILED: linked_facts.py: {error}", file=sys.stderr)
        sys.exit(1)
