// The blocks of the client's handshake: C0 is the version byte, C1 a block
// made from the clock, C2 the server's S1 with the time it took to arrive.
#pragma once

#include <cstdint>

namespace vxm {

constexpr uint8_t kProtocolVersion = 3;
constexpr uint32_t kHandshakeBlockSize = 1536;

// Movie clock: milliseconds masked to 31 bits.
using ClockFunction = uint32_t (*)();

// C1: the clock, four zero bytes, then on even offsets from 8 a byte sequence
// b(i) = b(i-1) * 117 + 1 seeded with the clock's low byte, zeros between.
void BuildClientBlock(uint8_t* block, uint32_t clock);

// C2: a copy of the peer's block with bytes 4 to 7 replaced by `duration`.
void BuildEchoBlock(uint8_t* block, const uint8_t* peerBlock, uint32_t duration);

}  // namespace vxm
