// Memory for what a loop over folders builds afresh for each folder and
// drops whole at its end (a listing's set of names, the names predicted
// moves took): handed out in order from blocks the arena keeps, and made
// free again all at once by Rewind, which keeps the blocks for the next
// folder. Returning the memory to the system after each folder and taking
// it back for the next costs a page fault for every page, each time.
//
// Deallocation does nothing: what was handed out is free again only at
// Rewind, or when the arena is destroyed. Not thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace morwick::platform {

class ReusedArena final : public std::pmr::memory_resource {
 public:
  ReusedArena() = default;
  ReusedArena(const ReusedArena&) = delete;
  ReusedArena& operator=(const ReusedArena&) = delete;

  // Everything handed out becomes free; the blocks of the usual size are
  // kept, the ones made for a single large request are returned.
  void Rewind();

  // The bytes the arena holds from the system, in use or not.
  std::size_t HeldBytes() const;

  static constexpr std::size_t kBlockBytes = 64 * 1024;

 private:
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  // Room for `bytes` aligned to `alignment` in the block in use, or null.
  void* TakeFromCurrent(std::size_t bytes, std::size_t alignment);

  std::vector<Block> blocks_;  // of kBlockBytes each, in the order they are used
  std::size_t current_ = 0;    // the block handed out from; blocks_.size() when none
  std::size_t used_ = 0;       // bytes of the current block handed out
  std::vector<Block> large_;   // one per request too large for a block
};

}  // namespace morwick::platform
