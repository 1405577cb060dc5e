# engine.js: the module's loader and the Worker's script as the body of one function, which the
# page turns back into source text for a Worker of its own (a Blob URL works from file:// too).
file(READ ${MODULE} module)
file(READ ${WORKER} worker)
file(WRITE ${OUTPUT} "// Generated from the WebAssembly module and web/worker.js.\nfunction b64pdfWorker() {\n${module}\n${worker}\n}\n")
