// The users table USRTABL and the current user: who logged in decides
// which accounts queries show and writes may touch (account masks), which
// work places' transactions are seen and edited, and which rights apply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/short_str.h"
#include "db/tables/bde_table.h"
#include "db/tables/db_record.h"

// USERFLAGS bits.
enum : std::int32_t {
  kUserRightsMask = 0x001F,      // bits 0 to 4: rights
  kUserNoCommand12102 = 0x0100,  // a restriction
  kUserDenyMode = 0x10000,       // the account masks list forbidden branches
};

// Field widths.
inline constexpr int kUserNameMax = 15;
inline constexpr int kUserFullNameMax = 64;
inline constexpr int kUserOldPasswordMax = 15;
inline constexpr int kUserWorkPlacesMax = 250;
inline constexpr int kUserMaskMax = 128;
inline constexpr int kUserPasswordHashMax = 120;

class TUserRecord : public TDbRecord {
 public:
  TUserRecord() = default;
  // A new user of the name: all work places and accounts, work place 1.
  explicit TUserRecord(std::string_view name);
  TUserRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  // Every field but the record ID and lock.
  void CopyContentFrom(const TUserRecord& other);
  // Replaces the password: stored hashed, the old scrambled field emptied.
  void SetPassword(std::string_view password);
  // Whether the password is the user's: the hash when one is kept, else
  // the older scrambled form.
  bool PasswordMatches(std::string_view password) const;
  // The password is kept only in the older scrambled form.
  bool HasOldPassword() const { return PasswordHash.Empty() && !OldPassword.Empty(); }

  ShortStr Name;
  std::int32_t WorkPlace = 1;  // USRCOD
  ShortStr FullName;
  ShortStr OldPassword;  // PASSWRD: the older scrambled form, emptied on log-in
  ShortStr SeeWorkPlaces;  // WORKPLACE1
  ShortStr EditWorkPlaces; // WORKPLACE2
  ShortStr ReadMask;       // USERSCET1
  ShortStr WriteMask;      // USERSCET2
  std::int32_t UserFlags = 0;
  ShortStr PasswordHash;   // PWDHASH: the salted one-way hash
  bool ReadOk = true;
};

// The default user: name text 18503, full name text 18524, everything
// allowed, work place 99, all rights.
// Fills the record with the default user.
void MakeDefaultUser(TUserRecord& user);
bool IsDefaultUserName(std::string_view name);

class TUserTable : public TBdeTable {
 public:
  TUserTable(hBdeDb database, uint16_t flags);
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  // Another work place changed the users.
  void MarkChanged() override;
  // A new user gets the next free USERID (direct writes number nothing).
  int InsertRecord(TDbRecord& record) override;
  // The user of the name (trailing blanks ignored), nil when none.
  std::unique_ptr<TUserRecord> FindUser(std::string_view name);
  // Whether the table has the field of the hashed password (an older
  // table gets it added when it is opened and the user agrees).
  bool HasPasswordHashField();

  // The logged-in user, nil before log-in.
  std::unique_ptr<TUserRecord> CurrentUser;
};

// The program's users table (created by the database opening; nil without
// one) and the flag that another work place changed the users.
extern TUserTable* UsersTable;
extern bool UsersChangedElsewhere;

// The current user, nil without the users table or before log-in.
const TUserRecord* CurrentUser();

// Whether the current user's read mask (or, with write, write mask) lets
// the code through; an empty code always, no current user never.
bool AccountAllowedForUser(std::string_view code, bool write);
// As AccountAllowedForUser; a refusal shows text 16049 with the code.
bool AccountAllowedWithMessage(TRootObject* owner, std::string_view code, bool write);
// The condition that keeps queries over MCOD to the current user's read
// mask: empty without the users table; without a current user all.
std::string AccountMaskWhereClause();
bool UserDenyMode();
bool CurrentUserHasFlag(std::int32_t mask);
ShortStr CurrentUserName();
bool ReadMaskIsEmpty();
// Whether the current user sees (or, with edit, edits) the work place's
// transactions: the lists, and the user's own work place.
bool WorkPlaceAllowed(int workPlace, bool edit);
bool RestrictedWorkPlaceView();
