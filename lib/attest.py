#!/usr/bin/env python3
"""Signed in-toto attestations of a release page, as DSSE envelopes.

    attest.py sign --key KEY.pem --out ENVELOPES [--sboms DIST] STATEMENT
    attest.py rebuilt --builder-id ID --out FILE STATEMENT
    attest.py public-key --key KEY.pem --out PUBLIC.pem

sign writes ENVELOPES, an in-toto JSON Lines file: first the envelope of
STATEMENT (its bytes are the payload, unchanged), then, with --sboms, for
each DIST/*.spdx.json and *.cdx.json one envelope of a statement whose
predicate is that bill of materials and whose subjects are the files it
describes (the binary and its packages). KEY.pem is an ECDSA P-256 private
key in PEM (openssl genpkey; encrypted or not: openssl asks for its
passphrase, or takes it from RMDX_ATTESTATION_PASSWORD when that is set).
Each signature is ASN.1 DER ECDSA over DSSE's pre-authentication encoding
with SHA-256, made by openssl; its keyid is the sha256 of the public key's
DER (SubjectPublicKeyInfo), the fingerprint the README shows how to check.
Nothing is written unless every envelope is signed.

rebuilt writes the statement a rebuilder signs: STATEMENT (the provenance
its own build wrote, from its own build root's record) with its builder's
id in place of the page's.

public-key writes the public half, the file published beside the page.
"""
import base64
import glob
import hashlib
import json
import os
import subprocess
import sys
import tempfile

PAYLOAD_TYPE = "application/vnd.in-toto+json"
STATEMENT_TYPE = "https://in-toto.io/Statement/v1"
PROVENANCE_TYPE = "https://slsa.dev/provenance/v1"
SBOM_TYPES = {".spdx.json": "https://spdx.dev/Document", ".cdx.json": "https://cyclonedx.org/bom"}


class Failure(Exception):
    pass


def pae(payload_type, payload):
    """DSSE's pre-authentication encoding."""
    kind = payload_type.encode("utf-8")
    return b"DSSEv1 %d %s %d %s" % (len(kind), kind, len(payload), payload)


def openssl(arguments, data=None):
    password = ["-passin", "env:RMDX_ATTESTATION_PASSWORD"] if "RMDX_ATTESTATION_PASSWORD" in os.environ else []
    if arguments[0] == "pkey" and "-pubin" in arguments:
        password = []
    # The options before the file: openssl takes the first name as the end of them.
    done = subprocess.run(["openssl", arguments[0], *password, *arguments[1:]], input=data, capture_output=True,
                          env=dict(os.environ, LC_ALL="C"))
    if done.returncode != 0:
        raise Failure(f"openssl {arguments[0]} failed: {(done.stderr.decode('utf-8', 'replace').strip().splitlines() or ['no reason given'])[0]}")
    return done.stdout


def public_der(key):
    der = openssl(["pkey", "-in", key, "-pubout", "-outform", "DER"])
    if not der:
        raise Failure(f"{key} holds no key openssl reads")
    return der


def keyid(der):
    return hashlib.sha256(der).hexdigest()


def envelope(key, ident, payload):
    with tempfile.NamedTemporaryFile() as message:
        message.write(pae(PAYLOAD_TYPE, payload))
        message.flush()
        signature = openssl(["dgst", "-sha256", "-sign", key, message.name])
    if not signature:
        raise Failure("openssl made an empty signature")
    return {"payloadType": PAYLOAD_TYPE, "payload": base64.b64encode(payload).decode("ascii"),
            "signatures": [{"keyid": ident, "sig": base64.b64encode(signature).decode("ascii")}]}


def sbom_statement(path):
    """A statement of the bill of materials PATH, about the files its SPDX
    twin (the same name, .spdx.json) describes."""
    for suffix, predicate_type in SBOM_TYPES.items():
        if path.endswith(suffix):
            twin = path[: -len(suffix)] + ".spdx.json"
            break
    else:
        raise Failure(f"{path} is no bill of materials")
    with open(path, encoding="utf-8") as file:
        predicate = json.load(file)
    with open(twin, encoding="utf-8") as file:
        spdx = json.load(file)
    described = {r["relatedSpdxElement"] for r in spdx.get("relationships", [])
                 if r.get("spdxElementId") == "SPDXRef-DOCUMENT" and r.get("relationshipType") == "DESCRIBES"}
    subjects = []
    for package in spdx.get("packages", []):
        sums = [c["checksumValue"] for c in package.get("checksums", []) if c.get("algorithm") == "SHA256"]
        if package.get("SPDXID") in described and package.get("packageFileName") and sums:
            subjects.append({"name": package["packageFileName"], "digest": {"sha256": sums[0]}})
    if not subjects:
        raise Failure(f"{twin} describes no file with a sha256")
    return {"_type": STATEMENT_TYPE, "subject": subjects, "predicateType": predicate_type, "predicate": predicate}


def sign(options):
    key, out, statement = options["--key"], options["--out"], options["statement"]
    ident = keyid(public_der(key))
    with open(statement, "rb") as file:
        payloads = [file.read()]
    if json.loads(payloads[0]).get("_type") != STATEMENT_TYPE:
        raise Failure(f"{statement} is no in-toto Statement v1")
    if "--sboms" in options:
        # Each architecture's SPDX document, then its CycloneDX one.
        documents = sorted(glob.glob(os.path.join(glob.escape(options["--sboms"]), "*.spdx.json")) +
                           glob.glob(os.path.join(glob.escape(options["--sboms"]), "*.cdx.json")),
                           key=lambda path: (path.rsplit(".", 2)[0], path.endswith(".cdx.json")))
        if not documents:
            raise Failure(f"no bill of materials in {options['--sboms']}")
        payloads += [json.dumps(sbom_statement(path), ensure_ascii=False).encode("utf-8") for path in documents]
    lines = "".join(json.dumps(envelope(key, ident, payload), separators=(",", ":")) + "\n" for payload in payloads)
    # Whole or not at all: a reader never meets half a file.
    with open(out + ".new", "w", encoding="ascii") as file:
        file.write(lines)
    os.replace(out + ".new", out)
    print(f"attest: {out}: {len(payloads)} envelope(s), key {ident}")


def rebuilt(options):
    with open(options["statement"], encoding="utf-8") as file:
        statement = json.load(file)
    run = statement.get("predicate", {}).get("runDetails", {})
    if (statement.get("_type") != STATEMENT_TYPE or statement.get("predicateType") != PROVENANCE_TYPE
            or "builder" not in run):
        raise Failure(f"{options['statement']} is no SLSA provenance statement with a builder")
    run["builder"]["id"] = options["--builder-id"]
    with open(options["--out"] + ".new", "w", encoding="utf-8", newline="\n") as file:
        file.write(json.dumps(statement, indent=2, ensure_ascii=False) + "\n")
    os.replace(options["--out"] + ".new", options["--out"])


def public_key(options):
    der = public_der(options["--key"])
    pem = openssl(["pkey", "-pubin", "-inform", "DER", "-outform", "PEM"], der)
    with open(options["--out"], "wb") as file:
        file.write(pem)
    print(f"attest: {options['--out']}: key {keyid(der)}")


COMMANDS = {"sign": (sign, ("--key", "--out"), ("--sboms",), True),
            "rebuilt": (rebuilt, ("--builder-id", "--out"), (), True),
            "public-key": (public_key, ("--key", "--out"), (), False)}


def main(argv):
    usage = __doc__.split("\n\n")[1]
    if not argv or argv[0] not in COMMANDS:
        raise Failure("usage:\n" + usage)
    command, required, optional, takes_statement = COMMANDS[argv[0]]
    options, rest = {}, argv[1:]
    while rest and rest[0].startswith("--"):
        if rest[0] not in required + optional or len(rest) < 2:
            raise Failure(f"{argv[0]}: unknown option or no value: {rest[0]}")
        options[rest[0]] = rest[1]
        rest = rest[2:]
    missing = [name for name in required if name not in options]
    if missing or len(rest) != (1 if takes_statement else 0):
        raise Failure("usage:\n" + usage)
    if takes_statement:
        options["statement"] = rest[0]
    command(options)


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except (Failure, OSError, ValueError) as error:
        sys.exit(f"attest: {error}")
