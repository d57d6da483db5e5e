// Users and log-in on a fresh database: the salted password hash, log-in
// with the default user and with a password, an older scrambled password
// re-stored hashed (the table's hash field added on open), the current
// user's account masks and work places, and the mask condition run on the
// engine with quotes and wildcards.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/chart_of_accounts.h"
#include "accounting/login.h"
#include "accounting/login_dialog.h"
#include "accounting/password_dialogs.h"
#include "accounting/user_editing.h"
#include "reports/users_window.h"
#include "tests/accounting/event_id_seams.h"
#include "tests/accounting/ini_name_seam.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "accounting/user_password.h"
#include "accounting/user_table.h"
#include "accounting/work_place_filter.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "core/app_ini.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "db/tables/event_ids.h"
#include "tests/db/db_fixture.h"

namespace {

// The tests here check password hashing on known values, then log-in, account masks and work
// places on a users table that the UsersTest fixture opens in a fresh database, and lastly the
// real dialogs. A test calls OpenUsers first, which also publishes the table in the global
// UsersTable that the access checks go through; the current user is held by the table, and tests
// reset it to log out. Message boxes are collected in db_test::Boxes and answered from
// db_test::BoxAnswers, so answers have to be queued before the call that asks. Dialogs run their
// own modal loop, so the test code that drives them is started from timers set by the "shown"
// hooks.
std::string Hex(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters for bytes from 0x80 up: 0xBA must give indexes 11 and 10, "ba",
    // where a signed char would give a negative index.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}
std::string Hex(const TSha256Digest& digest)
{
    return Hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// Fixture rows hash with few iterations (the count is kept per row), so
// that log-ins in the tests stay quick under emulation.
constexpr std::uint32_t kFixtureIterations = 1000;

// Holds the work place the last log-in handed to the hook. -1 means that none has been handed over
// in this test.
int g_workPlace = -1;
void TakeWorkPlace(std::uint8_t workPlace) { g_workPlace = workPlace; }

class UsersTest : public db_test::DbTest {
 protected:
  // The base runs first, since the ini path is built from the folder it prepares. With the ini
  // name redirected there, the last log-in name is written to the test's own file. Ids restart at
  // 1 so that they do not depend on earlier tests.
  void SetUp() override
  {
      DbTest::SetUp();
      g_nextId = 1;
      g_workPlace = -1;
      TableIdServices = TTableIdServices{};
      TableIdServices.AllocateEventId = &NextEventId;
      TableIdServices.SaveEventResult = &KeepResult;
      LogInWorkPlaceHook = &TakeWorkPlace;
      g_iniName = folder + "\\LVW.INI";
      savedIni = AppIniNameQuery;
      AppIniNameQuery = &TestIniName;
  }
  void TearDown() override
  {
      // The global pointer is cleared before the table it points to is destroyed, and the table
      // goes before the base class takes down the database it works on.
      UsersTable = nullptr;
      users.reset();
      LogInWorkPlaceHook = nullptr;
      LogInPromptHook = nullptr;
      LogInDialogShownHook = nullptr;
      AppIniNameQuery = savedIni;
      DbTest::TearDown();
  }
  // The fixture owns the table and UsersTable merely points to it. If Construct fails, the
  // assertion leaves this helper before the global is set.
  void OpenUsers()
  {
      users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(users->Construct());
      UsersTable = users.get();
  }
  // Work place 7 is what a log-in of such a user must report. The write mask is not set here and
  // stays as the record's constructor leaves it, which allows writing to accounts the read mask
  // hides.
  void AddUser(const char* name, const char* password, const char* readMask = "*", std::int32_t flags = 0)
  {
      TUserRecord user(name);
      user.Table = users.get();
      user.PasswordHash = ShortStr(HashPassword(password, kFixtureIterations));
      user.ReadMask = ShortStr(readMask);
      user.UserFlags = flags;
      user.WorkPlace = 7;
      ASSERT_EQ(users->AppendRecord(&user), kInsertOk);
  }
  std::string DefaultName() { return LoadResString(18503).Str(); }
  std::unique_ptr<TUserTable> users;
  IniNameQuery savedIni = nullptr;
};

}  // namespace

TEST(UsersPassword, HashesAreSaltedAndOneWay)
{
    EXPECT_EQ(Hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 1000 bytes span many 64-byte blocks, which the short text above does not.
    EXPECT_EQ(Hex(Sha256(std::string(1000, 'a'))),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    // RFC 7914's PBKDF2-HMAC-SHA-256 vector (first block).
    EXPECT_EQ(Hex(Pbkdf2Sha256("passwd", "salt", 1)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");

    // The hash is over ANSI bytes. The comparison is by exact bytes, so the same word with a small
    // first letter is refused further down.
    const std::string secret = Utf8ToAnsi("Секрет-1");
    const std::string first = HashPassword(secret, kFixtureIterations),
                      second = HashPassword(secret, kFixtureIterations);
    EXPECT_NE(first, second);  // a fresh salt every time
    EXPECT_EQ(first.find(secret), std::string::npos);
    EXPECT_LE(first.size(), static_cast<std::size_t>(kUserPasswordHashMax));
    EXPECT_TRUE(VerifyPasswordHash(secret, first));
    EXPECT_TRUE(VerifyPasswordHash(secret, second));
    EXPECT_FALSE(VerifyPasswordHash(Utf8ToAnsi("секрет-1"), first));
    EXPECT_FALSE(VerifyPasswordHash("", first));
    // An empty password is stored as an empty string, not as a hash, and that stored form accepts
    // the empty password alone.
    EXPECT_EQ(HashPassword(""), "");
    EXPECT_TRUE(VerifyPasswordHash("", ""));
    EXPECT_FALSE(VerifyPasswordHash("x", ""));
    // Damaged stored forms match nothing (and never crash).
    std::string damaged = first;
    // Picks a digit that surely differs from the present one, so the damaged form can never equal
    // the good one.
    damaged.back() = damaged.back() == '0' ? '1' : '0';
    // The forms cover a changed last digit, a hash two digits short, a zero count, empty parts,
    // another prefix and a huge count. They are all refused with a plain false.
    for (const std::string& bad : {damaged, first.substr(0, first.size() - 2), std::string("P1$0$00$00"),
                                   std::string("P1$$$"), std::string("$$$$"), std::string("P2") + first.substr(2),
                                   std::string("P1$99999999$00$") + std::string(64, '0')})
        EXPECT_FALSE(VerifyPasswordHash(secret, bad)) << bad;

    // The older scrambled form is not the password, and is recognised.
    const std::string old = ScramblePassword("abc123", 15);
    EXPECT_NE(old, "abc123");
    // Blanks after the stored text are ignored, as a fixed-width character column may pad with
    // them. 15 is the width of the PASSWRD column in the older table created further down.
    EXPECT_TRUE(VerifyScrambledPassword("abc123", old + "   ", 15));
    EXPECT_FALSE(VerifyScrambledPassword("abc124", old, 15));
    EXPECT_EQ(ScramblePassword("", 15), "");
}

TEST(UsersPassword, NewHashesAreSlowAndStoredCountsAreCapped)
{
    const std::string stored = HashPassword("x");
    ASSERT_EQ(stored.rfind("P1$", 0), 0u) << stored;
    // Position 3 is just behind "P1$", and stoul stops at the next "$", so this reads the count
    // alone.
    EXPECT_GE(std::stoul(stored.substr(3)), 600000ul) << stored;
    // A crafted row asking for more rounds than any hash of ours is refused,
    // even holding the right hash, before the rounds are run.
    const std::string salt = "0123456789abcdef";
    const std::uint32_t crafted = 1000001;
    // The row has the stored layout: prefix, count, salt in hex, hash in hex. The hash is taken
    // over the raw salt, not its hex text, so the count is the one thing left to refuse. The
    // highest accepted count therefore lies below 1000001.
    const std::string row = "P1$" + std::to_string(crafted) + "$" + Hex(salt) + "$" + Hex(Pbkdf2Sha256("x", salt, crafted));
    EXPECT_FALSE(VerifyPasswordHash("x", row));
}

TEST_F(UsersTest, FirstLogInStoresTheDefaultUser)
{
    OpenUsers();
    // A name of blanks is refused and must not create a user, which the record count of 0
    // confirms.
    EXPECT_FALSE(LogInAccept(*users, "   ", ""));
    EXPECT_EQ(users->GetRecordCount(), 0u);
    // On an empty table the default name with an empty password is accepted, and the user is
    // stored on the way, with flags 255 and work place 99.
    ASSERT_TRUE(LogInAccept(*users, DefaultName(), ""));
    EXPECT_EQ(users->GetRecordCount(), 1u);
    ASSERT_NE(CurrentUser(), nullptr);
    EXPECT_EQ(CurrentUser()->UserFlags, 255);
    EXPECT_EQ(g_workPlace, 99);
    EXPECT_TRUE(AccountAllowedForUser("60/1", true));
    EXPECT_EQ(AppIniReadString(ShortStr("NET"), ShortStr("LastLoginName"), ShortStr()).Str(), DefaultName());
    TLogInRequest request;
    // Without a command-line name the proposed name is the last one logged in, read back from the
    // ini file. With Auto set, the name from the command line takes its place.
    EXPECT_EQ(InitialLogInName(request).Str(), DefaultName());
    request.Auto = true;
    request.CommandLineName = ShortStr("Petrov");
    EXPECT_EQ(InitialLogInName(request).Str(), "Petrov");
}

TEST_F(UsersTest, LogInWithAPassword)
{
    OpenUsers();
    ASSERT_TRUE(LogInAccept(*users, DefaultName(), ""));
    // Both kinds of quotes are in the password, so one pasted unescaped into a statement would
    // show up as a failure.
    const std::string secret = Utf8ToAnsi("пароль'\"7");
    AddUser("Ivanov", secret.c_str(), "60;62");
    // Logged out here, so that the null check after the three refusals shows that none of them
    // logged anyone in.
    users->CurrentUser.reset();

    db_test::Boxes.clear();
    // An unknown name and a wrong password have different messages, 18525 and 18526. The empty
    // password is refused too, because the user has a hash.
    EXPECT_FALSE(LogInAccept(*users, "Sidorov", secret));
    EXPECT_FALSE(LogInAccept(*users, "Ivanov", "wrong"));
    EXPECT_FALSE(LogInAccept(*users, "Ivanov", ""));
    ASSERT_EQ(db_test::Boxes.size(), 3u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(18525).Str());
    EXPECT_EQ(db_test::Boxes[1].Text, LoadResString(18526).Str());
    for (const auto& box : db_test::Boxes)
        EXPECT_EQ(box.Text.find("wrong"), std::string::npos);
    EXPECT_EQ(CurrentUser(), nullptr);

    // Trailing blanks in the typed name are ignored, and the current user carries the name without
    // them.
    ASSERT_TRUE(LogInAccept(*users, "Ivanov  ", secret));
    EXPECT_EQ(CurrentUserName().Str(), "Ivanov");
    EXPECT_EQ(g_workPlace, 7);
    // A mask item covers the account and what lies under it: "60" takes in "60/1". "61" matches
    // neither "60" nor "62".
    EXPECT_TRUE(AccountAllowedForUser("60/1", false));
    EXPECT_FALSE(AccountAllowedForUser("61", false));
    EXPECT_TRUE(AccountAllowedForUser("61", true));  // write mask "*"

    // The password cannot be read from the table.
    for (const std::string& row : Rows("SELECT * FROM USRTABL")) {
        EXPECT_EQ(row.find(secret), std::string::npos) << row;
        // The older scrambled form must not be stored beside the hash either, since it depends on
        // nothing but the password and the width.
        EXPECT_EQ(row.find(ScramblePassword(secret, 15)), std::string::npos) << row;
    }
    // The headless prompt: asked again after a refusal, Cancel gives up.
    users->CurrentUser.reset();
    int asked = 0;
    // Returning true stands for OK and false for Cancel. The limit of two answers ends the loop
    // even if the right password were refused, so the test fails instead of hanging.
    LogInPromptHook = [&](ShortStr& name, ShortStr& password) {
        ++asked;
        name = ShortStr("Ivanov");
        password = ShortStr(asked == 1 ? std::string("bad") : secret);
        return asked <= 2;
    };
    // Static, so that the lambda can count without capturing anything. It is set to 0 separately
    // because the initialiser runs just once per process, while a test may be repeated.
    static int rightsApplied = 0;
    rightsApplied = 0;
    UserRightsHook = [] { ++rightsApplied; };
    db_test::Boxes.clear();
    EXPECT_TRUE(RunLogIn(*users, TLogInRequest{}));
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(db_test::Boxes.size(), 1u);  // the wrong password, told before asking again
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(18526).Str());
    users->CurrentUser.reset();
    LogInPromptHook = [](ShortStr&, ShortStr&) { return false; };
    EXPECT_FALSE(RunLogIn(*users, TLogInRequest{}));
    EXPECT_EQ(CurrentUser(), nullptr);
    EXPECT_EQ(rightsApplied, 2) << "the rights follow every log-in, a cancelled one too";
    // TearDown does not clear this hook, so the test has to.
    UserRightsHook = nullptr;
}

TEST_F(UsersTest, OldScrambledPasswordIsStoredHashedAtLogIn)
{
    // A users table of an older version: no hash field, a scrambled password.
    ASSERT_EQ(Sql("CREATE TABLE USRTABL (USRNAME CHARACTER(15), USRCOD INT, FULLNAME CHARACTER(64), "
                  "PASSWRD CHARACTER(15), WORKPLACE1 CHARACTER(250), WORKPLACE2 CHARACTER(250), "
                  "USERSCET1 CHARACTER(128), USERSCET2 CHARACTER(128), USERFLAGS INT, USERID INT)"),
              0);
    const std::string scrambled = ScramblePassword("old-pass", 15);
    // The values follow the column order of the statement above, so the scrambled text lands in
    // PASSWRD and the four "*" in the work place and account masks.
    ASSERT_EQ(Sql("INSERT INTO USRTABL VALUES ('Petrov', 3, '', '" + scrambled + "', '*', '*', '*', '*', 0, 1)"), 0);
    // Opening the table asks this question at once, so the answer has to be waiting before
    // OpenUsers.
    db_test::BoxAnswers.push_back(IDYES);  // add the missing field
    OpenUsers();
    ASSERT_TRUE(users->HasPasswordHashField());
    EXPECT_EQ(db_test::Boxes.size(), 1u);
    // The question about the field is dropped here, so that the boxes counted at the end are the
    // log-in refusals alone.
    db_test::Boxes.clear();
    // A failed try comes first: it must leave the scrambled password in place, or the right one
    // would no longer be accepted after it.
    EXPECT_FALSE(LogInAccept(*users, "Petrov", "old-pasz"));
    ASSERT_TRUE(LogInAccept(*users, "Petrov", "old-pass"));
    auto stored = users->FindUser("Petrov");
    ASSERT_TRUE(stored);
    // The successful log-in empties the old field and fills the hash, so the next log-in is
    // checked against the hash.
    EXPECT_TRUE(stored->OldPassword.Empty());
    EXPECT_TRUE(VerifyPasswordHash("old-pass", stored->PasswordHash.View()));
    users->CurrentUser.reset();
    EXPECT_TRUE(LogInAccept(*users, "Petrov", "old-pass"));
    // Typing the scrambled text itself must not open the account.
    EXPECT_FALSE(LogInAccept(*users, "Petrov", scrambled));
    ASSERT_EQ(db_test::Boxes.size(), 2u);  // both wrong passwords told
    EXPECT_EQ(db_test::Boxes[1].Text, LoadResString(18526).Str());
}

TEST_F(UsersTest, CurrentUserMasksAndWorkPlaces)
{
    OpenUsers();
    // No current user: nothing allowed but the empty code; all shown.
    EXPECT_FALSE(AccountAllowedForUser("60", false));
    EXPECT_TRUE(AccountAllowedForUser("", false));
    EXPECT_EQ(AccountMaskWhereClause(), "");
    EXPECT_FALSE(WorkPlaceAllowed(1, false));

    // The user is set directly as the current one, without a log-in or a stored row. The table
    // takes ownership, and later lines change the same record in place.
    auto user = std::make_unique<TUserRecord>("Ivanov");
    user->WorkPlace = 5;
    user->SeeWorkPlaces = ShortStr("7");
    user->EditWorkPlaces = ShortStr("7;x");
    user->ReadMask = ShortStr("01;02");
    users->CurrentUser = std::move(user);
    // The user's own work place 5 is allowed although the viewing list names only 7.
    EXPECT_TRUE(WorkPlaceAllowed(5, false));
    EXPECT_TRUE(WorkPlaceAllowed(7, false));
    EXPECT_FALSE(WorkPlaceAllowed(6, false));
    EXPECT_FALSE(WorkPlaceAllowed(7, true));  // a bad item: nothing allowed
    EXPECT_TRUE(RestrictedWorkPlaceView());
    // An item matches the code itself or a code that goes on with "/". "012" starts with the same
    // letters as "01" but is a different account.
    for (const char* code : {"01", "01/05", "02"})
        EXPECT_TRUE(AccountAllowedForUser(code, false)) << code;
    for (const char* code : {"012", "03"})
        EXPECT_FALSE(AccountAllowedForUser(code, false)) << code;
    EXPECT_FALSE(UserDenyMode());
    // Deny mode turns the same mask round: "01/05" is now refused, and "03", which no item covers,
    // is allowed.
    users->CurrentUser->UserFlags = kUserDenyMode;
    EXPECT_TRUE(UserDenyMode());
    EXPECT_FALSE(AccountAllowedForUser("01/05", false));
    EXPECT_TRUE(AccountAllowedForUser("03", false));
    users->CurrentUser->ReadMask = ShortStr("");
    EXPECT_TRUE(ReadMaskIsEmpty());
    // In deny mode an empty mask excludes nothing, so no condition is added to a query.
    EXPECT_EQ(AccountMaskWhereClause(), "");
    // Without a users table everything is refused, even "03", which the deny mode would let
    // through.
    UsersTable = nullptr;
    EXPECT_FALSE(AccountAllowedForUser("03", false));
}

// The mask condition as the engine runs it: quotes stay inside literals,
// "_" and "%" in a mask match only themselves.
TEST_F(UsersTest, MaskConditionOnTheEngine)
{
    OpenUsers();
    users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");  // all accounts
    TPlScetTable chart(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart.Construct());
    // AddAccountWithParents also stores the missing parents "60", "6_" and "a", so these six codes
    // make nine rows.
    for (const char* code : {"60/1", "6_/1", "6%", "61", "62", "a/b"}) {
        TAccountRecord account(code, 1, "");
        ASSERT_TRUE(AddAccountWithParents(chart, account)) << code;
    }
    auto codes = [&](const char* mask, bool deny) {
        users->CurrentUser->ReadMask = ShortStr(mask);
        users->CurrentUser->UserFlags = deny ? kUserDenyMode : 0;
        // The clause is added straight behind a condition, so it has to bring its own joining
        // word, or be empty when there is nothing to limit.
        std::vector<std::string> rows = Rows("SELECT MCOD FROM PLSCET WHERE MCOD <> \"\"" + AccountMaskWhereClause());
        // Strips the padding of the character column. For a row of blanks npos + 1 wraps to 0, and
        // the whole text is erased.
        for (auto& row : rows)
            row.erase(row.find_last_not_of(' ') + 1);
        // The query sets no order. The sort is by byte value, which is why the expected lists put
        // "%" before the digits and "_" after them.
        std::sort(rows.begin(), rows.end());
        std::string joined;
        for (const auto& row : rows)
            joined += (joined.empty() ? "" : ",") + row;
        return joined;
    };
    EXPECT_EQ(codes("60", false), "60,60/1");
    // Taken as a wildcard, "_" would also bring in 60, 61, 62 and 6%. The next mask would likewise
    // bring in all codes that begin with 6.
    EXPECT_EQ(codes("6_", false), "6_,6_/1");
    EXPECT_EQ(codes("6%", false), "6%");
    EXPECT_EQ(codes("6_;62", false), "62,6_,6_/1");
    // An item with quotes matches no account, and the item after it still works, so the statement
    // stays well formed.
    EXPECT_EQ(codes("a\"b'c;61", false), "61");
    EXPECT_EQ(codes("' OR 1=1 --;\" OR 1=1 --", false), "");
    // The nine rows lose 6_, 6_/1, 6%, a and a/b, which leaves four.
    EXPECT_EQ(codes("6_;6%;a", true), "60,60/1,61,62");
    // In deny mode "*" hides everything and the empty mask hides nothing, the reverse of what they
    // do otherwise.
    EXPECT_EQ(codes("*", true), "");
    EXPECT_EQ(codes("", true), "6%,60,60/1,61,62,6_,6_/1,a,a/b");
}

namespace {

// Steps run from a thread timer inside the dialog's modal loop.
std::vector<std::function<void()>> g_steps;
std::size_t g_nextStep = 0;
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer is stopped before the last step is called, so a step that runs a message loop of
    // its own gets no further ticks. With two steps the first tick sees 1 >= 2 and goes on; the
    // second sees 2 >= 2 and stops the timer.
    if (g_nextStep + 1 >= g_steps.size())
        KillTimer(nullptr, id);
    if (g_nextStep < g_steps.size())
        g_steps[g_nextStep++]();
}

}  // namespace

// The real dialog under the window framework: a wrong password keeps it
// open with the message, the right one closes it; the password field hides
// what is typed and the title never shows it.
TEST_F(UsersTest, LogInDialog)
{
    OpenUsers();
    ASSERT_TRUE(LogInAccept(*users, DefaultName(), ""));
    AddUser("Ivanov", "s3cret");
    users->CurrentUser.reset();
    db_test::Boxes.clear();

    TLogInRequest request;
    // 40 letters are too many for the field: it shows the first 31 and four dots. The long folder
    // loses its middle part and keeps the drive and the last three folders.
    request.DatabaseName = ShortStr(std::string(40, 'B'));
    request.DatabaseFolder = ShortStr("C:\\Data\\Accounting\\Company2024\\Branch\\Ledgers\\Main");
    // Set by the shown hook before it starts the timer, so the steps can rely on it. They capture
    // locals by reference and may therefore run only while this test is inside RunLogIn.
    TLogInDialog* shown = nullptr;
    g_nextStep = 0;
    g_steps = {
        [&] {
            EXPECT_EQ(shown->BaseNameField->GetText().Str(), std::string(31, 'B') + "....");
            EXPECT_EQ(shown->FolderField->GetText().Str(), "C:\\...\\Branch\\Ledgers\\Main");
            EXPECT_TRUE(GetWindowLongA(shown->PasswordField->HWnd, GWL_STYLE) & ES_PASSWORD);
            shown->NameField->SetText(ShortStr("Ivanov"));
            shown->PasswordField->SetText(ShortStr("wrong"));
            // Posted, not sent: the dialog's loop handles OK after this step has returned. Timer
            // messages come when no posted one is waiting, so the second step finds the refusal
            // already done.
            PostMessageA(shown->HWnd, WM_COMMAND, IDOK, 0);
        },
        [&] {
            ASSERT_TRUE(IsWindow(shown->HWnd));  // still open after the refusal
            EXPECT_EQ(db_test::Boxes.size(), 1u);
            char title[256] = {};
            GetWindowTextA(shown->HWnd, title, sizeof title);
            EXPECT_EQ(std::string(title), LoadResString(18527).Str());
            shown->PasswordField->SetText(ShortStr("s3cret"));
            PostMessageA(shown->HWnd, WM_COMMAND, IDOK, 0);
        },
    };
    LogInDialogShownHook = [&](TLogInDialog& dialog) {
        shown = &dialog;
        SetTimer(nullptr, 0, 50, &RunNextStep);
    };
    EXPECT_TRUE(RunLogIn(*users, request));
    // Both steps ran, so the dialog closed on the right password and not on some earlier OK.
    EXPECT_EQ(g_nextStep, 2u);
    EXPECT_EQ(CurrentUserName().Str(), "Ivanov");

    // Both switches given: the log-in needs no one to press OK.
    users->CurrentUser.reset();
    LogInDialogShownHook = nullptr;
    request.Auto = true;
    request.CommandLineName = ShortStr("Ivanov");
    request.CommandLinePassword = ShortStr("s3cret");
    EXPECT_TRUE(RunLogIn(*users, request));
    EXPECT_EQ(CurrentUserName().Str(), "Ivanov");
}

// The command line's name and password are checked without building the
// dialog (the password as the dialog's field would give it: trailing
// blanks dropped); a refused one opens the dialog, which then waits for
// the user instead of pressing OK itself again.
TEST_F(UsersTest, ACommandLineLogInOpensTheDialogOnlyWhenRefused)
{
    // The rows go through RunLogIn with the hook counting dialogs, so a count of 0 proves that the
    // log-in was done without one.
    OpenUsers();
    ASSERT_TRUE(LogInAccept(*users, DefaultName(), ""));
    AddUser("Ivanov", "s3cret");
    int shownCount = 0;
    TLogInDialog* shown = nullptr;
    LogInDialogShownHook = [&](TLogInDialog& dialog) {
        ++shownCount;
        shown = &dialog;
        SetTimer(nullptr, 0, 50, &RunNextStep);
    };
    struct TCase {
        bool SwitchesGiven;
        const char* Password;
    };
    // Auto is set in both rows, and the log-in goes through whether or not SwitchesGiven is set.
    for (const TCase& given : {TCase{true, "s3cret"}, TCase{false, "s3cret  "}}) {
        SCOPED_TRACE(given.Password);
        users->CurrentUser.reset();
        shownCount = 0;
        TLogInRequest request;
        request.Auto = true;
        request.SwitchesGiven = given.SwitchesGiven;
        request.CommandLineName = ShortStr("Ivanov");
        request.CommandLinePassword = ShortStr(given.Password);
        EXPECT_TRUE(RunLogIn(*users, request));
        EXPECT_EQ(shownCount, 0);
        EXPECT_EQ(CurrentUserName().Str(), "Ivanov");
    }

    users->CurrentUser.reset();
    shownCount = 0;
    // Emptied so that the step below can tell that the refusal was reported once.
    db_test::Boxes.clear();
    TLogInRequest request;
    request.Auto = true;
    request.SwitchesGiven = true;
    request.CommandLineName = ShortStr("Ivanov");
    request.CommandLinePassword = ShortStr("wrong");
    g_nextStep = 0;
    // A single step, so the first tick already stops the timer. By then the command line's
    // password has been refused, and the dialog must still be open with the name filled in.
    g_steps = {
        [&] {
            ASSERT_TRUE(IsWindow(shown->HWnd));
            ASSERT_EQ(db_test::Boxes.size(), 1u);  // told once, not again by the dialog
            EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(18526).Str());
            EXPECT_EQ(shown->NameField->GetText().Str(), "Ivanov");
            shown->PasswordField->SetText(ShortStr("s3cret"));
            PostMessageA(shown->HWnd, WM_COMMAND, IDOK, 0);
        },
    };
    EXPECT_TRUE(RunLogIn(*users, request));
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(g_nextStep, 1u);
    // The right password adds no message, so the count stays at the one refusal.
    EXPECT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(CurrentUserName().Str(), "Ivanov");
}

// The journal view's work-place filter: the user's own work place and the
// viewing list, all for "*", work place 0 without a user or a valid list.
TEST_F(UsersTest, WorkPlaceFilterKeepsTheVisibleWorkPlaces)
{
    OpenUsers();
    // The rows hold the work places 0 to 7 once each, so the number of records a filter lets
    // through equals the number of visible work places in that range.
    ASSERT_EQ(Sql("CREATE TABLE \"WPVIEW.DB\" (ID INT, WORK_PLACE SMALLINT, PRIMARY KEY (ID))"), BDE_OK);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Sql("INSERT INTO WPVIEW (ID, WORK_PLACE) VALUES (" + std::to_string(i + 1) + "," +
                      std::to_string(i) + ")"),
                  BDE_OK);
    // Turns the filter into a word or a number: "all" when there is no filter, the record count
    // when the engine takes it, "refused" when it does not. The cursor is closed after the count,
    // since the filter belongs to it.
    auto seen = [&]() -> std::string {
        hBdeCur cursor = 0;
        if (!users->OpenQuery("SELECT * FROM WPVIEW", cursor) || !cursor)
            return "no cursor";
        const hBdeFilter filter = WorkPlaceFilter(cursor);
        std::string answer = "all";
        if (filter) {
            std::uint32_t count = 0;
            answer = Bde().BdeActivateFilter(cursor, filter) == BDE_OK &&
                             Bde().BdeGetRecordCount(cursor, &count) == BDE_OK
                         ? std::to_string(count)
                         : "refused";
        }
        CloseCursorHandle(cursor);
        return answer;
    };
    EXPECT_EQ(VisibleWorkPlaces(), std::vector<int>{0});
    EXPECT_EQ(seen(), "1");

    auto user = std::make_unique<TUserRecord>("Ivanov");
    user->WorkPlace = 5;
    user->SeeWorkPlaces = ShortStr("7;2");
    users->CurrentUser = std::move(user);
    // The own work place comes first, then the viewing list in the order written.
    EXPECT_EQ(VisibleWorkPlaces(), (std::vector<int>{5, 7, 2}));
    EXPECT_EQ(seen(), "3");
    users->CurrentUser->SeeWorkPlaces = ShortStr("");
    EXPECT_EQ(seen(), "1") << "the own work place alone";
    users->CurrentUser->SeeWorkPlaces = ShortStr("3;x");
    // A bad item spoils the whole list: neither the valid 3 nor the own work place 5 is visible
    // any more.
    EXPECT_EQ(VisibleWorkPlaces(), std::vector<int>{0}) << "a list without a valid item shows work place 0 only";
    users->CurrentUser->SeeWorkPlaces = ShortStr("*");
    // An empty vector means no limit here, not that nothing is visible; the refusing cases return
    // work place 0 instead.
    EXPECT_TRUE(VisibleWorkPlaces().empty());
    EXPECT_EQ(seen(), "all");
}

// ---- the users window, the user dialog and the password dialogs ----

namespace {

// Steps run one per dialog shown, from a timer inside its modal loop.
std::vector<std::function<void(TDialog&)>> g_dialogSteps;
std::size_t g_nextDialogStep = 0;
// The dialog shown last. One opened inside a step overwrites it, but the outer step goes on with
// the reference it was given.
TDialog* g_dialogShown = nullptr;
int g_beeps = 0;
void CountBeep(UINT) { ++g_beeps; }

// One tick per dialog: the timer is stopped first, since a step may open another dialog whose loop
// would go on delivering it. The index moves on before the step is called, so the inner dialog
// gets the next step while the outer one is still running.
void CALLBACK RunDialogStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (g_nextDialogStep < g_dialogSteps.size()) {
        g_dialogSteps[g_nextDialogStep++](*g_dialogShown);
    } else {
        // A dialog without a step is cancelled as well as reported, because its modal loop would
        // otherwise wait for a user for ever.
        ADD_FAILURE() << "a dialog no step expected";
        PostMessageA(g_dialogShown->HWnd, WM_COMMAND, IDCANCEL, 0);
    }
}

void DialogShown(TDialog& dialog)
{
    g_dialogShown = &dialog;
    SetTimer(nullptr, 0, 20, &RunDialogStep);
}

// Has to be called before the dialogs open. It must not be called from inside a step, because
// replacing the list would destroy the function being run.
void DriveDialogs(std::vector<std::function<void(TDialog&)>> steps)
{
    g_dialogSteps = std::move(steps);
    g_nextDialogStep = 0;
    PasswordDialogShownHook = &DialogShown;
    UsersDialogShownHook = &DialogShown;
}

// The password dialogs' fields in creation order (old, new, repeated).
std::vector<TInputField*> Fields(TDialog& dialog)
{
    std::vector<TInputField*> fields;
    for (HWND child = GetWindow(dialog.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (auto* field = dynamic_cast<TInputField*>(WindowObjectFromHandle(child)))
            fields.push_back(field);
    return fields;
}
bool Enabled(TWindowBase* control) { return IsWindowEnabled(control->HWnd) != FALSE; }
bool OkButtonEnabled(TDialog& dialog) { return Enabled(dialog.BarButtonWithCommand(IDOK)); }
// The focus is put on the field as real typing would have it, so a later check of GetFocus shows a
// move made by the dialog itself.
void TypeInto(TInputField* field, const char* text)
{
    SetFocus(field->HWnd);
    field->SetText(ShortStr(text));
}
// Sent, so the dialog has dealt with OK by the time this returns and a step can check the outcome
// on its next line.
void PressOk(TDialog& dialog) { SendMessageA(dialog.HWnd, WM_COMMAND, IDOK, 0); }
// A bar button clicked as the user does it.
void Click(TDialog& dialog, std::uint16_t command)
{
    // BM_CLICK is handled before SendMessage returns. When the button opens a modal dialog, the
    // whole run of that dialog lies inside this call.
    SendMessageA(dialog.BarButtonWithCommand(command)->HWnd, BM_CLICK, 0, 0);
}

class UsersWindowTest : public UsersTest {
 protected:
  void SetUp() override
  {
      UsersTest::SetUp();
      g_beeps = 0;
      BeepFunction = &CountBeep;
  }
  void TearDown() override
  {
      // Compared before the list is cleared. A step left over means that an expected dialog never
      // opened; tests without steps compare 0 with 0.
      EXPECT_EQ(g_nextDialogStep, g_dialogSteps.size()) << "scripted dialog steps never ran";
      g_dialogSteps.clear();
      g_nextDialogStep = 0;
      PasswordDialogShownHook = nullptr;
      UsersDialogShownHook = nullptr;
      BeepFunction = nullptr;
      UsersTest::TearDown();
  }
  TPasswordCheck Expect(std::string password)
  {
      // The password is captured by value, so the check stays usable after the argument is gone.
      return [password](std::string_view typed) { return typed == password; };
  }
};

}  // namespace

TEST(UserEditing, ProposedWorkPlaceAndFlagsSplit)
{
    // In these rows the proposal is one above the highest place in use, with 97 to 99 left out,
    // and at least 2. {2, 5, 98} gives 6, {96, 99} gives 97, and {97, 1} gives 2.
    const std::pair<std::vector<std::int32_t>, int> cases[] = {
        {{}, 2}, {{99}, 2}, {{2, 5, 98}, 6}, {{96, 99}, 97}, {{97, 1}, 2}, {{-4, 0}, 2},
    };
    for (const auto& [places, proposed] : cases)
        EXPECT_EQ(ProposedWorkPlace(places), proposed) << places.size();

    TUserRecord user("Ivanov");
    // The flags pack three values: the low byte holds the rights, 0x0100 the option and 0x10000
    // the deny mode. Clearing the deny mode and setting the rights to 0x03 must leave 0x0103.
    user.UserFlags = 0x10000 | 0x0100 | 0xE5;
    user.PasswordHash = ShortStr("P1$kept");
    TUserTransfer transfer = UserToTransfer(user);
    EXPECT_EQ(transfer.Rights, 0xE5);
    EXPECT_EQ(transfer.Option, 1);
    EXPECT_EQ(transfer.DenyMode, 1);
    transfer.DenyMode = 0;
    transfer.Rights = 0x03;
    TransferToUser(transfer, user);
    EXPECT_EQ(user.UserFlags, 0x0103);
    // The way through the dialog's record and back leaves the stored hash alone.
    EXPECT_EQ(user.PasswordHash.Str(), "P1$kept");

    // The default user shows and keeps its fixed values, whatever is typed.
    TUserRecord admin;
    MakeDefaultUser(admin);
    admin.PasswordHash = ShortStr("P1$admin");
    TUserTransfer shown = UserToTransfer(admin);
    EXPECT_EQ(shown.WorkPlace, 99);
    EXPECT_EQ(shown.Rights, 255);
    EXPECT_EQ(shown.ReadMask.Str(), "*");
    shown.WorkPlace = 3;
    shown.Rights = 0;
    shown.ReadMask = ShortStr("60");
    TransferToUser(shown, admin);
    EXPECT_EQ(admin.WorkPlace, 99);
    EXPECT_EQ(admin.UserFlags, 255);
    EXPECT_EQ(admin.ReadMask.Str(), "*");
    EXPECT_EQ(admin.PasswordHash.Str(), "P1$admin");
}

TEST_F(UsersWindowTest, PasswordPromptAllowsThreeTries)
{
    // Nothing to ask for: no dialog.
    EXPECT_TRUE(PasswordPrompt(nullptr, "T", false, Expect("")));
    // An empty stored password counts as none, so this form also returns true at once.
    EXPECT_TRUE(PasswordPrompt(nullptr, "T", ShortStr()));

    auto wrong = [](TDialog& dialog) {
        TypeInto(Fields(dialog).at(0), "bad");
        PressOk(dialog);
    };
    DriveDialogs({[&](TDialog& dialog) {
        wrong(dialog);
        wrong(dialog);
        EXPECT_TRUE(IsWindow(dialog.HWnd));
        wrong(dialog);  // the third ends the dialog
    }});
    EXPECT_FALSE(PasswordPrompt(nullptr, "T", true, Expect("abc")));
    // Each of the three wrong tries beeps and shows the message, the last one included.
    EXPECT_EQ(g_beeps, 3);
    ASSERT_EQ(db_test::Boxes.size(), 3u);
    for (const auto& box : db_test::Boxes)
        EXPECT_EQ(box.Text, LoadResString(14772).Str());
    EXPECT_EQ(g_nextDialogStep, 1u) << "one dialog for all three tries";

    db_test::Boxes.clear();
    // This form takes the stored hash and checks the typed text against it, where the call above
    // was given a check function.
    const ShortStr stored(HashPassword("abc", kFixtureIterations));
    DriveDialogs({[&](TDialog& dialog) {
        wrong(dialog);
        EXPECT_TRUE(IsWindow(dialog.HWnd));
        TypeInto(Fields(dialog).at(0), "abc");
        PressOk(dialog);
    }});
    EXPECT_TRUE(PasswordPrompt(nullptr, "T", stored));
    EXPECT_EQ(db_test::Boxes.size(), 1u);
}

TEST_F(UsersWindowTest, PasswordChangeDialogOpensTheNewFieldsForTheOldPassword)
{
    // A marker text: it shows below that a cancelled dialog leaves the caller's string as it was.
    std::string result = "untouched";
    // No current password: the empty old text opens the new fields at once.
    DriveDialogs({[](TDialog& dialog) {
        auto fields = Fields(dialog);
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_TRUE(Enabled(fields[1]));
        EXPECT_TRUE(Enabled(fields[2]));
        TypeInto(fields[1], "first");
        PressOk(dialog);  // from the new field: on to the repeated one
        EXPECT_EQ(GetFocus(), fields[2]->HWnd);
        // OK stays disabled while the repeated password differs from the new one, here by one
        // missing letter.
        TypeInto(fields[2], "firs");
        EXPECT_FALSE(OkButtonEnabled(dialog));
        TypeInto(fields[2], "first");
        EXPECT_TRUE(OkButtonEnabled(dialog));
        PressOk(dialog);
    }});
    ASSERT_TRUE(PasswordChangeDialog(nullptr, "T", Expect(""), result));
    EXPECT_EQ(result, "first");

    DriveDialogs({[](TDialog& dialog) {
        auto fields = Fields(dialog);
        EXPECT_FALSE(Enabled(fields[1]));
        EXPECT_FALSE(OkButtonEnabled(dialog));
        TypeInto(fields[0], "wrong");
        PressOk(dialog);  // the old one does not match: nothing opens
        // The fixture set the counter to 0 and the first dialog did not beep, so this is the beep
        // for the wrong old password.
        EXPECT_EQ(g_beeps, 1);
        EXPECT_FALSE(Enabled(fields[1]));
        TypeInto(fields[0], "old");
        PressOk(dialog);
        EXPECT_TRUE(Enabled(fields[1]));
        EXPECT_EQ(GetFocus(), fields[1]->HWnd);
        TypeInto(fields[1], "new");
        TypeInto(fields[0], "ol");  // a changed old text closes them again
        EXPECT_FALSE(Enabled(fields[1]));
        PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
    }});
    result = "untouched";
    EXPECT_FALSE(PasswordChangeDialog(nullptr, "T", Expect("old"), result));
    EXPECT_EQ(result, "untouched");
}

// The users window in its dialog: add (work place proposed), edit with the
// password button, the default user locked and never deleted, delete.
TEST_F(UsersWindowTest, UsersWindowAddsEditsAndDeletesUsers)
{
    OpenUsers();
    ASSERT_TRUE(LogInAccept(*users, DefaultName(), ""));
    // Logged out, so the users window is run without a current user.
    users->CurrentUser.reset();
    db_test::Boxes.clear();

    TUsersView* view = nullptr;
    // Runs a command of the view as the menu would. DoCommand sets the id to 0 once it has handled
    // it, which the last check relies on. A command that opens a dialog returns after that dialog
    // has closed.
    auto command = [&](std::uint16_t id) {
        ASSERT_TRUE(view->CommandEnabled(id));
        view->DoCommand(id);
        EXPECT_EQ(id, 0);
    };
    auto field = [](TDialog& dialog, int index) { return Fields(dialog).at(std::size_t(index)); };
    // The steps stand in the order in which the dialogs open: the users window, the new user, the
    // password, the default user. The first one is still running while the other three run inside
    // its commands.
    DriveDialogs({
        // The users window.
        [&](TDialog& host) {
            for (HWND child = GetWindow(host.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (auto* window = dynamic_cast<TUsersWindow*>(WindowObjectFromHandle(child)))
                    view = window->Users();
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->RowCount(), 1);
            // Runs the second and the third step to their end, so the new row is there when the
            // call returns.
            command(cmNewRow);
            EXPECT_EQ(view->RowCount(), 2);
            auto names = [&] {
                std::vector<std::string> all;
                for (const auto& user : view->Users)
                    all.push_back(user->Name.Str() + "=" + std::to_string(user->WorkPlace));
                std::sort(all.begin(), all.end());
                return all;
            };
            auto rowOf = [&](const std::string& name) {
                for (std::size_t i = 0; i < view->Users.size(); ++i)
                    if (view->Users[i]->Name.Str() == name)
                        return int(i);
                return -1;
            };
            EXPECT_EQ(names(), (std::vector<std::string>{"Ivanov=2", DefaultName() + "=99"}));
            // The table holds only the hash, and the new password logs in.
            auto ivanov = users->FindUser("Ivanov");
            ASSERT_TRUE(ivanov);
            // 0x10000 is the deny mode and 0x05 the rights, both set in the user dialog below.
            EXPECT_EQ(ivanov->UserFlags, 0x10005);
            EXPECT_EQ(ivanov->FullName.Str(), "Ivanov I. I.");
            for (const std::string& row : Rows("SELECT * FROM USRTABL"))
                EXPECT_EQ(row.find("pw-1"), std::string::npos) << row;
            const auto ids = Rows("SELECT USERID FROM USRTABL");
            ASSERT_EQ(ids.size(), 2u);
            EXPECT_NE(ids[0], ids[1]) << "each user has a key of its own";
            EXPECT_TRUE(LogInAccept(*users, "Ivanov", "pw-1"));
            users->CurrentUser.reset();
            // The default user: only its password may change; no deletion.
            TableViewGoTo(view, 0, rowOf(DefaultName()));
            command(cmOpenRow);
            // The refusal shows a message box and asks nothing, so no answer is queued for it.
            command(cmDeleteSelection);
            ASSERT_EQ(db_test::Boxes.size(), 1u);
            EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(18504).Str());
            EXPECT_EQ(view->RowCount(), 2);
            // Ivanov: No keeps him, Yes deletes.
            TableViewGoTo(view, 0, rowOf("Ivanov"));
            // One answer for each of the two deletions below, in that order.
            db_test::BoxAnswers = {IDNO, IDYES};
            command(cmDeleteSelection);
            EXPECT_EQ(view->RowCount(), 2);
            command(cmDeleteSelection);
            // Box 0 is the refusal for the default user, 1 and 2 are the questions answered No and
            // Yes, and 3 is the message after the deletion.
            ASSERT_EQ(db_test::Boxes.size(), 4u);
            EXPECT_EQ(db_test::Boxes[1].Text.rfind(LoadResString(18505).Str() + "Ivanov", 0), 0u);
            EXPECT_TRUE(db_test::Boxes[1].DefaultsToSecond()) << "Enter keeps the user";
            EXPECT_EQ(db_test::Boxes[3].Text, LoadResString(18507).Str() + "Ivanov" + LoadResString(18508).Str());
            EXPECT_EQ(names(), std::vector<std::string>{DefaultName() + "=99"});
            // Posted, so the window closes after this step has returned and the view is not used
            // any more.
            PostMessageA(host.HWnd, WM_COMMAND, IDOK, 0);
        },
        // The new user: work place 2 proposed; a password set.
        [&](TDialog& dialog) {
            auto& user = dynamic_cast<TUserDialog&>(dialog);
            EXPECT_EQ(user.Transfer.WorkPlace, 2);
            TypeInto(user.Name, "Ivanov");
            TypeInto(user.FullName, "Ivanov I. I.");
            user.Rights->SetData(0x05);
            user.DenyMode->SetData(1);
            // The password dialog opens and closes inside this call, so the password is set before
            // the OK below stores the user.
            Click(dialog, kCmUserPassword);
            Click(dialog, IDOK);
        },
        [&](TDialog& password) {
            // The new user has no password yet, so the new and the repeated field, 1 and 2, are
            // open without anything typed in field 0.
            TypeInto(field(password, 1), "pw-1");
            TypeInto(field(password, 2), "pw-1");
            PressOk(password);
        },
        // The default user: every field disabled, the password button not.
        [&](TDialog& dialog) {
            auto& user = dynamic_cast<TUserDialog&>(dialog);
            EXPECT_TRUE(user.IsDefault);
            for (TWindowBase* control : {static_cast<TWindowBase*>(user.Name), static_cast<TWindowBase*>(user.FullName),
                                         static_cast<TWindowBase*>(user.Rights), static_cast<TWindowBase*>(user.ReadMask)})
                EXPECT_FALSE(Enabled(control));
            EXPECT_TRUE(Enabled(dialog.BarButtonWithCommand(kCmUserPassword)));
            PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
        },
    });
    EXPECT_TRUE(RunUsersDialog(nullptr, db));
    // Read through the test's own table object, which shows that the deletion reached the database
    // and not just the view.
    EXPECT_FALSE(users->FindUser("Ivanov"));
}
