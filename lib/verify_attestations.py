#!/usr/bin/env python3
"""Checks that several builders, each signing what it built, attest the
same bytes for every file of a release page.

    verify_attestations.py --page PAGE --need N [--maintainer KEY ENVELOPES]
                           [--builder KEY ENVELOPES]...

PAGE is a page's directory or its SHA256SUMS alone. The maintainer's
attestation is by default the page's own, beside its SHA256SUMS:
rmdx-attestation.pub and the rmdx-VERSION.intoto.jsonl of the statement
SHA256SUMS lists (script/sign-release writes them). Each KEY is a PEM
public key, each ENVELOPES an in-toto JSON Lines file whose first line is
the DSSE envelope of an SLSA provenance statement (lib/attest.py makes
them: the maintainer's rmdx-VERSION.intoto.jsonl, a rebuilder's
rmdx-VERSION.rebuild.intoto.jsonl). An envelope counts only when its
signature is that key's, over DSSE's pre-authentication encoding, and its
statement is an in-toto Statement v1 of the SLSA provenance v1 type; its
builder is the statement's runDetails.builder.id. Builders are distinct
when both their ids and their keys are: one key signing under two ids, or
two keys under one id, is one builder.

One line a file that SHA256SUMS lists (the provenance statement excepted,
as each builder writes its own): its name, its sha256 and the builders
that attest it; then the verdict. Exit status 0 only when at least N
distinct builders, the maintainer's among them, each attest every one of
those files with the sum SHA256SUMS lists, no attestation names another
sum or a file the page does not list, and, for a directory, each file is
there with those bytes. 1 for any other verdict, or an attestation that
cannot be read or checked (one line saying why); 2 for a usage error.
"""
import base64
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

# The format as its signer writes it (beside this file), read without
# leaving compiled files in the source tree.
sys.dont_write_bytecode = True
from attest import PAYLOAD_TYPE, PROVENANCE_TYPE, STATEMENT_TYPE, pae  # noqa: E402

NAME = "verify-attestations"
STATEMENT_NAME = re.compile(r"^rmdx-.+\.provenance\.json$")
USAGE = "verify_attestations.py --page PAGE --need N [--maintainer KEY ENVELOPES] [--builder KEY ENVELOPES]..."
SUM_LINE = re.compile(r"^([0-9a-f]{64}) [ *](.+)$")


class Refusal(Exception):
    """A verdict that needs no more than one line."""


class Usage(Exception):
    pass


def openssl(arguments, data=None):
    return subprocess.run(["openssl", *arguments], input=data, capture_output=True,
                          env=dict(os.environ, LC_ALL="C"))


def read_listing(page):
    """SHA256SUMS's files, by name, and the directory their bytes are in
    (None for a SHA256SUMS given alone)."""
    if os.path.isdir(page):
        directory, sums = page, os.path.join(page, "SHA256SUMS")
    else:
        directory, sums = None, page
    try:
        with open(sums, encoding="utf-8") as file:
            lines = file.read().splitlines()
    except OSError as error:
        raise Refusal(f"cannot read {sums}: {error.strerror}") from None
    listing = {}
    for number, line in enumerate(lines, 1):
        match = SUM_LINE.match(line)
        if not match:
            raise Refusal(f"{sums}:{number} is no line of sha256sum's: {line[:80]!r}")
        if match.group(2) in listing:
            raise Refusal(f"{sums} lists {match.group(2)} twice")
        listing[match.group(2)] = match.group(1)
    if not listing:
        raise Refusal(f"{sums} lists no file")
    return directory, sums, listing


class Attestation:
    def __init__(self, key, envelopes, role):
        self.key, self.envelopes, self.role = key, envelopes, role
        self.where = f"{role} {key} + {envelopes}"
        self.keyid = self._keyid()
        statement = self._statement()
        if not isinstance(statement, dict) or statement.get("_type") != STATEMENT_TYPE:
            kind = statement.get("_type") if isinstance(statement, dict) else type(statement).__name__
            raise Refusal(f"{self.where}: the statement is no in-toto Statement v1 (its _type is {kind!r})")
        if statement.get("predicateType") != PROVENANCE_TYPE:
            raise Refusal(f"{self.where}: the statement's predicateType is {statement.get('predicateType')!r}, "
                          f"not {PROVENANCE_TYPE}")
        builder = ((statement.get("predicate") or {}).get("runDetails") or {}).get("builder") or {}
        self.builder = builder.get("id") if isinstance(builder, dict) else None
        if not isinstance(self.builder, str) or not self.builder:
            raise Refusal(f"{self.where}: the provenance names no builder (runDetails.builder.id)")
        self.subjects = {}
        for subject in statement.get("subject") or []:
            name = subject.get("name") if isinstance(subject, dict) else None
            digest = (subject.get("digest") or {}).get("sha256") if isinstance(subject, dict) else None
            if not isinstance(name, str) or not isinstance(digest, str) or not re.fullmatch("[0-9a-f]{64}", digest):
                raise Refusal(f"{self.where}: a subject without a name and sha256: {json.dumps(subject)[:120]}")
            if self.subjects.setdefault(name, digest) != digest:
                raise Refusal(f"{self.where}: the statement gives {name} two sums")
        if not self.subjects:
            raise Refusal(f"{self.where}: the statement has no subject")

    def _keyid(self):
        if not os.path.isfile(self.key):
            raise Refusal(f"{self.where}: no key file {self.key}")
        done = openssl(["pkey", "-pubin", "-in", self.key, "-outform", "DER"])
        if done.returncode != 0 or not done.stdout:
            raise Refusal(f"{self.where}: {self.key} holds no public key openssl reads")
        return hashlib.sha256(done.stdout).hexdigest()

    def _statement(self):
        try:
            with open(self.envelopes, encoding="utf-8") as file:
                line = file.readline()
        except OSError as error:
            raise Refusal(f"{self.where}: cannot read {self.envelopes}: {error.strerror}") from None
        try:
            envelope = json.loads(line)
            payload_type = envelope["payloadType"]
            payload = base64.b64decode(envelope["payload"], validate=True)
            signatures = envelope["signatures"]
            if not isinstance(signatures, list):
                raise TypeError
        except (ValueError, KeyError, TypeError):
            raise Refusal(f"{self.where}: its first line is no DSSE envelope") from None
        if payload_type != PAYLOAD_TYPE:
            raise Refusal(f"{self.where}: the envelope's payloadType is {payload_type!r}, not {PAYLOAD_TYPE}")
        # A keyid is only a hint of which key signed; the signature decides.
        # One made by the key given, with another keyid, is as good.
        ours = [s for s in signatures if isinstance(s, dict) and s.get("keyid") == self.keyid]
        if not ours:
            named = ", ".join(str(s.get("keyid")) for s in signatures if isinstance(s, dict)) or "no key"
            raise Refusal(f"{self.where}: signed by {named}, not by the key of {self.key} ({self.keyid})")
        message = pae(payload_type, payload)
        with tempfile.TemporaryDirectory() as scratch:
            for index, signature in enumerate(ours):
                try:
                    der = base64.b64decode(signature.get("sig", ""), validate=True)
                except ValueError:
                    continue
                message_file = os.path.join(scratch, "message")
                signature_file = os.path.join(scratch, f"signature-{index}")
                with open(message_file, "wb") as file:
                    file.write(message)
                with open(signature_file, "wb") as file:
                    file.write(der)
                done = openssl(["dgst", "-sha256", "-verify", self.key, "-signature", signature_file, message_file])
                if done.returncode == 0:
                    break
            else:
                raise Refusal(f"{self.where}: bad signature: the envelope is not what the key {self.keyid} signed")
        try:
            return json.loads(payload)
        except ValueError:
            raise Refusal(f"{self.where}: the signed payload is no JSON") from None


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def verify(page, need, maintainer, builders):
    directory, sums, listing = read_listing(page)
    files = {name: digest for name, digest in listing.items() if not STATEMENT_NAME.match(name)}
    if maintainer is None:
        # The page's own: its public key and the envelopes beside its statement.
        statements = [name for name in listing if STATEMENT_NAME.match(name)]
        if len(statements) != 1:
            raise Refusal(f"{sums} lists no one provenance statement (rmdx-VERSION.provenance.json), "
                          "so the maintainer's envelopes cannot be named; give --maintainer KEY ENVELOPES")
        base = directory if directory is not None else os.path.dirname(sums) or "."
        maintainer = (os.path.join(base, "rmdx-attestation.pub"),
                      os.path.join(base, statements[0][: -len(".provenance.json")] + ".intoto.jsonl"))
        for path in maintainer:
            if not os.path.isfile(path):
                raise Refusal(f"the maintainer's attestation is absent: no {path} (or give --maintainer KEY ENVELOPES)")
    attestations = [Attestation(*maintainer, "maintainer")]
    attestations += [Attestation(key, envelopes, "builder") for key, envelopes in builders]

    # Distinct builders: an attestation whose id or key an earlier one has
    # is that builder again, and counts once.
    counted, notes = [], []
    for attestation in attestations:
        same = [c for c in counted if c.builder == attestation.builder or c.keyid == attestation.keyid]
        if same:
            notes.append(f"{NAME}: {attestation.where} is {same[0].builder} again "
                         f"(its id {attestation.builder}, key {attestation.keyid}): counted once")
        else:
            counted.append(attestation)
    for attestation in counted:
        print(f"{NAME}: builder {attestation.builder} (key {attestation.keyid}"
              f"{', the maintainer' if attestation.role == 'maintainer' else ''})")
    for note in notes:
        print(note)

    faults = []
    for attestation in attestations:
        for name in sorted(set(attestation.subjects) - set(listing)):
            print(f"FAIL {name} {attestation.builder} attests it, and {sums} does not list it")
            faults.append(name)
    for name in sorted(files):
        listed = files[name]
        said = {}
        for attestation in attestations:
            if name in attestation.subjects:
                said.setdefault(attestation.subjects[name], []).append(attestation.builder)
        problems = []
        if len(said) > 1:
            problems.append("builders disagree: " + "; ".join(
                f"{', '.join(who)} {'says' if len(who) == 1 else 'say'} {digest}" for digest, who in sorted(said.items())))
        elif said and listed not in said:
            problems.append(f"{', '.join(*said.values())} attest {next(iter(said))}, not the sum {sums} lists")
        missing = [a.builder for a in counted if name not in a.subjects]
        if missing:
            problems.append(f"not attested by {', '.join(missing)}")
        if directory is not None:
            path = os.path.join(directory, name)
            if not os.path.isfile(path):
                problems.append(f"missing file: the page has no {name}")
            elif sha256_of(path) != listed:
                problems.append(f"the page's file is not the one attested (its sha256 is {sha256_of(path)})")
        if problems:
            print(f"FAIL {name} {listed} {'; '.join(problems)}")
            faults.append(name)
        else:
            print(f"ok {name} {listed} {' '.join(a.builder for a in counted)}")

    if faults:
        print(f"{NAME}: refused: {len(faults)} file(s) not attested alike: {' '.join(faults)}")
        return 1
    if len(counted) < need:
        print(f"{NAME}: refused: {len(counted)} distinct builder(s) attest all {len(files)} files alike, "
              f"{need} are needed")
        return 1
    print(f"{NAME}: verified: {len(counted)} distinct builders (need {need}), the maintainer's "
          f"{attestations[0].builder} among them, attest the {len(files)} files of {sums} alike")
    return 0


def main(argv):
    page, need, maintainer, builders = None, None, None, []
    rest = list(argv)
    while rest:
        option = rest.pop(0)
        if option == "--page" and rest:
            page = rest.pop(0)
        elif option == "--need" and rest and re.fullmatch("[1-9][0-9]*", rest[0]):
            need = int(rest.pop(0))
        elif option in ("--maintainer", "--builder") and len(rest) >= 2:
            pair = (rest.pop(0), rest.pop(0))
            if option == "--maintainer":
                if maintainer is not None:
                    raise Usage("--maintainer given twice")
                maintainer = pair
            else:
                builders.append(pair)
        else:
            raise Usage(f"unknown or incomplete argument {option!r}")
    if page is None or need is None:
        raise Usage("--page and --need are needed")
    return verify(page, need, maintainer, builders)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Usage as error:
        print(f"{NAME}: {error} (usage: {USAGE})", file=sys.stderr)
        sys.exit(2)
    except Refusal as error:
        print(f"{NAME}: {error}", file=sys.stderr)
        sys.exit(1)
