#!/usr/bin/env python3
"""The release's documents, from one model of what the release is made of.

    release_documents.py --dist DIST --version V --epoch SECONDS --commit C
        --build-root DIR [--release CODENAME=debian-N]...
        --arch name=A gnu=G debian=D licence=EXPR cpe.LIBRARY=CPE...
               binary=F tarball=F deb=F rpm=F
        [--arch ...]...

writes into DIST, for each --arch, rmdx-V-A.spdx.json (SPDX 2.3) and
rmdx-V-A.cdx.json (CycloneDX 1.6), and, when run inside the build root
(script/build-root leaves /.rmdx-root), the build record rmdx-V.buildinfo
first, which both bills of materials then name with the build tools it
lists, and last the provenance rmdx-V.provenance.json: an in-toto
Statement v1 of SLSA provenance v1 whose subjects are every other file
written or named here, by name and sha256, and whose dependencies are the
source commit and every package of the build record. Files are given
relative to DIST.

The facts about the linked libraries are the build's own (the build tree's
linked-libraries.txt and linked-members.txt, cmake/linked-libraries.cmake);
what tables/libraries.txt adds (each library's CPE, the binary's licence,
the Debian release of each code name) cmake/release.cmake passes in, so
this program reads no table. Everything becomes one model first (a list of
elements, each with its relation to rmdx), and every document is a view of
that model, written by Python's json: the SPDX and CycloneDX documents say
the same things because they are made of the same elements, and another
view (a provenance statement of the same build, say) is one more function
over the same model.

With RMDX_RELEASE_URL (the address of the release's files, without the
trailing slash) set, each file's download location is its address there.
RMDX_SOURCE_REPOSITORY is the address of the source repository that the
provenance names (a placeholder under example.org when unset).

Nothing in the output depends on the clock or the machine's paths: times
are the source date, the files are named as the release page holds them.
"""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import uuid

ROOT_MARKER = "/.rmdx-root"
APT_ARCHIVES = "/var/cache/apt/archives"


class Failure(Exception):
    pass


# Package URLs ---------------------------------------------------------------

# What a purl component keeps as it is: RFC 3986's unreserved characters,
# and the colon, which the purl rules leave unencoded everywhere.
_PURL_KEPT = frozenset("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-_~:")


def _purl_quote(text, kept=""):
    return "".join(c if c in _PURL_KEPT or c in kept else "".join("%%%02X" % b for b in c.encode("utf-8"))
                   for c in text)


def package_url(type_, namespace, name, version=None, qualifiers=None, subpath=None):
    """A package URL in purl's canonical form: each
    component percent-encoded on its own ('+' as %2B, '@' as %40, a
    space as %20), the type lowercase (and a deb's namespace and name, as
    Debian's names are), qualifiers with lowercase keys, sorted, the empty
    ones left out, a qualifier value keeping its '/' (a URL stays readable),
    the subpath without empty, '.' or '..' segments."""
    if not re.fullmatch(r"[A-Za-z.+-][A-Za-z0-9.+-]*", type_ or ""):
        raise Failure(f"'{type_}' is no package URL type")
    if not name:
        raise Failure("a package URL needs a name")
    type_ = type_.lower()
    if type_ == "deb":
        namespace = namespace.lower() if namespace else namespace
        name = name.lower()
    text = "pkg:" + type_ + "/"
    if namespace:
        text += "/".join(_purl_quote(part) for part in namespace.strip("/").split("/") if part) + "/"
    text += _purl_quote(name)
    if version:
        text += "@" + _purl_quote(version)
    pairs = {}
    for key, value in (qualifiers or {}).items():
        if not re.fullmatch(r"[A-Za-z.\-_][A-Za-z0-9.\-_]*", key):
            raise Failure(f"'{key}' is no package URL qualifier key")
        if value:
            pairs[key.lower()] = value
    if pairs:
        text += "?" + "&".join(f"{key}={_purl_quote(pairs[key], '/')}" for key in sorted(pairs))
    if subpath:
        parts = [part for part in subpath.split("/") if part not in ("", ".", "..")]
        if parts:
            text += "#" + "/".join(_purl_quote(part) for part in parts)
    return text


# The model ------------------------------------------------------------------

def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def debian_release(releases, suite):
    """debian-12 for bookworm, bookworm-security and bookworm-backports."""
    codename = re.sub(r"-(backports|security|updates)$", "", suite)
    if codename not in releases:
        raise Failure(f"the Debian release of the suite '{suite}' is not known (tables/libraries.txt)")
    return releases[codename]


def read_tab_lines(path, fields):
    if not os.path.isfile(path):
        raise Failure(f"no {path}; configure the build again")
    # Lines end at a newline alone: a holder's text may hold a carriage return.
    with open(path, encoding="utf-8", newline="") as file:
        lines = [line.split("\t", fields - 1) for line in file.read().split("\n") if line.strip()]
    for line in lines:
        if len(line) != fields:
            raise Failure(f"{path} has a line of {len(line)} fields, not {fields}: {line}")
    return lines


def linked_libraries(tree, cpes):
    """The libraries linked into the binary of build tree TREE, as its
    linked-libraries.txt and linked-members.txt name them."""
    members = read_tab_lines(os.path.join(tree, "linked-members.txt"), 5)
    libraries = []
    for (name, package, version, architecture, release, source, source_version, _copyright,
         library, spdx, _dep5) in read_tab_lines(os.path.join(tree, "linked-libraries.txt"), 11):
        holders = list(dict.fromkeys(line[4] for line in members if line[0] == name))
        if not holders:
            raise Failure(f"{tree}/linked-members.txt names no holder of the copyright of {name}")
        if name not in cpes:
            raise Failure(f"no CPE was given for the linked library {name}")
        # The upstream qualifier names the source package, by which
        # Debian's security tracker files advisories, with its version
        # where that is not the binary package's.
        upstream = source if source_version == version else f"{source}@{source_version}"
        libraries.append({
            "id": f"SPDXRef-Package-{name}", "name": package, "version": version,
            "supplier": "Debian", "purpose": "LIBRARY", "relation": "STATIC_LINK",
            "licence": spdx, "copyright": "\n".join(holders),
            "description": f"{library} of the Debian package {package} {version} ({architecture}, {release}), "
                           f"built from the source package {source} {source_version}",
            "purl": package_url("deb", "debian", package, version,
                                {"arch": architecture, "distro": release, "upstream": upstream}),
            "cpe": cpes[name],
            "input": f"{package} {version} {architecture} {release}",
        })
    if not libraries:
        raise Failure(f"{tree}/linked-libraries.txt lists no library")
    return libraries


# The record's packages that decide an architecture's bytes: the compiler,
# its libgcc and binutils of that architecture, its musl-dev, and the tools
# every architecture's files pass through (cmake, dpkg-deb, rpmbuild and
# the libmagic it asks, tar, gzip).
_COMMON_TOOLS = re.compile(r"(cmake|dpkg|rpm|librpmbuild[0-9]+|libmagic1|tar|gzip)")


def build_tools(record, gnu, debian, releases):
    if gnu == "-":
        own = re.compile(r"(g\+\+-[0-9]+|cpp-[0-9]+|binutils-x86-64-linux-gnu|libgcc-[0-9]+-dev)")
    else:
        gnu_name = re.escape(gnu.replace("_", "-"))
        own = re.compile(rf"(g\+\+-[0-9]+-{gnu_name}|cpp-[0-9]+-{gnu_name}|binutils-{gnu_name}"
                         rf"|libgcc-[0-9]+-dev-{re.escape(debian)}-cross)")
    tools = []
    for suite, package, version, architecture, digest in record["packages"]:
        if not (_COMMON_TOOLS.fullmatch(package) or own.fullmatch(package)
                or (package == "musl-dev" and architecture == debian)):
            continue
        release = debian_release(releases, suite)
        ident = re.sub(r"[^A-Za-z0-9]", "-", package)
        if ident[0].isdigit():
            ident = "-" + ident
        tools.append({
            "id": f"SPDXRef-BuildTool-{ident}", "name": package, "version": version,
            "supplier": "Debian", "purpose": "APPLICATION", "relation": "BUILD_TOOL_OF",
            "description": f"the Debian package {package} {version} ({architecture}, {release}), "
                           f"whose .deb has the sha256 {digest}",
            "purl": package_url("deb", "debian", package, version, {"arch": architecture, "distro": release}),
            "input": f"{suite} {package} {version} {architecture} {digest}",
        })
    return tools


def build_record(version, commit, epoch, build_root, arch_names):
    """The build record, or None outside the build root: every package
    installed in the root and each architecture's musl-dev of the build
    cache, each with the sha256 of its .deb."""
    if not os.path.exists(ROOT_MARKER):
        return None
    with open(ROOT_MARKER) as file:
        asked = file.read().split()
    if not asked:
        raise Failure(f"{ROOT_MARKER} names no suite")
    suite, asked = asked[0], asked[1:]
    listed = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Version}\t${Architecture}\n"],
                            capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    if listed.returncode != 0:
        raise Failure("dpkg-query cannot list the root's packages: " + listed.stderr.strip())
    packages = []
    for line in sorted(listed.stdout.splitlines()):
        match = re.fullmatch(r"([^\t]+)\t([^\t]+)\t([^\t]+)", line)
        if not match:
            continue
        package, package_version, architecture = match.groups()
        deb = os.path.join(APT_ARCHIVES, f"{package}_{package_version.replace(':', '%3a')}_{architecture}.deb")
        if not os.path.isfile(deb):
            raise Failure(f"the root holds no {deb}, so the build record cannot name its sha256; "
                          "make the root again (remove it from the build cache)")
        packages.append((suite, package, package_version, architecture, sha256(deb)))
    for arch in arch_names:
        listed = os.path.join(build_root, arch, "linked-musl-deb.txt")
        if not os.path.isfile(listed):
            raise Failure(f"{arch} links no musl-dev of the build cache ({listed}), so the build record cannot name it")
        with open(listed) as file:
            deb = file.readline().rstrip("\n")
        if not os.path.isfile(deb):
            raise Failure(f"{arch}'s musl-dev {deb} is gone from the build cache")
        # The entry's directory is SUITE-ARCH (cmake/fetch_musl.sh).
        musl_suite = re.sub(r"-[^-]+$", "", os.path.basename(os.path.dirname(deb)))
        fields = [subprocess.run(["dpkg-deb", "-f", deb, field], capture_output=True, text=True,
                                 check=True).stdout.strip() for field in ("Package", "Version", "Architecture")]
        packages.append((musl_suite, *fields, sha256(deb)))
    return {"version": version, "commit": commit, "epoch": epoch, "suite": suite, "asked": asked,
            "packages": packages, "file": f"rmdx-{version}.buildinfo"}


def read_build_record(path):
    """A build record as build_record gives it, from its file."""
    fields, packages = {}, []
    with open(path, encoding="utf-8") as file:
        for line in file:
            line = line.rstrip("\n")
            if line.startswith(" "):
                words = line.split()
                if len(words) != 5 or not re.fullmatch(r"[0-9a-f]{64}", words[4]):
                    raise Failure(f"{path}: '{line}' is not 'RELEASE PACKAGE VERSION ARCHITECTURE SHA256'")
                packages.append(tuple(words))
            elif ": " in line or line.endswith(":"):
                key, _, value = line.partition(":")
                fields[key] = value.strip()
    missing = [key for key in RECORD_FIELDS if key not in fields]
    if missing or fields["Format"] != "1":
        raise Failure(f"{path} is no build record of format 1 (it lacks {', '.join(missing) or 'nothing'})")
    return {"version": fields["Version"], "commit": fields["Source-Commit"], "epoch": fields["Source-Date-Epoch"],
            "suite": fields["Build-Root"], "asked": fields["Build-Root-Packages"].split(),
            "packages": packages, "file": os.path.basename(path)}


RECORD_FIELDS = ("Format", "Source", "Version", "Source-Commit", "Source-Date-Epoch", "Build-Root",
                 "Build-Root-Packages", "Packages")


def architecture_model(release, arch):
    """Every element of one architecture's release, rmdx first, each with
    its relation to rmdx; and the inputs that name the document."""
    dist, version = release["dist"], release["version"]
    url = os.environ.get("RMDX_RELEASE_URL", "")

    def shipped(file_name):
        path = os.path.join(dist, file_name)
        if not os.path.isfile(path):
            raise Failure(f"no {path} for the bill of materials")
        return {"file": file_name, "sha256": sha256(path),
                "location": f"{url}/{os.path.basename(file_name)}" if url else None}

    binary = shipped(arch["binary"])
    rmdx = dict(binary, id="SPDXRef-Package-rmdx", name="rmdx", version=version, supplier="rmdx authors",
                purpose="APPLICATION", relation=None, licence=arch["licence"],
                copyright="Copyright (c) 2026 the rmdx authors", built=release["created"],
                description=f"built from the commit {release['commit']}",
                purl=package_url("generic", None, "rmdx", version,
                                 {"download_url": binary["location"]} if binary["location"] else None))
    elements = [rmdx] + linked_libraries(arch["tree"], arch["cpes"])
    inputs = [element["input"] for element in elements[1:]]
    record = release["record"]
    if record:
        tools = build_tools(record, arch["gnu"], arch["debian"], release["releases"])
        elements += tools
        inputs += [tool["input"] for tool in tools]
        metafile = shipped(record["file"])
        elements.append(dict(metafile, id="SPDXRef-BuildRecord", name=record["file"], supplier="rmdx authors",
                             purpose="OTHER", relation="METAFILE_OF",
                             comment="The build record: every package of the build root and each musl-dev, "
                                     "with the sha256 of its .deb, the source commit and date"))
        inputs.append(f"{record['file']} {metafile['sha256']}")
    for ident, purpose, key in (("Archive-tarball", "ARCHIVE", "tarball"), ("Archive-deb", "INSTALL", "deb"),
                                ("Archive-rpm", "INSTALL", "rpm")):
        carrier = shipped(arch[key])
        elements.append(dict(carrier, id=f"SPDXRef-{ident}", name=os.path.basename(arch[key]), version=version,
                             supplier="rmdx authors", purpose=purpose, relation="CONTAINS", licence=arch["licence"],
                             built=release["created"], described=True))
    rmdx["described"] = True
    # A namespace of this document alone: the same inputs give the same
    # one, and any change of binary, commit or linked package a new one.
    name = f"rmdx-{version}-{arch['name']}"
    unique = hashlib.sha256(f"{version} {arch['name']} {release['commit']} {binary['sha256']} "
                            f"{''.join(item + ';' for item in inputs)}".encode("utf-8")).hexdigest()
    return {"name": name, "arch": arch["name"], "elements": elements,
            "namespace": f"https://spdx.org/spdxdocs/{name}-{unique}"}


# The views ------------------------------------------------------------------

AUTHORS = "rmdx authors"


def spdx_document(release, model):
    packages = []
    relationships = []
    for element in model["elements"]:
        package = {"SPDXID": element["id"], "name": element["name"]}
        if element.get("version"):
            package["versionInfo"] = element["version"]
        if element.get("file"):
            package["packageFileName"] = element["file"]
        package["supplier"] = "Organization: " + element["supplier"]
        package["downloadLocation"] = element.get("location") or "NOASSERTION"
        package["filesAnalyzed"] = False
        if element.get("sha256"):
            package["checksums"] = [{"algorithm": "SHA256", "checksumValue": element["sha256"]}]
        package["licenseConcluded"] = element.get("licence") or "NOASSERTION"
        package["licenseDeclared"] = element.get("licence") or "NOASSERTION"
        package["copyrightText"] = element.get("copyright") or "NOASSERTION"
        if element.get("description"):
            package["sourceInfo"] = element["description"]
        if element.get("comment"):
            package["comment"] = element["comment"]
        refs = []
        if element.get("purl"):
            refs.append({"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                         "referenceLocator": element["purl"]})
        if element.get("cpe"):
            refs.append({"referenceCategory": "SECURITY", "referenceType": "cpe23Type",
                         "referenceLocator": element["cpe"]})
        if refs:
            package["externalRefs"] = refs
        if element.get("built"):
            package["builtDate"] = element["built"]
        package["primaryPackagePurpose"] = element["purpose"]
        packages.append(package)
    described = [e for e in model["elements"] if e.get("described")]
    relationships += [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                       "relatedSpdxElement": e["id"]} for e in described]
    for element in model["elements"]:
        relation = element.get("relation")
        if relation == "STATIC_LINK":
            pair = ("SPDXRef-Package-rmdx", element["id"])
        elif relation:
            pair = (element["id"], "SPDXRef-Package-rmdx")
        else:
            continue
        relationships.append({"spdxElementId": pair[0], "relationshipType": relation, "relatedSpdxElement": pair[1]})
    return {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": model["name"],
        "documentNamespace": model["namespace"],
        "comment": f"What the release of rmdx {release['version']} for {model['arch']} is made of, "
                   f"built from the commit {release['commit']}.",
        "creationInfo": {"created": release["created"],
                         "creators": [f"Organization: {AUTHORS}", f"Tool: rmdx-release-{release['version']}"]},
        "packages": packages,
        "relationships": relationships,
    }


# SPDX's purposes as CycloneDX's component types.
CDX_TYPES = {"APPLICATION": "application", "LIBRARY": "library", "ARCHIVE": "file", "INSTALL": "file",
             "OTHER": "file"}


def cyclonedx_component(element):
    component = {"bom-ref": element["id"], "type": CDX_TYPES[element["purpose"]],
                 "supplier": {"name": element["supplier"]}, "name": element["name"]}
    # What built the binary, or describes its build: there, but not linked.
    excluded = element.get("relation") in ("BUILD_TOOL_OF", "METAFILE_OF")
    if excluded:
        component["scope"] = "excluded"
    if element.get("version"):
        component["version"] = element["version"]
    if element.get("description"):
        component["description"] = element["description"]
    if element.get("sha256"):
        component["hashes"] = [{"alg": "SHA-256", "content": element["sha256"]}]
    if element.get("licence"):
        component["licenses"] = [{"expression": element["licence"], "acknowledgement": "concluded"}]
    if element.get("copyright"):
        component["copyright"] = element["copyright"]
    if element.get("purl"):
        component["purl"] = element["purl"]
    if element.get("cpe"):
        component["cpe"] = element["cpe"]
    if element.get("location"):
        component["externalReferences"] = [{"type": "distribution", "url": element["location"]}]
    if excluded:
        component["properties"] = [{"name": "spdx:relationship",
                                    "value": f"{element['relation']} SPDXRef-Package-rmdx"}]
    return component


def cyclonedx_document(release, model):
    subject, *others = model["elements"]
    depends = {}
    for element in model["elements"]:
        if element.get("relation") == "STATIC_LINK":
            depends.setdefault(subject["id"], []).append(element["id"])
        elif element.get("relation") == "CONTAINS":
            depends.setdefault(element["id"], []).append(subject["id"])
    dependencies = []
    for element in model["elements"]:
        entry = {"ref": element["id"]}
        if element["id"] in depends:
            entry["dependsOn"] = depends[element["id"]]
        dependencies.append(entry)
    return {
        "bomFormat": "CycloneDX",
        "specVersion": "1.6",
        # The name-based UUID of the SPDX document's namespace: the same
        # inputs give the same serial.
        "serialNumber": f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, model['namespace'])}",
        "version": 1,
        "metadata": {
            "timestamp": release["created"],
            "tools": {"components": [{"type": "application", "name": f"rmdx-release-{release['version']}"}]},
            "authors": [{"name": AUTHORS}],
            "component": cyclonedx_component(subject),
        },
        "components": [cyclonedx_component(element) for element in others],
        "dependencies": dependencies,
    }


def buildinfo_text(record):
    lines = ["Format: 1", "Source: rmdx", f"Version: {record['version']}", f"Source-Commit: {record['commit']}",
             f"Source-Date-Epoch: {record['epoch']}", f"Build-Root: {record['suite']}",
             f"Build-Root-Packages: {' '.join(record['asked'])}", "Packages:"]
    lines += [" " + " ".join(package) for package in record["packages"]]
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


def write_json(path, document):
    write(path, json.dumps(document, indent=2, ensure_ascii=False) + "\n")


# What the provenance's buildType names: the build of a release page in
# the pinned build root, as CONTRIBUTING.md describes it. A change of what
# the parameters mean is a new version of it.
BUILD_TYPE = "https://rmdx.example.org/build-types/release-page/v1"
# The builder of the page's own statement: the build root the record
# describes, not a person or a machine, so that every build of the same
# sources writes the same statement. A rebuilder's attestation names its
# own (script/rebuild --builder-id).
BUILDER_ID = "https://rmdx.example.org/builders/release-root/v1"
SOURCE_REPOSITORY = "https://rmdx.example.org/rmdx.git"


def provenance_statement(release, subjects, builder_id=BUILDER_ID):
    """SLSA provenance v1 in an in-toto Statement v1 over SUBJECTS, a list
    of (file, sha256), of the build the release's record describes."""
    record = release["record"]
    repository = os.environ.get("RMDX_SOURCE_REPOSITORY") or SOURCE_REPOSITORY
    source = {"uri": f"git+{repository}", "name": "source"}
    # A tree with uncommitted changes is no commit: it gets no digest.
    if re.fullmatch(r"[0-9a-f]{40}", release["commit"]):
        source["digest"] = {"gitCommit": release["commit"]}
    dependencies = [source]
    for suite, package, version, architecture, digest in record["packages"]:
        distro = debian_release(release["releases"], suite)
        dependencies.append({
            "uri": package_url("deb", "debian", package, version, {"arch": architecture, "distro": distro}),
            "digest": {"sha256": digest}, "name": f"{package}_{version}_{architecture}.deb"})
    return {
        "_type": "https://in-toto.io/Statement/v1",
        "subject": [{"name": name, "digest": {"sha256": digest}} for name, digest in subjects],
        "predicateType": "https://slsa.dev/provenance/v1",
        "predicate": {
            "buildDefinition": {
                "buildType": BUILD_TYPE,
                "externalParameters": {"repository": repository, "commit": release["commit"],
                                       "version": release["version"]},
                "internalParameters": {"sourceDateEpoch": int(record["epoch"]),
                                       "buildRoot": debian_release(release["releases"], record["suite"]),
                                       "buildRootSuite": record["suite"],
                                       "buildRootPackages": record["asked"]},
                "resolvedDependencies": dependencies,
            },
            "runDetails": {"builder": {"id": builder_id}},
        },
    }


def provenance_file(version):
    return f"rmdx-{version}.provenance.json"


# The command ----------------------------------------------------------------

def parse_arch(words):
    arch = {"cpes": {}}
    for word in words:
        key, separator, value = word.partition("=")
        if not separator:
            raise Failure(f"--arch takes KEY=VALUE words, not '{word}'")
        if key.startswith("cpe."):
            arch["cpes"][key[4:]] = value
        else:
            arch[key] = value
    missing = [key for key in ("name", "gnu", "debian", "licence", "binary", "tarball", "deb", "rpm") if key not in arch]
    if missing:
        raise Failure(f"--arch {' '.join(words)} gives no {', '.join(missing)}")
    return arch


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("--dist", "--version", "--epoch", "--commit", "--build-root"):
        parser.add_argument(option, required=True)
    parser.add_argument("--output", help="where the documents go (default: DIST)")
    parser.add_argument("--record", help="an existing build record to name, instead of making one")
    parser.add_argument("--release", action="append", default=[], metavar="CODENAME=debian-N")
    parser.add_argument("--arch", action="append", nargs="+", required=True, metavar="KEY=VALUE")
    options = parser.parse_args(argv)
    arches = [parse_arch(words) for words in options.arch]
    for arch in arches:
        arch["tree"] = os.path.join(options.build_root, arch["name"])
    releases = dict(pair.split("=", 1) for pair in options.release)
    output = options.output or options.dist
    if options.record:
        record = read_build_record(options.record)
    else:
        record = build_record(options.version, options.commit, options.epoch, options.build_root,
                              [arch["name"] for arch in arches])
    release = {"dist": options.dist, "version": options.version, "commit": options.commit,
               "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(options.epoch))),
               "record": record, "releases": releases}
    written = []
    if record and not options.record:
        write(os.path.join(options.dist, record["file"]), buildinfo_text(record))
        written.append(record["file"])
    elif not record:
        print("release: not built in the build root (script/build-root): no build record")
    for arch in arches:
        model = architecture_model(release, arch)
        for suffix, view in ((".spdx.json", spdx_document), (".cdx.json", cyclonedx_document)):
            write_json(os.path.join(output, model["name"] + suffix), view(release, model))
            written.append(model["name"] + suffix)
    if record:
        # Every file of the release but this one, in the order they are
        # listed; the statement is listed in SHA256SUMS with them.
        named = [record["file"]]
        for arch in arches:
            name = f"rmdx-{options.version}-{arch['name']}"
            named += [arch[key] for key in ("binary", "tarball", "deb", "rpm")]
            named += [name + ".spdx.json", name + ".cdx.json"]
        def where(file):
            if file == record["file"] and options.record:
                return options.record
            return os.path.join(output if file in written else options.dist, file)
        subjects = [(file, sha256(where(file))) for file in named]
        statement = provenance_file(options.version)
        write_json(os.path.join(output, statement), provenance_statement(release, subjects))
        written.append(statement)
    for name in written:
        print(name)


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except (Failure, OSError, subprocess.CalledProcessError) as error:
        sys.exit(f"release: {error}")
