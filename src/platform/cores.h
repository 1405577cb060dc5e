// The processor cores that this process may run on.
#pragma once

namespace b64pdf {

// How many cores the system lets this process use (its affinity), at least 1.
unsigned UsableCores();

}  // namespace b64pdf
