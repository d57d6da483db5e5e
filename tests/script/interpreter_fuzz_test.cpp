// The interpreter never trusts byte code: mutations of valid programs end
// as done, ended, stopped or failed, never by a crash or a read outside the
// block. The code lies at the very end of its allocation so that a read
// past the block would leave it.
#include "script_test_support.h"

#include <random>

#include "byte_code_assembler.h"
#include "interpreter_fuzz.h"
#include "tests/soak_length.h"

TEST(InterpreterFuzz, MutatedProgramsEndCleanly)
{
    const int programs = lvtest::SoakRounds(20000, 100000);
    const FuzzReport report = FuzzInterpreter(programs, 1234);
    EXPECT_EQ(report.Runs, 2u * unsigned(programs));
    EXPECT_GT(report.Failed, 0u);
    EXPECT_GT(report.Ended, 0u);
}

// The decoded form runs mutated programs exactly as the byte-code
// interpreter does: the same results, messages with their positions, and
// values left in the variables.
TEST(InterpreterFuzz, DecodedRunsMatchByteCode)
{
    std::string first;
    EXPECT_EQ(FuzzDecodedAgainstByteCode(3000, 77, &first), 0u) << first;
}
