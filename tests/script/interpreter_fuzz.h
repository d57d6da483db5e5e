// Mutation fuzzing of the byte-code interpreter, shared by the test and
// the benchmark program.
#pragma once

#include <cstdint>

struct FuzzReport {
    std::uint64_t Runs = 0;
    std::uint64_t Failed = 0;
    std::uint64_t Ended = 0;
};

// Runs count mutations (1 to 4 byte changes, cuts and insertions) of a set
// of valid programs covering every opcode.
FuzzReport FuzzInterpreter(std::uint64_t count, std::uint32_t seed);
