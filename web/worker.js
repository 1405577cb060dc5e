// The Worker: runs the core on one file at a time, so that the page never waits for it. The file
// is mounted where the core reads it in windows that the browser streams in (the module's
// reads.js), never whole; a document's bytes go into a Blob as they are written, which the page
// gets with the document's name once it is whole.
'use strict';

const kSource = '/in';
const kOutput = '/out';
// Progress at most this often (ms): the core tells it after every chunk it reads.
const kProgressEvery = 50;
// The bytes of a document gathered before they become one part of its Blob (see stageOutputs).
const kStage = 8 << 20;

let engine = null;  // the module, once the page's first message has set its kernel
let job = null;     // the file being read: {id, lastProgress}
let staged = null;  // the output whose bytes the stage holds: {node, used}
// One buffer for the whole life of the Worker: fresh memory costs more than the copy into it.
let stage = null;

function post(message) {
  self.postMessage(Object.assign({id: job.id}, message));
}

function onProgress(read, size) {
  const now = Date.now();
  if (now - job.lastProgress < kProgressEvery && read < size) return;
  job.lastProgress = now;
  post({type: 'progress', read, size});
}

// The bytes staged become a part of their output's Blob (where they are `node`'s, if given).
function flushStage(node) {
  if (!staged || (node && staged.node !== node)) return;
  staged.node.parts.push(new Blob([stage.subarray(0, staged.used)]));
  staged = null;
}

// Hands the document to the page, under the file's name, as a Blob.
function onWritten(path) {
  const node = engine.FS.lookupPath(path).node;
  flushStage(node);
  const parts = node.parts || [node.contents ? node.contents.subarray(0, node.usedBytes) : ''];
  engine.FS.unlink(path);
  const bytes = new Blob(parts, {type: 'application/pdf'});
  post({type: 'document', name: path.slice(path.lastIndexOf('/') + 1), bytes});
}

// Messages name the file as the user knows it, without the place it is mounted at.
function onFailed(message, none) {
  post({type: 'failed', message: message.split('"' + kSource + '/').join('"'), none});
}

// The module's memory file system keeps a file in one array that it grows by an eighth at a
// time, copying it each time: quadratic in a large document, and a second copy of it beside the
// Blob. A document written from its start to its end (as the core writes one) goes into the
// parts of its Blob as written instead, through the stage (a Blob per write of the core costs
// far more than the copy), and a cut back (a document that broke off) slices them; the module
// keeps only its size. Its bytes are never read back.
function stageOutputs(FS, MEMFS, output) {
  const ops = MEMFS.ops_table.file.stream;  // the operations on a file's streams
  const {write, read} = ops;
  const resize = MEMFS.resizeFileStorage;
  const kEIO = 29;  // EIO in Emscripten's numbering
  ops.write = function (stream, buffer, offset, length, position) {
    const node = stream.node;
    const staging = node.parts !== undefined;
    if (node.parent === output && position === node.usedBytes && (staging || !node.contents)) {
      if (!staging) node.parts = [];
      if (staged && staged.node !== node) flushStage();
      stage = stage || new Uint8Array(kStage);
      for (let done = 0; done < length;) {
        staged = staged || {node, used: 0};
        const n = Math.min(length - done, kStage - staged.used);
        stage.set(buffer.subarray(offset + done, offset + done + n), staged.used);
        staged.used += n;
        done += n;
        if (staged.used === kStage) flushStage();
      }
      node.usedBytes += length;
      node.timestamp = Date.now();
      return length;
    }
    if (staging) throw new FS.ErrnoError(kEIO);
    return write.apply(this, arguments);
  };
  ops.read = function (stream) {
    if (stream.node.parts !== undefined) throw new FS.ErrnoError(kEIO);
    return read.apply(this, arguments);
  };
  MEMFS.resizeFileStorage = function (node, size) {
    if (node.parts === undefined) return resize.apply(this, arguments);
    if (size > node.usedBytes) throw new FS.ErrnoError(kEIO);
    flushStage(node);
    node.parts = [new Blob(node.parts).slice(0, size)];
    node.usedBytes = size;
  };
}

function start(kernel) {
  return createB64Pdf({
    onProgress, onWritten, onFailed,
    preRun: [(module) => {
      if (kernel) module.ENV.B64PDF_KERNEL = kernel;
    }],
  }).then((module) => {
    module.FS.mkdir(kSource);
    module.FS.mkdir(kOutput);
    stageOutputs(module.FS, module.FS.filesystems.MEMFS, module.FS.lookupPath(kOutput).node);
    engine = module;
    self.postMessage({type: 'ready', kernel: module.ccall('b64pdf_kernel', 'string', [], [])});
  });
}

// {file (a File or Blob), name, all, senderNames}: the file mounted under its name, read from
// the source directory so that messages name it as the user knows it.
async function extract(message) {
  job = {id: message.id, lastProgress: 0};
  const FS = engine.FS;
  FS.mount(FS.filesystems.WORKERFS, {blobs: [{name: message.name, data: message.file}]}, kSource);
  FS.chdir(kSource);
  let count = 0;
  try {
    count = await engine.ccall('b64pdf_extract', 'number',
      ['string', 'string', 'number', 'number'],
      [message.name, kOutput, message.all ? 1 : 0, message.senderNames ? 1 : 0], {async: true});
  } catch (error) {
    // A failure of the Worker's own side (the browser refusing memory, say), not the core's.
    onFailed(String(error), false);
  } finally {
    FS.chdir('/');
    FS.unmount(kSource);
    // What a run cut short by such a failure left.
    for (const name of FS.readdir(kOutput)) {
      if (name !== '.' && name !== '..') FS.unlink(kOutput + '/' + name);
    }
    post({type: 'done', count});
    job = null;
    staged = null;
  }
}

// A run waits for the file's reads: the messages that come meanwhile wait their turn.
let turn = Promise.resolve();
self.onmessage = (event) => {
  const message = event.data;
  // A message that fails (told on the console) leaves the next ones their turn.
  turn = turn.then(() => (message.type === 'start' ? start(message.kernel) : extract(message)))
    .catch((error) => console.error(error));
};
