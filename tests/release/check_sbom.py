#!/usr/bin/env python3
"""The release's bills of materials, one per architecture, from outside.

    check_sbom.py SOURCE_DIR DIST BUILD_ROOT WORK_DIR

Each document must carry the fields SPDX 2.3 requires of a document and of
its packages; name rmdx, its tarball, .deb and .rpm with sha256 sums that
match the files in DIST; name musl and libgcc by the Debian package and
version that dpkg says are installed, with their licences, linked into rmdx
by STATIC_LINK; and give the source commit and the source date. Made again
with a faked musl version fed through linked-libraries.txt, the document
must name that version and differ from the real one.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import time

source_dir, dist, build_root, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
failures = []
# The date and commit the release was built with: the environment's, as
# the release takes them, else the checkout's.
for variable, command in (("SOURCE_DATE_EPOCH", ["log", "-1", "--format=%ct"]), ("RMDX_SOURCE_COMMIT", ["rev-parse", "HEAD"])):
    if variable not in os.environ:
        os.environ[variable] = subprocess.run(["git", "-C", source_dir] + command, capture_output=True,
                                              text=True, check=True).stdout.strip()


def fail(message):
    failures.append(message)
    print("FAILED: " + message)


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def linked(arch):
    """The lines of the build tree's linked-libraries.txt, as field lists."""
    with open(os.path.join(build_root, arch, "linked-libraries.txt")) as file:
        return [line.rstrip("\n").split("\t") for line in file]


DOCUMENT_FIELDS = ["spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace", "creationInfo"]
PACKAGE_FIELDS = ["SPDXID", "name", "downloadLocation"]
ID = re.compile(r"SPDXRef-[A-Za-z0-9.-]+")


def check_document(label, doc, arch, expected_libraries):
    """Everything a document of ARCH must say; EXPECTED_LIBRARIES maps the
    library's name (musl, libgcc) to (package, version)."""
    for field in DOCUMENT_FIELDS:
        if field not in doc:
            fail(f"{label}: no {field}")
    if doc.get("spdxVersion") != "SPDX-2.3" or doc.get("dataLicense") != "CC0-1.0" or doc.get("SPDXID") != "SPDXRef-DOCUMENT":
        fail(f"{label}: spdxVersion, dataLicense or SPDXID is not SPDX 2.3's")
    namespace = doc.get("documentNamespace", "")
    if not re.match(r"^[a-z]+://[^#]+$", namespace):
        fail(f"{label}: documentNamespace '{namespace}' is not an absolute URI without '#'")
    info = doc.get("creationInfo", {})
    created = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"])))
    if info.get("created") != created:
        fail(f"{label}: created is {info.get('created')}, not the source date {created}")
    if not info.get("creators") or not all(re.match(r"^(Tool|Organization|Person): .+", c) for c in info["creators"]):
        fail(f"{label}: creators {info.get('creators')} are not 'Tool: ...', 'Organization: ...' or 'Person: ...'")

    packages = {}
    for package in doc.get("packages", []):
        for field in PACKAGE_FIELDS:
            if field not in package:
                fail(f"{label}: a package has no {field}: {package}")
        if not ID.fullmatch(package.get("SPDXID", "")):
            fail(f"{label}: the package ID '{package.get('SPDXID')}' is not an SPDX ID")
        if package.get("filesAnalyzed", True):
            fail(f"{label}: {package.get('name')} claims analysed files without a verification code")
        packages[package.get("SPDXID")] = package

    # rmdx and what carries it, each with the sum of its file.
    version = re.search(r"project\(rmdx VERSION ([0-9.]+)", open(os.path.join(source_dir, "CMakeLists.txt")).read()).group(1)
    rmdx = packages.get("SPDXRef-Package-rmdx", {})
    if rmdx.get("name") != "rmdx" or rmdx.get("versionInfo") != version or rmdx.get("licenseDeclared") != "MIT":
        fail(f"{label}: rmdx is not named with version {version} and MIT: {rmdx}")
    if rmdx.get("packageFileName") != f"{arch}/rmdx":
        fail(f"{label}: rmdx's file is {rmdx.get('packageFileName')}, not {arch}/rmdx")
    commit = os.environ["RMDX_SOURCE_COMMIT"]
    if commit not in rmdx.get("sourceInfo", "") or commit not in doc.get("comment", ""):
        fail(f"{label}: the source commit {commit} is not named")
    files = set()
    for package in packages.values():
        sums = [c for c in package.get("checksums", []) if c.get("algorithm") == "SHA256"]
        if not sums:
            continue
        path = os.path.join(dist, package.get("packageFileName", "?"))
        files.add(package.get("packageFileName"))
        if not os.path.isfile(path):
            fail(f"{label}: {package.get('name')} names the file {path}, which is not there")
        elif sums[0]["checksumValue"] != sha256(path):
            fail(f"{label}: the sha256 of {package.get('packageFileName')} is not the file's")
    tarball = f"rmdx-{version}-{arch}.tar.gz"
    carriers = [f for f in files if f in (tarball,) or f.endswith(".deb") or f.endswith(".rpm")]
    if f"{arch}/rmdx" not in files or tarball not in files or len(carriers) != 3:
        fail(f"{label}: the files with sums are {sorted(files)}, not the binary, the tarball, the .deb and the .rpm")

    relationships = {(r.get("spdxElementId"), r.get("relationshipType"), r.get("relatedSpdxElement"))
                     for r in doc.get("relationships", [])}
    for (element, _, related) in relationships:
        for ref in (element, related):
            if ref != "SPDXRef-DOCUMENT" and ref not in packages:
                fail(f"{label}: a relationship names {ref}, which is no package of the document")
    if ("SPDXRef-DOCUMENT", "DESCRIBES", "SPDXRef-Package-rmdx") not in relationships:
        fail(f"{label}: the document does not describe rmdx")
    for spdx_id, package in packages.items():
        if package.get("packageFileName", "").endswith((".tar.gz", ".deb", ".rpm")) and \
                (spdx_id, "CONTAINS", "SPDXRef-Package-rmdx") not in relationships:
            fail(f"{label}: {package.get('name')} does not CONTAIN rmdx")

    licences = {"musl": "MIT", "libgcc": "GPL-3.0-or-later WITH GCC-exception-3.1"}
    for name, (package_name, package_version) in expected_libraries.items():
        library = packages.get(f"SPDXRef-Package-{name}", {})
        if (library.get("name"), library.get("versionInfo")) != (package_name, package_version):
            fail(f"{label}: {name} is {library.get('name')} {library.get('versionInfo')}, not {package_name} {package_version}")
        if library.get("licenseDeclared") != licences[name] or library.get("licenseConcluded") != licences[name]:
            fail(f"{label}: {name}'s licence is {library.get('licenseDeclared')}, not {licences[name]}")
        if ("SPDXRef-Package-rmdx", "STATIC_LINK", f"SPDXRef-Package-{name}") not in relationships:
            fail(f"{label}: no STATIC_LINK from rmdx to {name}")
    return packages


def installed_version(package, arch_qualifier, copyright):
    # A package the build unpacked into its cache (musl-dev): the control
    # fields kept beside it, not what dpkg has installed.
    if "/root/usr/share/doc/" in copyright:
        control = os.path.join(copyright.split("/root/usr/share/doc/")[0], "control")
        with open(control) as file:
            for line in file:
                if line.startswith("Version: "):
                    return line[len("Version: "):].strip()
        return None
    for query in ([f"{package}:{arch_qualifier}"], [package]):
        result = subprocess.run(["dpkg-query", "-W", "-f=${Version}"] + query, capture_output=True, text=True)
        if result.returncode == 0 and result.stdout:
            return result.stdout
    return None


arches = sorted(entry for entry in os.listdir(dist) if os.path.isdir(os.path.join(dist, entry)))
if not arches:
    fail(f"no architecture in {dist}")
for arch in arches:
    names = subprocess.run(["cmake", f"-DARCH={arch}", "-P", os.path.join(source_dir, "cmake/release-arch-names.cmake")],
                           capture_output=True, text=True, check=True).stdout.split()
    sboms = [f for f in os.listdir(dist) if f.endswith(f"-{arch}.spdx.json")]
    if len(sboms) != 1:
        fail(f"{arch}: the bills of materials are {sboms}")
        continue
    with open(os.path.join(dist, sboms[0])) as file:
        doc = json.load(file)
    # What dpkg says is installed (or the fetched package's own control
    # fields say), independent of linked-libraries.txt.
    expected = {}
    for fields in linked(arch):
        name = "musl" if fields[0].startswith("musl") else "libgcc"
        expected[name] = (fields[0], installed_version(fields[0], names[0], fields[2]))
    if sorted(expected) != ["libgcc", "musl"]:
        fail(f"{arch}: the build links {sorted(expected)}, not musl and libgcc")
    check_document(sboms[0], doc, arch, expected)

    # The same document, made again with another musl version fed in.
    faked_linked = os.path.join(work, f"{arch}-linked-libraries.txt")
    with open(faked_linked, "w") as file:
        for fields in linked(arch):
            if fields[0].startswith("musl"):
                fields[1] = "9.9.9-0faked1"
            file.write("\t".join(fields) + "\n")
    version = doc["packages"][0]["versionInfo"]
    shipped = [p["packageFileName"] for p in doc["packages"] if p.get("checksums")]
    faked_out = os.path.join(work, f"{arch}-faked.spdx.json")
    subprocess.run(["cmake", f"-DOUTPUT={faked_out}", f"-DVERSION={version}", f"-DARCH={arch}",
                    f"-DEPOCH={os.environ['SOURCE_DATE_EPOCH']}", f"-DCOMMIT={os.environ['RMDX_SOURCE_COMMIT']}",
                    f"-DLINKED={faked_linked}", f"-DDIST={dist}", "-DFILES=" + ";".join(shipped),
                    "-P", os.path.join(source_dir, "cmake/release-sbom.cmake")], check=True)
    with open(faked_out) as file:
        faked = json.load(file)
    expected["musl"] = (expected["musl"][0], "9.9.9-0faked1")
    check_document(f"{arch} with a faked musl", faked, arch, expected)
    if faked["documentNamespace"] == doc["documentNamespace"]:
        fail(f"{arch}: the faked musl version left the documentNamespace as it was")
    print(f"checked: {sboms[0]}, and again with musl 9.9.9-0faked1")

if failures:
    sys.exit(1)
print("ok: every bill of materials is SPDX 2.3, its sums match, it names the linked musl and libgcc, and follows musl's version")
