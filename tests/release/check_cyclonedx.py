"""The release's CycloneDX bills of materials, read by the CycloneDX library.

    check_cyclonedx.py DIST

Run by check_cyclonedx.sh with trixie's python3.13, whose dist-packages
hold the CycloneDX project's Python library (Debian's
python3-cyclonedx-lib) and the JSON Schema validator it drives
(python3-jsonschema, with the format checkers of python3-rfc3987 and
python3-rfc3339-validator). Validates every DIST/*.cdx.json, as written,
with the library's JsonStrictValidator for CycloneDX 1.6; requires the
package URLs, CPEs, SHA-256 sums, licences and links of each to be those
of the SPDX document beside it (FILE.spdx.json for FILE.cdx.json), and
its components of scope "excluded" to be exactly the SPDX document's
build tools and build record (BUILD_TOOL_OF, METAFILE_OF); then plants
faults into copies of the first document and requires each to be
refused: the schema's faults by the library, the others by the
comparison with the SPDX document, which the library takes.

Prints one "ok:" line per document and per refused fault; any failure
prints "FAILED: ..." and exits 1.
"""
import copy
import glob
import importlib.metadata
import json
import os
import sys

import jsonschema
from cyclonedx.schema import SchemaVersion
from cyclonedx.schema import _res as schema_files
from cyclonedx.validation.json import JsonStrictValidator


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


if len(sys.argv) != 2:
    fail("usage: check_cyclonedx.py DIST")
dist = sys.argv[1]
validator = JsonStrictValidator(SchemaVersion.V1_6)


# The library checks formats with jsonschema's checkers, and jsonschema
# takes a format it has no checker for unchecked: every format the
# schemas the library reads use must have one (iri-reference and uri come
# from python3-rfc3987, date-time from python3-rfc3339-validator), or the
# check fails here.
def formats(node):
    if isinstance(node, dict):
        if isinstance(node.get("format"), str):
            yield node["format"]
        for value in node.values():
            yield from formats(value)
    elif isinstance(node, list):
        for value in node:
            yield from formats(value)


used = set()
for path in (schema_files.BOM_JSON_STRICT[SchemaVersion.V1_6], schema_files.SPDX_JSON, schema_files.JSF):
    with open(path, encoding="utf-8") as f:
        used |= set(formats(json.load(f)))
if not used:
    fail("the CycloneDX 1.6 schemas use no format: not the schemas this check was written for")
unchecked = sorted(used - set(jsonschema.Draft7Validator.FORMAT_CHECKER.checkers))
if unchecked:
    fail(f"jsonschema {importlib.metadata.version('jsonschema')} has no checker for the format(s) {', '.join(unchecked)} "
         "the CycloneDX schemas use (python3-rfc3987 or python3-rfc3339-validator missing?)")


def refusal(text):
    """What the library says against the document TEXT, or None."""
    error = validator.validate_str(text)
    if error is None:
        return None
    e = error.data

    def said(e):
        # An enum's message lists every value (the SPDX licence ids).
        message = e.message if len(e.message) <= 200 else e.message[:200] + "..."
        return f"/{'/'.join(str(p) for p in e.absolute_path)} {message}"

    def descendants(errors):
        for d in errors:
            yield d
            yield from descendants(d.context)

    line = said(e)
    # A value none of anyOf's or oneOf's schemas takes: the deepest part of
    # it that one of them refused, most often the one that matters.
    if e.context:
        line += f" ({said(max(descendants(e.context), key=lambda d: len(d.absolute_path)))})"
    return line


# The identifiers a scanner matches, the licences, and the links between
# the packages (dependencies in CycloneDX), as sorted lines.
def spdx_identifiers(spdx):
    lines = []
    for p in spdx["packages"]:
        for ref in p.get("externalRefs", []):
            kind = {"purl": "purl", "cpe23Type": "cpe"}.get(ref["referenceType"], ref["referenceType"])
            lines.append(f"{p['name']} {kind} {ref['referenceLocator']}")
        licence = next((l for l in (p.get("licenseConcluded"), p.get("licenseDeclared"))
                        if l and l not in ("NOASSERTION", "NONE")), None)
        if licence:
            lines.append(f"{p['name']} licence {licence}")
        for checksum in p.get("checksums", []):
            if checksum["algorithm"] == "SHA256":
                lines.append(f"{p['name']} sha256 {checksum['checksumValue']}")
    for r in spdx["relationships"]:
        if r["relationshipType"] != "DESCRIBES":
            lines.append(f"link {r['spdxElementId']} {r['relatedSpdxElement']}")
        # What built rmdx or describes its build is no part of what runs.
        if r["relationshipType"] in ("BUILD_TOOL_OF", "METAFILE_OF"):
            lines.append(f"excluded {r['spdxElementId']}")
    return sorted(lines)


def cdx_identifiers(cdx):
    lines = []
    for c in [cdx["metadata"]["component"]] + cdx.get("components", []):
        if "purl" in c:
            lines.append(f"{c['name']} purl {c['purl']}")
        if "cpe" in c:
            lines.append(f"{c['name']} cpe {c['cpe']}")
        for licence in c.get("licenses", []):
            named = licence.get("expression") or licence.get("license", {}).get("id") or licence.get("license", {}).get("name")
            lines.append(f"{c['name']} licence {named}")
        for h in c.get("hashes", []):
            if h["alg"] == "SHA-256":
                lines.append(f"{c['name']} sha256 {h['content']}")
    for d in cdx.get("dependencies", []):
        for on in d.get("dependsOn", []):
            lines.append(f"link {d['ref']} {on}")
    # The links that are no dependency (a build tool, the build record).
    for c in cdx.get("components", []):
        if c.get("scope") == "excluded":
            lines.append(f"excluded {c['bom-ref']}")
        for p in c.get("properties", []):
            if p["name"] == "spdx:relationship":
                lines.append(f"link {c['bom-ref']} {p['value'].split(' ', 1)[1]}")
    return sorted(lines)


def difference(cdx, spdx):
    """How the identifiers of CDX differ from those of SPDX, or None."""
    want, got = spdx_identifiers(spdx), cdx_identifiers(cdx)
    if want and want == got:
        return None
    return ("only in SPDX: " + ", ".join(sorted(set(want) - set(got)) or ["-"])
            + "; only in CycloneDX: " + ", ".join(sorted(set(got) - set(want)) or ["-"]))


def plant(path, value=None, delete=False):
    def apply(bom):
        node = bom
        for key in path[:-1]:
            node = node[key]
        if delete:
            del node[path[-1]]
        else:
            node[path[-1]] = value
    return apply


documents = sorted(glob.glob(os.path.join(dist, "*.cdx.json")))
if not documents:
    fail(f"no CycloneDX bill of materials in {dist}")
with open(documents[0], encoding="utf-8") as f:
    first = json.load(f)


def component(wanted, what):
    """The index of the first document's first component that WANTED takes."""
    for i, c in enumerate(first["components"]):
        if wanted(c):
            return i
    fail(f"the first document has no {what}: the faults table no longer fits it")


linked = component(lambda c: c["name"] == "musl-dev" and "scope" not in c, "linked musl-dev")
tool = component(lambda c: c.get("scope") == "excluded" and "purl" in c, "excluded component with a package URL")
# Each fault, who must refuse it (the library's "schema", or the "spdx"
# comparison, after the library took it), and how to plant it.
faults = [
    ("a component without its name", "schema", plant(["components", linked, "name"], delete=True)),
    ("a component type CycloneDX does not define", "schema", plant(["components", linked, "type"], "toy")),
    ("a SHA-256 hash of three digits", "schema", plant(["metadata", "component", "hashes", 0, "content"], "abc")),
    ("a member the schema does not define", "schema", plant(["components", linked, "spdxId"], "SPDXRef-Package-musl")),
    ("a serial number that is no UUID URN", "schema", plant(["serialNumber"], "rmdx-1")),
    ("a licence id SPDX does not define", "schema",
     plant(["components", linked, "licenses"], [{"license": {"id": "NOT-A-LICENCE"}}])),
    ("a timestamp that is no date-time", "schema", plant(["metadata", "timestamp"], "2026-12-21 07:33:58")),
    ("a timestamp on a day no month has", "schema", plant(["metadata", "timestamp"], "2026-02-30T07:33:58Z")),
    ("a component URL that is no IRI reference", "schema",
     plant(["components", linked, "externalReferences"], [{"type": "website", "url": "http://exa mple.org/<>"}])),
    ("a bomFormat other than CycloneDX", "schema", plant(["bomFormat"], "SPDX")),
    ("the linked musl at another version than the SPDX document's", "spdx",
     plant(["components", linked, "purl"], first["components"][linked]["purl"].replace("@", "@0.", 1))),
    ("a build tool no longer excluded", "spdx", plant(["components", tool, "scope"], "required")),
    ("a dependency the SPDX document does not link", "spdx",
     plant(["dependencies"], first.get("dependencies", []) + [{"ref": first["components"][tool]["bom-ref"],
                                                                 "dependsOn": [first["components"][linked]["bom-ref"]]}])),
]


def spdx_beside(document):
    with open(document[: -len(".cdx.json")] + ".spdx.json", encoding="utf-8") as f:
        return json.load(f)


for document in documents:
    name = os.path.basename(document)
    with open(document, encoding="utf-8") as f:
        text = f.read()
    refused = refusal(text)
    if refused is not None:
        fail(f"{name} does not validate against CycloneDX 1.6: {refused}")
    bom = json.loads(text)
    differs = difference(bom, spdx_beside(document))
    if differs is not None:
        fail(f"{name} names other identifiers than its SPDX document: {differs}")
    lines = cdx_identifiers(bom)
    excluded = sum(line.startswith("excluded ") for line in lines)
    print(f"ok: {name} validates against CycloneDX 1.6 and names the same {len(lines)} "
          f"package URLs, CPEs, SHA-256 sums, licences, links and {excluded} excluded components "
          f"as its SPDX document")

first_spdx = spdx_beside(documents[0])
for name, by, apply in faults:
    bom = copy.deepcopy(first)
    apply(bom)
    refused = refusal(json.dumps(bom))
    if by == "schema":
        if refused is None:
            fail(f"the library takes a document with {name}")
        print(f"ok: {name} is refused by the library: {refused}")
        continue
    if refused is not None:
        fail(f"the library refuses a document with {name}, which only the comparison should: {refused}")
    differs = difference(bom, first_spdx)
    if differs is None:
        fail(f"the comparison with the SPDX document takes a document with {name}")
    print(f"ok: {name} is taken by the library and refused by the comparison: {differs}")
print(f"ok: cyclonedx-python-lib {importlib.metadata.version('cyclonedx-python-lib')} with jsonschema "
      f"{importlib.metadata.version('jsonschema')} on Python {sys.version.split()[0]}, {len(documents)} documents, "
      f"{len(faults)} planted faults refused")
