// The processor cores this process may run on.
#pragma once

namespace b64pdf {

// How many cores the process may use (its affinity), at least 1; B64PDF_CORES, when set to a
// positive number, caps it (B64PDF_CORES=1 keeps the work on one thread).
unsigned UsableCores();

// The system's side: the cores of the process's affinity, at least 1; 1 in a build without
// threads.
unsigned SystemCores();

}  // namespace b64pdf
