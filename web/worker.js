// The Worker: runs the core on one file at a time, so that the page never waits for it. The file
// is mounted where the core reads it in chunks (synchronously, with FileReaderSync), never
// whole; each document goes to the page as soon as it is written, and leaves the module's memory.
'use strict';

const kSource = '/in';
const kOutput = '/out';
// Progress at most this often (ms): the core tells it after every chunk it reads.
const kProgressEvery = 50;

let engine = null;  // the module, once the page's first message has set its kernel
let job = null;     // the file being read: {id, lastProgress}

function post(message, transfer) {
  self.postMessage(Object.assign({id: job.id}, message), transfer || []);
}

function onProgress(read, size) {
  const now = Date.now();
  if (now - job.lastProgress < kProgressEvery && read < size) return;
  job.lastProgress = now;
  post({type: 'progress', read, size});
}

// Hands the document's bytes over without a copy and frees its place in the module's memory.
function onWritten(path) {
  const node = engine.FS.lookupPath(path).node;
  const bytes = node.contents.subarray(0, node.usedBytes);
  engine.FS.unlink(path);
  const name = path.slice(path.lastIndexOf('/') + 1);
  post({type: 'document', name, bytes}, [bytes.buffer]);
}

// Messages name the file as the user knows it, without the place it is mounted at.
function onFailed(message, none) {
  post({type: 'failed', message: message.split('"' + kSource + '/').join('"'), none});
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
    engine = module;
    self.postMessage({type: 'ready', kernel: module.ccall('b64pdf_kernel', 'string', [], [])});
  });
}

// {file (a File or Blob), name, all, senderNames}: the file mounted under its name, read from
// the source directory so that messages name it as the user knows it.
function extract(message) {
  job = {id: message.id, lastProgress: 0};
  const FS = engine.FS;
  FS.mount(FS.filesystems.WORKERFS, {blobs: [{name: message.name, data: message.file}]}, kSource);
  FS.chdir(kSource);
  try {
    const count = engine.ccall('b64pdf_extract', 'number',
      ['string', 'string', 'number', 'number'],
      [message.name, kOutput, message.all ? 1 : 0, message.senderNames ? 1 : 0]);
    post({type: 'done', count});
  } finally {
    FS.chdir('/');
    FS.unmount(kSource);
    job = null;
  }
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'start') start(message.kernel);
  else extract(message);
};
