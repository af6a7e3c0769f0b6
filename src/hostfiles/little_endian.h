// Little-endian fields inside byte records, read and written one byte at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quill {

inline int16_t GetI16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline int32_t GetI32(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int32_t>(uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
                              uint32_t{bytes[offset + 2]} << 16 |
                              uint32_t{bytes[offset + 3]} << 24);
}

inline void PutI16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(v);
  bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutI32(std::span<uint8_t> bytes, size_t offset, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A length byte and `capacity` character bytes; only as many as the length byte says count.
inline std::string GetName(std::span<const uint8_t> bytes, size_t offset, size_t capacity) {
  const size_t length = std::min<size_t>(bytes[offset], capacity);
  return std::string(reinterpret_cast<const char*>(&bytes[offset + 1]), length);
}

// Writes the length byte and the characters; the bytes after a shorter name stay.
inline void PutName(std::span<uint8_t> bytes, size_t offset, size_t capacity,
                    const std::string& name) {
  const size_t length = std::min(name.size(), capacity);
  bytes[offset] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) bytes[offset + 1 + i] = static_cast<uint8_t>(name[i]);
}

}  // namespace quill
