#pragma once
// The frame CRC (CRC-16/XMODEM, as Crc16Xmodem of transfer/frame) for a scale that checks every
// frame it takes: with carry-less multiplication where the processor has it, so that checking a
// stream of frames costs about as much as reading it. Same results as Crc16Xmodem for any input.

#include <cstdint>
#include <span>

namespace simscale {

uint16_t frameCrc(std::span<const uint8_t> bytes);

} // namespace simscale
