// The current user's rights on a menu bar: which commands stay enabled.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "accounting/user_table.h"
#include "app/user_rights.h"

namespace {

// Builds a small menu bar and a user table in memory, applies the current user's rights to the bar
// and reads back which items stay enabled. The test changes the user's flags and read mask between
// calls on the same bar, so each call must switch items on as well as off. The user reaches the
// tested call through the global UsersTable, not as an argument.
bool Enabled(HMENU bar, UINT command)
{
    // A lookup by command also searches the submenus, so passing the bar is enough.
    const UINT state = GetMenuState(bar, command, MF_BYCOMMAND);
    // An absent command yields 0xFFFFFFFF and counts as not enabled.
    return state != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED));
}

class UsersRights : public ::testing::Test {
 protected:
  void SetUp() override
  {
      users = std::make_unique<TUserTable>(0, 0);
      users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
      // The global only borrows the table; the fixture owns it.
      UsersTable = users.get();
      bar = CreateMenu();
      HMENU service = CreatePopupMenu();
      for (UINT command : {14902u, 190u, 24329u, 196u, 197u, 12102u})
          AppendMenuA(service, MF_STRING, command, "x");
      AppendMenuA(bar, MF_POPUP, UINT_PTR(service), "service");
      HMENU accounts = CreatePopupMenu();
      for (UINT command : {13500u, 13501u, 13502u, 13600u, 14580u, 14581u})
          AppendMenuA(accounts, MF_STRING, command, "x");
      AppendMenuA(bar, MF_POPUP, UINT_PTR(accounts), "accounts");
      HMENU outer = CreatePopupMenu();
      inner = CreatePopupMenu();
      AppendMenuA(inner, MF_STRING, 12401, "x");
      AppendMenuA(outer, MF_STRING, 12400, "x");
      AppendMenuA(outer, MF_POPUP, UINT_PTR(inner), "inner");
      AppendMenuA(bar, MF_POPUP, UINT_PTR(outer), "outer");
      outerMenu = outer;
  }
  void TearDown() override
  {
      // Destroying the bar also destroys the popups attached to it, nested ones included.
      DestroyMenu(bar);
      // Cleared before the table is freed, so the global never dangles.
      UsersTable = nullptr;
      users.reset();
  }
  // A submenu has no command number, so it is read by position: 12400 is at 0, the inner popup at
  // 1.
  bool InnerEnabled() { return !(GetMenuState(outerMenu, 1, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)); }
  std::unique_ptr<TUserTable> users;
  HMENU bar = nullptr, inner = nullptr, outerMenu = nullptr;
};

}  // namespace

TEST_F(UsersRights, EachRightEnablesItsCommands)
{
    users->CurrentUser->ReadMask = ShortStr("*");
    users->CurrentUser->UserFlags = 0;
    ApplyUserRightsToMenu(bar, false);
    for (UINT command : {14902u, 190u, 24329u, 196u, 197u, 13501u, 13502u, 13600u, 14580u})
        EXPECT_FALSE(Enabled(bar, command)) << command;
    EXPECT_TRUE(Enabled(bar, 13500u)) << "before 13501: not the right's";
    EXPECT_TRUE(Enabled(bar, 14581u)) << "after 14580: not the right's";
    EXPECT_TRUE(Enabled(bar, 12102u)) << "bit 8 takes the command away, its absence leaves it";
    EXPECT_FALSE(InnerEnabled());

    // 0x11F sets bits 0 to 4 and bit 8.
    users->CurrentUser->UserFlags = 0x1F | 0x100;
    ApplyUserRightsToMenu(bar, false);
    for (UINT command : {14902u, 190u, 24329u, 196u, 13501u, 13502u, 13600u, 14580u})
        EXPECT_TRUE(Enabled(bar, command)) << command;
    EXPECT_FALSE(Enabled(bar, 197u)) << "the server command without the server";
    EXPECT_FALSE(Enabled(bar, 12102u));
    EXPECT_TRUE(InnerEnabled());

    // Flags and mask are unchanged, so the argument alone swaps 196 and 197.
    ApplyUserRightsToMenu(bar, true);
    EXPECT_FALSE(Enabled(bar, 196u));
    EXPECT_TRUE(Enabled(bar, 197u));

    users->CurrentUser->ReadMask = ShortStr("");
    ApplyUserRightsToMenu(bar, true);
    EXPECT_FALSE(Enabled(bar, 13502u)) << "no readable account";
    EXPECT_TRUE(Enabled(bar, 13600u));

    // Without a current user nothing the rights guard is enabled.
    users->CurrentUser.reset();
    ApplyUserRightsToMenu(bar, false);
    EXPECT_FALSE(Enabled(bar, 14902u));
    // Bit 8 had greyed this item, so the last call must have enabled it again.
    EXPECT_TRUE(Enabled(bar, 12102u));
}
