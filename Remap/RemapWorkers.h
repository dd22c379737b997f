// The threads Remap::Do shares a drawing run with. They are made once and wait
// between runs: a cube face takes a few milliseconds, and creating, joining and
// freeing the stacks of a fresh set of threads for every face cost about as
// much as drawing it.
#pragma once

#include <functional>

namespace RemapWorkers
{

// Calls task on the calling thread and on up to helpers waiting threads at
// once, and returns when every call has returned. A helper that has not taken
// the task by the time the caller's own call returns no longer takes it, so a
// run never waits for threads busy with another run. task must not throw.
// Threads are added as runs ask for more; fewer draw the same when none can be
// made.
void Run(unsigned helpers, const std::function<void()>& task);

// The threads a run asked for threadCount draws on, the caller's included:
// threadCount itself, or one per core for 0 or less; at least 1.
unsigned Threads(int threadCount);

} // namespace RemapWorkers
