// The record clipboard formats and their streams.
#include "accounting/record_clipboard.h"

#include <new>

#include "accounting/chart_of_accounts.h"
#include "accounting/transaction_exchange.h"
#include "accounting/transaction_records.h"
#include "accounting/typed_value.h"

// Carries accounts, transactions, postings and single table rows over the Windows clipboard, each
// under its own registered format. RegisterRecordClipboardFormats has to run first, as format 0 is
// treated as not registered. A record stream starts with a count word, written as 0 and filled in
// by the destructor, and the ReadClipboard functions use that count to read the records back.
// Table rows use a plain clipboard stream with a signature and a value count of their own.
TRecordClipboardFormats RecordClipboardFormats;

void RegisterRecordClipboardFormats()
{
    RecordClipboardFormats.Accounts = RegisterClipboardFormatName("LVSCETSCBF");
    RecordClipboardFormats.Transactions = RegisterClipboardFormatName("LVHOZCBF");
    RecordClipboardFormats.Postings = RegisterClipboardFormatName("LVPROVCBF");
    RecordClipboardFormats.Records = RegisterClipboardFormatName("LVDBRECCBF");
}

namespace {

// Format 0 is ruled out before the clipboard is asked.
bool Offered(UINT format) { return format != 0 && ClipboardHasFormat(format); }

UINT FormatOf(TRecordClipboardKind kind)
{
    switch (kind) {
    case TRecordClipboardKind::Accounts:
        return RecordClipboardFormats.Accounts;
    case TRecordClipboardKind::Transactions:
        return RecordClipboardFormats.Transactions;
    case TRecordClipboardKind::Postings:
        return RecordClipboardFormats.Postings;
    }
    // Reached only by a value outside the listed kinds; 0 then reads as an unregistered format.
    return 0;
}

}  // namespace

bool ClipboardHasAccounts() { return Offered(RecordClipboardFormats.Accounts); }
bool ClipboardHasTransactions() { return Offered(RecordClipboardFormats.Transactions); }
bool ClipboardHasPostings() { return Offered(RecordClipboardFormats.Postings); }
bool ClipboardHasDbRecord() { return Offered(RecordClipboardFormats.Records); }

TRecordClipboardStream* TRecordClipboardStream::Create(TRootObject* owner, TRecordClipboardKind kind,
                                                       std::uint8_t mode)
{
    TRecordClipboardStream* stream = new (std::nothrow) TRecordClipboardStream(kind);
    if (stream == nullptr)
        return nullptr;
    // Read streams need the format on offer; a write stream of a format
    // that was not registered fails when the block is handed over.
    if ((mode == ClipboardRead && FormatOf(kind) == 0) || !stream->Open(owner, FormatOf(kind), mode, false)) {
        DisposeObject(stream);
        return nullptr;
    }
    // A writer reserves the first word for the count, which is not known yet; a reader takes the
    // count from the same place, so the records follow directly in both modes.
    if (mode == ClipboardWrite)
        stream->WriteWord(0);
    else
        stream->count_ = stream->ReadWord();
    return stream;
}

// Completes a written stream. The closing zero goes in first, while the position is still at the
// end; then the reserved first word is overwritten, so after two records it changes from 0 to 2. A
// stream with an error is left alone and keeps the 0. This body runs before any base class
// destructor, so the count is in place by then.
TRecordClipboardStream::~TRecordClipboardStream() noexcept(false)
{
    if (Mode != ClipboardWrite || Status != StreamOk)
        return;
    WriteDWord(0);
    Seek(0);
    WriteWord(count_);
}

// Counts a record only after it was written and the stream is still in order, so the destructor's
// total leaves out failed ones.
bool TRecordClipboardStream::Counted(TRecordClipboardKind kind, bool stored)
{
    if (kind != kind_ || !stored || Status != StreamOk)
        return false;
    ++count_;
    return true;
}

bool TRecordClipboardStream::PutRecord(const TAccountRecord* account)
{
    // A null record, another kind or a read stream is turned down before any byte is written.
    if (account == nullptr || kind_ != TRecordClipboardKind::Accounts || Mode != ClipboardWrite)
        return false;
    WriteAccountShort(*this, *account);
    // Writing an account gives no result of its own here, so success rests on the stream status
    // that Counted tests.
    return Counted(TRecordClipboardKind::Accounts, true);
}

bool TRecordClipboardStream::PutRecord(const TTransactionRecord* transaction)
{
    if (transaction == nullptr || kind_ != TRecordClipboardKind::Transactions || Mode != ClipboardWrite)
        return false;
    return Counted(TRecordClipboardKind::Transactions, SaveTransactionExchange(*this, *transaction));
}

bool TRecordClipboardStream::PutRecord(const TPostingRecord* posting)
{
    if (posting == nullptr || kind_ != TRecordClipboardKind::Postings || Mode != ClipboardWrite)
        return false;
    return Counted(TRecordClipboardKind::Postings, SavePostingExchange(*this, *posting));
}

namespace {

// Count records of the stream's kind, up to the first that cannot be read.
template <class Record, class ReadOne>
std::vector<std::unique_ptr<Record>> ReadRecords(TRecordClipboardStream& stream, TRecordClipboardKind kind,
                                                 ReadOne readOne)
{
    std::vector<std::unique_ptr<Record>> records;
    // A stream of another kind gives an empty list and is not read from.
    if (stream.Kind() != kind)
        return records;
    for (std::uint16_t i = 0; i < stream.Count(); ++i) {
        std::unique_ptr<Record> record = readOne();
        // The records read so far are still returned: with a count of 5 and an unreadable third
        // record the caller gets two.
        if (!record)
            break;
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

std::vector<std::unique_ptr<TAccountRecord>> ReadClipboardAccounts(TRecordClipboardStream& stream)
{
    return ReadRecords<TAccountRecord>(stream, TRecordClipboardKind::Accounts, [&] {
        auto account = std::make_unique<TAccountRecord>();
        // On failure the half-filled account is freed with the lambda's local, and the null ends
        // the loop in ReadRecords.
        return ReadAccountShort(stream, *account) ? std::move(account) : nullptr;
    });
}

std::vector<std::unique_ptr<TTransactionRecord>> ReadClipboardTransactions(TRecordClipboardStream& stream,
                                                                           TPlScetTable* chart)
{
    return ReadRecords<TTransactionRecord>(stream, TRecordClipboardKind::Transactions,
                                           [&] { return LoadTransactionExchange(stream, chart); });
}

std::vector<std::unique_ptr<TPostingRecord>> ReadClipboardPostings(TRecordClipboardStream& stream,
                                                                   TPlScetTable* chart)
{
    return ReadRecords<TPostingRecord>(stream, TRecordClipboardKind::Postings,
                                       [&] { return LoadPostingExchange(stream, chart); });
}

// ---- one row of a script table ---------------------------------------------------

namespace {

// WriteDbRecord puts this text first and ReadDbRecord demands exactly the same, so both change
// together.
constexpr char kDbRecordSignature[] = "lvwDbRec";

// Shared by writer and reader, which must agree on the types that are stored with a value.
bool PastableType(ValueType type)
{
    return type == TypeNumber || type == TypeString || type == TypeDate || type == TypeLogical || type == TypeTime;
}

}  // namespace

TClipboardStream* CreateDbRecordClipboardStream(TRootObject* owner, std::uint8_t mode)
{
    // Only reading is turned down here for an unregistered format.
    if (mode == ClipboardRead && RecordClipboardFormats.Records == 0)
        return nullptr;
    return TClipboardStream::Init(owner, RecordClipboardFormats.Records, mode, false);
}

void TTypedValueDeleter::operator()(TTypedValue* value) const { DisposeObject(value); }

// Writes the signature, the count and then the values. A null among them returns false with the
// signature and count already in the stream, so after false the content is incomplete.
bool WriteDbRecord(TBaseStream& stream, const std::vector<const TTypedValue*>& values)
{
    // The count is stored in 16 bits, so 65535 values are the most a row can have.
    if (values.size() > 0xFFFF)
        return false;
    stream.WriteShort(ShortStr(kDbRecordSignature));
    stream.WriteWord(static_cast<std::uint16_t>(values.size()));
    for (const TTypedValue* value : values) {
        if (value == nullptr)
            return false;
        if (PastableType(value->Type)) {
            if (!SaveTypedValue(stream, *value))
                return false;
        } else {
            // Other types leave only name and type, in the order in which ReadDbRecord looks at
            // them. One such value makes the reader give up the whole row.
            stream.WriteShort(ShortStr(value->NameView()));
            stream.WriteByte(value->Type);
        }
    }
    return stream.Status == StreamOk;
}

// Gives all values of the row or none: if the second of three has another type, the first is
// dropped as well. A stored row without values also comes back empty, so the caller cannot tell it
// from a failure.
TDbRecordValues ReadDbRecord(TBaseStream& stream)
{
    TDbRecordValues values;
    ShortStr signature;
    if (!stream.ReadShort(signature) || signature.View() != kDbRecordSignature)
        return values;
    const std::uint16_t count = stream.ReadWord();
    if (stream.Status != StreamOk)
        return values;
    for (std::uint16_t i = 0; i < count; ++i) {
        // The type is looked at before the value is read: a value of
        // another type has no stored size to step over.
        const std::int32_t start = stream.Position();
        ShortStr name;
        if (!stream.ReadShort(name))
            return {};
        const ValueType type = stream.ReadByte();
        // Goes back to the start of the value, because LoadTypedValue reads the name and type
        // again itself.
        if (stream.Status != StreamOk || !PastableType(type) || !stream.SeekOk(start))
            return {};
        TTypedValuePtr value(LoadTypedValue(stream));
        if (!value)
            return {};
        values.push_back(std::move(value));
    }
    return values;
}
