// Compact stream form of the journal's records.
#include "accounting/transaction_compact.h"

#include <algorithm>
#include <cstring>

#include "core/item_collection.h"
#include "core/stream_base.h"

namespace {

// Writes journal transactions and their postings to a stream in a compact form and reads them
// back. Codes and the document number take fixed-width fields, so a posting has one constant size.
// A transaction is a head followed by its posting list, and each loader reads the fields in the
// order its saver wrote them. Loaders check lengths and counts as they go; a refusal runs through
// Fail, which marks the stream and passes out a reason.
constexpr int kCompactCodeSize = 1 + kPostingCodeMax;
constexpr int kCompactDocumentSize = 1 + kDocumentInline;

// A text field of fixed width: its length byte, the text, zeros after it.
void WriteFixedText(TBaseStream& stream, std::string_view text, int maximum)
{
    // The zeroed buffer supplies the padding after the text. It bounds maximum at 255, which is
    // also the most the length byte can express.
    char field[1 + 255] = {};
    text = text.substr(0, static_cast<size_t>(maximum));
    field[0] = static_cast<char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
    stream.Write(field, static_cast<uint16_t>(1 + maximum));
}

// Bad values can come from reads that succeeded, so the stream is put into error here; an error it
// already holds is kept. Returning false lets callers fail in one statement.
bool Fail(TBaseStream& stream, std::string* error, const char* why)
{
    if (stream.Status == StreamOk)
        stream.SetError(StreamReadError, 0);
    if (error)
        *error = why;
    return false;
}

bool ReadFixedText(TBaseStream& stream, ShortStr& out, int maximum, std::string* error)
{
    char field[1 + 255] = {};
    if (!stream.ReadOk(field, static_cast<uint16_t>(1 + maximum)))
        return Fail(stream, error, "the data ends inside a record");
    // Read as unsigned: as a signed char, a length byte of 200 would be -56 and pass the check
    // below.
    const int length = static_cast<uint8_t>(field[0]);
    if (length > maximum)
        return Fail(stream, error, "a stored text is longer than its field");
    out = ShortStr(std::string_view(field + 1, static_cast<size_t>(length)));
    return true;
}

int32_t BytesLeft(TBaseStream& stream)
{
    const int32_t size = stream.Size();
    const int32_t position = stream.Position();
    // An unknown or inconsistent size or position counts as nothing left, so the list loader then
    // accepts only an empty list.
    return size < 0 || position < 0 || position > size ? 0 : size - position;
}

}  // namespace

// The fields add up to 51 + 51 + 8 + 8 + 1 = 119 bytes. A change here must also change
// kCompactPostingSize, by which the list loader divides, and LoadPostingCompact.
bool SavePostingCompact(TBaseStream& stream, const TPostingRecord& posting)
{
    WriteFixedText(stream, posting.Debit.View(), kPostingCodeMax);
    WriteFixedText(stream, posting.Credit.View(), kPostingCodeMax);
    stream.WriteInt64(posting.Sum);
    stream.WriteDouble(posting.Quantity);
    stream.WriteByte(posting.Flags);
    return stream.Status == StreamOk;
}

bool SavePostingListCompact(TBaseStream& stream, const TPostingList& postings)
{
    // The list grows one item at a time from one: its capacity is its count.
    const auto count = static_cast<int32_t>(postings.size());
    stream.WriteInt32(count);
    // Three postings give the numbers 3, 3, 1; an empty list gives 0, 1, 1.
    stream.WriteInt32(std::max<int32_t>(count, 1));
    stream.WriteInt32(1);
    for (const auto& posting : postings)
        if (!SavePostingCompact(stream, *posting))
            return false;
    return stream.Status == StreamOk;
}

bool SaveTransactionCompact(TBaseStream& stream, const TTransactionRecord& transaction)
{
    stream.WriteShort(ShortStr(std::string_view(transaction.Comment).substr(0, kCommentMax)));
    stream.WriteWord(transaction.Date);
    WriteFixedText(stream, transaction.Document.View(), kDocumentInline);
    stream.WriteByte(transaction.WorkPlace);
    stream.WriteWord(transaction.Flags);
    // The posting list is not started when the head failed to write.
    return stream.Status == StreamOk && SavePostingListCompact(stream, transaction.Postings);
}

std::unique_ptr<TPostingRecord> LoadPostingCompact(TBaseStream& stream, std::string* error)
{
    auto posting = std::make_unique<TPostingRecord>();
    if (!ReadFixedText(stream, posting->Debit, kPostingCodeMax, error) ||
        !ReadFixedText(stream, posting->Credit, kPostingCodeMax, error))
        return nullptr;
    posting->Sum = stream.ReadInt64();
    posting->Quantity = stream.ReadDouble();
    posting->Flags = stream.ReadByte();
    // One check covers the three reads above; their values are not used before it.
    if (stream.Status != StreamOk) {
        Fail(stream, error, "the data ends inside a record");
        return nullptr;
    }
    return posting;
}

bool LoadPostingListCompact(TBaseStream& stream, TPostingList& out, std::string* error)
{
    out.clear();
    const int32_t count = stream.ReadInt32();
    const int32_t capacity = stream.ReadInt32();
    const int32_t growth = stream.ReadInt32();
    if (stream.Status != StreamOk)
        return Fail(stream, error, "the data ends inside a record");
    // Capacity and growth are only checked, not kept in the list.
    if (count < 0 || capacity < count || capacity > kMaxCollectionSize || growth < 0)
        return Fail(stream, error, "the posting list's numbers are not valid");
    // Every posting takes its fixed size: a count the data cannot hold is
    // refused before anything is made for it.
    if (count > BytesLeft(stream) / kCompactPostingSize)
        return Fail(stream, error, "the data ends inside the posting list");
    // Count is now bounded by the data: with 250 bytes left, 250 / 119 gives 2, so a count of 3
    // was already refused.
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto posting = LoadPostingCompact(stream, error);
        if (!posting) {
            // A failure midway leaves the caller an empty list, not the postings read so far. The
            // error is already set by LoadPostingCompact.
            out.clear();
            return false;
        }
        out.push_back(std::move(posting));
    }
    return true;
}

std::unique_ptr<TTransactionRecord> LoadTransactionCompact(TBaseStream& stream, std::string* error)
{
    auto transaction = std::make_unique<TTransactionRecord>();
    ShortStr comment;
    if (!stream.ReadShort(comment, kCommentMax)) {
        Fail(stream, error, "the data ends inside a record");
        return nullptr;
    }
    transaction->Comment = comment.Str();
    transaction->Date = stream.ReadWord();
    if (!ReadFixedText(stream, transaction->Document, kDocumentInline, error))
        return nullptr;
    transaction->WorkPlace = stream.ReadByte();
    transaction->Flags = stream.ReadWord();
    if (stream.Status != StreamOk) {
        Fail(stream, error, "the data ends inside a record");
        return nullptr;
    }
    if (!LoadPostingListCompact(stream, transaction->Postings, error))
        return nullptr;
    return transaction;
}
