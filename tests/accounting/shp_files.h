// Hand-built exchange files of the older versions, and their mutation.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "accounting/shp_format.h"
#include "tests/soak_length.h"

namespace shp_test {

// Little-endian bytes as the files lay them out.
struct TBytes {
  std::string Bytes;
  template <typename T>
  TBytes& Put(T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    Bytes.append(raw, sizeof(T));
    return *this;
  }
  TBytes& U8(std::uint8_t v) { return Put(v); }
  TBytes& U16(std::uint16_t v) { return Put(v); }
  TBytes& U32(std::uint32_t v) { return Put(v); }
  TBytes& I32(std::int32_t v) { return Put(v); }
  TBytes& I64(std::int64_t v) { return Put(v); }
  TBytes& F64(double v) { return Put(v); }
  TBytes& Raw(std::string_view text) {
    Bytes.append(text);
    return *this;
  }
  TBytes& Zeros(std::size_t n) {
    Bytes.append(n, '\0');
    return *this;
  }
  TBytes& Short(std::string_view text) { return U8(std::uint8_t(text.size())).Raw(text); }
  // The 18-byte record of 3.0 and 8.5: 1.2.2020 and 3.4.2020.
  TBytes& Head(std::uint32_t flags) { return U16(18).U16(1).U16(2).U16(2020).U16(3).U16(4).U16(2020).U32(flags); }
};

inline std::string Unit(std::string_view unit) {
  std::string raw(4, '\0');
  raw[0] = char(unit.size());
  std::memcpy(raw.data() + 1, unit.data(), unit.size());
  return raw;
}

// Accounts 50, 41 (quantities, a group of 41/1); transactions of a plain
// posting and of a quantity posting.
inline std::string File20() {
  return TBytes()
      .Short(ShpHeader(TShpVersion::V20)).U16(100).U16(200)
      .U16(2)
      .Short("Cash").Short("50").U8(1).I64(150000).U16(0)
      .Short("Goods").Short("41").U8(0x0004 | 3).I64(5000).Raw(Unit("pcs")).F64(10).U16(1)
      .Short("Sub").Short("41/1").U8(1).I64(0).U16(0)
      .U16(2)
      .Short("first").U16(1000).Short("N1").U8(2).U16(1).U16(1).U16(3).I64(700)
      .Short("").U16(1001).Short("").U8(0).U16(1).U16(2).U16(1).I64(500).F64(2.5)
      .Bytes;
}

inline std::string Body30() {
  return TBytes()
      .U32(3)
      .Short("Cash").Short("50").U16(12).U16(1).I64(100).U16(2)
      .Short("Goods").Short("41").U16(12).U16(0x0004 | 0x0008 | 3).I64(2000).U16(22).Raw(Unit("kg")).F64(4).F64(5)
      .Short("Supplier").Short("60").U16(12).U16(2).I64(0).U16(2)
      .U32(2)
      .Short("c").U16(500).Short("D").U16(3).U8(1).U16(1).I32(1).I32(3).I64(300).U16(2)
      .Short("").U16(501).Short("").U16(5).U8(0).U16(7).U16(1).I32(2).I32(1).I64(50).U16(11).F64(1.5).U8(1)
      .Bytes;
}

inline std::string File30() { return TBytes().Short(ShpHeader(TShpVersion::V30)).Head(0).Bytes + Body30(); }

// With the password "abc" (stored form) and a three-byte extension block.
inline std::string File85() {
  return TBytes().Short(ShpHeader(TShpVersion::V85)).Head(4).Short("abc").U32(3).Raw("xyz").Bytes + Body30();
}

// Cash 100.00; Goods 4 kg at the fixed price 2.50; one transaction with
// a quantity posting (2 kg) and a plain one (3.00).
inline std::string File10(std::string_view comment, std::string_view second) {
  return TBytes()
      .Short(ShpHeader(TShpVersion::V10)).U16(0).U16(0)
      .U16(2)
      .Short("Cash").Short("50").U8(0).U8(0).Zeros(4).I64(0).I64(10000).U16(0)
      .Short("Goods").Short("41").U8(2).U8(1).Raw(Unit("kg")).I64(250).F64(4).U16(0)
      .U16(1)
      .Short(comment).Short(second).U16(700).U16(2).U16(1).U16(2).F64(2).U16(1).U16(1).I64(300)
      .Bytes;
}

inline std::string File107() {
  return TBytes()
      .Short(ShpHeader(TShpVersion::V107)).U16(0).U16(0)
      .U16(2)
      .Short("Cash").Short("50").U8(1).Zeros(4).I64(0).I64(10000).U16(0)
      .Short("Goods").Short("41").U8(0x0004 | 3).Raw(Unit("kg")).I64(250).F64(4).U16(0)
      .U16(1)
      .Short("one").U16(700).U16(2).U16(1).U16(2).F64(2).U16(1).U16(1).I64(300)
      .Bytes;
}

// A 2.0 file as a damaged one may be: Cash (code cashCode, with quantities
// when cashQuantities although its postings were written without) says it
// has cashSubs sub-accounts; Goods 41 with quantities and its 41/1; with
// extraTop a third top level 60 the top-level count leaves out. Three
// transactions: 50>41/1 700, 41>50 500 with 2.5, 41/1>41/1 9.
inline std::string Damaged20(std::uint16_t cashSubs, bool cashQuantities, std::string_view cashCode = "50",
                             bool extraTop = false) {
  TBytes b;
  b.Short(ShpHeader(TShpVersion::V20)).U16(100).U16(200).U16(2);
  b.Short("Cash").Short(cashCode).U8(cashQuantities ? 0x0004 | 1 : 1).I64(150000);
  if (cashQuantities) b.Raw(Unit("pcs")).F64(3);
  b.U16(cashSubs);
  b.Short("Goods").Short("41").U8(0x0004 | 3).I64(5000).Raw(Unit("pcs")).F64(10).U16(1);
  b.Short("Sub").Short("41/1").U8(1).I64(0).U16(0);
  if (extraTop) b.Short("Bank").Short("60").U8(1).I64(0).U16(0);
  b.U16(3);
  b.Short("first").U16(1000).Short("N1").U8(2).U16(1).U16(1).U16(3).I64(700);
  b.Short("").U16(1001).Short("").U8(0).U16(1).U16(2).U16(1).I64(500).F64(2.5);
  b.Short("third").U16(1002).Short("").U8(0).U16(1).U16(3).U16(3).I64(9);
  return b.Bytes;
}

// Mutations of the file (its header mostly kept, so the body is reached):
// bytes changed, cut, inserted or repeated.
inline std::string Mutate(const std::string& original, std::mt19937& random) {
  std::string bytes = original;
  const std::size_t headerEnd = std::min<std::size_t>(bytes.size(), 1 + std::uint8_t(bytes[0]));
  auto position = [&](std::size_t size) {
    const bool inHeader = random() % 50 == 0 || size <= headerEnd;
    return inHeader ? random() % (size + 1) : headerEnd + random() % (size - headerEnd + 1);
  };
  const int edits = 1 + int(random() % 4);
  for (int e = 0; e < edits; ++e) {
    switch (random() % 5) {
      case 0:
      case 1: {
        if (bytes.empty()) break;
        const std::size_t at = std::min(position(bytes.size()), bytes.size() - 1);
        static const std::uint8_t extremes[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
        bytes[at] = char(random() % 2 ? extremes[random() % 5] : random() % 256);
        break;
      }
      case 2: bytes.resize(position(bytes.size())); break;
      case 3: bytes.insert(position(bytes.size()), std::string(1 + random() % 8, char(random() % 256))); break;
      case 4: {
        const std::size_t at = position(bytes.size());
        const std::size_t length = std::min<std::size_t>(random() % 32, bytes.size() - at);
        bytes.insert(at, bytes.substr(at, length));
        break;
      }
    }
  }
  return bytes;
}

// The mutations of each version: LV_SHP_FUZZ when set, else as long as the
// run is (LV_SOAK).
inline int ShpFuzzMutations() {
  const char* given = std::getenv("LV_SHP_FUZZ");
  return given ? std::atoi(given) : lvtest::SoakRounds(20000, 100000);
}

}  // namespace shp_test
