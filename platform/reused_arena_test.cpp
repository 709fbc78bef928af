#include "platform/reused_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace morwick::platform {
namespace {

bool AlignedTo(const void* pointer, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(pointer) % alignment == 0;
}

// Requests of mixed sizes and alignments, each filled with its own byte:
// none may overlap another, whatever block it came from.
TEST(ReusedArenaTest, HandsOutAlignedRoomThatNeverOverlaps) {
  ReusedArena arena;
  struct Taken {
    unsigned char* at;
    std::size_t size;
    unsigned char fill;
  };
  std::vector<Taken> taken;
  const std::size_t sizes[] = {1,
                               3,
                               8,
                               13,
                               64,
                               1000,
                               ReusedArena::kBlockBytes / 4,
                               ReusedArena::kBlockBytes / 4 + 1,
                               ReusedArena::kBlockBytes * 2};
  const std::size_t alignments[] = {1, 2, 8, alignof(std::max_align_t)};
  for (int round = 0; round < 40; ++round) {
    for (const std::size_t size : sizes) {
      const std::size_t alignment = alignments[(round + size) % std::size(alignments)];
      auto* const at = static_cast<unsigned char*>(arena.allocate(size, alignment));
      ASSERT_TRUE(AlignedTo(at, alignment)) << size << " bytes at " << alignment;
      const auto fill = static_cast<unsigned char>(taken.size());
      std::memset(at, fill, size);
      taken.push_back({at, size, fill});
    }
  }
  for (const Taken& t : taken) {
    for (std::size_t i = 0; i < t.size; ++i) {
      ASSERT_EQ(t.at[i], t.fill) << "room of " << t.size << " bytes was written over";
    }
  }
}

// After a rewind the same requests are served from the blocks kept: the
// arena holds no more than after the first round, and the large requests'
// blocks of their own are given back.
TEST(ReusedArenaTest, RewindKeepsTheBlocksAndReusesThem) {
  ReusedArena arena;
  const auto fill_like_a_folder = [&] {
    for (int i = 0; i < 5000; ++i) arena.allocate(24 + i % 40, 8);
  };
  fill_like_a_folder();
  const std::size_t blocks_held = arena.HeldBytes();
  EXPECT_GT(blocks_held, ReusedArena::kBlockBytes);
  EXPECT_EQ(blocks_held % ReusedArena::kBlockBytes, 0u);

  void* const large = arena.allocate(ReusedArena::kBlockBytes * 3, 8);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(arena.HeldBytes(), blocks_held + ReusedArena::kBlockBytes * 3);

  for (int round = 0; round < 3; ++round) {
    arena.Rewind();
    EXPECT_EQ(arena.HeldBytes(), blocks_held);
    fill_like_a_folder();
    EXPECT_EQ(arena.HeldBytes(), blocks_held) << "round " << round;
  }
}

// What the survey builds in it: a set of names whose nodes and buckets
// come from the arena, dropped whole and built again after a rewind.
TEST(ReusedArenaTest, ServesContainersAcrossRewinds) {
  ReusedArena arena;
  const std::vector<std::u16string> names = {u"a.txt", u"report.docx", u"report^docxcv++",
                                             std::u16string(300, u'x')};
  for (int round = 0; round < 3; ++round) {
    arena.Rewind();
    std::pmr::unordered_set<std::u16string_view> set(&arena);
    for (int i = 0; i < 2000; ++i) set.insert(names[static_cast<std::size_t>(i) % names.size()]);
    std::pmr::vector<int> numbers(&arena);
    for (int i = 0; i < 10000; ++i) numbers.push_back(i);
    EXPECT_EQ(set.size(), names.size());
    EXPECT_EQ(set.count(u"report.docx"), 1u);
    EXPECT_EQ(numbers[9999], 9999);
  }
}

}  // namespace
}  // namespace morwick::platform
