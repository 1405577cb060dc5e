// The calls of the core's web entry into the Worker: each hands its news to the handlers that
// the Worker set on the module.
mergeInto(LibraryManager.library, {
  b64pdf_web_progress: function (read, size) {
    Module['onProgress'](read, size);
  },
  b64pdf_web_written: function (path) {
    Module['onWritten'](UTF8ToString(path));
  },
  b64pdf_web_failed: function (message, none) {
    Module['onFailed'](UTF8ToString(message), none !== 0);
  },
});
