// The Worker: runs the core on one file at a time, so that the page never waits for it. The file
// is mounted where the core reads it in windows that the browser streams in (the module's
// reads.js), never whole; a document's bytes go to the page in chunks as they are written
// (transferred, not copied), where they stream into the document's Blob while the run goes on.
'use strict';

const kSource = '/in';
const kOutput = '/out';
// Progress at most this often (ms): the core tells it after every chunk it reads.
const kProgressEvery = 50;
// The bytes of a document gathered before they go to the page (see stageOutputs).
const kChunk = 256 << 10;

let engine = null;  // the module, once the page's first message has set its kernel
let job = null;     // the file being read: {id, lastProgress}
let staged = null;  // the output whose bytes the chunk holds: {node, used}
let chunk = null;   // the chunk being filled: a fresh one each time, since the page keeps it
let outputs = 0;    // outputs numbered for the page, which gathers each one's chunks

function post(message, transfer) {
  self.postMessage(Object.assign({id: job.id}, message), transfer || []);
}

function onProgress(read, size) {
  const now = Date.now();
  if (now - job.lastProgress < kProgressEvery && read < size) return;
  job.lastProgress = now;
  post({type: 'progress', read, size});
}

// The bytes staged go to the page as their output's next ones (where they are `node`'s, if given).
function flushStage(node) {
  if (!staged || (node && staged.node !== node)) return;
  post({type: 'bytes', output: staged.node.output, bytes: chunk.buffer, length: staged.used},
       [chunk.buffer]);
  chunk = null;
  staged = null;
}

// The output becomes a document on the page, under the file's name.
function onWritten(path) {
  const node = engine.FS.lookupPath(path).node;
  if (node.output === undefined) {
    // Written some other way than from start to end: its bytes are the module's.
    node.output = ++outputs;
    const bytes = node.contents ? node.contents.slice(0, node.usedBytes).buffer
                                : new ArrayBuffer(0);
    post({type: 'bytes', output: node.output, bytes, length: bytes.byteLength}, [bytes]);
  }
  flushStage(node);
  engine.FS.unlink(path);
  post({type: 'document', output: node.output, name: path.slice(path.lastIndexOf('/') + 1)});
}

// Messages name the file as the user knows it, without the place it is mounted at.
function onFailed(message, none) {
  post({type: 'failed', message: message.split('"' + kSource + '/').join('"'), none});
}

// The module's memory file system keeps a file in one array that it grows by an eighth at a
// time, copying it each time: quadratic in a large document, and a second copy of it beside the
// page's. A document written from its start to its end (as the core writes one) goes to the page
// as written instead, in chunks (a message per write of the core costs more than the copy), and a
// cut back (a document that broke off) is told to the page; the module keeps only its size. Its
// bytes are never read back.
function stageOutputs(FS, MEMFS, output) {
  const ops = MEMFS.ops_table.file.stream;  // the operations on a file's streams
  const {write, read} = ops;
  const resize = MEMFS.resizeFileStorage;
  const kEIO = 29;  // EIO in Emscripten's numbering
  ops.write = function (stream, buffer, offset, length, position) {
    const node = stream.node;
    const staging = node.output !== undefined;
    if (node.parent === output && position === node.usedBytes && (staging || !node.contents)) {
      if (!staging) node.output = ++outputs;
      if (staged && staged.node !== node) flushStage();
      for (let done = 0; done < length;) {
        chunk = chunk || new Uint8Array(kChunk);
        staged = staged || {node, used: 0};
        const n = Math.min(length - done, kChunk - staged.used);
        chunk.set(buffer.subarray(offset + done, offset + done + n), staged.used);
        staged.used += n;
        done += n;
        if (staged.used === kChunk) flushStage();
      }
      node.usedBytes += length;
      node.timestamp = Date.now();
      return length;
    }
    if (staging) throw new FS.ErrnoError(kEIO);
    return write.apply(this, arguments);
  };
  ops.read = function (stream) {
    if (stream.node.output !== undefined) throw new FS.ErrnoError(kEIO);
    return read.apply(this, arguments);
  };
  MEMFS.resizeFileStorage = function (node, size) {
    if (node.output === undefined) return resize.apply(this, arguments);
    if (size > node.usedBytes) throw new FS.ErrnoError(kEIO);
    flushStage(node);
    post({type: 'cut', output: node.output, size});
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
    // What a run cut short by such a failure left: the page lets its bytes go.
    for (const name of FS.readdir(kOutput)) {
      if (name === '.' || name === '..') continue;
      const node = FS.lookupPath(kOutput + '/' + name).node;
      if (node.output !== undefined) post({type: 'abandoned', output: node.output});
      FS.unlink(kOutput + '/' + name);
    }
    staged = null;
    chunk = null;
    post({type: 'done', count});
    job = null;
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
