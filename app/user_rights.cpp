/*
 * Turns the rights bits of the current user into enabled or greyed items on a menu bar. Single
 * commands are addressed by id, while a run of items and one whole popup are addressed by
 * position, after a recursive search for the popup that holds a known command. The pass over a
 * given bar needs only its handle and the server setting; the pass for the main window supplies
 * both, then brings the toolbar button into line and has the bar drawn again.
 */
#include "app/user_rights.h"

#include <cstdint>

#include "accounting/user_table.h"
#include "app/menu_operations.h"
#include "db/events/server_client.h"

namespace {

bool HasRight(int bit) { return CurrentUserHasFlag(std::int32_t(1) << bit); }

void Enable(HMENU bar, UINT command, bool on)
{
    EnableMenuItem(bar, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// The popup (at any depth) with a direct item of the command, and where it
// hangs in its parent menu.
HMENU PopupHolding(HMENU menu, UINT command, HMENU* parent, int* position)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub)
            continue;
        const int subCount = GetMenuItemCount(sub);
        for (int j = 0; j < subCount; ++j)
            if (!GetSubMenu(sub, j) && GetMenuItemID(sub, j) == command) {
                // The outputs describe where the found popup hangs, not the item inside it, so
                // that a caller can grey the popup as a whole. They stay untouched when nothing is
                // found.
                if (parent)
                    *parent = menu;
                if (position)
                    *position = i;
                return sub;
            }
        if (HMENU deeper = PopupHolding(sub, command, parent, position))
            return deeper;
    }
    return nullptr;
}

}  // namespace

void ApplyUserRightsToMenu(HMENU bar, bool useServer)
{
    if (!bar)
        return;
    Enable(bar, 14902, HasRight(0));

    const bool settings = HasRight(1);
    for (UINT command : {190u, 24329u, 192u, 193u, 194u, 195u, 12104u, 12105u, 14901u})
        Enable(bar, command, settings);
    Enable(bar, 196, settings && !useServer);
    Enable(bar, 197, settings && useServer);

    // The items after 13501 up to and including 14580 in the popup of 13502.
    if (HMENU popup = PopupHolding(bar, 13502, nullptr, nullptr)) {
        bool inside = false;
        const int count = GetMenuItemCount(popup);
        for (int i = 0; i < count; ++i) {
            const UINT id = GetSubMenu(popup, i) ? 0xFFFFFFFFu : GetMenuItemID(popup, i);
            // The order of these tests sets the bounds: with 13501, A, 14580, B in the popup, only
            // A and 14580 are switched.
            if (inside)
                EnableMenuItem(popup, UINT(i), MF_BYPOSITION | (HasRight(2) ? MF_ENABLED : MF_GRAYED));
            if (id == 13501)
                inside = true;
            if (id == 14580)
                break;
        }
    }

    HMENU parent = nullptr;
    int position = -1;
    if (PopupHolding(bar, 12401, &parent, &position))
        EnableMenuItem(parent, UINT(position), MF_BYPOSITION | (HasRight(3) ? MF_ENABLED : MF_GRAYED));

    Enable(bar, 13501, HasRight(4));
    // Bit 8 works the other way round: holding it greys the command.
    Enable(bar, 12102, !HasRight(8));
    // Last, so that an empty read mask greys 13502 even if the run above has just enabled it.
    if (ReadMaskIsEmpty())
        Enable(bar, 13502, false);
}

void ApplyUserRights()
{
    HMENU bar = MainMenuHandle();
    if (!bar)
        return;
    ApplyUserRightsToMenu(bar, ServerSettings.UseServer);
    EnableToolbarButton(12102, !HasRight(8));
    EnableMenuCommand(12102, !HasRight(8));  // and the bar is drawn again
}
