// The documents that the Worker writes, gathered into Blobs from the chunks it sends as the core
// writes them. Each chunk goes on into a stream that the browser carries into its own store as it
// comes, on this page's thread while the Worker decodes on: the Blob is all but made when the
// document ends.
'use strict';

// The documents being written, by the Worker's number for them: {parts: [{blob, size}], stream},
// `stream` the chunks on their way into the last part's Blob: {controller, size, blob}.
const outputs = new Map();

function openStream() {
  let controller = null;
  const body = new ReadableStream({start: (c) => { controller = c; }});
  const blob = new Response(body).blob();
  blob.catch(() => {});  // a stream given up fails a Blob that no one waits for
  return {controller, size: 0, blob};
}

function output(number) {
  if (!outputs.has(number)) outputs.set(number, {parts: [], stream: null});
  return outputs.get(number);
}

// The output's stream ends: its Blob becomes the output's last part.
function endStream(out) {
  if (!out.stream) return;
  out.stream.controller.close();
  out.parts.push({blob: out.stream.blob, size: out.stream.size});
  out.stream = null;
}

// The output cut back to its first `size` bytes (a document that broke off).
function cut(out, size) {
  endStream(out);
  const kept = [];
  for (let i = 0, left = size; left > 0; left -= out.parts[i++].size) {
    const part = out.parts[i];
    kept.push(part.size <= left ? part : {blob: part.blob.then((b) => b.slice(0, left)),
                                          size: left});
  }
  out.parts = kept;
}

// Takes the Worker's message on an output: {type: 'bytes', output, bytes, length} (its next
// bytes), 'cut' (cut back to `size` bytes), 'abandoned' (left unwritten) or 'document' (whole),
// for which it returns the promise of the document's Blob.
function gatherOutput(m) {
  const out = output(m.output);
  if (m.type === 'bytes') {
    out.stream = out.stream || openStream();
    out.stream.controller.enqueue(new Uint8Array(m.bytes, 0, m.length));
    out.stream.size += m.length;
    return undefined;
  }
  if (m.type === 'cut') {
    cut(out, m.size);
    return undefined;
  }
  if (m.type === 'abandoned' && out.stream) out.stream.controller.error(new Error('abandoned'));
  outputs.delete(m.output);
  if (m.type !== 'document') return undefined;
  endStream(out);
  return Promise.all(out.parts.map((part) => part.blob))
    .then((parts) => new Blob(parts, {type: 'application/pdf'}));
}
