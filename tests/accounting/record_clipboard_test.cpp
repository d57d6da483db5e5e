// The record clipboard formats under Wine's clipboard: their byte layout,
// round trips, and hostile contents (cut counts, cut data, mutated bytes,
// bad signatures and types) that must paste nothing past the fault.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/record_clipboard.h"
#include "accounting/transaction_records.h"
#include "accounting/typed_value.h"
#include "core/message_box.h"
#include "core/res_text.h"

namespace {

// Texts of the message boxes shown in the current test. RecordBox fills it and SetUp clears it, so
// a test can tell content that was dropped silently from content that raised a message.
std::vector<std::string> g_boxes;
// Stands in for the real message box: it keeps the text and answers OK at once, so no test waits
// for a user.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text);
    return IDOK;
}

// Owner window of the clipboard. SetUp creates it and MainWindow hands it to the message box
// services, so it must live as long as they are installed.
HWND g_window = nullptr;
HWND MainWindow() { return g_window; }

// Streams are released through DisposeObject, not delete. The tests keep each writer in its own
// block, because its content is read back only after the stream has been disposed of.
struct RecordStreamDeleter {
    void operator()(TClipboardStream* stream) const { DisposeObject(stream); }
};
using RecordStreamPtr = std::unique_ptr<TRecordClipboardStream, RecordStreamDeleter>;
using ClipboardStreamPtr = std::unique_ptr<TClipboardStream, RecordStreamDeleter>;

    // The raw content of a format, empty when it is not offered.
std::string RawContent(UINT format)
    {
        ClipboardStreamPtr in(TClipboardStream::Init(nullptr, format, ClipboardRead, false));
        if (!in)
            return {};
        // The length is passed on as 16 bits, so the contents read here have to stay below 65536
        // bytes.
        std::string bytes(static_cast<size_t>(in->Size()), '\0');
        in->Read(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
        return bytes;
    }
    // Puts the bytes on the clipboard as the format (as another program could).
void PutRaw(UINT format, const std::string& bytes)
    {
        // A plain stream adds no record count or end bytes of its own, so damaged contents arrive
        // exactly as built. A failed assertion here leaves only this helper, not the test that
        // called it.
        ClipboardStreamPtr out(TClipboardStream::Init(nullptr, format, ClipboardWrite, true));
        ASSERT_TRUE(out);
        out->Write(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    }


// Swaps the program's message box hooks for the recording ones and starts each test with a
// clipboard that holds nothing. The clipboard is shared by the whole session, so without this a
// format left by one test would be offered to the next.
class RecordClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        // A message-only window is enough to own the clipboard and never appears on screen.
        g_window = CreateWindowA("STATIC", "clipboard owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(g_window, nullptr);
        // Both hooks are saved before they are replaced; TearDown depends on these copies.
        savedServices = BoxWindows;
        savedBox = BoxFunction;
        BoxWindows.MainWindowHandle = &MainWindow;
        BoxFunction = &RecordBox;
        g_boxes.clear();
        // The tests take their format numbers from RecordClipboardFormats, so registration has to
        // come before any of them opens a stream.
        RegisterRecordClipboardFormats();
        // Start from an empty clipboard so that no format lingers between tests.
        ASSERT_TRUE(OpenClipboardRetry(g_window));
        // Emptying works only while the clipboard is open, and it is closed again at once so that
        // the streams can open it themselves.
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override
    {
        // The hooks go back before the window is destroyed, so no box can be given a dead owner.
        BoxWindows = savedServices;
        BoxFunction = savedBox;
        DestroyWindow(g_window);
        g_window = nullptr;
    }

    BoxWindowServices savedServices;
    MessageBoxFunction savedBox = nullptr;
};

// A transaction with what a copy could lose: Cyrillic text, a document number, a negative sum and
// a zero quantity. The id 77 is there to show that it does not travel with the copy.
std::unique_ptr<TTransactionRecord> TwoPostings()
{
    auto t = std::make_unique<TTransactionRecord>(DayNumber(40000));
    t->Comment = "Поступление";
    TransactionSetDocument(*t, "ПКО-1234567890-17");
    AddPosting(*t, "50", "62/1", 15050, 3);
    AddPosting(*t, "51", "50", -7, 0);
    SetRecordId(*t, 77);
    return t;
}

using Accounts = std::vector<std::unique_ptr<TAccountRecord>>;

// Writes the accounts through the record stream, lets the inner block dispose of it, and returns
// the bytes as a plain stream sees them, with the count in front and the end bytes behind.
std::string AccountsContent(const Accounts& accounts)
{
    {
        RecordStreamPtr out(TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Accounts, ClipboardWrite));
        EXPECT_TRUE(out);
        for (const auto& account : accounts)
            EXPECT_TRUE(out->PutRecord(account.get()));
    }
    return RawContent(RecordClipboardFormats.Accounts);
}

// Three different shapes: an account with quantities, whose unit and price must survive; one
// without quantities, whose unit and price are set but must be lost; and one with an empty name.
Accounts SampleAccounts()
{
    Accounts accounts;
    accounts.push_back(std::make_unique<TAccountRecord>("41/2", kAccountQuantities | 1, "Товары на складе"));
    accounts.back()->Unit = ShortStr("kg");
    accounts.back()->PriceType = 1;
    accounts.back()->FixPrice = 12.5;
    accounts.push_back(std::make_unique<TAccountRecord>("60", 2, "Поставщики"));
    accounts.back()->Unit = ShortStr("pcs");  // no quantities: never written
    accounts.back()->PriceType = 1;
    accounts.back()->FixPrice = 3;
    accounts.push_back(std::make_unique<TAccountRecord>("99", 3, ""));
    return accounts;
}

// Gives an empty list both when the format is not offered and when no whole record could be read.
std::vector<std::unique_ptr<TAccountRecord>> PasteAccounts()
{
    RecordStreamPtr in(TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Accounts, ClipboardRead));
    if (!in)
        return {};
    return ReadClipboardAccounts(*in);
}

}  // namespace

TEST_F(RecordClipboard, LayoutOfEmptyAccountAndTransactionContents)
{
    // No record: count 0 and the four zero bytes.
    EXPECT_EQ(AccountsContent({}), std::string(6, '\0'));
    EXPECT_TRUE(ClipboardHasAccounts());
    EXPECT_FALSE(ClipboardHasTransactions());

    // An account without quantities: 13 zero bytes after its flags.
    Accounts one;
    one.push_back(std::make_unique<TAccountRecord>("60", 2, "P"));
    TAccountRecord& plain = *one.back();
    plain.Unit = ShortStr("pcs");
    plain.PriceType = 1;
    plain.FixPrice = 3;
    const std::string bytes = AccountsContent(one);
    // The count word comes first, low byte first, then code and name, each behind a length byte,
    // the flags word, the 13 bytes for unit and price, and the four end bytes. The literal is
    // split after \x02 because the digits of 60 would otherwise be read as part of the hex escape.
    const std::string expected = std::string("\x01\x00", 2) + "\x02" "60" "\x01" "P" + std::string("\x02\x00", 2) +
                                 std::string(13, '\0') + std::string(4, '\0');
    EXPECT_EQ(bytes, expected);

    // A transaction without postings: posting count 0.
    TTransactionRecord empty(DayNumber(40000));
    {
        RecordStreamPtr out(
            TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Transactions, ClipboardWrite));
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->PutRecord(&empty));
        EXPECT_FALSE(out->PutRecord(static_cast<const TTransactionRecord*>(nullptr)));
        EXPECT_FALSE(out->PutRecord(&plain));  // not this stream's kind
        // The null record and the account were refused without being counted, so the content still
        // announces one record.
        EXPECT_EQ(out->Count(), 1);
    }
    const std::string hoz = RawContent(RecordClipboardFormats.Transactions);
    // count, empty comment, date, empty document, work place, flags, postings 0, end
    ASSERT_EQ(hoz.size(), 2u + 1 + 2 + 1 + 1 + 2 + 2 + 4);
    EXPECT_EQ(hoz.substr(0, 2), std::string("\x01\x00", 2));
    // Two bytes of posting count and the four end bytes, all zero.
    EXPECT_EQ(hoz.substr(hoz.size() - 6), std::string(6, '\0'));
    // The accounts copied before stay beside it: nothing emptied the clipboard.
    EXPECT_TRUE(ClipboardHasAccounts());
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(RecordClipboard, RecordsComeBackWithoutTheirIdentity)
{
    const auto accounts = SampleAccounts();
    AccountsContent(accounts);
    // Pasting twice shows that reading leaves the content on the clipboard.
    for (int paste = 0; paste < 2; ++paste) {
        auto back = PasteAccounts();
        ASSERT_EQ(back.size(), 3u);
        EXPECT_EQ(back[0]->Code.View(), "41/2");
        EXPECT_EQ(back[0]->Name.View(), "Товары на складе");
        EXPECT_EQ(back[0]->Unit.View(), "kg");
        EXPECT_EQ(back[0]->PriceType, 1);
        EXPECT_EQ(back[0]->FixPrice, 12.5);
        EXPECT_EQ(back[1]->Unit.View(), "");
        EXPECT_EQ(back[1]->PriceType, 0);
        EXPECT_EQ(back[1]->FixPrice, 0);
        for (const auto& account : back)
            EXPECT_EQ(GetRecordId(*account), kNewRecordId);
    }

    auto original = TwoPostings();
    {
        RecordStreamPtr out(
            TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Transactions, ClipboardWrite));
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->PutRecord(original.get()));
        EXPECT_TRUE(out->PutRecord(original.get()));
    }
    {
        // A second format is added by its own stream; the transactions read below show that it did
        // not push out the first.
        RecordStreamPtr out(TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Postings, ClipboardWrite));
        ASSERT_TRUE(out);
        for (const auto& posting : original->Postings)
            EXPECT_TRUE(out->PutRecord(posting.get()));
    }
    RecordStreamPtr in(TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Transactions, ClipboardRead));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Count(), 2);
    auto transactions = ReadClipboardTransactions(*in, nullptr);
    in.reset();
    ASSERT_EQ(transactions.size(), 2u);
    for (const auto& t : transactions) {
        EXPECT_TRUE(TransactionsEqual(*t, *original));
        EXPECT_EQ(TransactionGetDocument(*t), "ПКО-1234567890-17");
        // The 77 of the original is gone: a pasted record counts as new and cannot be taken for
        // the one it was copied from.
        EXPECT_EQ(GetRecordId(*t), kNewRecordId);
    }
    RecordStreamPtr postingsIn(TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Postings, ClipboardRead));
    ASSERT_TRUE(postingsIn);
    auto postings = ReadClipboardPostings(*postingsIn, nullptr);
    ASSERT_EQ(postings.size(), 2u);
    EXPECT_EQ(postings[0]->Sum, 15050);
    EXPECT_EQ(postings[0]->Quantity, 3);
    EXPECT_EQ(postings[1]->Sum, -7);
    EXPECT_EQ(postings[1]->Credit.View(), "50");
    // A posting copied on its own belongs to no transaction until it is put into one.
    EXPECT_EQ(postings[1]->TransactionNumber, -1);
}

TEST_F(RecordClipboard, ACopyPastTheLimitHandsNothingOver)
{
    // Each copy of this record carries 40,000 bytes of account codes alone (400 postings with two
    // codes of 50), so very few copies are needed to reach the limit.
    TTransactionRecord big(DayNumber(40000));
    big.Comment = std::string(255, 'x');
    for (int i = 0; i < 400; ++i)
        AddPosting(big, std::string(50, 'd'), std::string(50, 'c'), i);
    int put = 0;
    {
        RecordStreamPtr out(
            TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Transactions, ClipboardWrite));
        ASSERT_TRUE(out);
        while (out->PutRecord(&big))
            ++put;
        // Once a record has been refused the stream goes on refusing, and Count stays at the
        // number accepted before.
        EXPECT_FALSE(out->PutRecord(&big));
        EXPECT_EQ(out->Count(), put);
    }
    EXPECT_GT(put, 0);
    // Two calls were refused after the limit was reached, yet the user sees one message.
    EXPECT_EQ(g_boxes.size(), 1u);
    // The records accepted before the limit are not offered either, so a paste can never bring in
    // part of a copy that failed.
    EXPECT_FALSE(ClipboardHasTransactions());
}

TEST_F(RecordClipboard, HostileAccountContentsPasteOnlyWhatPrecedesTheFault)
{
    const auto accounts = SampleAccounts();
    const std::string good = AccountsContent(accounts);
    // Offset just past the first record: the count word, a length byte and the four characters of
    // 41/2, a length byte and the name, then 15 bytes for the flags and the fixed unit and price
    // part. The same place holds the code length of the second record.
    const size_t firstEnd = 2 + 1 + 4 + 1 + std::strlen("Товары на складе") + 15;

    // A count above the records held: the records there, then nothing.
    std::string more = good;
    // Low byte of the count: 64 records announced, three present.
    more[0] = '\x40';
    PutRaw(RecordClipboardFormats.Accounts, more);
    EXPECT_EQ(PasteAccounts().size(), 3u);
    // A count below: only that many.
    std::string fewer = good;
    fewer[0] = '\x01';
    PutRaw(RecordClipboardFormats.Accounts, fewer);
    EXPECT_EQ(PasteAccounts().size(), 1u);
    // A code length over 50 in the second record: the first alone.
    std::string overlong = good;
    // 0x33 is 51, one more than a code may hold. The third account is intact but is not reached,
    // because reading stops at the first fault.
    overlong[firstEnd] = '\x33';
    PutRaw(RecordClipboardFormats.Accounts, overlong);
    auto back = PasteAccounts();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->Code.View(), "41/2");

    // Cut anywhere: the whole records before the cut, each as copied.
    for (size_t n = 0; n < good.size(); n += 3) {
        PutRaw(RecordClipboardFormats.Accounts, good.substr(0, n));
        back = PasteAccounts();
        ASSERT_LE(back.size(), 3u) << n;
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i]->Code.View(), accounts[i]->Code.View()) << n;
        // From two bytes on the count is complete, but no cut before firstEnd holds a whole
        // account.
        if (n >= 2 && n < firstEnd)
            EXPECT_TRUE(back.empty()) << n;
    }
    // Mutated bytes: never a crash, never more than the count, texts in bounds.
    std::mt19937 random(38);
    // The generator has a fixed seed, so every run tries the same 150 contents and a failure can
    // be repeated.
    for (int round = 0; round < 150; ++round) {
        std::string bytes = good;
        for (int k = 0; k < 3; ++k)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        PutRaw(RecordClipboardFormats.Accounts, bytes);
        back = PasteAccounts();
        // The count word may be among the changed bytes, so the bound is worked out from the bytes
        // actually put there, low byte first.
        EXPECT_LE(back.size(), static_cast<unsigned char>(bytes[0]) + 256u * static_cast<unsigned char>(bytes[1]));
        for (const auto& account : back) {
            EXPECT_LE(account->Code.Length(), 50);
            EXPECT_LE(account->PriceType, 2);
        }
    }
    // Damaged contents are dropped without a message.
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(RecordClipboard, HostileTransactionAndPostingContentsStopAtTheFault)
{
    auto original = TwoPostings();
    {
        RecordStreamPtr out(
            TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Transactions, ClipboardWrite));
        ASSERT_TRUE(out);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(out->PutRecord(original.get()));
    }
    const std::string good = RawContent(RecordClipboardFormats.Transactions);
    // The three records are identical, so taking off the count word and the four end bytes, six in
    // all, leaves three equal parts.
    const size_t one = (good.size() - 6) / 3;
    auto paste = [] {
        RecordStreamPtr in(
            TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Transactions, ClipboardRead));
        return in ? ReadClipboardTransactions(*in, nullptr) : std::vector<std::unique_ptr<TTransactionRecord>>{};
    };

    // Non-empty bytes overwrite the content at the offset; empty bytes mean that the content is
    // cut off there.
    struct Case {
        const char* what;
        size_t offset;
        std::string bytes;
        size_t pasted;
    };
    // The posting count word of the second transaction sits right before its postings.
    const size_t secondPostings = 2 + one + 1 + original->Comment.size() + 2 + 1 +
                                  TransactionGetDocument(*original).size() + 1 + 2;
    // Numbers are stored low byte first: E8 03 is 1000 and 60 EA is 60000. Two bytes past the
    // posting count stands the length of the first debit code, where 200 exceeds the limit of 50.
    // The cut falls seven bytes before the end of the third record. A fault inside a transaction
    // drops all of it and the ones behind it, so damage in the second leaves one.
    const std::vector<Case> cases = {
        {"count 1000 over three records", 0, std::string("\xE8\x03", 2), 3},
        {"second transaction claims 60000 postings", secondPostings, std::string("\x60\xEA", 2), 1},
        {"second transaction's debit 200 long", secondPostings + 2, "\xC8", 1},
        {"third cut short", good.size() - 6 - 5, std::string(), 2},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        if (c.bytes.empty())
            bytes.resize(c.offset);
        else
            bytes.replace(c.offset, c.bytes.size(), c.bytes);
        PutRaw(RecordClipboardFormats.Transactions, bytes);
        auto back = paste();
        ASSERT_EQ(back.size(), c.pasted) << c.what;
        for (const auto& t : back)
            EXPECT_TRUE(TransactionsEqual(*t, *original)) << c.what;
    }

    std::mt19937 random(380);
    for (int round = 0; round < 150; ++round) {
        // Here the count word is left alone, since the changes start at offset 2, and the result
        // can therefore never exceed the three records announced.
        std::string bytes = good;
        for (int k = 0; k < 2; ++k)
            bytes[2 + random() % (bytes.size() - 2)] = static_cast<char>(random());
        PutRaw(RecordClipboardFormats.Transactions, bytes);
        auto back = paste();
        EXPECT_LE(back.size(), 3u);
        for (const auto& t : back)
            for (const auto& p : t->Postings)
                EXPECT_LE(p->Debit.Length(), 50);
    }

    // Postings: a cut count and cut data paste the whole postings before the fault.
    {
        RecordStreamPtr out(TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Postings, ClipboardWrite));
        ASSERT_TRUE(out);
        for (const auto& p : original->Postings)
            ASSERT_TRUE(out->PutRecord(p.get()));
    }
    const std::string postings = RawContent(RecordClipboardFormats.Postings);
    // Starts at 2 because the count word must be complete for the stream to open, which is
    // asserted for every length.
    for (size_t n = 2; n <= postings.size(); ++n) {
        PutRaw(RecordClipboardFormats.Postings, postings.substr(0, n));
        RecordStreamPtr in(TRecordClipboardStream::Create(nullptr, TRecordClipboardKind::Postings, ClipboardRead));
        ASSERT_TRUE(in);
        auto back = ReadClipboardPostings(*in, nullptr);
        const size_t first = 2 + 3 + 5 + 8 + 8 + 1;
        // The first posting ends at byte 27: 2 for the count, 3 and 5 for the codes 50 and 62/1
        // with their length bytes, 8 each for sum and quantity, and 1 more. A cut within the last
        // four bytes loses nothing, as those only mark the end, so both postings come back.
        EXPECT_EQ(back.size(), n < first ? 0u : n < postings.size() - 4 ? 1u : 2u) << n;
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i]->Sum, original->Postings[i]->Sum);
    }
    EXPECT_TRUE(g_boxes.empty());
}

namespace {

// Builds a named value by parsing the text according to its type: a date is given as a day number,
// a logical as 1 for true. For TypeDefinition no value is set, which leaves a value that carries
// only its name and type.
TTypedValuePtr Value(const char* name, ValueType type, const char* text)
{
    TTypedValuePtr value(TTypedValue::Create(name, type));
    ValueBuffer buffer;
    if (type == TypeString)
        buffer.Text = ShortStr(text);
    else if (type == TypeNumber)
        buffer.SetNumber(std::stold(text));
    else if (type == TypeDate)
        buffer.SetDate(static_cast<DayNumber>(std::stoi(text)));
    else if (type == TypeLogical)
        buffer.SetLogical(text[0] == '1');
    else if (type == TypeTime)
        buffer.SetTime(std::stoi(text));
    if (type != TypeDefinition)
        value->SetValue(buffer, type);
    return value;
}

// An empty result means that the format is absent or that the row was refused; the tests below
// treat both alike.
TDbRecordValues PasteDbRecord()
{
    ClipboardStreamPtr in(CreateDbRecordClipboardStream(nullptr, ClipboardRead));
    return in ? ReadDbRecord(*in) : TDbRecordValues{};
}

}  // namespace

TEST_F(RecordClipboard, TableRowRoundTripsAndRefusesForeignContent)
{
    std::vector<TTypedValuePtr> row;
    row.push_back(Value("СУММА", TypeNumber, "1234.5"));
    row.push_back(Value("Имя", TypeString, "Иванов"));
    row.push_back(Value("ДАТА", TypeDate, "40000"));
    row.push_back(Value("Флаг", TypeLogical, "1"));
    row.push_back(Value("Время", TypeTime, "3600"));
    // Bare pointers into row, which keeps the ownership and must outlive both the writing and the
    // comparison further down.
    std::vector<const TTypedValue*> values;
    for (const auto& v : row)
        values.push_back(v.get());
    {
        ClipboardStreamPtr out(CreateDbRecordClipboardStream(nullptr, ClipboardWrite));
        ASSERT_TRUE(out);
        ASSERT_TRUE(WriteDbRecord(*out, values));
    }
    EXPECT_TRUE(ClipboardHasDbRecord());
    const std::string good = RawContent(RecordClipboardFormats.Records);
    // The row starts with a signature behind its length byte 8, then the number of values as a
    // word: nine bytes and two make eleven.
    EXPECT_EQ(good.substr(0, 11), std::string("\x08lvwDbRec\x05\x00", 11));
    auto back = PasteDbRecord();
    ASSERT_EQ(back.size(), 5u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i]->NameView(), row[i]->NameView());  // stored order, not sorted
        EXPECT_EQ(back[i]->Type, row[i]->Type);
        EXPECT_EQ(TypedValueDisplayText(*back[i]), TypedValueDisplayText(*row[i]));
    }

    std::string caseChanged = good;
    // Index 0 is the length byte, so this changes the first letter of the signature, which has to
    // match in case too.
    caseChanged[1] = 'L';
    std::string noValues = good.substr(0, 9) + std::string("\0\0", 2);
    std::string typeFive = good;
    // Skips the eleven bytes of signature and count, then the length byte and the name of the
    // first value, and so lands on its type byte.
    typeFive[11 + 1 + std::strlen("СУММА")] = '\x05';
    // A value of type 5 beside a good one: the whole row goes.
    {
        std::vector<TTypedValuePtr> withAny;
        withAny.push_back(Value("Имя", TypeString, "Иванов"));
        withAny.push_back(Value("Любое", TypeDefinition, ""));
        ClipboardStreamPtr out(CreateDbRecordClipboardStream(nullptr, ClipboardWrite));
        ASSERT_TRUE(out);
        // Writing accepts such a value; it is the reading side that refuses the row.
        ASSERT_TRUE(WriteDbRecord(*out, {withAny[0].get(), withAny[1].get()}));
    }
    EXPECT_TRUE(PasteDbRecord().empty());
    for (const std::string& bytes : {caseChanged, noValues, typeFive}) {
        PutRaw(RecordClipboardFormats.Records, bytes);
        EXPECT_TRUE(PasteDbRecord().empty());
    }
    // Cut anywhere: all values or none.
    for (size_t n = 0; n < good.size(); ++n) {
        // Unlike accounts, where the records before the cut survive, a row is useful only as a
        // whole, so even losing its last byte gives nothing.
        PutRaw(RecordClipboardFormats.Records, good.substr(0, n));
        EXPECT_TRUE(PasteDbRecord().empty()) << n;
    }
    std::mt19937 random(3838);
    for (int round = 0; round < 150; ++round) {
        std::string bytes = good;
        bytes[random() % bytes.size()] = static_cast<char>(random());
        PutRaw(RecordClipboardFormats.Records, bytes);
        auto values = PasteDbRecord();
        // A changed byte inside a text may still leave a readable row, so five values are as good
        // an outcome as none; a number in between would mean that part of a row got through.
        EXPECT_TRUE(values.empty() || values.size() == 5u);
    }
    EXPECT_TRUE(g_boxes.empty());
}
