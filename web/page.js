// The page: hands each file to the Worker, shows how far it is read, and offers each document
// it gives as a download under the name b64pdf-cli gives it.
'use strict';

const $ = (id) => document.getElementById(id);
const progress = $('progress');
const read = $('read');
const status = $('status');
const list = $('documents');

// The Worker from the text of engine.js: a Blob URL, which pages loaded from file:// may use.
const worker = new Worker(URL.createObjectURL(
  new Blob(['(' + b64pdfWorker.toString() + ')()'], {type: 'text/javascript'})));
// B64PDF_KERNEL's counterpart: ?kernel=scalar forces the scalar kernel.
const kernel = new URLSearchParams(location.search).get('kernel') || '';
worker.postMessage({type: 'start', kernel});
const ready = new Promise((resolve) => {
  worker.addEventListener('message', (event) => {
    if (event.data.type !== 'ready') return;
    document.body.dataset.kernel = event.data.kernel;
    resolve();
  });
});

const jobs = new Map();  // id -> {name, found, failed}
let nextId = 1;

function size(bytes) {
  return bytes < 1e6 ? (bytes / 1e3).toFixed(1) + ' kB' : (bytes / 1e6).toFixed(1) + ' MB';
}

function say(text, failed) {
  status.textContent = text;
  status.classList.toggle('failed', failed);
}

function showProgress(done, total) {
  progress.max = total > 0 ? total : 1;
  progress.value = total > 0 ? done : 0;
  read.textContent = size(done) + (total > 0 ? ' of ' + size(total) : '') + ' read';
}

// Offers the document (a Blob) as a download at once and keeps a link to it in the list.
function offer(job, name, pdf) {
  const url = URL.createObjectURL(pdf);
  const item = document.createElement('li');
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = name;
  const note = document.createElement('span');
  note.className = 'size';
  note.textContent = ' ' + size(pdf.size) + ', from ' + job.name;
  item.append(link, note);
  list.append(item);
  link.click();
  ++job.found;
}

// The documents' Blobs and the runs' ends, in the order the Worker told them.
let told = Promise.resolve();

// What the Worker tells that must wait for the documents before it: `then` once they are offered.
function inTurn(then) {
  told = told.then(then);
}

worker.addEventListener('message', (event) => {
  const m = event.data;
  const job = jobs.get(m.id);
  if (!job) return;
  if (m.type === 'progress') showProgress(m.read, m.size);
  else if (m.type === 'failed') inTurn(() => say(m.message, true));
  else if (m.type === 'done') {
    inTurn(() => {
      jobs.delete(m.id);
      if (m.count > 0 && !job.failed) say('ok', false);
      if (jobs.size === 0) document.body.dataset.busy = '';
    });
  } else if (m.type === 'document') {
    const pdf = gatherOutput(m);
    inTurn(() => pdf.then((bytes) => offer(job, m.name, bytes), (error) => {
      // The browser could not hold the document.
      job.failed = true;
      say(String(error), true);
    }));
  } else {
    gatherOutput(m);
  }
});

async function extract(file, name) {
  const id = nextId++;
  jobs.set(id, {name, found: 0});
  document.body.dataset.busy = 'busy';
  say('Reading ' + name + '...', false);
  showProgress(0, file.size);
  await ready;
  worker.postMessage({id, file, name, all: $('all').checked, senderNames: $('names').checked});
}

function extractFiles(files) {
  for (const file of files) extract(file, file.name);
}

const drop = $('drop');
const input = $('file');
input.addEventListener('change', () => {
  extractFiles(input.files);
  input.value = '';
});
drop.addEventListener('click', (event) => {
  if (event.target !== input && event.target.tagName !== 'LABEL') input.click();
});
drop.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' && event.key !== ' ') return;
  event.preventDefault();
  input.click();
});
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  extractFiles(event.dataTransfer.files);
});
// A file dropped beside the zone is not opened by the browser in place of the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

$('paste-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const text = $('paste').value;
  if (text.trim() === '') return;
  extract(new Blob([text]), 'pasted.txt');
});
