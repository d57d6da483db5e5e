// Mutation fuzzing of the byte-code interpreter, shared by the test and
// the benchmark program.
#pragma once

#include <cstdint>
#include <string>

struct FuzzReport {
    std::uint64_t Runs = 0;
    std::uint64_t Failed = 0;
    std::uint64_t Ended = 0;
};

// Runs count mutations (1 to 4 byte changes, cuts and insertions) of a set
// of valid programs covering every opcode, each twice (the second run from
// the decoded form the first one left).
FuzzReport FuzzInterpreter(std::uint64_t count, std::uint32_t seed);
// Runs count mutations through the byte-code interpreter alone and through
// the decoded form, twice each in fresh programs, and counts the mutations
// whose results, messages or globals differ; first: the first difference.
std::uint64_t FuzzDecodedAgainstByteCode(std::uint64_t count, std::uint32_t seed, std::string* first);
