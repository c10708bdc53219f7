// Validates each CycloneDX JSON document named on the command line with
// the CycloneDX project's own library, against the CycloneDX 1.6 JSON
// schema it ships (with the SPDX licence list and JSF schemas it refers
// to), and requires the package URLs, CPEs, SHA-256 sums, licences and
// links of each to be those of the SPDX document beside it (FILE.spdx.json
// for FILE.cdx.json). Then plants faults into copies of the first document
// and requires the validator to refuse each of them.
//
//   node validate.js DOCUMENT...
//
// Prints one "ok:" line per document and per refused fault; any failure
// prints "FAILED: ..." and exits 1.
'use strict'
const fs = require('fs')
const path = require('path')
const { Spec, Validation } = require('@cyclonedx/cyclonedx-library')

function fail (message) {
  console.log(`FAILED: ${message}`)
  process.exit(1)
}

const validator = new Validation.JsonValidator(Spec.Version.v1dot6)

// Why the validator refuses TEXT, or null. A validator that cannot load
// its schema or formats fails the check instead of passing everything.
async function refusal (text) {
  try {
    const errors = await validator.validate(text)
    if (errors === null) return null
    return Array.isArray(errors)
      ? errors.map((e) => `${e.instancePath || '/'} ${e.message}`).join('; ')
      : JSON.stringify(errors)
  } catch (error) {
    fail(`the CycloneDX validator cannot run: ${error}`)
  }
}

// The identifiers a scanner matches, the licences, and the links between
// the packages (dependencies in CycloneDX), as sorted lines.
function spdxIdentifiers (spdx) {
  const lines = []
  for (const p of spdx.packages) {
    for (const ref of p.externalRefs || []) {
      const kind = { purl: 'purl', cpe23Type: 'cpe' }[ref.referenceType]
      lines.push(`${p.name} ${kind || ref.referenceType} ${ref.referenceLocator}`)
    }
    const licence = [p.licenseConcluded, p.licenseDeclared].find((l) => l && !/^(NOASSERTION|NONE)$/.test(l))
    if (licence) lines.push(`${p.name} licence ${licence}`)
    for (const sum of p.checksums || []) {
      if (sum.algorithm === 'SHA256') lines.push(`${p.name} sha256 ${sum.checksumValue}`)
    }
  }
  for (const r of spdx.relationships) {
    if (r.relationshipType !== 'DESCRIBES') lines.push(`link ${r.spdxElementId} ${r.relatedSpdxElement}`)
  }
  return lines.sort()
}

function cdxIdentifiers (cdx) {
  const lines = []
  for (const c of [cdx.metadata.component, ...(cdx.components || [])]) {
    if (c.purl) lines.push(`${c.name} purl ${c.purl}`)
    if (c.cpe) lines.push(`${c.name} cpe ${c.cpe}`)
    for (const l of c.licenses || []) lines.push(`${c.name} licence ${l.expression}`)
    for (const hash of c.hashes || []) {
      if (hash.alg === 'SHA-256') lines.push(`${c.name} sha256 ${hash.content}`)
    }
  }
  for (const d of cdx.dependencies || []) {
    for (const on of d.dependsOn || []) lines.push(`link ${d.ref} ${on}`)
  }
  return lines.sort()
}

const faults = [
  ['a component without its name', (bom) => { delete bom.components[0].name }],
  ['a component type CycloneDX does not define', (bom) => { bom.components[0].type = 'toy' }],
  ['a SHA-256 hash of three digits', (bom) => { bom.metadata.component.hashes[0].content = 'abc' }],
  ['a member the schema does not define', (bom) => { bom.components[0].spdxId = 'SPDXRef-Package-musl' }],
  ['a serial number that is no UUID URN', (bom) => { bom.serialNumber = 'rmdx-1' }],
  ['a licence id SPDX does not define', (bom) => { bom.components[0].licenses = [{ license: { id: 'NOT-A-LICENCE' } }] }],
  ['a timestamp that is no date-time', (bom) => { bom.metadata.timestamp = '2026-12-21 07:33:58' }]
]

async function main () {
  const documents = process.argv.slice(2)
  if (documents.length === 0) fail('usage: node validate.js DOCUMENT...')
  for (const document of documents) {
    const text = fs.readFileSync(document, 'utf8')
    const refused = await refusal(text)
    if (refused !== null) fail(`${path.basename(document)} does not validate against CycloneDX 1.6: ${refused}`)
    const spdxFile = document.replace(/\.cdx\.json$/, '.spdx.json')
    const want = spdxIdentifiers(JSON.parse(fs.readFileSync(spdxFile, 'utf8')))
    const got = cdxIdentifiers(JSON.parse(text))
    if (want.length === 0 || JSON.stringify(want) !== JSON.stringify(got)) {
      fail(`${path.basename(document)} names other identifiers than ${path.basename(spdxFile)}:\n` +
        `  SPDX:      ${want.join('\n             ')}\n  CycloneDX: ${got.join('\n             ')}`)
    }
    console.log(`ok: ${path.basename(document)} validates against CycloneDX 1.6 and names the same ${want.length} ` +
      `package URLs, CPEs, SHA-256 sums, licences and links as ${path.basename(spdxFile)}`)
  }

  const first = fs.readFileSync(documents[0], 'utf8')
  for (const [name, plant] of faults) {
    const bom = JSON.parse(first)
    plant(bom)
    const refused = await refusal(JSON.stringify(bom))
    if (refused === null) fail(`the validator takes a document with ${name}`)
    console.log(`ok: ${name} is refused: ${refused}`)
  }
}

main().catch((error) => fail(String(error)))
