// The log-in check and its dialog.
#include "accounting/login.h"

#include "accounting/login_dialog.h"
#include "accounting/user_table.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"

// Checks a name and password against the users table and, on success, makes that user the table's
// current one. RunLogIn goes through LogInOnce, which picks the prompt hook, a direct check of the
// command line or the dialog; each route checks through LogInAccept. LogInAccept sets the current
// user, the work place and the remembered name only after every check has passed, so a refusal
// leaves all three as they were. The two text cutters at the end work on their arguments alone.
TLogInPrompt LogInPromptHook;
void (*LogInWorkPlaceHook)(std::uint8_t) = nullptr;

namespace {
std::uint8_t CurrentWorkPlaceNumber = 1;
}  // namespace

std::uint8_t CurrentWorkPlace() { return CurrentWorkPlaceNumber; }
void SetCurrentWorkPlace(std::uint8_t workPlace) { CurrentWorkPlaceNumber = workPlace; }

namespace {

enum : std::uint16_t {
  kTextNoSuchUser = 18525,
  kTextLoginWrongPassword = 18526,
  kTextDefaultUserName = 18503,
  kTextLogInTitle = 18527,
};

std::string_view Trim(std::string_view text)
{
    // Only blanks go, not tabs, and the result is a view into the caller's text, valid no longer
    // than that text.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// An empty table gets the default user (no password), and a copy of a
// user who logged in before (another database was open).
bool SeedEmptyTable(TUserTable& table)
{
    if (table.GetRecordCount() != 0)
        return true;
    TUserRecord first;
    MakeDefaultUser(first);
    first.Table = &table;
    if (table.AppendRecord(&first) != kInsertOk)
        return false;
    // When the earlier user is the default one, the record just appended already stands for it,
    // and a copy would be a second one of that name.
    if (table.CurrentUser && !IsDefaultUserName(table.CurrentUser->Name.View())) {
        TUserRecord copy;
        copy.CopyContentFrom(*table.CurrentUser);
        copy.Table = &table;
        return table.AppendRecord(&copy) == kInsertOk;
    }
    return true;
}

}  // namespace

bool LogInAccept(TUserTable& table, std::string_view name, std::string_view password, TRootObject* owner)
{
    // The password is not trimmed: blanks in it count.
    name = Trim(name);
    // Refused before the seeding, so an empty name never writes to the table.
    if (name.empty())
        return false;
    if (!SeedEmptyTable(table))
        return false;
    std::unique_ptr<TUserRecord> user = table.FindUser(name);
    if (!user) {
        ShowInfoBox(owner, LoadResString(kTextNoSuchUser).View());
        return false;
    }
    if (!user->PasswordMatches(password)) {
        ShowInfoBox(owner, LoadResString(kTextLoginWrongPassword).View());
        return false;
    }
    // The older scrambled form is replaced by the hash as soon as the
    // password is known (when the table has the field for it).
    if (user->HasOldPassword() && table.HasPasswordHashField()) {
        // Stored before the default rights are filled in below, so this update does not write
        // those to the table.
        user->SetPassword(password);
        table.UpdateRecord(*user);
    }
    // The default user without a password gets the built-in rights in memory, whatever its record
    // holds; with a password the record's own rights stand.
    if (IsDefaultUserName(name) && password.empty()) {
        TUserRecord defaults;
        MakeDefaultUser(defaults);
        user->SeeWorkPlaces = defaults.SeeWorkPlaces;
        user->EditWorkPlaces = defaults.EditWorkPlaces;
        user->ReadMask = defaults.ReadMask;
        user->WriteMask = defaults.WriteMask;
        user->WorkPlace = defaults.WorkPlace;
        user->UserFlags = defaults.UserFlags;
    }
    // Read before the move below empties the pointer. Only the low byte counts: number 258 gives
    // work place 2.
    const auto workPlace = static_cast<std::uint8_t>(user->WorkPlace & 0xFF);
    table.CurrentUser = std::move(user);
    SetCurrentWorkPlace(workPlace);
    if (LogInWorkPlaceHook)
        LogInWorkPlaceHook(workPlace);
    AppIniWriteString(ShortStr("NET"), ShortStr("LastLoginName"), ShortStr(name));
    return true;
}

ShortStr InitialLogInName(const TLogInRequest& request)
{
    ShortStr name = request.Auto ? request.CommandLineName : ShortStr();
    if (Trim(name.View()).empty())
        name = AppIniReadString(ShortStr("NET"), ShortStr("LastLoginName"),
                                ShortStr(LoadResString(kTextDefaultUserName).View().substr(0, kUserNameMax)));
    // Cut last, so that a long name from the command line or the settings also fits the name
    // field.
    return ShortStr(name.View().substr(0, kUserNameMax));
}

bool LogInConfirmsItself(const TLogInRequest& request)
{
    // With both switches given even empty texts count, as for a user without a password.
    return request.Auto && !request.AutoRefused &&
           (request.SwitchesGiven || (!request.CommandLineName.Empty() && !request.CommandLinePassword.Empty()));
}

void (*UserRightsHook)() = nullptr;

namespace {

// A text as the dialog's field of that width gives it back.
ShortStr AsFieldText(const ShortStr& text)
{
    // Cut first, then trimmed: the cut itself can leave blanks at the end.
    ShortStr cut = text;
    cut.CutAt(kUserNameMax);
    return TrimRightShort(cut);
}

bool LogInOnce(TUserTable& table, const TLogInRequest& given)
{
    TLogInRequest request = given;
    ShortStr name = InitialLogInName(request);
    ShortStr password = request.Auto ? request.CommandLinePassword : ShortStr();
    if (LogInPromptHook) {
        for (;;) {
            if (!LogInPromptHook(name, password))
                return false;
            if (LogInAccept(table, name.View(), password.View()))
                return true;
        }
    }
    // A log-in the command line settles needs no dialog (building one
    // costs the start more than the check itself); when it is refused, the
    // dialog opens for the user to correct it.
    if (LogInConfirmsItself(request)) {
        // Checked as the fields would return the texts, so an overlong password fares the same
        // here as in the dialog.
        if (LogInAccept(table, AsFieldText(name).View(), AsFieldText(password).View()))
            return true;
        // Otherwise the dialog would press its own OK and repeat the refused log-in.
        request.AutoRefused = true;
    }
    const std::string title = LoadResString(kTextLogInTitle).Str();
    auto* dialog = TDialog::CreateBuilt<TLogInDialog>(nullptr, 52, 6, title.c_str(), bkBottom, &table, request);
    if (!dialog)
        return false;
    // A current user may remain from an earlier log-in, so the dialog must also have been
    // confirmed.
    return ExecDialogConfirmed(dialog, nullptr) && table.CurrentUser != nullptr;
}

}  // namespace

bool RunLogIn(TUserTable& table, const TLogInRequest& request)
{
    const bool loggedIn = LogInOnce(table, request);
    if (UserRightsHook)
        UserRightsHook();
    return loggedIn;
}

ShortStr ShortenPathMiddle(std::string_view path, int width)
{
    if (width < 8 || static_cast<int>(path.size()) <= width)
        return ShortStr(path);
    // Two characters, four for the dots and a tail of at most width - 7 stay below the width: for
    // 50 characters in 35 the tail starts at 22 or later, giving at most 2 + 4 + 28 = 34.
    const std::size_t from = path.size() - width + 7;
    std::size_t tail = path.find('\\', from);
    if (tail == std::string_view::npos)
        tail = from;
    std::string out(path.substr(0, 2));
    out += "\\...";
    out += path.substr(tail);
    return ShortStr(std::string_view(out).substr(0, 255));
}

ShortStr CutWithDots(std::string_view text, int width)
{
    if (static_cast<int>(text.size()) <= width)
        return ShortStr(text);
    std::string out(text.substr(0, width));
    // For width 8 "abcdefghij" becomes "abcd....". Below width 4 the start is negative, hence the
    // check on i.
    for (int i = width - 4; i < width; ++i)
        if (i >= 0)
            out[i] = '.';
    return ShortStr(out);
}
