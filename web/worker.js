// The Worker: runs the core on one file at a time, so that the page never waits for it. The file
// is mounted where the core reads it in windows that the browser streams in (the module's
// reads.js), never whole; a document's bytes go to the page block by block as they are written, and its name once
// it is whole.
'use strict';

const kSource = '/in';
const kOutput = '/out';
// Progress at most this often (ms): the core tells it after every chunk it reads.
const kProgressEvery = 50;

let engine = null;  // the module, once the page's first message has set its kernel
let job = null;     // the file being read: {id, lastProgress}
let serials = 0;    // the number of the last file whose blocks went to the page

function post(message, transfer) {
  self.postMessage(Object.assign({id: job.id}, message), transfer || []);
}

function onProgress(read, size) {
  const now = Date.now();
  if (now - job.lastProgress < kProgressEvery && read < size) return;
  job.lastProgress = now;
  post({type: 'progress', read, size});
}

// Tells the page that the blocks sent for the file are a whole document, under the file's name.
function onWritten(path) {
  const node = engine.FS.lookupPath(path).node;
  if (node.serial === undefined) {
    node.serial = ++serials;
    const bytes = node.contents.slice(0, node.usedBytes);
    post({type: 'block', serial: node.serial, bytes}, [bytes.buffer]);
  }
  engine.FS.unlink(path);
  post({type: 'document', name: path.slice(path.lastIndexOf('/') + 1), serial: node.serial});
}

// Messages name the file as the user knows it, without the place it is mounted at.
function onFailed(message, none) {
  post({type: 'failed', message: message.split('"' + kSource + '/').join('"'), none});
}

// The module's memory file system keeps a file in one array that it grows by an eighth at a
// time, copying it each time: quadratic in a large document, and a second copy of it beside the
// page's. A document written from its start to its end (as the core writes one) goes to the page
// block by block as written instead, and a cut back (a document that broke off) goes after them;
// the Worker keeps only its size. Its bytes are never read back.
function sendOutputsAsWritten(FS, MEMFS, output) {
  const ops = MEMFS.ops_table.file.stream;  // the operations on a file's streams
  const {write, read} = ops;
  const resize = MEMFS.resizeFileStorage;
  const kEIO = 29;  // EIO in Emscripten's numbering
  ops.write = function (stream, buffer, offset, length, position) {
    const node = stream.node;
    const sent = node.serial !== undefined;
    if (node.parent === output && position === node.usedBytes && (sent || !node.contents)) {
      if (!sent) node.serial = ++serials;
      const bytes = buffer.slice(offset, offset + length);
      post({type: 'block', serial: node.serial, bytes}, [bytes.buffer]);
      node.usedBytes += length;
      node.timestamp = Date.now();
      return length;
    }
    if (sent) throw new FS.ErrnoError(kEIO);
    return write.apply(this, arguments);
  };
  ops.read = function (stream) {
    if (stream.node.serial !== undefined) throw new FS.ErrnoError(kEIO);
    return read.apply(this, arguments);
  };
  MEMFS.resizeFileStorage = function (node, size) {
    if (node.serial === undefined) return resize.apply(this, arguments);
    if (size > node.usedBytes) throw new FS.ErrnoError(kEIO);
    post({type: 'cut', serial: node.serial, size});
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
    sendOutputsAsWritten(module.FS, module.FS.filesystems.MEMFS, module.FS.lookupPath(kOutput).node);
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
  }
}

// A run waits for the file's reads: the messages that come meanwhile wait their turn.
let turn = Promise.resolve();
self.onmessage = (event) => {
  const message = event.data;
  turn = turn.then(() => (message.type === 'start' ? start(message.kernel) : extract(message)));
};
