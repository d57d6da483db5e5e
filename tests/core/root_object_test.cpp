// Disposal, the pointer check and the memory helpers.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdexcept>

#include "core/root_object.h"

namespace {

// Each destructor run adds one to the caller's int through the reference, so the test can still
// count after the object itself is gone. The int must outlive the object.
struct Counted : TRootObject {
    explicit Counted(int& counter) : counter_(counter) {}
    ~Counted() noexcept(false) override { ++counter_; }
    int& counter_;
};

struct ThrowingOnDestroy : TRootObject {
    // An exception can leave a destructor only if that destructor may throw. Under noexcept the
    // throw would end in std::terminate and never reach DisposeObject.
    ~ThrowingOnDestroy() noexcept(false) override { throw std::runtime_error("destructor failed"); }
};

const char ReadOnlyConstant[] = "constant";

}  // namespace

TEST(DisposeObject, RunsDestructorAndClearsHolder)
{
    int destroyed = 0;
    Counted* object = new Counted(destroyed);
    // The call works on the holder as well as the object: it destroys the one and sets the other
    // to null.
    DisposeObject(object);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(destroyed, 1);

    object = nullptr;
    DisposeObject(object);   // nil holder: nothing happens
    EXPECT_EQ(destroyed, 1);
}

TEST(DisposeObject, SwallowsDestructorExceptionAndStillClears)
{
    ThrowingOnDestroy* object = new ThrowingOnDestroy;
    EXPECT_NO_THROW(DisposeObject(object));
    EXPECT_EQ(object, nullptr);
}

TEST(IsValidPointer, TellsLiveFromDeadMemory)
{
    EXPECT_FALSE(IsValidPointer(nullptr));
    // Reserved but not committed, so the address range is taken while no memory stands behind it.
    // Being taken is not enough to count as valid.
    void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(reserved, nullptr);
    EXPECT_FALSE(IsValidPointer(reserved));
    // MEM_RELEASE needs a size of 0; with any other size the call fails and the range stays
    // reserved.
    VirtualFree(reserved, 0, MEM_RELEASE);
    EXPECT_FALSE(IsValidPointer(reinterpret_cast<void*>(0x10)));

    int destroyed = 0;
    Counted* heapObject = new Counted(destroyed);
    EXPECT_TRUE(IsValidPointer(heapObject));
    DisposeObject(heapObject);
    // Valid does not mean writable or allocated on the heap: constant data and program code pass
    // as well.
    EXPECT_TRUE(IsValidPointer(ReadOnlyConstant));
    EXPECT_TRUE(IsValidPointer(reinterpret_cast<const void*>(&IsValidPointer)));
}

TEST(MemoryHelpers, ReportShortageWithoutThrowing)
{
    // Starts as a non-null value, so the null seen afterwards must come from the failed AllocBlock
    // itself.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_FALSE(AllocBlock(p, 0, true));
    EXPECT_EQ(p, nullptr);

    // ASSERT rather than EXPECT, because the loop below reads through p.
    ASSERT_TRUE(AllocZeroed(p, 64));
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bytes[i], 0);
    FreeSized(p, 64);
    EXPECT_EQ(p, nullptr);
    FreeSized(p);   // freeing nil is harmless

    ASSERT_TRUE(AllocStrBuf(p));
    FreeStrBuf(p);
    EXPECT_EQ(p, nullptr);

    EXPECT_THROW(AbortIfFalse(false), ESilentAbort);
    EXPECT_NO_THROW(AbortIfFalse(true));
}

TEST(MemoryHelpers, ClampCompareSwap)
{
    EXPECT_EQ(ClampTo32K(65520), 32768u);
    EXPECT_EQ(ClampTo32K(100), 100u);

    // The last pair shows that bytes compare as unsigned: 0x80 is 128 and beats 127, while as a
    // signed char it would be -128 and lose.
    const unsigned char a[] = {1, 2, 0x80};
    const unsigned char b[] = {1, 2, 0x7F};
    EXPECT_EQ(CompareBytes(a, b, 3), 1);
    EXPECT_EQ(CompareBytes(b, a, 3), -1);
    EXPECT_EQ(CompareBytes(a, a, 3), 0);
    EXPECT_EQ(CompareBytes(a, b, 0), 0);

    unsigned char x[8] = {1, 2, 3};
    unsigned char y[] = {7, 8, 9};
    // Only the first two bytes change places and the result is that count; x[2] keeps its 3.
    EXPECT_EQ(SwapBytes(x, y, 2), 2);
    EXPECT_EQ(x[0], 7);
    EXPECT_EQ(y[1], 2);
    EXPECT_EQ(x[2], 3);

    // The result is the second pointer minus the first, counted in bytes.
    EXPECT_EQ(PtrDifference(x, x + 5), 5);
    EXPECT_EQ(PtrDifference(x + 5, x), -5);

    TTriple t{1, 2, 3};
    ClearTriple(t);
    EXPECT_EQ(t.First + t.Second + t.Third, 0);
}
