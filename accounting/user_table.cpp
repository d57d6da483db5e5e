// The users table, the current user and the checks made on its behalf.
#include "accounting/user_table.h"

#include <algorithm>

#include "accounting/account_masks.h"
#include "accounting/user_password.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/table_structure.h"

// Reads and writes user records and answers what the current user may see or change. A record is
// filled by its table constructor and stored through WriteFields; FindUser scans the table and
// hands out a separate copy. The free functions all start from the user held in UsersTable and
// decide by its masks, work place lists and flags. Without a current user, work places and
// non-empty account codes are refused.
TUserTable* UsersTable = nullptr;
// MarkChanged only raises this flag and never clears it.
bool UsersChangedElsewhere = false;

namespace {

enum : std::uint16_t {
  kTextDefaultUserName = 18503,
  kTextDefaultUserFullName = 18524,
  kTextAccountNotAllowed = 16049,
};

constexpr char kHashField[] = "PWDHASH";

std::string_view TrimRightUserText(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

ShortStr Cut(std::string_view text, int maximum) { return ShortStr(text.substr(0, maximum)); }

}  // namespace

TUserRecord::TUserRecord(std::string_view name)
{
    Name = Cut(name, kUserNameMax);
    SeeWorkPlaces = EditWorkPlaces = ReadMask = WriteMask = ShortStr("*");
}

TUserRecord::TUserRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context)
{
    // Without a table or a position the record keeps its initial values and nothing is read.
    if (!table || !context)
        return;
    // The chain stops at the first field that cannot be read, leaving ReadOk false and the fields
    // after it unread.
    ReadOk = table->GetStringField(*context, "USRNAME", Name) && table->GetIntFieldByName(*context, "USRCOD", WorkPlace) &&
             table->GetStringField(*context, "FULLNAME", FullName) &&
             table->GetStringField(*context, "PASSWRD", OldPassword) &&
             table->GetStringField(*context, "WORKPLACE1", SeeWorkPlaces) &&
             table->GetStringField(*context, "WORKPLACE2", EditWorkPlaces) &&
             table->GetStringField(*context, "USERSCET1", ReadMask) &&
             table->GetStringField(*context, "USERSCET2", WriteMask) &&
             table->GetIntFieldByName(*context, "USERFLAGS", UserFlags);
    // A table that has not got the hash field yet reads as without a hash.
    if (table->FieldNumber(ShortStr(kHashField)) != 0)
        ReadOk = table->GetStringField(*context, kHashField, PasswordHash) && ReadOk;
}

bool TUserRecord::Init()
{
    // The masks and lists become empty here, not "*" as in the constructor that takes a name.
    Name = FullName = OldPassword = SeeWorkPlaces = EditWorkPlaces = ReadMask = WriteMask = PasswordHash = ShortStr();
    WorkPlace = 0;
    UserFlags = 0;
    return TDbRecord::Init();
}

// The list is built from its end: each call puts its field in front of the list passed to it.
// USRNAME, added last, is therefore the first field, and PWDHASH, added first, is the last.
TFieldDef* TUserRecord::FieldList()
{
    // The hash field comes last, so an older table gets it appended.
    TFieldDef* list = NewStringFieldDef(kHashField, kUserPasswordHashMax, kUserPasswordHashMax, nullptr, 0,
                                        kUserPasswordHashMax);
    list = NewFieldDef("USERID", BDE_FLD_INT32, 0, list, kFieldIsKey, 0);
    list = NewFieldDef("USERFLAGS", BDE_FLD_INT32, 0, list, 0, 0);
    list = NewStringFieldDef("USERSCET2", kUserMaskMax, kUserMaskMax, list, 0, kUserMaskMax);
    list = NewStringFieldDef("USERSCET1", kUserMaskMax, kUserMaskMax, list, 0, kUserMaskMax);
    list = NewStringFieldDef("WORKPLACE2", kUserWorkPlacesMax, kUserWorkPlacesMax, list, 0, kUserWorkPlacesMax);
    list = NewStringFieldDef("WORKPLACE1", kUserWorkPlacesMax, kUserWorkPlacesMax, list, 0, kUserWorkPlacesMax);
    list = NewStringFieldDef("PASSWRD", kUserOldPasswordMax, kUserOldPasswordMax, list, 0, kUserOldPasswordMax);
    list = NewStringFieldDef("FULLNAME", kUserFullNameMax, kUserFullNameMax, list, 0, kUserFullNameMax);
    list = NewFieldDef("USRCOD", BDE_FLD_INT32, 0, list, 0, 0);
    return NewStringFieldDef("USRNAME", kUserNameMax, kUserNameMax, list, 0, kUserNameMax);
}

// The number given in count matches the field's place in FieldList, counted from 1: USRNAME is the
// 1st and USERID the 10th. Moving or inserting a field before USERID needs a change here too.
bool TUserRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression)
{
    keyExpression = ShortStr();
    switch (index) {
    case 0:  // USRNAME
        count = 1;
        // Names are not kept unique by this index; FindUser takes the first match it meets.
        unique = false;
        return true;
    case 1:  // USERID
        count = 10;
        unique = true;
        return true;
    default:
        return false;
    }
}

bool TUserRecord::WriteFields(TDbTable* table, TPositionContext& context)
{
    if (!TDbRecord::WriteFields(table, context))
        return false;
    if (!table->PutStringField(context, "USRNAME", Name))
        return false;
    // The name is the only field of this class needed for a key, so it has to be written before
    // this early return.
    if (context.Flags & kContextKeyOnly)
        return true;
    bool ok = table->PutIntFieldByName(context, "USRCOD", WorkPlace) &&
              table->PutStringField(context, "FULLNAME", FullName) &&
              table->PutStringField(context, "PASSWRD", OldPassword) &&
              table->PutStringField(context, "WORKPLACE1", SeeWorkPlaces) &&
              table->PutStringField(context, "WORKPLACE2", EditWorkPlaces) &&
              table->PutStringField(context, "USERSCET1", ReadMask) &&
              table->PutStringField(context, "USERSCET2", WriteMask) &&
              table->PutIntFieldByName(context, "USERFLAGS", UserFlags);
    // A table without the hash field is no failure, but the hash is then not stored;
    // HasPasswordHashField tells the two cases apart.
    if (ok && table->FieldNumber(ShortStr(kHashField)) != 0)
        ok = table->PutStringField(context, kHashField, PasswordHash);
    return ok;
}

// Copies the user's own fields but not the record's identity, which FindUser adds with
// CopyRecordIdentity. A new field has to be added here as well as in the table constructor, Init,
// FieldList and WriteFields.
void TUserRecord::CopyContentFrom(const TUserRecord& other)
{
    Name = other.Name;
    WorkPlace = other.WorkPlace;
    FullName = other.FullName;
    OldPassword = other.OldPassword;
    SeeWorkPlaces = other.SeeWorkPlaces;
    EditWorkPlaces = other.EditWorkPlaces;
    ReadMask = other.ReadMask;
    WriteMask = other.WriteMask;
    UserFlags = other.UserFlags;
    PasswordHash = other.PasswordHash;
}

void TUserRecord::SetPassword(std::string_view password)
{
    // The text needs 107 characters at the default iteration count, so kUserPasswordHashMax must
    // not be smaller. An empty password gives an empty hash, and with the old field emptied too,
    // PasswordMatches then accepts only the empty password.
    PasswordHash = ShortStr(HashPassword(password));
    OldPassword = ShortStr();
}

bool TUserRecord::PasswordMatches(std::string_view password) const
{
    // Neither stored form is ever empty for a password: no hash to run.
    if (password.empty())
        return PasswordHash.Empty() && OldPassword.Empty();
    // The hash decides alone when there is one; the old form is not tried after a mismatch.
    if (!PasswordHash.Empty())
        return VerifyPasswordHash(password, PasswordHash.View());
    if (!OldPassword.Empty())
        return VerifyScrambledPassword(password, OldPassword.View(), kUserOldPasswordMax);
    // Reached only with a non-empty password and both stored forms empty, so the answer is false.
    return password.empty();
}

// Overwrites the password fields too, so a caller that wants to keep them must save them first, as
// TransferToUser does. The record's Id is left alone.
void MakeDefaultUser(TUserRecord& user)
{
    user.Name = Cut(LoadResString(kTextDefaultUserName).View(), kUserNameMax);
    user.SeeWorkPlaces = user.EditWorkPlaces = user.ReadMask = user.WriteMask = ShortStr("*");
    user.OldPassword = user.PasswordHash = ShortStr();
    user.FullName = Cut(LoadResString(kTextDefaultUserFullName).View(), kUserFullNameMax);
    user.WorkPlace = 99;
    // Sets bits 0 to 7, the rights, and leaves the option and deny-mode bits at zero.
    user.UserFlags = 255;
}

bool IsDefaultUserName(std::string_view name)
{
    // The resource text is cut to kUserNameMax just as MakeDefaultUser cuts it, so a longer text
    // still matches the stored name. Trailing blanks are ignored on both sides, but upper and
    // lower case differ.
    return TrimRightUserText(name) == TrimRightUserText(LoadResString(kTextDefaultUserName).View().substr(0, kUserNameMax));
}

TUserTable::TUserTable(hBdeDb database, uint16_t flags) : TBdeTable(database, "USRTABL", flags | kTableDirect) {}

TDbRecord* TUserTable::NewRecord(TPositionContext& context) { return new TUserRecord(this, &context); }

TDbRecord* TUserTable::BlankRecord()
{
    auto* record = new TUserRecord();
    record->Table = this;
    return record;
}

void TUserTable::MarkChanged() { UsersChangedElsewhere = true; }

int TUserTable::InsertRecord(TDbRecord& record)
{
    // Only a record marked as new gets a number; one that brings its own Id keeps it. If the
    // largest Id cannot be found, nothing is inserted.
    if (record.Id == kNewRecordId) {
        const std::optional<std::int32_t> largest = MaxId();
        if (!largest)
            return kInsertFailed;
        // A largest Id of 41 gives 42. A negative one counts as 0, so numbers given here start at
        // 1.
        record.Id = std::max<std::int32_t>(*largest, 0) + 1;
    }
    return TBdeTable::InsertRecord(record);
}

// Returns a copy that the caller owns, or null when the name is blank or not found. Trailing
// blanks do not count in the comparison, but case does.
std::unique_ptr<TUserRecord> TUserTable::FindUser(std::string_view name)
{
    std::unique_ptr<TUserRecord> found;
    name = TrimRightUserText(name);
    if (name.empty())
        return found;
    ScanRecords([&](TDbRecord& record) {
        auto& user = static_cast<TUserRecord&>(record);
        if (TrimRightUserText(user.Name.View()) != name)
            return false;
        found = std::make_unique<TUserRecord>();
        found->CopyContentFrom(user);
        CopyRecordIdentity(*found, user);
        found->Table = this;
        // True ends the scan at this match; the false above lets it go on.
        return true;
    });
    return found;
}

bool TUserTable::HasPasswordHashField() { return FieldNumber(ShortStr(kHashField)) != 0; }

// The pointer still belongs to the table, so it must not be kept beyond a change of its current
// user.
const TUserRecord* CurrentUser() { return UsersTable ? UsersTable->CurrentUser.get() : nullptr; }

bool AccountAllowedForUser(std::string_view code, bool write)
{
    // An empty code is allowed before the user is looked up, so it passes even when nobody is
    // logged in.
    if (code.empty())
        return true;
    const TUserRecord* user = CurrentUser();
    if (!user)
        return false;
    return AccountAllowedByMask(code, (write ? user->WriteMask : user->ReadMask).View(),
                                (user->UserFlags & kUserDenyMode) != 0);
}

bool AccountAllowedWithMessage(TRootObject* owner, std::string_view code, bool write)
{
    if (AccountAllowedForUser(code, write))
        return true;
    ShowErrorBox(owner, FormatShort1(LoadResString(kTextAccountNotAllowed), ShortStr(code)).View());
    return false;
}

// Has three outcomes: no users table gives an empty clause, a table without a current user gives
// the clause for "*" without deny mode, and otherwise the user's read mask and deny flag decide.
std::string AccountMaskWhereClause()
{
    if (!UsersTable)
        return {};
    const TUserRecord* user = CurrentUser();
    if (!user)
        return AccountMaskWhereClause("*", false);
    return AccountMaskWhereClause(user->ReadMask.View(), (user->UserFlags & kUserDenyMode) != 0);
}

bool UserDenyMode()
{
    const TUserRecord* user = CurrentUser();
    return user && (user->UserFlags & kUserDenyMode) != 0;
}

// One common bit is enough: a mask of 3 is met by flags of 2.
bool CurrentUserHasFlag(std::int32_t mask)
{
    const TUserRecord* user = CurrentUser();
    return user && (user->UserFlags & mask) != 0;
}

ShortStr CurrentUserName()
{
    const TUserRecord* user = CurrentUser();
    return user ? user->Name : ShortStr();
}

bool ReadMaskIsEmpty()
{
    const TUserRecord* user = CurrentUser();
    if (!user)
        return false;
    const int count = MaskCount(user->ReadMask.View());
    // A count of 0 or -1 means an empty mask. The value -2 is also below 1 but is left out;
    // WorkPlaceAllowed treats the same value from WorkPlaceCount as no restriction.
    return count < 1 && count != -2;
}

bool WorkPlaceAllowed(int workPlace, bool edit)
{
    const TUserRecord* user = CurrentUser();
    if (!user)
        return false;
    const std::string_view list = (edit ? user->EditWorkPlaces : user->SeeWorkPlaces).View();
    if (WorkPlaceCount(list) == -2)
        return true;
    // The user's own work place is put in front, so it is allowed even if the list leaves it out:
    // place 3 with the list "5;7" is checked against "3;5;7".
    const std::string all = std::to_string(user->WorkPlace) + ";" + std::string(list);
    const int count = WorkPlaceCount(all);
    for (int i = 1; i <= count; ++i)
        if (WorkPlaceItem(i, all) == workPlace)
            return true;
    return false;
}

// Without a current user the answer is false, although WorkPlaceAllowed refuses each place in that
// case.
bool RestrictedWorkPlaceView()
{
    const TUserRecord* user = CurrentUser();
    return user && WorkPlaceCount(user->SeeWorkPlaces.View()) != -2;
}
