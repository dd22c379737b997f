#pragma once

// The process's signal set-up, the first thing main's function does. SIGXFSZ
// is ignored: a write past the file-size limit (RLIMIT_FSIZE) then fails with
// EFBIG and is reported like any failed write (a save keeps the old file),
// instead of ending the program.
void setUpProcessSignals();
