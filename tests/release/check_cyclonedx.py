"""The release's CycloneDX bills of materials, read against the schemas.

    check_cyclonedx.py SOURCE_DIR DIST

Validates every DIST/*.cdx.json with Debian's JSON Schema validator
(python3-jsonschema, draft-07, every format checked) against the
CycloneDX 1.6 schemas of tests/release/cyclonedx-schema, after checking
those files against the sums there; requires the package URLs, CPEs,
SHA-256 sums, licences and links of each to be those of the SPDX document
beside it (FILE.spdx.json for FILE.cdx.json), and its components of scope
"excluded" to be exactly the SPDX document's build tools and build record
(BUILD_TOOL_OF, METAFILE_OF); then plants faults into
copies of the first document and requires each to be refused.

Prints one "ok:" line per document and per refused fault; any failure
prints "FAILED: ..." and exits 1.
"""
import copy
import datetime
import glob
import hashlib
import json
import os
import re
import sys

import importlib.metadata

import jsonschema


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


if len(sys.argv) != 3:
    fail("usage: check_cyclonedx.py SOURCE_DIR DIST")
source_dir, dist = sys.argv[1:3]
schema_dir = os.path.join(source_dir, "tests", "release", "cyclonedx-schema")

# The files read are the ones the pinned package ships, or nothing is read.
with open(os.path.join(schema_dir, "SHA256SUMS"), encoding="utf-8") as sums:
    listed = [line.split() for line in sums if line.strip()]
if not listed:
    fail("cyclonedx-schema/SHA256SUMS lists no file")
for want, name in listed:
    with open(os.path.join(schema_dir, name), "rb") as f:
        got = hashlib.sha256(f.read()).hexdigest()
    if got != want:
        fail(f"cyclonedx-schema/{name} is not the file SHA256SUMS names (sha256 {got}, not {want})")


def load(name):
    with open(os.path.join(schema_dir, name), encoding="utf-8") as f:
        return json.load(f)


bom_schema = load("bom-1.6.SNAPSHOT.schema.json")
# bom-1.6 refers to the other two by names relative to its own $id, which
# is where the validator looks them up, offline.
base = bom_schema["$id"].rsplit("/", 1)[0]
referred = {f"{base}/{name}": load(name) for name in ("spdx.SNAPSHOT.schema.json", "jsf-0.82.SNAPSHOT.schema.json")}

# RFC 3339's date-time, as JSON Schema's "date-time" means it: the checker
# jsonschema ships needs python3-rfc3339-validator, which Debian 12 does
# not package, so this one holds on Debian 12 and 13 alike.
DATE_TIME = re.compile(r"(\d{4})-(\d\d)-(\d\d)[Tt](\d\d):(\d\d):(\d\d)(\.\d+)?([Zz]|[+-](\d\d):(\d\d))\Z", re.ASCII)
format_checker = jsonschema.Draft7Validator.FORMAT_CHECKER


@format_checker.checks("date-time", raises=ValueError)
def is_date_time(instance):
    if not isinstance(instance, str):
        return True
    m = DATE_TIME.match(instance)
    if not m:
        return False
    year, month, day, hour, minute, second = (int(g) for g in m.groups()[:6])
    datetime.date(year, month, day)  # raises on 2026-02-30
    if m.group(9) is not None and (int(m.group(9)) > 23 or int(m.group(10)) > 59):
        return False
    # 60 for a leap second.
    return hour <= 23 and minute <= 59 and second <= 60


# A format the validator has no checker for is taken unchecked: every
# format the schemas use must have one (iri-reference and uri come from
# python3-rfc3987), or the check fails here.
def formats(node):
    if isinstance(node, dict):
        if isinstance(node.get("format"), str):
            yield node["format"]
        for value in node.values():
            yield from formats(value)
    elif isinstance(node, list):
        for value in node:
            yield from formats(value)


used = set(formats(bom_schema))
for schema in referred.values():
    used |= set(formats(schema))
unchecked = sorted(used - set(format_checker.checkers))
if unchecked:
    fail(f"jsonschema {importlib.metadata.version('jsonschema')} has no checker for the format(s) {', '.join(unchecked)} "
         "the CycloneDX schemas use (python3-rfc3987 missing?)")

try:
    # jsonschema 4.18 and later (Debian 13) resolve references through a
    # registry; earlier ones (Debian 12) through a RefResolver.
    import referencing
    import referencing.jsonschema

    registry = referencing.Registry().with_resources(
        (uri, referencing.Resource.from_contents(schema, default_specification=referencing.jsonschema.DRAFT7))
        for uri, schema in referred.items())
    validator = jsonschema.Draft7Validator(bom_schema, registry=registry, format_checker=format_checker)
except ImportError:
    resolver = jsonschema.RefResolver.from_schema(bom_schema, store=referred)
    validator = jsonschema.Draft7Validator(bom_schema, resolver=resolver, format_checker=format_checker)
jsonschema.Draft7Validator.check_schema(bom_schema)


def descendants(errors):
    for e in errors:
        yield e
        yield from descendants(e.context)


def refusal(document):
    """Why the validator refuses DOCUMENT, or None."""
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
    if not errors:
        return None
    def said(e):
        # An enum's message lists every value (the SPDX licence ids).
        message = e.message if len(e.message) <= 200 else e.message[:200] + "..."
        return f"/{'/'.join(str(p) for p in e.absolute_path)} {message}"

    lines = []
    for e in errors:
        line = said(e)
        # A value none of anyOf's or oneOf's schemas takes: the deepest part
        # of it that one of them refused, most often the one that matters.
        if e.context:
            best = max(descendants(e.context), key=lambda d: len(d.absolute_path))
            line += f" ({said(best)})"
        lines.append(line)
    return "; ".join(lines)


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


faults = [
    ("a component without its name", plant(["components", 0, "name"], delete=True)),
    ("a component type CycloneDX does not define", plant(["components", 0, "type"], "toy")),
    ("a SHA-256 hash of three digits", plant(["metadata", "component", "hashes", 0, "content"], "abc")),
    ("a member the schema does not define", plant(["components", 0, "spdxId"], "SPDXRef-Package-musl")),
    ("a serial number that is no UUID URN", plant(["serialNumber"], "rmdx-1")),
    ("a licence id SPDX does not define", plant(["components", 0, "licenses"], [{"license": {"id": "NOT-A-LICENCE"}}])),
    ("a timestamp that is no date-time", plant(["metadata", "timestamp"], "2026-12-21 07:33:58")),
    ("a timestamp on a day no month has", plant(["metadata", "timestamp"], "2026-02-30T07:33:58Z")),
    ("a component URL that is no IRI reference", plant(["components", 0, "externalReferences"],
                                                      [{"type": "website", "url": "http://exa mple.org/<>"}])),
]

documents = sorted(glob.glob(os.path.join(dist, "*.cdx.json")))
if not documents:
    fail(f"no CycloneDX bill of materials in {dist}")
for document in documents:
    name = os.path.basename(document)
    with open(document, encoding="utf-8") as f:
        bom = json.load(f)
    refused = refusal(bom)
    if refused is not None:
        fail(f"{name} does not validate against CycloneDX 1.6: {refused}")
    spdx_file = document[: -len(".cdx.json")] + ".spdx.json"
    with open(spdx_file, encoding="utf-8") as f:
        want = spdx_identifiers(json.load(f))
    got = cdx_identifiers(bom)
    if not want or want != got:
        fail(f"{name} names other identifiers than {os.path.basename(spdx_file)}:\n"
             "  SPDX:      " + "\n             ".join(want) + "\n  CycloneDX: " + "\n             ".join(got))
    excluded = sum(line.startswith("excluded ") for line in got)
    print(f"ok: {name} validates against CycloneDX 1.6 and names the same {len(want)} "
          f"package URLs, CPEs, SHA-256 sums, licences, links and {excluded} excluded components "
          f"as {os.path.basename(spdx_file)}")

with open(documents[0], encoding="utf-8") as f:
    first = json.load(f)
for name, apply in faults:
    bom = copy.deepcopy(first)
    apply(bom)
    refused = refusal(bom)
    if refused is None:
        fail(f"the validator takes a document with {name}")
    print(f"ok: {name} is refused: {refused}")
print(f"ok: jsonschema {importlib.metadata.version('jsonschema')}, {len(documents)} documents, {len(faults)} planted faults refused")
