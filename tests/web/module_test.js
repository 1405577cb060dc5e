// The WebAssembly module under node, before any browser: every source of fixtures.py gives its
// document byte for byte under b64pdf-cli's names, with each kernel this build has; a file
// without a document fails with the core's message and leaves nothing. Sources mounted as the
// Worker mounts a dropped file (WORKERFS, read in windows that the run waits for) give the same
// documents, whatever the window's cut; a read that breaks off fails the run with its error.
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

// The documents the run told of, read back from the module's file system.
function writtenDocuments({module, told}) {
  return told.written.map((p) => ({name: path.basename(p), bytes: module.FS.readFile(p)}));
}

// Runs the entry on the fixture `name`; returns the count and what it told, and empties /out.
function run({module, told}, name, all = false, senderNames = false) {
  told.written.length = 0;
  told.failed.length = 0;
  module.FS.writeFile('/in/' + name, fs.readFileSync(path.join(fixtures, name)));
  const count = module.ccall('b64pdf_extract', 'number', ['string', 'string', 'number', 'number'],
                             ['/in/' + name, '/out', all ? 1 : 0, senderNames ? 1 : 0]);
  const documents = writtenDocuments({module, told});
  const left = module.FS.readdir('/out').filter((n) => n !== '.' && n !== '..');
  for (const n of left) module.FS.unlink('/out/' + n);
  module.FS.unlink('/in/' + name);
  return {count, documents, failed: [...told.failed], left};
}

// Runs the entry on `blob` as the Worker's file system holds a dropped file (WORKERFS's mount
// wants a Worker: its file node alone), read `window` bytes at a time; returns what run() returns.
async function runMounted({module, told}, name, blob, window, all = false) {
  told.written.length = 0;
  told.failed.length = 0;
  module.readWindow = window;
  const {FS} = module;
  const {WORKERFS} = FS.filesystems;
  WORKERFS.createNode(FS.lookupPath('/in').node, name, WORKERFS.FILE_MODE, 0, blob);
  try {
    const count = await module.ccall('b64pdf_extract', 'number',
                                     ['string', 'string', 'number', 'number'],
                                     ['/in/' + name, '/out', all ? 1 : 0, 0], {async: true});
    const documents = writtenDocuments({module, told});
    return {count, documents, failed: [...told.failed]};
  } finally {
    FS.unlink('/in/' + name);
    for (const n of module.FS.readdir('/out')) {
      if (n !== '.' && n !== '..') module.FS.unlink('/out/' + n);
    }
  }
}

// A file whose stream is not one of bytes, as some browsers give: read through its chunks.
function chunked(blob) {
  return {
    size: blob.size,
    slice: (start) => ({
      stream: () => blob.slice(start).stream().pipeThrough(new TransformStream()),
    }),
  };
}

// A file whose reading breaks off after its first `after` bytes, as a file removed while read.
function breaking(blob, after) {
  return {
    size: blob.size,
    slice: (start) => ({
      stream: () => {
        let given = false;
        return new ReadableStream({
          type: 'bytes',
          async pull(controller) {
            if (given) return controller.error(new Error('the file could not be read'));
            given = true;
            controller.enqueue(new Uint8Array(await blob.slice(start, after).arrayBuffer()));
          },
        });
      },
    }),
  };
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

  // Windows that cut the text inside its lines (76 characters and CR LF), at odd places, and one
  // larger than every source.
  const engine = await load('');
  const mounted = [
    // [source, all, window bytes, documents]
    ['large.eml', false, 1000, ['large.eml.pdf']],
    ['large.eml', false, 4093, ['large.eml.pdf']],
    ['broken.eml', false, 777, ['broken.eml.pdf']],
    ['two.eml', true, 1501, ['two.eml.pdf', 'two.eml.2.pdf']],
    ['message.json', false, 333, ['message.json.pdf']],
    ['scan.eml', false, 16 << 20, ['scan.eml.pdf']],
  ];
  for (const [source, all, window, documents] of mounted) {
    const what = `${source} mounted, window ${window}`;
    const blob = new Blob([fs.readFileSync(path.join(fixtures, source))]);
    const result = await runMounted(engine, source, blob, window, all);
    assert.deepStrictEqual(result.failed, [], what);
    assert.strictEqual(result.count, documents.length, what);
    assert.deepStrictEqual(result.documents.map((d) => Buffer.from(d.bytes)),
                           documents.map(expected), what);
  }
  const two = new Blob([fs.readFileSync(path.join(fixtures, 'two.eml'))]);
  const copied = await runMounted(engine, 'two.eml', chunked(two), 1501, true);
  assert.deepStrictEqual(copied.documents.map((d) => Buffer.from(d.bytes)),
                         ['two.eml.pdf', 'two.eml.2.pdf'].map(expected), 'chunks copied');
  const empty = await runMounted(engine, 'empty.txt', new Blob([]), 1000);
  assert.deepStrictEqual(empty.failed,
                         [{message: 'No PDF document found in "/in/empty.txt"', none: true}]);
  const large = new Blob([fs.readFileSync(path.join(fixtures, 'large.eml'))]);
  await assert.rejects(runMounted(engine, 'large.eml', breaking(large, 3000), 1000),
                       {message: 'the file could not be read'});
  // The module reads on after a failed run.
  const again = await runMounted(engine, 'large.eml', large, 1000);
  assert.deepStrictEqual(again.documents.map((d) => Buffer.from(d.bytes)),
                         [expected('large.eml.pdf')]);
  console.log(`mounted: ${mounted.length + 4} cases passed`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
