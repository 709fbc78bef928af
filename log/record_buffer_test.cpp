#include "log/record_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace morwick {
namespace {

// The buffer is kept from record to record: each record must read back as
// exactly its own bytes, also after a longer one and across growth.
TEST(RecordBufferTest, EachRecordReadsBackAsItsOwnBytes) {
  RecordBuffer buffer;
  std::string expected;
  for (int piece = 0; piece < 200; ++piece) {
    const std::string text = "piece " + std::to_string(piece) + ";";
    buffer.Append(text);
    expected += text;
  }
  buffer.Append('!');
  buffer.AppendRepeated(3, ' ');
  expected += "!   ";
  EXPECT_EQ(buffer.view(), expected);

  buffer.clear();
  EXPECT_EQ(buffer.view(), "");
  buffer.Append("short");
  EXPECT_EQ(buffer.view(), "short");
}

TEST(RecordBufferTest, RoomKeepsWhatIsThereAndCommitCountsWhatWasWritten) {
  RecordBuffer buffer;
  buffer.Append("head:");
  char* room = buffer.Room(10000);  // far beyond a doubling
  room[0] = 'x';
  room[1] = 'y';
  buffer.Commit(2);
  EXPECT_EQ(buffer.view(), "head:xy");
  EXPECT_EQ(buffer.size(), 7u);
}

}  // namespace
}  // namespace morwick
