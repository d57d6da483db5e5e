// Key combinations of the key tables: accelerator entries and key matching.
#include <gtest/gtest.h>

#include "ui/accel_key.h"

TEST(AccelKey, AcceleratorEntryCarriesEveryModifier)
{
    struct Case {
        bool ctrl, shift, alt;
        int flags;
    } cases[] = {{true, true, false, 15}, {false, false, false, 3}, {true, false, false, 11}, {false, true, true, 0x17}};
    for (const Case& c : cases) {
        const TAccelKey key(c.ctrl, 24330, VK_F5, c.alt, c.shift);
        ACCEL accel{};
        EXPECT_EQ(key.ToAccel(accel), 24330);
        EXPECT_EQ(accel.fVirt, c.flags);
        EXPECT_EQ(accel.key, 116);
        EXPECT_EQ(accel.cmd, 24330);
    }
}

TEST(AccelKey, SameKeyComparesModifiersNotCommands)
{
    const TAccelKey stored(true, 24330, VK_F5, false, true);
    EXPECT_TRUE(stored.SameKey(TAccelKey(true, 0, VK_F5, false, true)));
    EXPECT_FALSE(stored.SameKey(TAccelKey(true, 0, VK_F5, false, false)));
    EXPECT_FALSE(stored.SameKey(TAccelKey(true, 0, VK_F6, false, true)));
    EXPECT_FALSE(stored.SameKey(TAccelKey(true, 0, VK_F5, true, true)));
}
