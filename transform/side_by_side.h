// Work shared among workers, each on a thread of its own: the run and the
// survey that take folders side by side.
#pragma once

#include <atomic>
#include <functional>

namespace morwick {

// Runs work(0) .. work(count - 1) at once, work(0) on the calling thread
// and each other on a thread of its own, and returns when all are done.
// `failed` is set as soon as one raises an exception, for the others to see
// and stop; the exception of the lowest-numbered worker that raised is
// raised again once all are done. A thread that cannot be started leaves
// its worker out: the workers take their work from a common pool, so the
// others do it.
void OnWorkers(int count, const std::function<void(int worker)>& work, std::atomic<bool>& failed);

}  // namespace morwick
