/*
 * Writer and reader move the same byte and bit cursor one bit at a time, stepping to the next byte
 * after bit 7.
 */
#include "host/bit_stream.h"

namespace zrsched {

constexpr unsigned kMaxBitsPerCall = 8;

bool BitWriter::Write(unsigned value, unsigned bits) {
  if (bits > kMaxBitsPerCall) return true;
  for (unsigned i = 0; i < bits; ++i) {
    // Bits written before the buffer filled are kept; the rest of this value is dropped.
    if (byte_ >= size_) return false;
    if ((value >> i) & 1) buffer_[byte_] |= static_cast<uint8_t>(1u << bit_);
    if (++bit_ == 8) {
      bit_ = 0;
      ++byte_;
    }
  }
  return true;
}

unsigned BitReader::Read(unsigned bits) {
  if (bits > kMaxBitsPerCall) return 0;
  unsigned value = 0;
  for (unsigned i = 0; i < bits; ++i) {
    // The bits already gathered are still returned, so a 3-bit read with one bit left gives that
    // bit alone.
    if (byte_ >= size_) {
      ran_out_ = true;
      return value;
    }
    value |= ((buffer_[byte_] >> bit_) & 1u) << i;
    if (++bit_ == 8) {
      bit_ = 0;
      ++byte_;
    }
  }
  return value;
}

}  // namespace zrsched
