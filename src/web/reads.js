// The reads of a file mounted with WORKERFS (the File or Blob the page hands the Worker). A read of
// the browser's files is asynchronous, or synchronous and slow (FileReaderSync: a fresh buffer and
// milliseconds per call): here the file streams into one window of Module['readWindow'] bytes
// (2 MiB unless set: it stays in the cache while the core reads it; 16 MiB read slower) kept for
// the module's life, and the run waits for each fill through Asyncify. A failure of the browser's
// read fails the run with the browser's error.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  // {file, start, used, bytes, reader, done}: bytes[0, used) are the file's from start on.
  var held = null;
  var failure = null;

  function reader(file, position) {
    var stream = file.slice(position).stream();
    try {
      return stream.getReader({mode: 'byob'});
    } catch (error) {
      return copyingReader(stream);
    }
  }

  // A reader into the caller's buffer where the browser's streams of files have none: each
  // chunk is copied into it.
  function copyingReader(stream) {
    var chunks = stream.getReader();
    var rest = new Uint8Array(0);
    return {
      cancel: function () { return chunks.cancel(); },
      read: async function (view) {
        if (!rest.length) {
          var got = await chunks.read();
          if (got.done) return {done: true, value: view.subarray(0, 0)};
          rest = got.value;
        }
        var n = Math.min(rest.length, view.length);
        view.set(rest.subarray(0, n));
        rest = rest.subarray(n);
        return {done: false, value: view.subarray(0, n)};
      },
    };
  }

  // Makes the window hold the file from `position` on, `want` bytes at least (unless it ends).
  async function fill(file, position, want) {
    var w = held;
    var size = Math.max(Module['readWindow'] || (2 << 20), want);
    if (!w || w.file !== file || position < w.start || position > w.start + w.used) {
      if (w && !w.done) w.reader.cancel().catch(function () {});
      var bytes = w && w.bytes.length >= size ? w.bytes : new Uint8Array(size);
      w = held = {file: file, start: position, used: 0, bytes: bytes,
                  reader: reader(file, position), done: false};
    } else {
      // The bytes from position on move to the window's start.
      w.bytes.copyWithin(0, position - w.start, w.used);
      w.used -= position - w.start;
      w.start = position;
      if (w.bytes.length < size) {
        var grown = new Uint8Array(size);
        grown.set(w.bytes.subarray(0, w.used));
        w.bytes = grown;
      }
    }
    while (!w.done && w.used < w.bytes.length) {
      // The stream takes the buffer and hands it back with the bytes read into it.
      var got = await w.reader.read(w.bytes.subarray(w.used));
      w.bytes = got.value ? new Uint8Array(got.value.buffer) : new Uint8Array(size);
      if (got.done) w.done = true;
      else w.used += got.value.length;
    }
  }

  FS.filesystems.WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
    // The read that waited runs again once the window is filled: it ends the wait.
    if (Asyncify.state === Asyncify.State.Rewinding) Asyncify.handleSleep(function () {});
    if (failure) {
      var error = failure;
      failure = null;
      held = null;
      throw error;
    }
    var file = stream.node.contents;
    var want = Math.min(length, file.size - position);
    if (want <= 0) return 0;
    var w = held;
    var covered = w && w.file === file && position >= w.start &&
                  (position + want <= w.start + w.used || (w.done && position < w.start + w.used));
    if (!covered) {
      if (w && w.file === file && w.done && position >= w.start + w.used) return 0;
      Asyncify.handleSleep(function (wakeUp) {
        fill(file, position, want).then(function () { wakeUp(0); },
                                        function (error) { failure = error; wakeUp(0); });
      });
      return 0;
    }
    var from = position - w.start;
    var got = Math.min(want, w.used - from);
    buffer.set(w.bytes.subarray(from, from + got), offset);
    return got;
  };
});
