// The user dialog's view of a user record.
#include "accounting/user_editing.h"

#include <algorithm>

#include "core/res_text.h"

namespace {

// Turns a stored user record into the values the dialog edits and back again, and proposes a work
// place number for a new user. Both directions branch on the default user's name first, because
// that user has fixed values instead of stored ones. For other users the flag word is taken apart
// on the way out and put together on the way back.
constexpr std::uint16_t kTextUserEditingDefaultFullName = 18524;
// Work places from 97 up belong to the program's own users.
constexpr std::int32_t kFirstReservedWorkPlace = 97;

}  // namespace

TUserTransfer UserToTransfer(const TUserRecord& user)
{
    TUserTransfer transfer;
    transfer.Name = user.Name;
    if (IsDefaultUserName(user.Name.View())) {
        transfer.FullName = LoadResString(kTextUserEditingDefaultFullName);
        transfer.SeeWorkPlaces = transfer.EditWorkPlaces = transfer.ReadMask = transfer.WriteMask = ShortStr("*");
        transfer.WorkPlace = 99;
        transfer.Rights = 255;
        return transfer;
    }
    transfer.WorkPlace = std::uint8_t(user.WorkPlace);
    transfer.FullName = user.FullName;
    transfer.SeeWorkPlaces = user.SeeWorkPlaces;
    transfer.EditWorkPlaces = user.EditWorkPlaces;
    transfer.ReadMask = user.ReadMask;
    transfer.WriteMask = user.WriteMask;
    const auto flags = std::uint32_t(user.UserFlags);
    // For example, flags of 0x00010203 give Rights 3, Option 2 and DenyMode 1.
    transfer.Rights = std::uint16_t(flags & 0xFF);
    transfer.Option = std::uint16_t((flags >> 8) & 0xFF);
    transfer.DenyMode = std::uint16_t(flags >> 16);
    return transfer;
}

void TransferToUser(const TUserTransfer& transfer, TUserRecord& user)
{
    // Kept aside because MakeDefaultUser empties both password fields; they are put back at the
    // end in either branch.
    const ShortStr hash = user.PasswordHash, old = user.OldPassword;
    if (IsDefaultUserName(transfer.Name.View())) {
        MakeDefaultUser(user);
    } else {
        user.WorkPlace = transfer.WorkPlace;
        user.FullName = transfer.FullName;
        user.SeeWorkPlaces = transfer.SeeWorkPlaces;
        user.EditWorkPlaces = transfer.EditWorkPlaces;
        user.ReadMask = transfer.ReadMask;
        user.WriteMask = transfer.WriteMask;
        // The parts are added, not masked, so Rights and Option must stay within 255: a Rights of
        // 256 would carry into the lowest Option bit.
        user.UserFlags = std::int32_t((std::uint32_t(transfer.DenyMode) << 16) +
                                      (std::uint32_t(transfer.Option) << 8) + transfer.Rights);
    }
    user.Name = transfer.Name;
    user.PasswordHash = hash;
    user.OldPassword = old;
}

int ProposedWorkPlace(const std::vector<std::int32_t>& workPlaces)
{
    // Starting from 1 makes 2 the lowest proposal. Places 3, 5 and 99 give 6, since 99 is passed
    // over.
    std::int32_t largest = 1;
    for (std::int32_t place : workPlaces)
        if (place < kFirstReservedWorkPlace)
            largest = std::max(largest, place);
    return largest + 1;
}

int ProposedWorkPlace(TUserTable& table)
{
    std::vector<std::int32_t> places;
    table.ScanRecords([&](TDbRecord& record) {
        places.push_back(static_cast<TUserRecord&>(record).WorkPlace);
        return false;
    });
    return ProposedWorkPlace(places);
}
