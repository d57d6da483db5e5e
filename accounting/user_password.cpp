// Password hashing and the older scrambled form.
#include "accounting/user_password.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// Implements SHA-256 and builds HMAC and PBKDF2 on it, then uses them to make and check the stored
// text of a password. HashPassword draws a salt, derives the hash and writes both with the
// iteration count into one text; VerifyPasswordHash takes that text apart, derives again with the
// same salt and count, and compares. The scrambled form is a separate path that uses none of the
// hashing and shares only the trimming and the comparison.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::size_t kSaltBytes = 16;
// First part of each hash text; VerifyPasswordHash refuses a text that starts with another tag.
constexpr char kHashTag[] = "P1";

// n must lie between 1 and 31, as a shift by 32 bits is undefined.
std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Hashes a message given in pieces: Add as often as needed, then Finish once, which uses up the
// object. A copy taken between two Add calls carries on independently from the same state, and
// Pbkdf2Sha256 relies on that.
class TSha256 {
 public:
  // A full block is compressed at once, so used_ is below 64 whenever Add returns. Finish depends
  // on this to have room for its first padding byte.
  void Add(std::string_view data)
  {
      for (unsigned char c : data) {
          block_[used_++] = c;
          if (used_ == 64) {
              Compress();
              used_ = 0;
          }
      }
      length_ += data.size();
  }
  TSha256Digest Finish()
  {
      // The padding goes straight into block_ and not through Add, so length_ still counts message
      // bytes only.
      const std::uint64_t bits = length_ * 8;
      block_[used_++] = 0x80;
      // The last 8 bytes of the final block hold the length. A message of 55 bytes reaches 56 with
      // the 0x80 byte and still fits one block; one of 56 bytes reaches 57 and needs a second
      // block.
      if (used_ > 56) {
          while (used_ < 64) block_[used_++] = 0;
          Compress();
          used_ = 0;
      }
      while (used_ < 56) block_[used_++] = 0;
      // The length is stored with its highest byte first: for "abc" it is 24 bits, so seven zero
      // bytes and then 0x18.
      for (int i = 7; i >= 0; --i) block_[used_++] = static_cast<std::uint8_t>(bits >> (i * 8));
      Compress();
      TSha256Digest out{};
      for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<std::uint8_t>(state_[i] >> (24 - j * 8));
      return out;
  }

 private:
  void Compress()
  {
      std::uint32_t w[64];
      // Words are put together byte by byte, highest first, so the result does not depend on the
      // byte order of the machine.
      for (int i = 0; i < 16; ++i)
          w[i] = std::uint32_t(block_[i * 4]) << 24 | std::uint32_t(block_[i * 4 + 1]) << 16 |
                 std::uint32_t(block_[i * 4 + 2]) << 8 | block_[i * 4 + 3];
      // Stretches the 16 message words to 64, one for each round. The unsigned sums here and below
      // wrap at 32 bits, as the algorithm requires.
      for (int i = 16; i < 64; ++i) {
          const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
          const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
          w[i] = w[i - 16] + s0 + w[i - 7] + s1;
      }
      std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
      std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
      for (int i = 0; i < 64; ++i) {
          const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
          const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
          // The order matters: each variable is handed on before it is overwritten, and e takes
          // the old d before d receives c.
          h = g; g = f; f = e; e = d + t1;
          d = c; c = b; b = a; a = t1 + t2;
      }
      // Adding to the previous state instead of replacing it chains each block to those before it.
      state_[0] += a; state_[1] += b; state_[2] += c; state_[3] += d;
      state_[4] += e; state_[5] += f; state_[6] += g; state_[7] += h;
  }

  std::uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t block_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

// The view points into the digest, so the digest must outlive it; a temporary lasts only to the
// end of the full expression.
std::string_view AsText(const TSha256Digest& digest)
{
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string ToHex(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Accepts lower-case digits only, as ToHex writes them. On a wrong digit out keeps the bytes
// decoded so far, so it may be used only after a true result. An empty text succeeds with no
// bytes.
bool FromHex(std::string_view hex, std::string& out)
{
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2)
        return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]), low = value(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Random bytes from the system's generator (RtlGenRandom).
bool RandomBytes(std::size_t count, std::string& out)
{
    using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
    // Looked up on the first call only. The library is never freed here, so the kept pointer stays
    // valid.
    static GenRandom generate = [] {
        HMODULE advapi = LoadLibraryA("advapi32.dll");
        return advapi ? reinterpret_cast<GenRandom>(reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")))
                      : nullptr;
    }();
    // On failure out may still hold these zero bytes, so the caller must look at the result before
    // using it.
    out.assign(count, '\0');
    return generate && generate(out.data(), static_cast<ULONG>(count));
}

bool EqualInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Differences are collected over the whole length with no early exit, so the running time does
    // not show where the first one lies. Only unequal lengths return at once.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

TSha256Digest Sha256(std::string_view data)
{
    TSha256 hash;
    hash.Add(data);
    return hash.Finish();
}

TSha256Digest HmacSha256(std::string_view key, std::string_view message)
{
    std::string block(64, '\0');
    // A key longer than the 64-byte block is replaced by its 32-byte digest; a shorter one is
    // filled up with the zeros already in the block.
    if (key.size() > 64) {
        const TSha256Digest shortKey = Sha256(key);
        std::memcpy(block.data(), shortKey.data(), shortKey.size());
    } else {
        std::memcpy(block.data(), key.data(), key.size());
    }
    std::string inner = block, outer = block;
    for (char& c : inner) c ^= 0x36;
    for (char& c : outer) c ^= 0x5c;
    TSha256 first;
    first.Add(inner);
    first.Add(message);
    const TSha256Digest innerDigest = first.Finish();
    TSha256 second;
    second.Add(outer);
    second.Add(AsText(innerDigest));
    return second.Finish();
}

TSha256Digest Pbkdf2Sha256(std::string_view password, std::string_view salt, std::uint32_t iterations)
{
    // The two padded key blocks are hashed once; every round copies them.
    std::string block(64, '\0');
    if (password.size() > 64) {
        const TSha256Digest shortKey = Sha256(password);
        std::memcpy(block.data(), shortKey.data(), shortKey.size());
    } else {
        std::memcpy(block.data(), password.data(), password.size());
    }
    std::string innerPad = block, outerPad = block;
    for (char& c : innerPad) c ^= 0x36;
    for (char& c : outerPad) c ^= 0x5c;
    // Each pad is exactly one block, so it is compressed here and leaves the buffer empty. A later
    // round then needs two compressions instead of four.
    TSha256 innerBase, outerBase;
    innerBase.Add(innerPad);
    outerBase.Add(outerPad);
    auto mac = [&](std::string_view message) {
        TSha256 inner = innerBase;
        inner.Add(message);
        const TSha256Digest innerDigest = inner.Finish();
        TSha256 outer = outerBase;
        outer.Add(AsText(innerDigest));
        return outer.Finish();
    };
    std::string first(salt);
    // The block number 1 as four bytes, highest first. The explicit length is needed because the
    // literal begins with a zero byte and would otherwise be read as empty.
    first += std::string("\0\0\0\1", 4);
    TSha256Digest u = mac(first);
    TSha256Digest result = u;
    // The first round is already in result, so the loop starts at 1; a count of 0 gives the same
    // result as 1.
    for (std::uint32_t i = 1; i < iterations; ++i) {
        u = mac(AsText(u));
        for (std::size_t j = 0; j < result.size(); ++j) result[j] ^= u[j];
    }
    return result;
}

std::string HashPassword(std::string_view password, std::uint32_t iterations)
{
    if (password.empty())
        return {};
    std::string salt;
    if (!RandomBytes(kSaltBytes, salt)) {
        // Without the system's generator: the time and counters still make
        // the salt unique per password, which is what the salt is for.
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        const std::string seed = std::to_string(counter.QuadPart) + ":" + std::to_string(GetTickCount()) + ":" +
                                 std::to_string(GetCurrentProcessId());
        salt = std::string(AsText(Sha256(seed)).substr(0, kSaltBytes));
    }
    // The limited count is both used and written into the text, so VerifyPasswordHash repeats the
    // same work and does not refuse the count.
    iterations = std::clamp<std::uint32_t>(iterations, 1, kMaxPasswordIterations);
    const TSha256Digest hash = Pbkdf2Sha256(password, salt, iterations);
    // With 600000 iterations the text has 107 characters: 2 for the tag, 6 for the count, 32 for
    // the salt, 64 for the hash and 3 separators.
    return std::string(kHashTag) + "$" + std::to_string(iterations) + "$" + ToHex(salt) + "$" + ToHex(AsText(hash));
}

bool VerifyPasswordHash(std::string_view password, std::string_view stored)
{
    stored = TrimRight(stored);
    if (stored.empty())
        return password.empty();
    // tag $ iterations $ salt $ hash
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = stored.find('$');
        if (end == std::string_view::npos)
            return false;
        parts[i] = stored.substr(0, end);
        stored.remove_prefix(end + 1);
    }
    parts[3] = stored;
    // Seven digits are enough for the largest allowed count, 1000000, and at most 9999999 cannot
    // overflow the 32-bit sum below.
    if (parts[0] != kHashTag || parts[1].empty() || parts[1].size() > 7)
        return false;
    std::uint32_t iterations = 0;
    for (char c : parts[1]) {
        if (c < '0' || c > '9')
            return false;
        iterations = iterations * 10 + static_cast<std::uint32_t>(c - '0');
    }
    std::string salt, hash;
    // The count is the row's: a crafted one must not stall the log-in.
    if (iterations == 0 || iterations > kMaxPasswordIterations || !FromHex(parts[2], salt) || !FromHex(parts[3], hash) || hash.size() != 32)
        return false;
    return EqualInConstantTime(AsText(Pbkdf2Sha256(password, salt, iterations)), hash);
}

std::string ScramblePassword(std::string_view text, std::size_t maxLength)
{
    std::string out(text.substr(0, maxLength));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Printable characters stay printable (a rotation in 33..126);
        // the rest are mixed with their position.
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // The shift grows by 3 with each position: "A" (65) becomes "p" (112) at position 0 and
        // "s" (115) at position 1. Codes below 33 and code 127 match neither branch and stay
        // unchanged, so blanks remain blanks.
        if (c >= 33 && c <= 126)
            out[i] = static_cast<char>(33 + (c - 33 + 47 + 3 * i) % 94);
        else if (c >= 128)
            out[i] = static_cast<char>(128 + ((c - 128) ^ ((i * 11 + 5) & 0x7F)));
    }
    return out;
}

bool VerifyScrambledPassword(std::string_view password, std::string_view stored, std::size_t maxLength)
{
    // Because blanks pass through the scrambling, trimming its result also drops the blanks typed
    // at the end of the password.
    return EqualInConstantTime(TrimRight(ScramblePassword(password, maxLength)), TrimRight(stored));
}
