#pragma once

// Packing values of 1 to 8 bits into bytes: bits fill each byte from its
// least significant bit upwards, bytes in increasing order, and a value is
// written with its bit 0 first. A request for more than 8 bits does
// nothing. Neither side touches a byte past the last one holding requested
// bits, nor any byte past the end of its buffer.

#include <cstddef>
#include <cstdint>

namespace zrsched {

class BitWriter {
 public:
  // REQUIRES: buffer holds size zero-filled bytes and outlives the writer.
  BitWriter(uint8_t* buffer, size_t size) : buffer_(buffer), size_(size) {}

  // Writes the low `bits` bits of value; false (and nothing more written)
  // once the buffer is full.
  bool Write(unsigned value, unsigned bits);

  // Index of the byte the next bit goes into, and that bit's place in it.
  size_t BytePosition() const { return byte_; }
  unsigned BitPosition() const { return bit_; }

 private:
  uint8_t* buffer_;
  size_t size_;
  size_t byte_ = 0;
  unsigned bit_ = 0;
};

class BitReader {
 public:
  BitReader(const uint8_t* buffer, size_t size) : buffer_(buffer), size_(size) {}

  // The next `bits` bits as a number (0 for more than 8); bits past the end
  // of the buffer read as 0 and make RanOut() true.
  unsigned Read(unsigned bits);
  bool RanOut() const { return ran_out_; }

 private:
  const uint8_t* buffer_;
  size_t size_;
  size_t byte_ = 0;
  unsigned bit_ = 0;
  bool ran_out_ = false;
};

}  // namespace zrsched
