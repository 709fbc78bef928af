#include "platform/reused_arena.h"

#include <cstdint>
#include <new>

namespace morwick::platform {
namespace {

// A request larger than this gets a block of its own, so that a block is
// never left mostly unused for one large request.
constexpr std::size_t kLargestInBlock = ReusedArena::kBlockBytes / 4;

}  // namespace

void ReusedArena::Rewind() {
  current_ = 0;
  used_ = 0;
  large_.clear();
}

std::size_t ReusedArena::HeldBytes() const {
  std::size_t held = 0;
  for (const Block& block : blocks_) held += block.size;
  for (const Block& block : large_) held += block.size;
  return held;
}

void* ReusedArena::TakeFromCurrent(std::size_t bytes, std::size_t alignment) {
  if (current_ >= blocks_.size()) return nullptr;
  std::byte* const base = blocks_[current_].bytes.get();
  const auto address = reinterpret_cast<std::uintptr_t>(base) + used_;
  const std::size_t padding = (alignment - address % alignment) % alignment;
  if (used_ + padding + bytes > kBlockBytes) return nullptr;
  used_ += padding;
  void* const room = base + used_;
  used_ += bytes;
  return room;
}

void* ReusedArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (bytes == 0) bytes = 1;
  // new[] gives storage aligned for any fundamental type; larger alignments
  // are asked for here never, and refused rather than handed out unaligned.
  if (alignment > alignof(std::max_align_t)) throw std::bad_alloc();
  if (bytes > kLargestInBlock) {
    large_.push_back(Block{std::unique_ptr<std::byte[]>(new std::byte[bytes]), bytes});
    return large_.back().bytes.get();
  }
  if (void* const room = TakeFromCurrent(bytes, alignment)) return room;
  // The next block kept from an earlier round, or a new one.
  if (current_ < blocks_.size()) ++current_;
  if (current_ == blocks_.size()) {
    blocks_.push_back(Block{std::unique_ptr<std::byte[]>(new std::byte[kBlockBytes]), kBlockBytes});
  }
  used_ = 0;
  return TakeFromCurrent(bytes, alignment);
}

}  // namespace morwick::platform
