// The WebAssembly module under node, before any browser: every source of fixtures.py gives its
// document byte for byte under b64pdf-cli's names, with each kernel this build has; a file
// without a document fails with the core's message and leaves nothing.
// Run: node --no-experimental-fetch module_test.js MODULE.js FIXTURES_DIR
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');

const [modulePath, fixtures] = process.argv.slice(2);
const createB64Pdf = require(path.resolve(modulePath));

const kStamp = '_\\d\\d_\\d\\d_\\d\\d_\\d{3}_';

// A module whose kernel is `kernel` (the default where empty), recording what the run tells.
async function load(kernel) {
  const told = {written: [], failed: []};
  const module = await createB64Pdf({
    onProgress: () => {},
    onWritten: (p) => told.written.push(p),
    onFailed: (message, none) => told.failed.push({message, none}),
    preRun: [(m) => {
      if (kernel) m.ENV.B64PDF_KERNEL = kernel;
    }],
  });
  module.FS.mkdir('/in');
  module.FS.mkdir('/out');
  return {module, told};
}

// Runs the entry on the fixture `name`; returns the count and what it told, and empties /out.
function run({module, told}, name, all = false, senderNames = false) {
  told.written.length = 0;
  told.failed.length = 0;
  module.FS.writeFile('/in/' + name, fs.readFileSync(path.join(fixtures, name)));
  const count = module.ccall('b64pdf_extract', 'number', ['string', 'string', 'number', 'number'],
                             ['/in/' + name, '/out', all ? 1 : 0, senderNames ? 1 : 0]);
  const documents = told.written.map((p) => ({name: path.basename(p), bytes: module.FS.readFile(p)}));
  const left = module.FS.readdir('/out').filter((n) => n !== '.' && n !== '..');
  for (const n of left) module.FS.unlink('/out/' + n);
  module.FS.unlink('/in/' + name);
  return {count, documents, failed: [...told.failed], left};
}

function expected(name) {
  return fs.readFileSync(path.join(fixtures, name));
}

const cases = [
  // [source, all, senderNames, [name pattern, expected document]...]
  ['scan.eml', false, false, [[`^scan${kStamp}\\.pdf$`, 'scan.eml.pdf']]],
  ['answer.json', false, false, [[`^answer${kStamp}\\.pdf$`, 'answer.json.pdf']]],
  ['export.txt', false, false, [[`^export${kStamp}\\.pdf$`, 'export.txt.pdf']]],
  ['message.json', false, false, [[`^message${kStamp}\\.pdf$`, 'message.json.pdf']]],
  ['large.eml', false, false, [[`^large${kStamp}\\.pdf$`, 'large.eml.pdf']]],
  ['broken.eml', false, false, [[`^broken${kStamp}\\.pdf$`, 'broken.eml.pdf']]],
  ['scan.eml', false, true, [['^invoice\\.pdf$', 'scan.eml.pdf']]],
  ['two.eml', false, false, [[`^two${kStamp}\\.pdf$`, 'two.eml.pdf']]],
  ['two.eml', true, false,
   [[`^two${kStamp}\\.pdf$`, 'two.eml.pdf'], [`^two${kStamp}2\\.pdf$`, 'two.eml.2.pdf']]],
  ['two.eml', true, true, [['^first\\.pdf$', 'two.eml.pdf'], ['^second\\.pdf$', 'two.eml.2.pdf']]],
];

async function main() {
  // The SIMD kernel unless the environment names another, as in the native builds.
  for (const [kernel, chosen] of [['', 'simd128'], ['scalar', 'scalar']]) {
    const engine = await load(kernel);
    const active = engine.module.ccall('b64pdf_kernel', 'string', [], []);
    assert.strictEqual(active, chosen);
    for (const [source, all, senderNames, documents] of cases) {
      const what = `${source} (kernel ${active}, all ${all}, sender's names ${senderNames})`;
      const result = run(engine, source, all, senderNames);
      assert.deepStrictEqual(result.failed, [], what);
      assert.strictEqual(result.count, documents.length, what);
      assert.strictEqual(result.documents.length, documents.length, what);
      documents.forEach(([pattern, file], i) => {
        assert.match(result.documents[i].name, new RegExp(pattern), what);
        assert.ok(Buffer.from(result.documents[i].bytes).equals(expected(file)), what + ': bytes');
      });
    }
    const none = run(engine, 'none.txt');
    assert.strictEqual(none.count, 0);
    assert.deepStrictEqual(none.failed,
                           [{message: 'No PDF document found in "/in/none.txt"', none: true}]);
    assert.deepStrictEqual(none.left, []);
    console.log(`kernel ${active}: ${cases.length + 1} cases passed`);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
