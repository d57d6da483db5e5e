// What the user dialog edits of a user: the fields as the dialog shows
// them (USERFLAGS split into rights, option and deny-mode words), the work
// place proposed for a new user, and the way back into the record. The
// default user is shown with its fixed values and keeps them.
#pragma once

#include <cstdint>
#include <vector>

#include "accounting/user_table.h"
#include "core/short_str.h"

struct TUserTransfer {
  ShortStr Name;
  std::uint8_t WorkPlace = 0;
  ShortStr FullName;
  ShortStr SeeWorkPlaces, EditWorkPlaces;  // WORKPLACE1, WORKPLACE2
  ShortStr ReadMask, WriteMask;            // USERSCET1, USERSCET2
  std::uint16_t Rights = 0;    // bits 0 to 7 of USERFLAGS
  std::uint16_t DenyMode = 0;  // bits 16 to 31
  std::uint16_t Option = 0;    // bits 8 to 15
};

TUserTransfer UserToTransfer(const TUserRecord& user);
// The name always; the other fields for any user but the default one, who
// gets the default values. The password is not part of the transfer.
void TransferToUser(const TUserTransfer& transfer, TUserRecord& user);

// The work place of a new user: one above the largest below 97 among the
// work places given, at least 2.
int ProposedWorkPlace(const std::vector<std::int32_t>& workPlaces);
// The same over the users of the table.
int ProposedWorkPlace(TUserTable& table);
