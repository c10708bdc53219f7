#!/usr/bin/env python3
"""The release's bills of materials, one per architecture, from outside.

    check_sbom.py SOURCE_DIR DIST BUILD_ROOT WORK_DIR

Each document must carry the fields SPDX 2.3 requires of a document and of
its packages; name rmdx, its tarball, .deb and .rpm with sha256 sums that
match the files in DIST; name musl, and libgcc where the binary holds code
of it (seen from the symbols libgcc.a defines), by the Debian package and
version that dpkg-query says, with the licences and holders of the
members the link map names as their packages' copyright files give them
(linked_facts.py: none of it from the build's own lists), linked into rmdx
by STATIC_LINK; give rmdx and the archives that carry it the licences of
all of that; identify rmdx by its package URL and each library by its
Debian package URL, qualified by the architecture it is published for,
the Debian release and the source package, and by its upstream's CPE;
name no path of the building machine; and give the source commit and the
source date. Made again with a faked musl version fed through
linked-libraries.txt, the document must name that version and differ from
the real one.
"""
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linked_facts  # noqa: E402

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


def linked(arch):
    """The lines of the build tree's linked-libraries.txt, as field lists."""
    with open(os.path.join(build_root, arch, "linked-libraries.txt")) as file:
        lines = [line.rstrip("\n").split("\t") for line in file]
    for fields in lines:
        if len(fields) != 11 or not all(fields):
            fail(f"{arch}: linked-libraries.txt has a line that is not eleven fields: {fields}")
    return lines


def machine_release():
    """The building machine's Debian release, as package URLs name it."""
    fields = {}
    with open("/etc/os-release") as file:
        for line in file:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                fields[key] = value.strip('"')
    if fields.get("VERSION_ID", "").isdigit():
        return "debian-" + fields["VERSION_ID"]
    return SUITE_RELEASES.get(fields.get("VERSION_CODENAME"))


# Debian's code names and release numbers.
SUITE_RELEASES = {row[0]: "debian-" + row[1] for row in linked_facts.table(source_dir, "release")}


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


def libgcc_linked(arch, libc):
    """Whether the binary holds code of the compiler's libgcc.a: whether it
    defines a function or object that libgcc.a defines and musl's LIBC does
    not (both define i386's __x86.get_pc_thunk.* in every object)."""
    tree = os.path.join(build_root, arch)
    readelf = read_fields_cache(os.path.join(tree, "CMakeCache.txt")).get("CMAKE_READELF") or "readelf"
    compiler = None
    for found in glob.glob(os.path.join(tree, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
        with open(found) as file:
            match = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', file.read(), re.M)
        if match:
            compiler = match.group(1)
    if compiler is None:
        raise SystemExit(f"{tree} names no C++ compiler")
    libgcc = subprocess.run([compiler, "-print-libgcc-file-name"], capture_output=True, text=True, check=True).stdout.strip()
    binary = os.path.join(build_root, arch, "rmdx.unstripped")
    own = defined_symbols(readelf, libgcc) - defined_symbols(readelf, libc)
    return bool(own & defined_symbols(readelf, binary))


def read_fields_cache(path):
    """NAME:TYPE=VALUE lines of a CMakeCache.txt, by name."""
    values = {}
    with open(path) as file:
        for line in file:
            match = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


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


DOCUMENT_FIELDS = ["spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace", "creationInfo"]
PACKAGE_FIELDS = ["SPDXID", "name", "downloadLocation"]
ID = re.compile(r"SPDXRef-[A-Za-z0-9.-]+")


def check_document(label, doc, arch, expected_libraries, binary_name, release_url=None):
    """Everything a document of ARCH must say; EXPECTED_LIBRARIES maps the
    library's name (musl, libgcc) to (package, version, package URL, CPE,
    SPDX licence, holders),
    BINARY_NAME is the bare binary's file in DIST, RELEASE_URL where the
    release's files are published, if the document was told."""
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
    terms = ["MIT"] + [term for name in ("musl", "libgcc") if name in expected_libraries
                       for term in expected_libraries[name][4].split(" AND ")]
    whole = " AND ".join(dict.fromkeys(terms))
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
        rmdx_purl += "?download_url=" + purl_encode(f"{release_url}/{os.path.basename(binary_name)}")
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
    carriers = [f for f in files if f in (tarball,) or f.endswith(".deb") or f.endswith(".rpm")]
    if binary_name not in files or tarball not in files or len(carriers) != 3:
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

    for name in ("musl", "libgcc"):
        library = packages.get(f"SPDXRef-Package-{name}")
        if name not in expected_libraries:
            if library is not None:
                fail(f"{label}: names {name}, whose code is not in the binary")
            continue
        package_name, package_version, purl, cpe, licence, holders = expected_libraries[name]
        library = library or {}
        if (library.get("name"), library.get("versionInfo")) != (package_name, package_version):
            fail(f"{label}: {name} is {library.get('name')} {library.get('versionInfo')}, not {package_name} {package_version}")
        if library.get("licenseDeclared") != licence or library.get("licenseConcluded") != licence:
            fail(f"{label}: {name}'s licence is {library.get('licenseDeclared')}, not {licence}")
        if set(library.get("copyrightText", "").split("\n")) != set(holders):
            fail(f"{label}: {name}'s copyright is held by {library.get('copyrightText')!r}, not {holders}")
        refs = {(r.get("referenceCategory"), r.get("referenceType"), r.get("referenceLocator")) for r in library.get("externalRefs", [])}
        if refs != {("PACKAGE-MANAGER", "purl", purl), ("SECURITY", "cpe23Type", cpe)}:
            fail(f"{label}: {name} is identified by {sorted(refs)}, not {purl} and {cpe}")
        if ("SPDXRef-Package-rmdx", "STATIC_LINK", f"SPDXRef-Package-{name}") not in relationships:
            fail(f"{label}: no STATIC_LINK from rmdx to {name}")
    return packages


def purl_encode(value):
    return "".join(c if c.isalnum() or c in ".-_~" else "%%%02X" % ord(c) for c in value)


with open(os.path.join(source_dir, "tables/architectures.txt")) as file:
    arches = sorted(line.split()[1] for line in file if line.startswith("arch "))
if not arches:
    fail("no architecture in tables/architectures.txt")
with open(os.path.join(dist, "SHA256SUMS")) as file:
    listed = {line.rstrip("\n").split("  ", 1)[1] for line in file}
CPE_PRODUCTS = {row[0]: row[2] for row in linked_facts.table(source_dir, "library")}
RELEASE_URL = "https://example.org/rmdx/releases/test"
for arch in arches:
    row = table_row(arch)
    sboms = [f for f in os.listdir(dist) if f.endswith(f"-{arch}.spdx.json")]
    if len(sboms) != 1:
        fail(f"{arch}: the bills of materials are {sboms}")
        continue
    with open(os.path.join(dist, sboms[0])) as file:
        doc = json.load(file)
    # The bare binary as the release page lists it (ARCH/rmdx, or the flat
    # rmdx-VERSION-ARCH).
    binaries = sorted(name for name in listed if name in (f"{arch}/rmdx",) or re.fullmatch(rf"rmdx-[0-9.]+-{re.escape(arch)}", name))
    if len(binaries) != 1:
        fail(f"{arch}: SHA256SUMS lists the binaries {binaries}")
        continue
    # What the link map, dpkg-query and the packages' copyright files say
    # is in the binary, independent of linked-libraries.txt; whether libgcc
    # is linked, from the symbols.
    expected = {}
    try:
        found = linked_facts.facts(source_dir, os.path.join(build_root, arch), arch)
    except (linked_facts.Failure, OSError, subprocess.CalledProcessError) as error:
        fail(f"{arch}: linked_facts.py: {error}")
        continue
    for library in found:
        name = library["name"]
        if name == "musl":
            release = machine_release() if row["suite"] == "-" else SUITE_RELEASES.get(row["suite"].replace("-backports", ""))
        else:
            release = machine_release()
        version, source, source_version = library["version"], library["source"], library["source_version"]
        upstream = source if source_version == version else f"{source}@{source_version}"
        purl = (f"pkg:deb/debian/{library['package']}@{purl_encode(version)}?arch={library['architecture']}"
                f"&distro={release}&upstream={purl_encode(upstream)}")
        cpe = f"cpe:2.3:a:{CPE_PRODUCTS[name]}:{library['upstream']}:*:*:*:*:*:*:*"
        expected[name] = (library["package"], version, purl, cpe, library["spdx"], library["holders"].split("; "))
    if "musl" not in expected:
        fail(f"{arch}: the link map names no member of musl")
        continue
    musl_copyright = [library["copyright"] for library in found if library["name"] == "musl"][0]
    musl_root = musl_copyright.split("/usr/share/doc/")[0]
    in_binary = libgcc_linked(arch, os.path.join(musl_root, "usr/lib", row["musl"], "libc.a"))
    if ("libgcc" in expected) != in_binary:
        fail(f"{arch}: the link map {'names' if 'libgcc' in expected else 'does not name'} libgcc, "
             f"while the binary {'does' if in_binary else 'does not'} define symbols of libgcc.a")
    check_document(sboms[0], doc, arch, expected, binaries[0])

    # The same document, made again with another musl version fed in, and
    # told where the release is published.
    faked_dir = os.path.join(work, arch)
    os.makedirs(faked_dir, exist_ok=True)
    faked_linked = os.path.join(faked_dir, "linked-libraries.txt")
    with open(faked_linked, "w") as file:
        for fields in linked(arch):
            if fields[0] == "musl":
                fields[2] = fields[6] = "9.9.9-0faked1"
            file.write("\t".join(fields) + "\n")
    with open(os.path.join(build_root, arch, "linked-members.txt")) as source, \
            open(os.path.join(faked_dir, "linked-members.txt"), "w") as copy:
        copy.write(source.read())
    version = doc["packages"][0]["versionInfo"]
    shipped = [p["packageFileName"] for p in doc["packages"] if p.get("checksums") and p["SPDXID"] != "SPDXRef-BuildRecord"]
    record = [p["packageFileName"] for p in doc["packages"] if p["SPDXID"] == "SPDXRef-BuildRecord"]
    faked_out = os.path.join(work, f"{arch}-faked.spdx.json")
    subprocess.run(["cmake", f"-DOUTPUT={faked_out}", f"-DVERSION={version}", f"-DARCH={arch}",
                    f"-DEPOCH={os.environ['SOURCE_DATE_EPOCH']}", f"-DCOMMIT={os.environ['RMDX_SOURCE_COMMIT']}",
                    f"-DLINKED={faked_linked}", f"-DDIST={dist}", "-DFILES=" + ";".join(shipped),
                    f"-DRMDX_RELEASE_URL={RELEASE_URL}",
                    "-DRECORD=" + (os.path.join(dist, record[0]) if record else ""),
                    "-P", os.path.join(source_dir, "cmake/release-sbom.cmake")], check=True)
    with open(faked_out) as file:
        faked = json.load(file)
    musl = expected["musl"]
    expected["musl"] = (musl[0], "9.9.9-0faked1", re.sub(r"@[^?]*", "@9.9.9-0faked1", musl[2], count=1),
                        re.sub(r"^(cpe:2\.3:a:[^:]+:[^:]+):[^:]+:", r"\1:9.9.9:", musl[3]), musl[4], musl[5])
    check_document(f"{arch} with a faked musl", faked, arch, expected, binaries[0], RELEASE_URL)
    if faked["documentNamespace"] == doc["documentNamespace"]:
        fail(f"{arch}: the faked musl version left the documentNamespace as it was")
    print(f"checked: {sboms[0]} ({', '.join(sorted(expected))}), and again with musl 9.9.9-0faked1 and a release address")

if failures:
    sys.exit(1)
print("ok: every bill of materials is SPDX 2.3, its sums match, it names and identifies what the link put into the binary, "
      "with its licences, no build path, and follows musl's version")
