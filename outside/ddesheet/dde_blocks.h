// Reading what a DDE client hands over: the text of an execute and the
// CF_TEXT data of a poke, from memory of a given size that may be anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ddesheet {

// The text up to its nul or the end of the block.
inline std::string BlockText(const unsigned char* data, std::size_t size) {
  const void* nul = size ? std::memchr(data, 0, size) : nullptr;
  std::size_t length = nul ? std::size_t(static_cast<const unsigned char*>(nul) - data) : size;
  return std::string(reinterpret_cast<const char*>(data), length);
}

// A poke block: status word, format word, then the text. False when the
// block is too short or not CF_TEXT (1).
inline bool PokeText(const unsigned char* data, std::size_t size, std::string& text, bool& release) {
  if (!data || size < 4) return false;
  const std::uint16_t status = std::uint16_t(data[0] | data[1] << 8);
  const std::uint16_t format = std::uint16_t(data[2] | data[3] << 8);
  if (format != 1) return false;
  release = (status & 0x2000) != 0;
  text = BlockText(data + 4, size - 4);
  return true;
}

}  // namespace ddesheet
