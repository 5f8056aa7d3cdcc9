// The adapter's wire protocol: what goes over the serial line, nothing of how.
//
// Requests and replies share one layout: command code, payload length n (0..255),
// then n payload bytes. There is no start marker, checksum or terminator; the
// length byte alone delimits a frame, which is why a reader must count bytes
// and never resynchronise on content.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvan::link {

inline constexpr std::uint32_t NormalBaud = 833'333;
inline constexpr std::uint32_t FallbackBaud = 2'000'000;

inline constexpr std::uint8_t CmdIdentify = 0x59;
inline constexpr std::uint8_t CmdReadPins = 0x5D;
inline constexpr std::uint8_t CmdWritePins = 0x5E;

// The identify request carries 32 zero bytes; its reply is 0x59, 3, x, hi, lo.
inline constexpr std::size_t IdentifyPayloadLength = 32;
inline constexpr std::uint8_t IdentifyReplyLength = 3;
// The status reply is 0x5D, 1, mask.
inline constexpr std::uint8_t ReadPinsReplyLength = 1;

inline constexpr std::size_t FrameHeadLength = 2;
inline constexpr std::size_t MaxFrameLength = FrameHeadLength + 255;

} // namespace korvan::link
