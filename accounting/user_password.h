// Passwords of the users table. A password is kept as a salted one-way
// hash (PBKDF2 with HMAC-SHA-256), so that it cannot be read back from the
// table. Older tables hold the password in the program's keyless scrambled
// form; that form is only read, to check a password at log-in, after which
// the password is stored hashed and the scrambled field emptied.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TSha256Digest = std::array<std::uint8_t, 32>;

TSha256Digest Sha256(std::string_view data);
TSha256Digest HmacSha256(std::string_view key, std::string_view message);
// PBKDF2-HMAC-SHA-256 with one output block.
TSha256Digest Pbkdf2Sha256(std::string_view password, std::string_view salt, std::uint32_t iterations);

// The iterations of a new hash, and the most a stored row may ask for.
constexpr std::uint32_t kPasswordIterations = 600000;
constexpr std::uint32_t kMaxPasswordIterations = 1000000;

// The stored form "P1$<iterations>$<salt hex>$<hash hex>" of the password
// with a fresh random salt; the empty password (no password) stays empty.
// Fewer iterations only for test fixtures (the count is kept per row).
std::string HashPassword(std::string_view password, std::uint32_t iterations = kPasswordIterations);
// Whether the password matches the stored form; an empty stored form is
// matched only by the empty password, a malformed one (or one asking for
// more than kMaxPasswordIterations) by nothing.
bool VerifyPasswordHash(std::string_view password, std::string_view stored);

// The older scrambled form of at most maxLength characters (the empty text
// stays empty). Reversible: kept only to recognise stored old passwords.
std::string ScramblePassword(std::string_view text, std::size_t maxLength);
// Whether the password, scrambled to maxLength characters, equals the old
// stored form (trailing blanks of both ignored, as the table keeps them).
bool VerifyScrambledPassword(std::string_view password, std::string_view stored, std::size_t maxLength);
