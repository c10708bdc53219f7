#!/usr/bin/env python3
"""The release's bills of materials and its build record, from outside.

    check_sbom.py SOURCE_DIR DIST BUILD_ROOT WORK_DIR

Each SPDX document must carry the fields SPDX 2.3 requires of a document
and of its packages; name rmdx, its tarball, .deb and .rpm with sha256
sums that match the files in DIST; name the libraries, their licences,
holders, package URLs and CPEs, and the binary's licence, exactly as the
hand-checked rows of tests/release/golden/linked.txt give them, linked
into rmdx by STATIC_LINK, with libgcc where (and only where) the binary
defines symbols of libgcc.a (readelf); name no path of the building
machine; give the source commit and the source date.

The build record DIST/rmdx-VERSION.buildinfo, where the release has one,
must name the version, commit and date the release was built from, the
root's suite and asked packages as lib/packages.sh gives them, every
package once with a sha256, and each architecture's musl-dev with the
sha256 and control fields of the very .deb the build cache holds; each
document must name it (METAFILE_OF rmdx, with its sum) and exactly the
build tools the golden rows list, each BUILD_TOOL_OF rmdx with the
version, architecture, Debian release and .deb sum of its record line.

Made again (cmake/release_documents.py) with a faked musl version fed
through linked-libraries.txt and a release address, a document must name
that version and address and differ from the real one.
"""
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import urllib.parse

source_dir, dist, build_root, work = sys.argv[1:5]
# readelf's table is read: it is asked for untranslated.
os.environ["LC_ALL"] = "C"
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


def golden():
    """The rows of tests/release/golden/linked.txt, by kind."""
    rows = {"binary": {}, "library": {}, "tools": {}, "tools-common": []}
    with open(os.path.join(source_dir, "tests/release/golden/linked.txt"), encoding="utf-8") as file:
        for line in file:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            kind = fields[0]
            if kind == "binary" and len(fields) == 4:
                rows["binary"][fields[1]] = {"licence": fields[2], "libgcc": fields[3] == "yes"}
            elif kind == "library" and len(fields) == 7:
                rows["library"].setdefault(fields[1], {})[fields[2]] = {
                    "licence": fields[3], "purl": fields[4], "cpe": fields[5], "holders": fields[6].split("; ")}
            elif kind == "tools" and len(fields) == 3:
                rows["tools"][fields[1]] = fields[2].split()
            elif kind == "tools-common" and len(fields) == 2:
                rows["tools-common"] = fields[1].split()
            elif kind == "package" and len(fields) == 8:
                # The packages' own fields, for the package checks
                # (linked_expected.sh); the documents name none of them.
                pass
            else:
                raise SystemExit(f"golden/linked.txt: a line that is no row of its kinds: {line!r}")
    return rows


def table_row(arch):
    """The "arch" row of tables/architectures.txt for ARCH, by the names of its "columns arch" row."""
    with open(os.path.join(source_dir, "tables/architectures.txt")) as file:
        rows = [line.split() for line in file]
    names = next((words[2:] for words in rows if words[:2] == ["columns", "arch"]), None)
    if names is None:
        raise SystemExit('no "columns arch" row in tables/architectures.txt')
    for words in rows:
        if len(words) == len(names) + 1 and words[0] == "arch" and words[1] == arch:
            return dict(zip(names, words[1:]))
    raise SystemExit(f"no row for {arch} in tables/architectures.txt")


def debian_releases():
    with open(os.path.join(source_dir, "tables/libraries.txt")) as file:
        return {words[1]: "debian-" + words[2] for words in (line.split() for line in file)
                if len(words) == 3 and words[0] == "release"}


def defined_symbols(readelf, path):
    """The names of the symbols PATH (an object, archive or executable) defines."""
    output = subprocess.run([readelf, "-s", "-W", path], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in output.splitlines():
        words = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(words) == 8 and words[0].endswith(":") and words[6] != "UND" and words[3] in ("FUNC", "OBJECT"):
            names.add(words[7])
    return names


def read_cache(path):
    """NAME:TYPE=VALUE lines of a CMakeCache.txt, by name."""
    values = {}
    with open(path) as file:
        for line in file:
            match = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def libgcc_linked(arch, row):
    """Whether the binary holds code of the compiler's libgcc.a: whether it
    defines a function or object that libgcc.a defines and musl's libc.a
    does not (both define i386's __x86.get_pc_thunk.* in every object).
    musl's libc.a is the one in the build cache's unpacked musl-dev."""
    tree = os.path.join(build_root, arch)
    readelf = read_cache(os.path.join(tree, "CMakeCache.txt")).get("CMAKE_READELF") or "readelf"
    compiler = None
    for found in glob.glob(os.path.join(tree, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
        with open(found) as file:
            match = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', file.read(), re.M)
        if match:
            compiler = match.group(1)
    if compiler is None:
        raise SystemExit(f"{tree} names no C++ compiler")
    libgcc = subprocess.run([compiler, "-print-libgcc-file-name"], capture_output=True, text=True, check=True).stdout.strip()
    with open(os.path.join(tree, "linked-musl-deb.txt")) as file:
        musl_deb = file.readline().strip()
    libc = os.path.join(os.path.dirname(musl_deb), "root", "usr", "lib", row["musl"], "libc.a")
    if not os.path.isfile(libc):
        raise SystemExit(f"{arch}: no unpacked musl libc.a at {libc}")
    own = defined_symbols(readelf, libgcc) - defined_symbols(readelf, libc)
    return bool(own & defined_symbols(readelf, os.path.join(tree, "rmdx.unstripped")))


def strings(value):
    """Every string in a JSON value."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for member in value.values():
            yield from strings(member)
    elif isinstance(value, list):
        for member in value:
            yield from strings(member)


def purl_parts(purl):
    """A deb package URL's name, version and qualifiers, decoded."""
    match = re.fullmatch(r"pkg:deb/debian/([^@?#]+)@([^?#]+)\?([^#]*)", purl or "")
    if not match:
        return None
    qualifiers = dict(pair.split("=", 1) for pair in match.group(3).split("&"))
    return (urllib.parse.unquote(match.group(1)), urllib.parse.unquote(match.group(2)),
            {key: urllib.parse.unquote(value) for key, value in qualifiers.items()})


def version_of_sources():
    return subprocess.run(["sh", os.path.join(source_dir, "lib/version.sh"), source_dir, "version"],
                          capture_output=True, text=True, check=True).stdout.strip()


DOCUMENT_FIELDS = ["spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace", "creationInfo"]
PACKAGE_FIELDS = ["SPDXID", "name", "downloadLocation"]
ID = re.compile(r"SPDXRef-[A-Za-z0-9.-]+")


def check_document(label, doc, arch, expected, binary_name, record, release_url=None):
    """Everything a document of ARCH must say. EXPECTED is the golden
    rows of ARCH ({"binary": ..., "library": {NAME: ...}, "tools": [...]}),
    BINARY_NAME the bare binary's file in DIST, RECORD the parsed build
    record or None, RELEASE_URL where the release's files are published,
    if the document was told."""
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
        if package.get("SPDXID") in packages:
            fail(f"{label}: two packages are {package.get('SPDXID')}")
        packages[package.get("SPDXID")] = package
    relationships = {(r.get("spdxElementId"), r.get("relationshipType"), r.get("relatedSpdxElement"))
                     for r in doc.get("relationships", [])}
    for (element, _, related) in relationships:
        for ref in (element, related):
            if ref != "SPDXRef-DOCUMENT" and ref not in packages:
                fail(f"{label}: a relationship names {ref}, which is no package of the document")

    # rmdx and what carries it, each with the sum of its file and the
    # licence of all the code in the binary.
    version = version_of_sources()
    whole = expected["binary"]["licence"]
    rmdx = packages.get("SPDXRef-Package-rmdx", {})
    if rmdx.get("name") != "rmdx" or rmdx.get("versionInfo") != version:
        fail(f"{label}: rmdx is not named with version {version}: {rmdx}")
    for spdx_id, package in packages.items():
        if spdx_id.startswith(("SPDXRef-Package-rmdx", "SPDXRef-Archive-")) and \
                (package.get("licenseConcluded"), package.get("licenseDeclared")) != (whole, whole):
            fail(f"{label}: {package.get('name')} is under {package.get('licenseConcluded')}, not {whole}, "
                 "the licences of the code in the binary")
    rmdx_refs = [r.get("referenceLocator") for r in rmdx.get("externalRefs", []) if r.get("referenceType") == "purl"]
    rmdx_purl = f"pkg:generic/rmdx@{version}"
    if release_url:
        # The test's address holds nothing a package URL encodes (its ':'
        # and '/' stay as they are in a qualifier value).
        rmdx_purl += "?download_url=" + release_url + "/" + os.path.basename(binary_name)
    if rmdx_refs != [rmdx_purl]:
        fail(f"{label}: rmdx's package URL is {rmdx_refs}, not {rmdx_purl}")
    for package in packages.values():
        if package.get("checksums"):
            location = f"{release_url}/{os.path.basename(package.get('packageFileName', ''))}" if release_url else "NOASSERTION"
            if package.get("downloadLocation") != location:
                fail(f"{label}: {package.get('name')} is to be downloaded from {package.get('downloadLocation')}, not {location}")
    if rmdx.get("packageFileName") != binary_name:
        fail(f"{label}: rmdx's file is {rmdx.get('packageFileName')}, not {binary_name}")
    # Nothing of the machine that built it: the only absolute paths are
    # those the packages ship (/usr/...).
    for text in strings(doc):
        for path in re.findall(r"(?:^|[\s(])(/[^\s,)]*)", text):
            if not path.startswith("/usr/"):
                fail(f"{label}: names the path {path}, which no package ships: '{text}'")
        for own in (build_root, dist, os.environ.get("RMDX_BUILD_CACHE", "/var/cache/rmdx-build")):
            if own in text:
                fail(f"{label}: names {own}: '{text}'")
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
    carriers = [f for f in files if f == tarball or f.endswith((".deb", ".rpm"))]
    if binary_name not in files or tarball not in files or len(carriers) != 3:
        fail(f"{label}: the files with sums are {sorted(files)}, not the binary, the tarball, the .deb and the .rpm")
    if ("SPDXRef-DOCUMENT", "DESCRIBES", "SPDXRef-Package-rmdx") not in relationships:
        fail(f"{label}: the document does not describe rmdx")
    for spdx_id, package in packages.items():
        if package.get("packageFileName", "").endswith((".tar.gz", ".deb", ".rpm")) and \
                (spdx_id, "CONTAINS", "SPDXRef-Package-rmdx") not in relationships:
            fail(f"{label}: {package.get('name')} does not CONTAIN rmdx")

    # The libraries, as the golden rows say.
    named = {spdx_id[len("SPDXRef-Package-"):] for spdx_id in packages
             if spdx_id.startswith("SPDXRef-Package-") and spdx_id != "SPDXRef-Package-rmdx"}
    if named != set(expected["library"]):
        fail(f"{label}: names the libraries {sorted(named)}, not {sorted(expected['library'])}")
    for name, want in expected["library"].items():
        library = packages.get(f"SPDXRef-Package-{name}", {})
        if library.get("licenseDeclared") != want["licence"] or library.get("licenseConcluded") != want["licence"]:
            fail(f"{label}: {name}'s licence is {library.get('licenseDeclared')}, not {want['licence']}")
        if set(library.get("copyrightText", "").split("\n")) != set(want["holders"]):
            fail(f"{label}: {name}'s copyright is held by {library.get('copyrightText')!r}, not {want['holders']}")
        refs = {(r.get("referenceCategory"), r.get("referenceType"), r.get("referenceLocator")) for r in library.get("externalRefs", [])}
        if refs != {("PACKAGE-MANAGER", "purl", want["purl"]), ("SECURITY", "cpe23Type", want["cpe"])}:
            fail(f"{label}: {name} is identified by {sorted(refs)}, not {want['purl']} and {want['cpe']}")
        parts = purl_parts(want["purl"])
        if parts and (library.get("name"), library.get("versionInfo")) != parts[:2]:
            fail(f"{label}: {name} is {library.get('name')} {library.get('versionInfo')}, not {parts[0]} {parts[1]}")
        if ("SPDXRef-Package-rmdx", "STATIC_LINK", f"SPDXRef-Package-{name}") not in relationships:
            fail(f"{label}: no STATIC_LINK from rmdx to {name}")

    # The build record and the build tools, as the record names them.
    tools = {p["name"]: (spdx_id, p) for spdx_id, p in packages.items() if spdx_id.startswith("SPDXRef-BuildTool-")}
    record_package = packages.get("SPDXRef-BuildRecord")
    if record is None:
        if tools or record_package:
            fail(f"{label}: names build tools or a build record, while the release has no build record")
        return
    if not record_package or record_package.get("packageFileName") != record["file"] or \
            ("SPDXRef-BuildRecord", "METAFILE_OF", "SPDXRef-Package-rmdx") not in relationships:
        fail(f"{label}: does not name {record['file']} as METAFILE_OF rmdx")
    if sorted(tools) != sorted(expected["tools"]):
        fail(f"{label}: names the build tools {sorted(tools)}, not {sorted(expected['tools'])}")
    releases = debian_releases()
    for name, (spdx_id, tool) in tools.items():
        lines = [line for line in record["packages"] if line[1] == name and
                 (name != "musl-dev" or line[3] == table_row(arch)["debian"])]
        if len(lines) != 1:
            fail(f"{label}: the build tool {name} is on {len(lines)} lines of the record")
            continue
        suite, _, tool_version, architecture, digest = lines[0]
        release = releases.get(re.sub(r"-(backports|security|updates)$", "", suite))
        if tool.get("versionInfo") != tool_version or digest not in tool.get("sourceInfo", "") or \
                f"({architecture}, {release})" not in tool.get("sourceInfo", ""):
            fail(f"{label}: the build tool {name} is {tool.get('versionInfo')} ({tool.get('sourceInfo')}), "
                 f"not the record's {tool_version} {architecture} {release} {digest}")
        purl = [r["referenceLocator"] for r in tool.get("externalRefs", []) if r.get("referenceType") == "purl"]
        if len(purl) != 1 or purl_parts(purl[0]) != (name, tool_version, {"arch": architecture, "distro": release}):
            fail(f"{label}: the build tool {name}'s package URL {purl} does not say {name} {tool_version} "
                 f"{architecture} {release}")
        if (spdx_id, "BUILD_TOOL_OF", "SPDXRef-Package-rmdx") not in relationships:
            fail(f"{label}: {name} is not BUILD_TOOL_OF rmdx")


def check_record(path, arches):
    """The build record: returns it parsed, as (suite, package, version,
    architecture, sha256) lines, or None when it cannot be read."""
    with open(path, encoding="utf-8") as file:
        text = file.read()
    head, separator, body = text.partition("\nPackages:\n")
    fields = dict(line.split(": ", 1) for line in head.split("\n") if ": " in line)
    if not separator or not text.endswith("\n"):
        fail(f"{path}: no 'Packages:' list ending in a newline")
        return None
    probe = subprocess.run(["sh", "-c", '. lib/packages.sh && echo "$root_suite" && echo "$root_packages"'],
                           cwd=source_dir, capture_output=True, text=True, check=True).stdout.split("\n")
    want = {"Format": "1", "Source": "rmdx", "Version": version_of_sources(),
            "Source-Commit": os.environ["RMDX_SOURCE_COMMIT"], "Source-Date-Epoch": os.environ["SOURCE_DATE_EPOCH"],
            "Build-Root": probe[0], "Build-Root-Packages": " ".join(probe[1].split())}
    # A build from a tree with changes says so after the commit.
    if fields.get("Source-Commit") == want["Source-Commit"] + " with uncommitted changes":
        want["Source-Commit"] = fields["Source-Commit"]
    for key, value in want.items():
        if fields.get(key) != value:
            fail(f"{path}: {key} is {fields.get(key)!r}, not {value!r}")
    lines = []
    for line in body.rstrip("\n").split("\n"):
        words = line[1:].split(" ")
        if not line.startswith(" ") or len(words) != 5 or not all(words) or not re.fullmatch(r"[0-9a-f]{64}", words[4]):
            fail(f"{path}: '{line}' is not ' RELEASE PACKAGE VERSION ARCHITECTURE SHA256'")
            continue
        lines.append(tuple(words))
    musl = [line for line in lines if line[1] == "musl-dev"]
    installed = [line for line in lines if line not in musl]
    if [(l[1], l[3]) for l in installed] != sorted({(l[1], l[3]) for l in installed}):
        fail(f"{path}: the root's packages are not each once, in dpkg-query's order")
    if any(line[0] != fields.get("Build-Root") for line in installed):
        fail(f"{path}: a package of the root is not of the suite {fields.get('Build-Root')}")
    names = {line[1] for line in installed}
    for asked in want["Build-Root-Packages"].split():
        if asked not in names:
            fail(f"{path}: the asked package {asked} is not in the list")
    # Each musl-dev is the build cache's very .deb.
    if len(musl) != len(arches):
        fail(f"{path}: names {len(musl)} musl-dev packages for {len(arches)} architectures")
    for arch in arches:
        row = table_row(arch)
        with open(os.path.join(build_root, arch, "linked-musl-deb.txt")) as file:
            deb = file.readline().strip()
        control = [subprocess.run(["dpkg-deb", "-f", deb, field], capture_output=True, text=True,
                                  check=True).stdout.strip() for field in ("Package", "Version", "Architecture")]
        suite = row["suite"] if row["suite"] != "-" else fields.get("Build-Root")
        line = (suite, *control, sha256(deb))
        if line not in musl:
            fail(f"{path}: {arch}'s musl-dev is not named as the build cache's .deb is: {' '.join(line)}")
    return {"file": os.path.basename(path), "packages": lines}


with open(os.path.join(source_dir, "tables/architectures.txt")) as file:
    arches = sorted(line.split()[1] for line in file if line.startswith("arch "))
if not arches:
    fail("no architecture in tables/architectures.txt")
rows = golden()
if sorted(rows["binary"]) != arches:
    fail(f"golden/linked.txt has binary rows of {sorted(rows['binary'])}, not of {arches}")
with open(os.path.join(dist, "SHA256SUMS")) as file:
    listed = {line.rstrip("\n").split("  ", 1)[1] for line in file}
records = glob.glob(os.path.join(dist, "rmdx-*.buildinfo"))
record = check_record(records[0], arches) if len(records) == 1 else None
if len(records) > 1:
    fail(f"DIST holds the build records {records}")
RELEASE_URL = "https://example.org/rmdx/releases/test"
documents_program = os.path.join(source_dir, "cmake/release_documents.py")
for arch in arches:
    row = table_row(arch)
    sboms = [f for f in os.listdir(dist) if f.endswith(f"-{arch}.spdx.json")]
    if len(sboms) != 1:
        fail(f"{arch}: the bills of materials are {sboms}")
        continue
    with open(os.path.join(dist, sboms[0]), encoding="utf-8") as file:
        doc = json.load(file)
    binaries = sorted(name for name in listed if re.fullmatch(rf"rmdx-[0-9.]+-{re.escape(arch)}", name))
    if len(binaries) != 1:
        fail(f"{arch}: SHA256SUMS lists the binaries {binaries}")
        continue
    expected = {"binary": rows["binary"].get(arch, {}), "library": rows["library"].get(arch, {}),
                "tools": rows["tools-common"] + rows["tools"].get(arch, [])}
    if not expected["binary"] or "musl" not in expected["library"] or arch not in rows["tools"]:
        fail(f"{arch}: golden/linked.txt has no binary, musl or tools row of it")
        continue
    in_binary = libgcc_linked(arch, row)
    if in_binary != expected["binary"]["libgcc"] or in_binary != ("libgcc" in expected["library"]):
        fail(f"{arch}: the binary {'does' if in_binary else 'does not'} define symbols of libgcc.a, while "
             f"golden/linked.txt says libgcc {'is' if expected['binary']['libgcc'] else 'is not'} linked")
    check_document(sboms[0], doc, arch, expected, binaries[0], record)

    # The same document, made again with another musl version fed in, and
    # told where the release is published.
    faked_root = os.path.join(work, "build")
    faked_dir = os.path.join(faked_root, arch)
    os.makedirs(faked_dir, exist_ok=True)
    with open(os.path.join(build_root, arch, "linked-libraries.txt")) as source, \
            open(os.path.join(faked_dir, "linked-libraries.txt"), "w") as copy:
        for line in source:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "musl":
                fields[2] = fields[6] = "9.9.9-0faked1"
            copy.write("\t".join(fields) + "\n")
    with open(os.path.join(build_root, arch, "linked-members.txt")) as source, \
            open(os.path.join(faked_dir, "linked-members.txt"), "w") as copy:
        copy.write(source.read())
    files = {p["SPDXID"]: p["packageFileName"] for p in doc["packages"] if p.get("checksums")}
    cpes = [f"cpe.{name}=" + (re.sub(r"^(cpe:2\.3:a:[^:]+:[^:]+):[^:]+:", r"\1:9.9.9:", want["cpe"]) if name == "musl"
                              else want["cpe"]) for name, want in expected["library"].items()]
    command = [sys.executable, documents_program, "--dist", dist, "--output", work, "--version", version_of_sources(),
               "--epoch", os.environ["SOURCE_DATE_EPOCH"], "--commit", os.environ["RMDX_SOURCE_COMMIT"],
               "--build-root", faked_root]
    command += [f"--release={codename}={release}" for codename, release in debian_releases().items()]
    if record:
        command += ["--record", records[0]]
    command += ["--arch", f"name={arch}", f"gnu={row['gnu']}", f"debian={row['debian']}",
                f"licence={expected['binary']['licence']}", *cpes,
                f"binary={files['SPDXRef-Package-rmdx']}", f"tarball={files['SPDXRef-Archive-tarball']}",
                f"deb={files['SPDXRef-Archive-deb']}", f"rpm={files['SPDXRef-Archive-rpm']}"]
    made = subprocess.run(command, env=dict(os.environ, RMDX_RELEASE_URL=RELEASE_URL), capture_output=True, text=True)
    if made.returncode != 0:
        fail(f"{arch}: release_documents.py over a faked musl failed: {made.stderr.strip()}")
        continue
    with open(os.path.join(work, sboms[0]), encoding="utf-8") as file:
        faked = json.load(file)
    musl = dict(expected["library"]["musl"])
    musl["purl"] = re.sub(r"@[^?]*", "@9.9.9-0faked1", musl["purl"], count=1)
    musl["cpe"] = re.sub(r"^(cpe:2\.3:a:[^:]+:[^:]+):[^:]+:", r"\1:9.9.9:", musl["cpe"])
    check_document(f"{arch} with a faked musl", faked, arch, dict(expected, library=dict(expected["library"], musl=musl)),
                   binaries[0], record, RELEASE_URL)
    if faked["documentNamespace"] == doc["documentNamespace"]:
        fail(f"{arch}: the faked musl version left the documentNamespace as it was")
    print(f"checked: {sboms[0]} ({', '.join(sorted(expected['library']))}, "
          f"{len(expected['tools']) if record else 0} build tools), and again with musl 9.9.9-0faked1 and a release address")

if failures:
    sys.exit(1)
print("ok: every bill of materials is SPDX 2.3, its sums match, it names what the golden rows say the binary holds "
      f"and {'the build record and its build tools' if record else 'no build record'}, no build path, "
      "and follows musl's version")
