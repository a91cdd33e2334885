/*
 * Checks the six shared identifiers kept as 32-bit words at the start of the shared block. Each
 * setter writes its own word and each getter reads it back. Pointer and window values keep only
 * their low 32 bits. With no block attached, setters do nothing and getters answer 0.
 */
#include "zrsched/shared_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "attached_block.h"

namespace {

// The header's six 32-bit words as they lie in the block.
std::array<uint32_t, 6> HeaderWords() {
  // Copies the first 24 bytes of the mapped block, so the test sees the words' order and raw
  // values without going through the getters.
  std::array<uint32_t, 6> words;
  std::memcpy(words.data(), zrsched::MappedSharedBlock(), sizeof words);
  return words;
}

void* Pointer(uintptr_t value) { return reinterpret_cast<void*>(value); }
HWND Window(uintptr_t value) { return reinterpret_cast<HWND>(value); }

TEST(SharedIdsTest, EachValueLandsInItsOwnWordAndReadsBack) {
  AttachedBlock block;
  ASSERT_TRUE(block.ready());
  // A freshly attached block starts with all six words zero.
  EXPECT_EQ(HeaderWords(), (std::array<uint32_t, 6>{0, 0, 0, 0, 0, 0}));
  Interface_SetSST_ID(-5);
  Interface_SetConfigID(0x7FFFFFFF);
  Interface_SetInd_ID_Process(Pointer(0x1111));
  Interface_SetConfigHWND(Window(0x2222));
  Interface_SetIndHWND(Window(0x3333));
  Interface_SetIndicatorPID(0xFFFFFFFF);
  // -5 is stored as its two's-complement word 0xFFFFFFFB. The words lie in the same order as the
  // setters above.
  EXPECT_EQ(HeaderWords(), (std::array<uint32_t, 6>{0xFFFFFFFB, 0x7FFFFFFF, 0x1111, 0x2222, 0x3333, 0xFFFFFFFF}));
  EXPECT_EQ(Interface_GetSST_ID(), -5);
  EXPECT_EQ(Interface_GetConfigID(), 0x7FFFFFFF);
  EXPECT_EQ(Interface_GetInd_ID_Process(), Pointer(0x1111));
  EXPECT_EQ(Interface_GetConfigHWND(), Window(0x2222));
  EXPECT_EQ(Interface_GetIndHWND(), Window(0x3333));
  EXPECT_EQ(Interface_GetIndicatorPID(), 0xFFFFFFFFu);

  // Only SST_ID and ConfigID have reset calls; the other words, such as IndHWND, keep their
  // values.
  Interface_ResetSST_ID();
  Interface_ResetConfigID();
  EXPECT_EQ(Interface_GetSST_ID(), 0);
  EXPECT_EQ(Interface_GetConfigID(), 0);
  EXPECT_EQ(Interface_GetIndHWND(), Window(0x3333));
}

TEST(SharedIdsTest, PointerValuesKeepTheirLow32Bits) {
  AttachedBlock block;
  // On a 64-bit build the high half 0x12345678 does not fit the 32-bit word, so only 0xABCDEF01
  // reads back.
  const auto wide = static_cast<uintptr_t>(0x12345678ABCDEF01ull);
  Interface_SetInd_ID_Process(Pointer(wide));
  Interface_SetConfigHWND(Window(wide));
  Interface_SetIndHWND(Window(wide));
  EXPECT_EQ(Interface_GetInd_ID_Process(), Pointer(0xABCDEF01));
  EXPECT_EQ(Interface_GetConfigHWND(), Window(0xABCDEF01));
  EXPECT_EQ(Interface_GetIndHWND(), Window(0xABCDEF01));
}

TEST(SharedIdsTest, WithoutABlockGettersAnswerZeroAndSettersDoNothing) {
  // Detaching first leaves the setters below no block to write into.
  zrsched::CloseSharedData();
  Interface_SetSST_ID(1);
  Interface_SetConfigID(1);
  Interface_ResetSST_ID();
  Interface_ResetConfigID();
  Interface_SetInd_ID_Process(Pointer(1));
  Interface_SetConfigHWND(Window(1));
  Interface_SetIndHWND(Window(1));
  Interface_SetIndicatorPID(1);
  EXPECT_EQ(Interface_GetSST_ID(), 0);
  EXPECT_EQ(Interface_GetConfigID(), 0);
  EXPECT_EQ(Interface_GetInd_ID_Process(), nullptr);
  EXPECT_EQ(Interface_GetConfigHWND(), nullptr);
  EXPECT_EQ(Interface_GetIndHWND(), nullptr);
  EXPECT_EQ(Interface_GetIndicatorPID(), 0u);
}

}  // namespace
