// OnWorkers: every worker runs once, at once with the others, and an
// exception stops the others and comes out once all are done.
#include "transform/side_by_side.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace morwick {
namespace {

TEST(OnWorkersTest, EachWorkerRunsOnceTheFirstOnTheCallingThread) {
  std::mutex lock;
  std::vector<int> runs(5, 0);
  std::set<std::thread::id> threads;
  std::thread::id first_thread;
  std::atomic<bool> failed{false};
  OnWorkers(
      5,
      [&](int worker) {
        const std::lock_guard<std::mutex> hold(lock);
        ++runs[static_cast<std::size_t>(worker)];
        threads.insert(std::this_thread::get_id());
        if (worker == 0) first_thread = std::this_thread::get_id();
      },
      failed);
  EXPECT_EQ(runs, std::vector<int>(5, 1));
  EXPECT_EQ(threads.size(), 5u);
  EXPECT_EQ(first_thread, std::this_thread::get_id());
  EXPECT_FALSE(failed.load());
}

// Worker 1 waits for the failure to be seen (a minute at most, where it
// takes microseconds); workers 2 and 3 raise, and worker 2's comes out.
TEST(OnWorkersTest, AnExceptionStopsTheOthersAndTheLowestWorkersComesOut) {
  std::atomic<bool> failed{false};
  std::atomic<bool> seen_by_worker_1{false};
  const auto work = [&](int worker) {
    if (worker == 1) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!failed.load() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
      }
      seen_by_worker_1 = failed.load();
    }
    if (worker == 2) throw std::runtime_error("worker 2");
    if (worker == 3) throw std::logic_error("worker 3");
  };
  try {
    OnWorkers(4, work, failed);
    ADD_FAILURE() << "no exception came out";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "worker 2");
  }
  EXPECT_TRUE(failed.load());
  EXPECT_TRUE(seen_by_worker_1.load());
}

}  // namespace
}  // namespace morwick
