/*
 * Checks that the shared shim records start with the values they hold at load time: two players,
 * the layer enabled, nothing initialized, no profile or window, empty player slots and no bound
 * entry points.
 */
#include "shim_test.h"

using ShimStateTest = ShimTest;

TEST_F(ShimStateTest, RecordsStartWithTheirLoadTimeValues) {
    EXPECT_EQ(shimState.numPlayers, 2);
    EXPECT_EQ(shimState.enabled, 1);
    EXPECT_EQ(shimState.initialized, 0);
    EXPECT_EQ(shimState.profileActive, 0);
    EXPECT_EQ(shimState.gameWindow, nullptr);
    EXPECT_EQ(shimState.iniPath[0], '\0');
    for (const PlayerSlot& slot : playerSlots) {
        EXPECT_EQ(slot.triggerKey, 0);
        EXPECT_EQ(slot.gunXAddress, 0u);
        EXPECT_EQ(slot.rawDevice, nullptr);
    }
    EXPECT_EQ(realLibrary.DirectInputCreateA, nullptr);
}
