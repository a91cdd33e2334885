/*
 * Checks the four message queues in the shared block from a single process. It covers first-in
 * first-out order, the ring's wrap-around and capacity, timeouts, refusal of queue numbers outside
 * 0 to 3, and recovery from head or tail values outside the ring. It also checks the answers when
 * no block is attached. Each fixture test attaches a fresh block through AttachedBlock. Next reads
 * one message and does not wait unless it is given a timeout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "attached_block.h"
#include "zrsched/queues.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Message {
  UINT message = 0;
  UINT wparam = 0;
  LONG lparam = 0;
  bool operator==(const Message&) const = default;
};

// The next message of `queue`, or nothing.
std::optional<Message> Next(int queue, DWORD timeout = 0) {
  Message got;
  if (!GetNextMessageFromQueue(queue, &got.message, &got.wparam, &got.lparam, timeout)) return std::nullopt;
  return got;
}

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(block_.ready()); }
  AttachedBlock block_;
};

TEST_F(MessageQueueTest, PostedMessagesComeBackInOrderThenNothing) {
  // The extreme values check that all 32 bits of each field, and the sign of lparam, survive the
  // round trip.
  const Message posted[] = {{1, 2, 3}, {0xFFFFFFFF, 0x80000000, INT_MIN}, {7, 0, -1}};
  for (const Message& m : posted) EXPECT_EQ(PostMessageToQueue(1, m.message, m.wparam, m.lparam), 1);
  for (const Message& m : posted) EXPECT_EQ(Next(1), m);
  Message untouched{9, 9, 9};
  // A failed read writes nothing through its pointers.
  EXPECT_EQ(GetNextMessageFromQueue(1, &untouched.message, &untouched.wparam, &untouched.lparam, 0), 0);
  EXPECT_EQ(untouched, (Message{9, 9, 9}));
}

TEST_F(MessageQueueTest, ReadWithNullPointersConsumesTheMessage) {
  PostMessageToQueue(0, 1, 1, 1);
  PostMessageToQueue(0, 2, 2, 2);
  EXPECT_EQ(GetNextMessageFromQueue(0, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(Next(0), (Message{2, 2, 2}));
}

TEST_F(MessageQueueTest, EmptyQueueReadWaitsForTheWholeTimeout) {
  PostMessageToQueue(2, 1, 1, 1);
  PostMessageToQueue(2, 2, 2, 2);
  // The reset discards both messages, so the read that follows finds nothing and must wait out the
  // 100 ms. The check allows 5 ms less than that.
  ResetMessageQueue(2);
  const auto start = Clock::now();
  EXPECT_EQ(Next(2, 100), std::nullopt);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(95));
  EXPECT_EQ(PostMessageToQueue(2, 3, 3, 3), 1);
  EXPECT_EQ(Next(2), (Message{3, 3, 3}));
}

TEST_F(MessageQueueTest, RingWrapsFromRecord255ToRecord0) {
  // 255 post-and-read pairs move head and tail together to record 255, so the next two posts land
  // in record 255 and then record 0.
  for (UINT i = 1; i <= 255; ++i) {
    ASSERT_EQ(PostMessageToQueue(3, i, 0, 0), 1);
    ASSERT_EQ(Next(3), (Message{i, 0, 0}));
  }
  EXPECT_EQ(PostMessageToQueue(3, 256, 0, 0), 1);
  EXPECT_EQ(PostMessageToQueue(3, 257, 0, 0), 1);
  EXPECT_EQ(block_.ring(3).records[255].message, 256u);
  EXPECT_EQ(block_.ring(3).records[0].message, 257u);
  EXPECT_EQ(Next(3), (Message{256, 0, 0}));
  EXPECT_EQ(Next(3), (Message{257, 0, 0}));
  EXPECT_EQ(Next(3), std::nullopt);
}

TEST_F(MessageQueueTest, FullQueueRefusesAPostAndKeepsEveryMessage) {
  // The ring holds at most 255 messages, one fewer than its 256 records. The 256th post is
  // refused, and nothing already queued is lost.
  for (UINT i = 0; i < 255; ++i) ASSERT_EQ(PostMessageToQueue(1, i, 0, 0), 1);
  EXPECT_EQ(PostMessageToQueue(1, 999, 0, 0), 0);
  EXPECT_EQ(Next(1), (Message{0, 0, 0}));
  // Taking one message frees room for exactly one more post.
  EXPECT_EQ(PostMessageToQueue(1, 255, 0, 0), 1);
  for (UINT i = 1; i <= 255; ++i) ASSERT_EQ(Next(1), (Message{i, 0, 0}));
  EXPECT_EQ(Next(1), std::nullopt);
}

TEST_F(MessageQueueTest, QueueNumbersOutsideZeroToThreeAreRefused) {
  for (int queue = 0; queue < 4; ++queue) PostMessageToQueue(queue, 5, 5, 5);
  // A byte copy of the whole block, taken before the out-of-range calls. The comparison at the end
  // shows that no post, read or reset among them touched any queue.
  std::vector<char> before(sizeof(zrsched::SharedBlock));
  std::memcpy(before.data(), zrsched::MappedSharedBlock(), before.size());
  for (int queue : {-1, 4, 5, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(queue);
    EXPECT_EQ(PostMessageToQueue(queue, 1, 1, 1), 0);
    Message untouched{9, 9, 9};
    EXPECT_EQ(GetNextMessageFromQueue(queue, &untouched.message, &untouched.wparam, &untouched.lparam, 0), 0);
    EXPECT_EQ(untouched, (Message{9, 9, 9}));
    ResetMessageQueue(queue);
  }
  EXPECT_EQ(std::memcmp(before.data(), zrsched::MappedSharedBlock(), before.size()), 0);
}

TEST_F(MessageQueueTest, HeadOrTailOutsideTheRingIsTreatedAsEmptyAndReset) {
  struct Case {
    uint32_t head, tail;
  };
  // Each pair puts head, tail or both at 256 or beyond, outside the ring's records.
  const Case cases[] = {{256, 0}, {0, 256}, {0xFFFFFFFF, 3}, {3, 0x80000000}, {1000000, 1000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.head << "/" << c.tail);
    PostMessageToQueue(1, 1, 1, 1);  // leaves a wake-up pending
    block_.ring(1).head = c.head;
    block_.ring(1).tail = c.tail;
    // A read that finds such values answers nothing and sets both back to 0, which drops the
    // message posted above.
    EXPECT_EQ(Next(1), std::nullopt);
    EXPECT_EQ(block_.ring(1).head, 0u);
    EXPECT_EQ(block_.ring(1).tail, 0u);

    // A post that finds them resets them the same way and then stores its message, which the next
    // read returns.
    block_.ring(1).head = c.head;
    block_.ring(1).tail = c.tail;
    EXPECT_EQ(PostMessageToQueue(1, 2, 2, 2), 1);
    EXPECT_EQ(Next(1), (Message{2, 2, 2}));
    EXPECT_EQ(Next(1), std::nullopt);
  }
}

TEST_F(MessageQueueTest, QueuesAreIndependent) {
  PostMessageToQueue(2, 1, 1, 1);
  // A message on queue 2 does not satisfy a read of queue 1, which waits out its 20 ms.
  EXPECT_EQ(Next(1, 20), std::nullopt);
  ResetMessageQueue(1);
  EXPECT_EQ(Next(2), (Message{1, 1, 1}));
}

TEST(MessageQueueWithoutBlockTest, EveryOperationAnswersZero) {
  // CloseSharedData detaches the block, so post and read answer 0. The reset only has to return.
  zrsched::CloseSharedData();
  EXPECT_EQ(PostMessageToQueue(1, 1, 1, 1), 0);
  EXPECT_EQ(GetNextMessageFromQueue(1, nullptr, nullptr, nullptr, 0), 0);
  ResetMessageQueue(1);
}

}  // namespace
