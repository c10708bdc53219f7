"""The release documents' package URLs and text, against outside readers.

    check_documents.py SOURCE_DIR DIST WORK_DIR PACKAGEURL_DIR

PACKAGEURL_DIR holds the purl project's Python library
(packageurl). Checks, each case by name:

  - package_url of cmake/release_documents.py gives what the library
    gives for a table of cases: Debian versions with '+', '~' and an
    epoch's ':', names with '+', a space, '%' and letters beyond ASCII,
    qualifiers out of order, empty or with upper-case keys, a URL as a
    qualifier value, a subpath with '.' and '..';
  - every package URL of DIST's SPDX and CycloneDX documents is in the
    library's canonical form (parsed and written again, the same text),
    and a deb's names the package and version its element does;
  - the writer, run on a build tree whose library and holders hold
    quotes, backslashes, control bytes, a tab, a carriage return, U+2028
    and letters beyond ASCII, and a build record naming g++-12, writes
    documents that a strict JSON reader takes, with no raw control byte,
    every text as it came, and the package URLs the library gives;
  - planted into a copy of a DIST document, a raw '+' in a package URL
    and a raw control byte in a name are refused by these checks.

Prints "ok: ..." per group; any failure prints "FAILED: ..." and exits 1.
"""
import glob
import importlib.util
import json
import os
import subprocess
import sys

source_dir, dist, work, library_dir = sys.argv[1:5]
# The writer is imported from the source tree, which gets no byte code.
sys.dont_write_bytecode = True
sys.path.insert(0, library_dir)
from packageurl import PackageURL  # noqa: E402

spec = importlib.util.spec_from_file_location("release_documents", os.path.join(source_dir, "cmake/release_documents.py"))
documents = importlib.util.module_from_spec(spec)
spec.loader.exec_module(documents)
failures = []


def fail(message):
    failures.append(message)
    print("FAILED: " + message)


# type, namespace, name, version, qualifiers, subpath
CASES = [
    ("a '+' in name and version", ("deb", "debian", "g++-12", "12.2.0-14+deb12u1", {"arch": "amd64", "distro": "debian-12"}, None)),
    ("an epoch", ("deb", "debian", "libmagic1", "1:5.44-3", {"arch": "amd64", "distro": "debian-12"}, None)),
    ("a '~' and a source", ("deb", "debian", "musl-dev", "1.2.5-3.1~deb13u1", {"upstream": "musl", "distro": "debian-13", "arch": "riscv64"}, None)),
    ("a source at its own version", ("deb", "debian", "libgcc-12-dev-armhf-cross", "12.2.0-14cross1",
                                     {"upstream": "gcc-12-cross@15", "arch": "all", "distro": "debian-12"}, None)),
    ("a URL as a qualifier", ("generic", None, "rmdx", "0.0.1", {"download_url": "https://example.org/a b/rmdx?x=1&y=#z"}, None)),
    ("a space, '%' and letters beyond ASCII", ("generic", "some space", "r m%dx é", "1.0 beta%", None, None)),
    ("empty and upper-case qualifiers", ("deb", "debian", "tar", "1.34+dfsg-1.2", {"Arch": "amd64", "distro": "", "B": "x y"}, None)),
    ("a subpath", ("generic", None, "rmdx", "1", None, "share/./doc/../rmdx/a b")),
]
for label, (type_, namespace, name, version, qualifiers, subpath) in CASES:
    ours = documents.package_url(type_, namespace, name, version, qualifiers, subpath)
    theirs = PackageURL(type=type_, namespace=namespace, name=name, version=version,
                        qualifiers=qualifiers, subpath=subpath).to_string()
    if ours != theirs:
        fail(f"package URL of {label}: ours {ours}, the library's {theirs}")
if not failures:
    print(f"ok: package_url gives the library's text in {len(CASES)} cases")


def purls(document):
    """(purl, name, version) of every element of an SPDX or CycloneDX document."""
    if "spdxVersion" in document:
        for package in document["packages"]:
            for ref in package.get("externalRefs", []):
                if ref["referenceType"] == "purl":
                    yield ref["referenceLocator"], package["name"], package.get("versionInfo")
    else:
        for component in [document["metadata"]["component"]] + document.get("components", []):
            if "purl" in component:
                yield component["purl"], component["name"], component.get("version")


def purl_faults(label, document):
    """What is wrong with DOCUMENT's package URLs, as messages."""
    found = []
    for purl, name, version in purls(document):
        try:
            parsed = PackageURL.from_string(purl)
        except ValueError as error:
            found.append(f"{label}: {purl} is no package URL: {error}")
            continue
        if parsed.to_string() != purl:
            found.append(f"{label}: {purl} is not in the canonical form {parsed.to_string()}")
        if parsed.type == "deb" and (parsed.name, parsed.version) != (name, version):
            found.append(f"{label}: {purl} names {parsed.name} {parsed.version}, its element {name} {version}")
    return found


def load_strict(path):
    """The document, as a strict reader takes it (no raw control byte in
    a string), or the reason it does not."""
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file), None
    except ValueError as error:
        return None, str(error)


shipped = sorted(glob.glob(os.path.join(dist, "*.spdx.json")) + glob.glob(os.path.join(dist, "*.cdx.json")))
if not shipped:
    fail(f"no bill of materials in {dist}")
count = 0
for path in shipped:
    document, error = load_strict(path)
    if error:
        fail(f"{os.path.basename(path)}: {error}")
        continue
    count += sum(1 for _ in purls(document))
    for message in purl_faults(os.path.basename(path), document):
        fail(message)
if shipped and not failures:
    print(f"ok: the {count} package URLs of {len(shipped)} documents are in the library's canonical form")

# The writer on hostile text.
tree = os.path.join(work, "build", "x86_64")
fixture_dist = os.path.join(work, "dist")
output = os.path.join(work, "out")
for directory in (tree, fixture_dist, output):
    os.makedirs(directory, exist_ok=True)
holders = ['A "quoted" \\ holder', "a control\x01byte and \x1f", "a tab\there", "a carriage\rreturn",
           "a line\u2028separator", "Ünïcødé © 2026"]
package, version = "libc+plus", "1:2.0+really~rc1-1"
with open(os.path.join(tree, "linked-libraries.txt"), "w", encoding="utf-8") as file:
    file.write("\t".join(["musl", package, version, "amd64", "debian-12", "mu sl", version,
                          "/usr/share/doc/libc+plus/copyright", "/usr/lib/x86_64-linux-musl/libc.a", "MIT", "Expat"]) + "\n")
with open(os.path.join(tree, "linked-members.txt"), "w", encoding="utf-8") as file:
    for holder in holders:
        file.write(f"musl\texit.lo\tsrc/*/exit.c\tMIT\t{holder}\n")
for name in ("rmdx-9.0-x86_64", "rmdx-9.0-x86_64.tar.gz", "rmdx_9.0-1_amd64.deb", "rmdx-9.0-1.x86_64.rpm"):
    with open(os.path.join(fixture_dist, name), "wb") as file:
        file.write(name.encode())
record = os.path.join(fixture_dist, "rmdx-9.0.buildinfo")
with open(record, "w") as file:
    file.write("Format: 1\nSource: rmdx\nVersion: 9.0\nSource-Commit: 0123\nSource-Date-Epoch: 1700000000\n"
               "Build-Root: bookworm\nBuild-Root-Packages: g++ cmake\nPackages:\n"
               f" bookworm cmake 3.25.1-1 amd64 {'1' * 64}\n"
               f" bookworm g++-12 12.2.0-14+deb12u1 amd64 {'2' * 64}\n"
               f" bookworm vim 2:9.0 amd64 {'3' * 64}\n"
               f" bookworm-security musl-dev {version} amd64 {'4' * 64}\n")
made = subprocess.run([sys.executable, os.path.join(source_dir, "cmake/release_documents.py"),
                       "--dist", fixture_dist, "--output", output, "--version", "9.0", "--epoch", "1700000000",
                       "--commit", "0123", "--build-root", os.path.join(work, "build"), "--record", record,
                       "--release", "bookworm=debian-12",
                       "--arch", "name=x86_64", "gnu=-", "debian=amd64", "licence=MIT", "cpe.musl=cpe:2.3:a:x:y:2.0:*:*:*:*:*:*:*",
                       "binary=rmdx-9.0-x86_64", "tarball=rmdx-9.0-x86_64.tar.gz", "deb=rmdx_9.0-1_amd64.deb",
                       "rpm=rmdx-9.0-1.x86_64.rpm"],
                      capture_output=True, text=True, env=dict(os.environ, RMDX_RELEASE_URL="https://example.org/r e"))
if made.returncode != 0:
    fail(f"release_documents.py on the hostile tree: {made.stderr.strip()}")
else:
    spdx, error = load_strict(os.path.join(output, "rmdx-9.0-x86_64.spdx.json"))
    cdx, cdx_error = load_strict(os.path.join(output, "rmdx-9.0-x86_64.cdx.json"))
    for name in ("rmdx-9.0-x86_64.spdx.json", "rmdx-9.0-x86_64.cdx.json"):
        with open(os.path.join(output, name), "rb") as file:
            raw = file.read()
        if any(byte < 0x20 and byte != 0x0A for byte in raw):
            fail(f"{name} holds a raw control byte")
    if error or cdx_error:
        fail(f"the hostile documents are no JSON: {error or cdx_error}")
    else:
        musl = next(p for p in spdx["packages"] if p["SPDXID"] == "SPDXRef-Package-musl")
        component = next(c for c in cdx["components"] if c["bom-ref"] == "SPDXRef-Package-musl")
        if musl["copyrightText"] != "\n".join(holders) or component["copyright"] != "\n".join(holders):
            fail(f"the holders did not come through: {musl['copyrightText']!r}, {component['copyright']!r}")
        want = PackageURL(type="deb", namespace="debian", name=package, version=version,
                          qualifiers={"arch": "amd64", "distro": "debian-12", "upstream": "mu sl"}).to_string()
        if [r["referenceLocator"] for r in musl["externalRefs"] if r["referenceType"] == "purl"] != [want]:
            fail(f"{package}'s package URL is not {want}: {musl['externalRefs']}")
        tools = sorted(p["name"] for p in spdx["packages"] if p["SPDXID"].startswith("SPDXRef-BuildTool-"))
        if tools != ["cmake", "g++-12", "musl-dev"]:
            fail(f"the build tools of the hostile record are {tools}, not cmake, g++-12 and musl-dev")
        for label, document in (("hostile SPDX", spdx), ("hostile CycloneDX", cdx)):
            for message in purl_faults(label, document):
                fail(message)
        if not failures:
            print("ok: the writer keeps quotes, backslashes, control bytes, a tab, a carriage return, U+2028 "
                  "and letters beyond ASCII as they came, escaped, with the library's package URLs")

# The faults these checks are there for, planted into a shipped document.
if shipped:
    with open(shipped[0], encoding="utf-8") as file:
        text = file.read()
    raw_plus = text.replace("%2B", "+")
    planted = os.path.join(work, "planted.json")
    with open(planted, "w", encoding="utf-8") as file:
        file.write(raw_plus)
    document, _ = load_strict(planted)
    if raw_plus == text or document is None or not purl_faults("planted", document):
        fail(f"a '+' left raw in the package URLs of {os.path.basename(shipped[0])} is not refused")
    with open(planted, "w", encoding="utf-8") as file:
        file.write(text.replace('"name": "rmdx"', '"name": "rm\x01dx"', 1))
    if load_strict(planted)[1] is None:
        fail("a raw control byte in a name is not refused")
    print("ok: a '+' left raw in a package URL and a raw control byte in a name are refused")

sys.exit(1 if failures else 0)
