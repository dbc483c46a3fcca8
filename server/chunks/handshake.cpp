/*
 * Fills the caller's 1536-byte handshake blocks, writing integers most significant byte first.
 */
#include "server/chunks/handshake.h"

#include <cstring>

namespace vxm {

namespace {

void PutU32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

}  // namespace

void BuildClientBlock(uint8_t* block, uint32_t clock) {
  std::memset(block, 0, kHandshakeBlockSize);
  PutU32(block, clock);
  uint8_t b = static_cast<uint8_t>(clock);
  for (uint32_t offset = 8; offset < kHandshakeBlockSize; offset += 2) {
    // A clock whose low byte is 1 gives 118 at offset 8, then 118 * 117 + 1 = 13807, whose low
    // byte 239 goes to offset 10.
    b = static_cast<uint8_t>(b * 117u + 1u);
    block[offset] = b;
  }
}

void BuildEchoBlock(uint8_t* block, const uint8_t* peerBlock, uint32_t duration) {
  std::memcpy(block, peerBlock, kHandshakeBlockSize);
  PutU32(block + 4, duration);
}

}  // namespace vxm
