// Reads each SPDX JSON document named on the command line with the SPDX
// project's own Go library, as a consumer of the release would: the JSON
// reader, spdxlib.ValidateDocument, and a round trip through the
// tag-value format (written, read back, and compared field by field with
// what the JSON held). Then plants faults into copies of the first
// document, and requires the same checks to refuse each of them.
//
//	spdx-check DOCUMENT...
//
// Prints one "ok:" line per document and per refused fault; any failure
// prints "FAILED: ..." and exits 1.
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"path/filepath"

	spdxjson "github.com/spdx/tools-golang/json"
	"github.com/spdx/tools-golang/spdx"
	"github.com/spdx/tools-golang/spdxlib"
	"github.com/spdx/tools-golang/tagvalue"
)

// What a reader of the document relies on, one line per fact, in the
// document's order: the same lines from the JSON and from the tag-value
// copy mean that nothing a consumer reads was lost or changed.
func facts(doc *spdx.Document) []string {
	lines := []string{
		"version " + doc.SPDXVersion,
		"data licence " + doc.DataLicense,
		"id " + string(doc.SPDXIdentifier),
		"name " + doc.DocumentName,
		"namespace " + doc.DocumentNamespace,
		"comment " + doc.DocumentComment,
	}
	if doc.CreationInfo == nil {
		lines = append(lines, "no creation info")
	} else {
		lines = append(lines, "created "+doc.CreationInfo.Created)
		for _, creator := range doc.CreationInfo.Creators {
			lines = append(lines, "creator "+creator.CreatorType+": "+creator.Creator)
		}
	}
	for _, p := range doc.Packages {
		id := "package " + string(p.PackageSPDXIdentifier) + " "
		lines = append(lines,
			id+"name "+p.PackageName,
			id+"version "+p.PackageVersion,
			id+"file "+p.PackageFileName,
			id+"download "+p.PackageDownloadLocation,
			fmt.Sprintf("%sfiles analyzed %v", id, p.FilesAnalyzed),
			id+"licence concluded "+p.PackageLicenseConcluded,
			id+"licence declared "+p.PackageLicenseDeclared,
			id+"copyright "+p.PackageCopyrightText,
			id+"source "+p.PackageSourceInfo,
			id+"purpose "+p.PrimaryPackagePurpose,
			id+"built "+p.BuiltDate)
		if p.PackageSupplier != nil {
			lines = append(lines, id+"supplier "+p.PackageSupplier.SupplierType+": "+p.PackageSupplier.Supplier)
		}
		for _, sum := range p.PackageChecksums {
			lines = append(lines, id+"checksum "+string(sum.Algorithm)+" "+sum.Value)
		}
		for _, ref := range p.PackageExternalReferences {
			lines = append(lines, id+"reference "+ref.Category+" "+ref.RefType+" "+ref.Locator)
		}
	}
	for _, r := range doc.Relationships {
		lines = append(lines, fmt.Sprintf("relationship %s:%s %s %s:%s",
			r.RefA.DocumentRefID, r.RefA.ElementRefID, r.Relationship, r.RefB.DocumentRefID, r.RefB.ElementRefID))
	}
	return lines
}

// check returns why the library refuses the JSON document, or nil.
func check(content []byte) error {
	doc, err := spdxjson.Read(bytes.NewReader(content))
	if err != nil {
		return fmt.Errorf("the JSON reader refuses it: %w", err)
	}
	if err := spdxlib.ValidateDocument(doc); err != nil {
		return fmt.Errorf("spdxlib.ValidateDocument refuses it: %w", err)
	}
	if len(doc.Packages) == 0 || len(doc.Relationships) == 0 {
		return fmt.Errorf("the JSON reader found %d packages and %d relationships", len(doc.Packages), len(doc.Relationships))
	}
	var text bytes.Buffer
	if err := tagvalue.Write(doc, &text); err != nil {
		return fmt.Errorf("the tag-value writer refuses it: %w", err)
	}
	again, err := tagvalue.Read(bytes.NewReader(text.Bytes()))
	if err != nil {
		return fmt.Errorf("the tag-value reader refuses what the writer made: %w", err)
	}
	if err := spdxlib.ValidateDocument(again); err != nil {
		return fmt.Errorf("spdxlib.ValidateDocument refuses the tag-value copy: %w", err)
	}
	want, got := facts(doc), facts(again)
	for i := 0; i < len(want) || i < len(got); i++ {
		switch {
		case i >= len(got):
			return fmt.Errorf("the tag-value copy lost %q", want[i])
		case i >= len(want):
			return fmt.Errorf("the tag-value copy added %q", got[i])
		case want[i] != got[i]:
			return fmt.Errorf("the tag-value copy has %q where the JSON has %q", got[i], want[i])
		}
	}
	return nil
}

type document = map[string]interface{}

func member(doc document, key string, index int) document {
	return doc[key].([]interface{})[index].(document)
}

// Each fault breaks what a consumer relies on, and each is one that a
// stage of the checks refuses: the JSON reader, ValidateDocument, the
// tag-value reader, or the comparison of the round trip. (A licence
// expression, a relationship type, a creation time or a package purpose
// that SPDX does not define, the library takes as it is.)
var faults = []struct {
	name  string
	plant func(doc document)
}{
	{"a relationship to an element that is not in the document", func(doc document) {
		member(doc, "relationships", 0)["relatedSpdxElement"] = "SPDXRef-Package-gone"
	}},
	{"a package without its SPDXID", func(doc document) {
		delete(member(doc, "packages", 0), "SPDXID")
	}},
	{"an SPDXID without the SPDXRef- prefix", func(doc document) {
		member(doc, "packages", 0)["SPDXID"] = "Package-rmdx"
	}},
	{"an SPDX version the library does not read", func(doc document) {
		doc["spdxVersion"] = "SPDX-2.4"
	}},
	{"filesAnalyzed as a string", func(doc document) {
		member(doc, "packages", 0)["filesAnalyzed"] = "false"
	}},
	{"a package without its name", func(doc document) {
		delete(member(doc, "packages", 0), "name")
	}},
	{"a checksum algorithm SPDX does not define", func(doc document) {
		member(doc, "packages", 0)["checksums"] = []interface{}{
			document{"algorithm": "SHA999", "checksumValue": "00"},
		}
	}},
	{"a version with spaces around it", func(doc document) {
		member(doc, "packages", 0)["versionInfo"] = " 1 "
	}},
}

func fail(format string, args ...interface{}) {
	fmt.Printf("FAILED: "+format+"\n", args...)
	os.Exit(1)
}

func main() {
	if len(os.Args) < 2 {
		fail("usage: spdx-check DOCUMENT...")
	}
	for _, path := range os.Args[1:] {
		content, err := os.ReadFile(path)
		if err != nil {
			fail("%v", err)
		}
		if err := check(content); err != nil {
			fail("%s: %v", filepath.Base(path), err)
		}
		fmt.Printf("ok: %s: read, validated, and the same after a tag-value round trip\n", filepath.Base(path))
	}

	first, err := os.ReadFile(os.Args[1])
	if err != nil {
		fail("%v", err)
	}
	for _, fault := range faults {
		var doc document
		if err := json.Unmarshal(first, &doc); err != nil {
			fail("%s: %v", os.Args[1], err)
		}
		fault.plant(doc)
		planted, err := json.Marshal(doc)
		if err != nil {
			fail("planting %s: %v", fault.name, err)
		}
		err = check(planted)
		if err == nil {
			fail("the library takes a document with %s", fault.name)
		}
		fmt.Printf("ok: %s is refused: %v\n", fault.name, err)
	}
}
