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

std::string Hex(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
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

std::int32_t g_nextId = 1;
std::int32_t NextId(const ShortStr&, std::int32_t count)
{
    const std::int32_t id = g_nextId;
    g_nextId += count;
    return id;
}
bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }
int g_workPlace = -1;
std::string g_iniName;
void TestIniName(ShortStr& name) { name = ShortStr(g_iniName); }
void TakeWorkPlace(std::uint8_t workPlace) { g_workPlace = workPlace; }

class UsersTest : public db_test::DbTest {
 protected:
  void SetUp() override
  {
      DbTest::SetUp();
      g_nextId = 1;
      g_workPlace = -1;
      TableIdServices = TTableIdServices{};
      TableIdServices.AllocateEventId = &NextId;
      TableIdServices.SaveEventResult = &KeepResult;
      LogInWorkPlaceHook = &TakeWorkPlace;
      g_iniName = folder + "\\LVW.INI";
      savedIni = AppIniNameQuery;
      AppIniNameQuery = &TestIniName;
  }
  void TearDown() override
  {
      UsersTable = nullptr;
      users.reset();
      LogInWorkPlaceHook = nullptr;
      LogInPromptHook = nullptr;
      LogInDialogShownHook = nullptr;
      AppIniNameQuery = savedIni;
      DbTest::TearDown();
  }
  void OpenUsers()
  {
      users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(users->Construct());
      UsersTable = users.get();
  }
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
    EXPECT_EQ(Hex(Sha256(std::string(1000, 'a'))),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    // RFC 7914's PBKDF2-HMAC-SHA-256 vector (first block).
    EXPECT_EQ(Hex(Pbkdf2Sha256("passwd", "salt", 1)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");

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
    EXPECT_EQ(HashPassword(""), "");
    EXPECT_TRUE(VerifyPasswordHash("", ""));
    EXPECT_FALSE(VerifyPasswordHash("x", ""));
    // Damaged stored forms match nothing (and never crash).
    std::string damaged = first;
    damaged.back() = damaged.back() == '0' ? '1' : '0';
    for (const std::string& bad : {damaged, first.substr(0, first.size() - 2), std::string("P1$0$00$00"),
                                   std::string("P1$$$"), std::string("$$$$"), std::string("P2") + first.substr(2),
                                   std::string("P1$99999999$00$") + std::string(64, '0')})
        EXPECT_FALSE(VerifyPasswordHash(secret, bad)) << bad;

    // The older scrambled form is not the password, and is recognised.
    const std::string old = ScramblePassword("abc123", 15);
    EXPECT_NE(old, "abc123");
    EXPECT_TRUE(VerifyScrambledPassword("abc123", old + "   ", 15));
    EXPECT_FALSE(VerifyScrambledPassword("abc124", old, 15));
    EXPECT_EQ(ScramblePassword("", 15), "");
}

TEST(UsersPassword, NewHashesAreSlowAndStoredCountsAreCapped)
{
    const std::string stored = HashPassword("x");
    ASSERT_EQ(stored.rfind("P1$", 0), 0u) << stored;
    EXPECT_GE(std::stoul(stored.substr(3)), 600000ul) << stored;
    // A crafted row asking for more rounds than any hash of ours is refused,
    // even holding the right hash, before the rounds are run.
    const std::string salt = "0123456789abcdef";
    const std::uint32_t crafted = 1000001;
    const std::string row = "P1$" + std::to_string(crafted) + "$" + Hex(salt) + "$" + Hex(Pbkdf2Sha256("x", salt, crafted));
    EXPECT_FALSE(VerifyPasswordHash("x", row));
}

TEST_F(UsersTest, FirstLogInStoresTheDefaultUser)
{
    OpenUsers();
    EXPECT_FALSE(LogInAccept(*users, "   ", ""));
    EXPECT_EQ(users->GetRecordCount(), 0u);
    ASSERT_TRUE(LogInAccept(*users, DefaultName(), ""));
    EXPECT_EQ(users->GetRecordCount(), 1u);
    ASSERT_NE(CurrentUser(), nullptr);
    EXPECT_EQ(CurrentUser()->UserFlags, 255);
    EXPECT_EQ(g_workPlace, 99);
    EXPECT_TRUE(AccountAllowedForUser("60/1", true));
    EXPECT_EQ(AppIniReadString(ShortStr("NET"), ShortStr("LastLoginName"), ShortStr()).Str(), DefaultName());
    TLogInRequest request;
    EXPECT_EQ(InitialLogInName(request).Str(), DefaultName());
    request.Auto = true;
    request.CommandLineName = ShortStr("Petrov");
    EXPECT_EQ(InitialLogInName(request).Str(), "Petrov");
}

TEST_F(UsersTest, LogInWithAPassword)
{
    OpenUsers();
    ASSERT_TRUE(LogInAccept(*users, DefaultName(), ""));
    const std::string secret = Utf8ToAnsi("пароль'\"7");
    AddUser("Ivanov", secret.c_str(), "60;62");
    users->CurrentUser.reset();

    db_test::Boxes.clear();
    EXPECT_FALSE(LogInAccept(*users, "Sidorov", secret));
    EXPECT_FALSE(LogInAccept(*users, "Ivanov", "wrong"));
    EXPECT_FALSE(LogInAccept(*users, "Ivanov", ""));
    ASSERT_EQ(db_test::Boxes.size(), 3u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(18525).Str());
    EXPECT_EQ(db_test::Boxes[1].Text, LoadResString(18526).Str());
    for (const auto& box : db_test::Boxes)
        EXPECT_EQ(box.Text.find("wrong"), std::string::npos);
    EXPECT_EQ(CurrentUser(), nullptr);

    ASSERT_TRUE(LogInAccept(*users, "Ivanov  ", secret));
    EXPECT_EQ(CurrentUserName().Str(), "Ivanov");
    EXPECT_EQ(g_workPlace, 7);
    EXPECT_TRUE(AccountAllowedForUser("60/1", false));
    EXPECT_FALSE(AccountAllowedForUser("61", false));
    EXPECT_TRUE(AccountAllowedForUser("61", true));  // write mask "*"

    // The password cannot be read from the table.
    for (const std::string& row : Rows("SELECT * FROM USRTABL")) {
        EXPECT_EQ(row.find(secret), std::string::npos) << row;
        EXPECT_EQ(row.find(ScramblePassword(secret, 15)), std::string::npos) << row;
    }
    // The headless prompt: asked again after a refusal, Cancel gives up.
    users->CurrentUser.reset();
    int asked = 0;
    LogInPromptHook = [&](ShortStr& name, ShortStr& password) {
        ++asked;
        name = ShortStr("Ivanov");
        password = ShortStr(asked == 1 ? std::string("bad") : secret);
        return asked <= 2;
    };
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
    ASSERT_EQ(Sql("INSERT INTO USRTABL VALUES ('Petrov', 3, '', '" + scrambled + "', '*', '*', '*', '*', 0, 1)"), 0);
    db_test::BoxAnswers.push_back(IDYES);  // add the missing field
    OpenUsers();
    ASSERT_TRUE(users->HasPasswordHashField());
    EXPECT_EQ(db_test::Boxes.size(), 1u);
    db_test::Boxes.clear();
    EXPECT_FALSE(LogInAccept(*users, "Petrov", "old-pasz"));
    ASSERT_TRUE(LogInAccept(*users, "Petrov", "old-pass"));
    auto stored = users->FindUser("Petrov");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->OldPassword.Empty());
    EXPECT_TRUE(VerifyPasswordHash("old-pass", stored->PasswordHash.View()));
    users->CurrentUser.reset();
    EXPECT_TRUE(LogInAccept(*users, "Petrov", "old-pass"));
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

    auto user = std::make_unique<TUserRecord>("Ivanov");
    user->WorkPlace = 5;
    user->SeeWorkPlaces = ShortStr("7");
    user->EditWorkPlaces = ShortStr("7;x");
    user->ReadMask = ShortStr("01;02");
    users->CurrentUser = std::move(user);
    EXPECT_TRUE(WorkPlaceAllowed(5, false));
    EXPECT_TRUE(WorkPlaceAllowed(7, false));
    EXPECT_FALSE(WorkPlaceAllowed(6, false));
    EXPECT_FALSE(WorkPlaceAllowed(7, true));  // a bad item: nothing allowed
    EXPECT_TRUE(RestrictedWorkPlaceView());
    for (const char* code : {"01", "01/05", "02"})
        EXPECT_TRUE(AccountAllowedForUser(code, false)) << code;
    for (const char* code : {"012", "03"})
        EXPECT_FALSE(AccountAllowedForUser(code, false)) << code;
    EXPECT_FALSE(UserDenyMode());
    users->CurrentUser->UserFlags = kUserDenyMode;
    EXPECT_TRUE(UserDenyMode());
    EXPECT_FALSE(AccountAllowedForUser("01/05", false));
    EXPECT_TRUE(AccountAllowedForUser("03", false));
    users->CurrentUser->ReadMask = ShortStr("");
    EXPECT_TRUE(ReadMaskIsEmpty());
    EXPECT_EQ(AccountMaskWhereClause(), "");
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
    for (const char* code : {"60/1", "6_/1", "6%", "61", "62", "a/b"}) {
        TAccountRecord account(code, 1, "");
        ASSERT_TRUE(AddAccountWithParents(chart, account)) << code;
    }
    auto codes = [&](const char* mask, bool deny) {
        users->CurrentUser->ReadMask = ShortStr(mask);
        users->CurrentUser->UserFlags = deny ? kUserDenyMode : 0;
        std::vector<std::string> rows = Rows("SELECT MCOD FROM PLSCET WHERE MCOD <> \"\"" + AccountMaskWhereClause());
        for (auto& row : rows)
            row.erase(row.find_last_not_of(' ') + 1);
        std::sort(rows.begin(), rows.end());
        std::string joined;
        for (const auto& row : rows)
            joined += (joined.empty() ? "" : ",") + row;
        return joined;
    };
    EXPECT_EQ(codes("60", false), "60,60/1");
    EXPECT_EQ(codes("6_", false), "6_,6_/1");
    EXPECT_EQ(codes("6%", false), "6%");
    EXPECT_EQ(codes("6_;62", false), "62,6_,6_/1");
    EXPECT_EQ(codes("a\"b'c;61", false), "61");
    EXPECT_EQ(codes("' OR 1=1 --;\" OR 1=1 --", false), "");
    EXPECT_EQ(codes("6_;6%;a", true), "60,60/1,61,62");
    EXPECT_EQ(codes("*", true), "");
    EXPECT_EQ(codes("", true), "6%,60,60/1,61,62,6_,6_/1,a,a/b");
}

namespace {

// Steps run from a thread timer inside the dialog's modal loop.
std::vector<std::function<void()>> g_steps;
std::size_t g_nextStep = 0;
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR id, DWORD)
{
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
    request.DatabaseName = ShortStr(std::string(40, 'B'));
    request.DatabaseFolder = ShortStr("C:\\Data\\Accounting\\Company2024\\Branch\\Ledgers\\Main");
    TLogInDialog* shown = nullptr;
    g_nextStep = 0;
    g_steps = {
        [&] {
            EXPECT_EQ(shown->BaseNameField->GetText().Str(), std::string(31, 'B') + "....");
            EXPECT_EQ(shown->FolderField->GetText().Str(), "C:\\...\\Branch\\Ledgers\\Main");
            EXPECT_TRUE(GetWindowLongA(shown->PasswordField->HWnd, GWL_STYLE) & ES_PASSWORD);
            shown->NameField->SetText(ShortStr("Ivanov"));
            shown->PasswordField->SetText(ShortStr("wrong"));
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
    EXPECT_EQ(g_nextStep, 2u);
    EXPECT_EQ(CurrentUserName().Str(), "Ivanov");

    // Both switches given: the dialog presses OK itself.
    users->CurrentUser.reset();
    LogInDialogShownHook = nullptr;
    request.Auto = true;
    request.CommandLineName = ShortStr("Ivanov");
    request.CommandLinePassword = ShortStr("s3cret");
    EXPECT_TRUE(RunLogIn(*users, request));
    EXPECT_EQ(CurrentUserName().Str(), "Ivanov");
}

// The journal view's work-place filter: the user's own work place and the
// viewing list, all for "*", work place 0 without a user or a valid list.
TEST_F(UsersTest, WorkPlaceFilterKeepsTheVisibleWorkPlaces)
{
    OpenUsers();
    ASSERT_EQ(Sql("CREATE TABLE \"WPVIEW.DB\" (ID INT, WORK_PLACE SMALLINT, PRIMARY KEY (ID))"), BDE_OK);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Sql("INSERT INTO WPVIEW (ID, WORK_PLACE) VALUES (" + std::to_string(i + 1) + "," +
                      std::to_string(i) + ")"),
                  BDE_OK);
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
    EXPECT_EQ(VisibleWorkPlaces(), (std::vector<int>{5, 7, 2}));
    EXPECT_EQ(seen(), "3");
    users->CurrentUser->SeeWorkPlaces = ShortStr("");
    EXPECT_EQ(seen(), "1") << "the own work place alone";
    users->CurrentUser->SeeWorkPlaces = ShortStr("3;x");
    EXPECT_EQ(VisibleWorkPlaces(), std::vector<int>{0}) << "a list without a valid item shows work place 0 only";
    users->CurrentUser->SeeWorkPlaces = ShortStr("*");
    EXPECT_TRUE(VisibleWorkPlaces().empty());
    EXPECT_EQ(seen(), "all");
}
