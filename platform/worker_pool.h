#pragma once
// The process's worker threads: the designs, the mapping of samples, the statistics and the
// analyses hand them independent pieces of work. The threads stay once started, so that work
// handed out a hundred times in one generation does not start a hundred sets of threads. A
// program starts them at its start (startWorkers), so that its first piece of work finds them
// waiting; otherwise the first use starts them.

#include <functional>

namespace pyxtar {

// The threads a piece of work may use, the calling one included: the hardware's, at most 8.
int defaultWorkerCount();

// Starts the defaultWorkerCount() - 1 workers (those that do not run yet) and returns at once:
// they get ready while the program goes on, and sleep until work comes. Costs a few hundredths of
// a millisecond. Does nothing while a call of runOnWorkers is running.
void startWorkers();

// Runs task(0), ..., task(count - 1), each once, on the calling thread and up to threads - 1
// workers, and returns when every task has ended. Tasks are taken in index order, several at a
// time on different threads, so they must not depend on each other. A call made while another
// call is running (from a task, or from another thread) runs its tasks on the calling thread
// alone, in index order. A task that throws (std::bad_alloc: memory that cannot be had) stops
// the tasks not yet taken; the call returns once the tasks taken have ended and throws the first
// such failure on the calling thread, where the job that handed out the work turns it into its
// failure (platform/out_of_memory.h).
void runOnWorkers(int count, int threads, const std::function<void(int)>& task);

}  // namespace pyxtar
