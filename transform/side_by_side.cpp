/*
 * Catches each worker's exception on its own thread into that worker's own slot, so no lock is
 * needed, and reads the slots only after the joins.
 */
#include "transform/side_by_side.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace morwick {

void OnWorkers(int count, const std::function<void(int worker)>& work, std::atomic<bool>& failed) {
  if (count <= 0) return;
  std::vector<std::exception_ptr> raised(static_cast<std::size_t>(count));
  const auto guarded = [&](int worker) {
    try {
      work(worker);
    } catch (...) {
      raised[static_cast<std::size_t>(worker)] = std::current_exception();
      failed.store(true);
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count - 1));
  try {
    for (int worker = 1; worker < count; ++worker) threads.emplace_back(guarded, worker);
  } catch (const std::system_error&) {
    // No more threads to be had: the workers started do without the rest.
  }
  // Guarded here too: an exception leaving before the joins would destroy joinable threads, which
  // calls std::terminate.
  guarded(0);
  for (std::thread& thread : threads) thread.join();
  // If workers 2 and 3 both raised, slot 2 is rethrown and 3's is dropped.
  for (const std::exception_ptr& error : raised) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace morwick
