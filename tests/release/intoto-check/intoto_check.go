// Reads a release page's signed attestations with the in-toto project's
// own Go libraries, as a consumer of the page would, and checks its SLSA
// provenance against the in-toto attestation framework's SLSA v1 schema.
//
//	intoto-check verify PUBLIC.pem DIST
//	intoto-check schema STATEMENT
//
// verify reads every DSSE envelope of DIST's rmdx-VERSION.intoto.jsonl:
// its signature by the key of PUBLIC.pem (go-securesystemslib's dsse
// verifier, with the key's sha256 fingerprint as the keyid); the statement
// it carries (in-toto-golang's structs, decoded strictly); its subjects,
// each a file SHA256SUMS lists with the sha256 of its bytes on the page;
// the first one's payload, the bytes of rmdx-VERSION.provenance.json,
// about every other file SHA256SUMS lists, and its schema; each of the
// others a bill of materials of the page, as its predicate. Prints one
// "ok:" line per envelope, or one "refused:" line per fault and exits 1.
//
// schema plants faults into copies of STATEMENT (a provenance statement
// the schema accepts) and requires the schema check to refuse each one:
// one "ok:" line per refused fault, or "FAILED: ..." and exit 1.
//
// Exit status 2: the program could not read what it was given.
package main

import (
	"bytes"
	"context"
	"crypto/sha256"
	"crypto/x509"
	"encoding/hex"
	"encoding/json"
	"encoding/pem"
	"errors"
	"fmt"
	"io"
	"os"
	"path/filepath"
	"reflect"
	"sort"
	"strings"

	provenance "github.com/in-toto/attestation/go/predicates/provenance/v1"
	ita1 "github.com/in-toto/attestation/go/v1"
	"github.com/in-toto/in-toto-golang/in_toto"
	slsa1 "github.com/in-toto/in-toto-golang/in_toto/slsa_provenance/v1"
	"github.com/secure-systems-lab/go-securesystemslib/dsse"
	"github.com/secure-systems-lab/go-securesystemslib/signerverifier"
	"google.golang.org/protobuf/encoding/protojson"
)

func broken(format string, args ...interface{}) {
	fmt.Fprintf(os.Stderr, "intoto-check: "+format+"\n", args...)
	os.Exit(2)
}

// strict decodes one JSON value into out, refusing a field out does not
// define and anything after the value.
func strict(data []byte, out interface{}) error {
	decoder := json.NewDecoder(bytes.NewReader(data))
	decoder.DisallowUnknownFields()
	decoder.UseNumber()
	if err := decoder.Decode(out); err != nil {
		return err
	}
	if _, err := decoder.Token(); err != io.EOF {
		return errors.New("more data after the JSON value")
	}
	return nil
}

// schemaProblems is what SLSA v1's two readers here say of a provenance
// statement: in-toto-golang's structs, which know every field SLSA v1
// defines, and the attestation framework's protobuf messages with their
// Validate rules (the fields SLSA v1 requires, digests of the right size).
func schemaProblems(payload []byte) []string {
	var problems []string
	var statement in_toto.ProvenanceStatementSLSA1
	if err := strict(payload, &statement); err != nil {
		problems = append(problems, "in-toto-golang's SLSA v1 statement: "+err.Error())
	}
	var header ita1.Statement
	if err := protojson.Unmarshal(payload, &header); err != nil {
		return append(problems, "the attestation framework's Statement: "+err.Error())
	}
	if err := header.Validate(); err != nil {
		problems = append(problems, "the attestation framework's Statement.Validate: "+err.Error())
	}
	predicate, err := protojson.Marshal(header.GetPredicate())
	if err != nil {
		return append(problems, "the attestation framework's predicate: "+err.Error())
	}
	var slsa provenance.Provenance
	if err := protojson.Unmarshal(predicate, &slsa); err != nil {
		return append(problems, "the attestation framework's SLSA v1 Provenance: "+err.Error())
	}
	if err := slsa.Validate(); err != nil {
		problems = append(problems, "the attestation framework's Provenance.Validate: "+err.Error())
	}
	return problems
}

type page struct {
	dir       string
	sums      map[string]string // what SHA256SUMS lists: name, sha256
	statement string            // rmdx-VERSION.provenance.json
	envelopes string            // rmdx-VERSION.intoto.jsonl
	documents map[string][]string
}

func readPage(dir string) page {
	p := page{dir: dir, sums: map[string]string{}, documents: map[string][]string{}}
	sums, err := os.ReadFile(filepath.Join(dir, "SHA256SUMS"))
	if err != nil {
		broken("%v", err)
	}
	for _, line := range strings.Split(strings.TrimSuffix(string(sums), "\n"), "\n") {
		sum, name, found := strings.Cut(line, "  ")
		if !found || len(sum) != 64 || name == "" {
			broken("SHA256SUMS: %q is no line of sha256sum", line)
		}
		p.sums[name] = sum
	}
	statements, _ := filepath.Glob(filepath.Join(dir, "rmdx-*.provenance.json"))
	if len(statements) != 1 {
		broken("%s holds %d provenance statements, not one", dir, len(statements))
	}
	p.statement = filepath.Base(statements[0])
	p.envelopes = strings.TrimSuffix(statements[0], ".provenance.json") + ".intoto.jsonl"
	for suffix, predicateType := range map[string]string{".spdx.json": in_toto.PredicateSPDX, ".cdx.json": in_toto.PredicateCycloneDX} {
		found, _ := filepath.Glob(filepath.Join(dir, "*"+suffix))
		p.documents[predicateType] = found
	}
	return p
}

// fileSum is the sha256 of the page's file NAME, or why there is none.
func (p page) fileSum(name string) (string, error) {
	if name != filepath.Base(name) {
		return "", fmt.Errorf("%q is no file of the page's top directory", name)
	}
	content, err := os.ReadFile(filepath.Join(p.dir, name))
	if err != nil {
		return "", err
	}
	sum := sha256.Sum256(content)
	return hex.EncodeToString(sum[:]), nil
}

// subjectProblems checks each subject against the page: listed in
// SHA256SUMS, present, its sha256 that of the file's bytes, named once.
func (p page) subjectProblems(subjects []in_toto.Subject) []string {
	var problems []string
	seen := map[string]bool{}
	for _, subject := range subjects {
		if seen[subject.Name] {
			problems = append(problems, fmt.Sprintf("subject %s is named twice", subject.Name))
		}
		seen[subject.Name] = true
		if _, listed := p.sums[subject.Name]; !listed || subject.Name == p.statement {
			problems = append(problems, fmt.Sprintf("subject %s is no file of the page that SHA256SUMS lists", subject.Name))
			continue
		}
		actual, err := p.fileSum(subject.Name)
		if err != nil {
			problems = append(problems, fmt.Sprintf("subject %s: %v", subject.Name, err))
		} else if subject.Digest["sha256"] != actual {
			problems = append(problems, fmt.Sprintf("subject %s: sha256 %q in the statement, %s of the file",
				subject.Name, subject.Digest["sha256"], actual))
		}
	}
	if len(subjects) == 0 {
		problems = append(problems, "the statement has no subject")
	}
	return problems
}

// open checks one envelope's form and signature, and returns its payload.
func open(line []byte, verifier *dsse.EnvelopeVerifier, keyid string) ([]byte, []string) {
	var envelope dsse.Envelope
	if err := strict(line, &envelope); err != nil {
		return nil, []string{"no DSSE envelope: " + err.Error()}
	}
	var problems []string
	if envelope.PayloadType != in_toto.PayloadType {
		problems = append(problems, fmt.Sprintf("payloadType %q, not %q", envelope.PayloadType, in_toto.PayloadType))
	}
	if len(envelope.Signatures) != 1 {
		problems = append(problems, fmt.Sprintf("%d signatures, not one", len(envelope.Signatures)))
	}
	for _, signature := range envelope.Signatures {
		if signature.KeyID != keyid {
			problems = append(problems, fmt.Sprintf("keyid %q, not the key's %s", signature.KeyID, keyid))
		}
	}
	if _, err := verifier.Verify(context.Background(), &envelope); err != nil {
		problems = append(problems, "dsse verifier: "+err.Error())
	}
	payload, err := envelope.DecodeB64Payload()
	if err != nil {
		return nil, append(problems, "payload: "+err.Error())
	}
	return payload, problems
}

func jsonValue(data []byte) (interface{}, error) {
	var value interface{}
	decoder := json.NewDecoder(bytes.NewReader(data))
	decoder.UseNumber()
	err := decoder.Decode(&value)
	return value, err
}

func verify(publicKey, dir string) {
	p := readPage(dir)
	pemBytes, err := os.ReadFile(publicKey)
	if err != nil {
		broken("%v", err)
	}
	block, _ := pem.Decode(pemBytes)
	if block == nil || block.Type != "PUBLIC KEY" {
		broken("%s holds no PEM public key", publicKey)
	}
	if _, err := x509.ParsePKIXPublicKey(block.Bytes); err != nil {
		broken("%s: %v", publicKey, err)
	}
	der := sha256.Sum256(block.Bytes)
	keyid := hex.EncodeToString(der[:])
	key, err := signerverifier.LoadKey(pemBytes)
	if err != nil {
		broken("%s: %v", publicKey, err)
	}
	// The page's keyid is the key's fingerprint, which the library does
	// not compute itself; with it, an envelope naming another key is
	// refused before its signature is tried.
	key.KeyID = keyid
	sv, err := signerverifier.NewECDSASignerVerifierFromSSLibKey(key)
	if err != nil {
		broken("%s: %v", publicKey, err)
	}
	verifier, err := dsse.NewEnvelopeVerifier(sv)
	if err != nil {
		broken("%v", err)
	}
	statement, err := os.ReadFile(filepath.Join(dir, p.statement))
	if err != nil {
		broken("%v", err)
	}
	content, err := os.ReadFile(p.envelopes)
	if err != nil {
		broken("%v", err)
	}

	// Each bill of materials is the predicate of one envelope: the page's
	// documents, read once, and struck off as envelopes name them.
	unmatched := map[string]map[string]interface{}{}
	for predicateType, paths := range p.documents {
		unmatched[predicateType] = map[string]interface{}{}
		for _, path := range paths {
			data, err := os.ReadFile(path)
			if err != nil {
				broken("%v", err)
			}
			if unmatched[predicateType][filepath.Base(path)], err = jsonValue(data); err != nil {
				broken("%s: %v", path, err)
			}
		}
	}

	refused := 0
	refuse := func(where string, problems []string) {
		for _, problem := range problems {
			fmt.Printf("refused: %s: %s\n", where, problem)
			refused++
		}
	}
	lines := strings.Split(string(content), "\n")
	if lines[len(lines)-1] != "" {
		refuse(filepath.Base(p.envelopes), []string{"its last line has no line end"})
	} else {
		lines = lines[:len(lines)-1]
	}
	want := 1 + len(p.documents[in_toto.PredicateSPDX]) + len(p.documents[in_toto.PredicateCycloneDX])
	if len(lines) != want {
		refuse(filepath.Base(p.envelopes), []string{fmt.Sprintf("%d envelopes, not %d (the provenance and each bill of materials)", len(lines), want)})
	}
	for i, line := range lines {
		where := fmt.Sprintf("envelope %d", i+1)
		payload, problems := open([]byte(line), verifier, keyid)
		if payload == nil {
			refuse(where, problems)
			continue
		}
		// Line 1 is the provenance; then each architecture's SPDX
		// document and its CycloneDX one.
		predicateType := []string{in_toto.PredicateCycloneDX, in_toto.PredicateSPDX}[i%2]
		if i == 0 {
			predicateType = slsa1.PredicateSLSAProvenance
		}
		var header in_toto.Statement
		if err := strict(payload, &header); err != nil {
			refuse(where, append(problems, "no in-toto statement: "+err.Error()))
			continue
		}
		if header.Type != ita1.StatementTypeUri {
			problems = append(problems, fmt.Sprintf("_type %q, not %q", header.Type, ita1.StatementTypeUri))
		}
		if header.PredicateType != predicateType {
			problems = append(problems, fmt.Sprintf("predicateType %q, not %q", header.PredicateType, predicateType))
		}
		problems = append(problems, p.subjectProblems(header.Subject)...)
		if i == 0 {
			named := map[string]bool{}
			for _, subject := range header.Subject {
				named[subject.Name] = true
			}
			var missing []string
			for name := range p.sums {
				if !named[name] && name != p.statement {
					missing = append(missing, name)
				}
			}
			sort.Strings(missing)
			for _, name := range missing {
				problems = append(problems, fmt.Sprintf("no subject for %s, which SHA256SUMS lists", name))
			}
			if !bytes.Equal(payload, statement) {
				problems = append(problems, "the payload is not the bytes of "+p.statement)
			}
			problems = append(problems, schemaProblems(payload)...)
		} else {
			predicate, err := json.Marshal(header.Predicate)
			if err == nil {
				var value interface{}
				value, err = jsonValue(predicate)
				matched := ""
				for name, document := range unmatched[predicateType] {
					if reflect.DeepEqual(value, document) {
						matched = name
						break
					}
				}
				if matched == "" {
					problems = append(problems, "its predicate is no bill of materials of the page that another envelope has not carried")
				}
				delete(unmatched[predicateType], matched)
			}
			if err != nil {
				problems = append(problems, "predicate: "+err.Error())
			}
		}
		if len(problems) != 0 {
			refuse(where, problems)
			continue
		}
		fmt.Printf("ok: %s: %s, %d subjects with their files' sha256, signed by %s\n", where, predicateType, len(header.Subject), keyid)
	}
	if refused != 0 {
		fmt.Printf("refused: %s: %d faults\n", filepath.Base(p.envelopes), refused)
		os.Exit(1)
	}
}

type statement = map[string]interface{}

func member(value statement, path ...string) statement {
	for _, key := range path {
		value = value[key].(statement)
	}
	return value
}

// Each fault breaks a rule of SLSA v1 or of the in-toto statement that a
// consumer of the provenance relies on.
var faults = []struct {
	name  string
	plant func(s statement)
}{
	{"no buildType", func(s statement) { delete(member(s, "predicate", "buildDefinition"), "buildType") }},
	{"no builder id", func(s statement) { delete(member(s, "predicate", "runDetails", "builder"), "id") }},
	{"empty externalParameters", func(s statement) {
		member(s, "predicate", "buildDefinition")["externalParameters"] = statement{}
	}},
	{"no runDetails", func(s statement) { delete(member(s, "predicate"), "runDetails") }},
	{"a field SLSA v1 does not define (v0.2's buildConfig)", func(s statement) {
		member(s, "predicate", "buildDefinition")["buildConfig"] = statement{"steps": []interface{}{}}
	}},
	{"a resolved dependency's sha256 of 31 bytes", func(s statement) {
		dependency := member(s, "predicate", "buildDefinition")["resolvedDependencies"].([]interface{})[1].(statement)
		digest := dependency["digest"].(statement)
		digest["sha256"] = digest["sha256"].(string)[2:]
	}},
	{"a resolved dependency with neither uri, name nor digest", func(s statement) {
		dependencies := member(s, "predicate", "buildDefinition")["resolvedDependencies"].([]interface{})
		member(s, "predicate", "buildDefinition")["resolvedDependencies"] = append(dependencies, statement{})
	}},
	{"a startedOn that is no time", func(s statement) {
		member(s, "predicate", "runDetails")["metadata"] = statement{"startedOn": "yesterday"}
	}},
	{"a subject's sha256 that is not hex", func(s statement) {
		subject := s["subject"].([]interface{})[0].(statement)
		subject["digest"] = statement{"sha256": strings.Repeat("g", 64)}
	}},
	{"the statement type of in-toto v0.1", func(s statement) { s["_type"] = in_toto.StatementInTotoV01 }},
}

func schema(path string) {
	original, err := os.ReadFile(path)
	if err != nil {
		broken("%v", err)
	}
	if problems := schemaProblems(original); len(problems) != 0 {
		fmt.Printf("FAILED: the schema check refuses %s itself: %s\n", path, strings.Join(problems, "; "))
		os.Exit(1)
	}
	fmt.Printf("ok: %s: the SLSA v1 schema check accepts it\n", filepath.Base(path))
	failed := false
	for _, fault := range faults {
		var s statement
		if err := json.Unmarshal(original, &s); err != nil {
			broken("%s: %v", path, err)
		}
		fault.plant(s)
		planted, err := json.Marshal(s)
		if err != nil {
			broken("%v", err)
		}
		if problems := schemaProblems(planted); len(problems) != 0 {
			fmt.Printf("ok: %s is refused: %s\n", fault.name, strings.Join(problems, "; "))
		} else {
			fmt.Printf("FAILED: the schema check accepts %s\n", fault.name)
			failed = true
		}
	}
	if failed {
		os.Exit(1)
	}
}

func main() {
	switch {
	case len(os.Args) == 4 && os.Args[1] == "verify":
		verify(os.Args[2], os.Args[3])
	case len(os.Args) == 3 && os.Args[1] == "schema":
		schema(os.Args[2])
	default:
		broken("usage: intoto-check verify PUBLIC.pem DIST | intoto-check schema STATEMENT")
	}
}
