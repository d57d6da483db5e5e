// Exchange stream form of the journal's records.
#include "accounting/transaction_exchange.h"

#include "accounting/chart_of_accounts.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/text_ops.h"

// Writes transactions and postings to a stream with length-prefixed texts and a 16-bit posting
// count, and reads them back, giving null on failure. When a chart is passed to the loaders, each
// posting's codes are replaced by the spelling the chart holds. That lookup empties the code and
// returns false when the account is not found. Two further functions build and show the message
// for a code missing from the chart.
bool AccountCodeAsStored(TPlScetTable& chart, std::string_view code, ShortStr& out)
{
    auto account = chart.FindAccount(code);
    out = account ? account->Code : ShortStr();
    return account != nullptr;
}

namespace {
// The text the account fields show for a code not in the chart.
constexpr uint16_t kTextAccountNotInChart = 14306;
}  // namespace

ShortStr FormatAccountCaption(std::string_view code)
{
    return FormatShort1(LoadResString(kTextAccountNotInChart), ShortStr(code));
}

// Changes no caption: the formatted text appears in an error box that gets owner.
void SetAccountCaption(TRootObject* owner, std::string_view code)
{
    ShowErrorBox(owner, FormatAccountCaption(code).View());
}

bool SavePostingExchange(TBaseStream& stream, const TPostingRecord& posting)
{
    // Cut to the same limit that LoadPostingExchange passes when reading the code.
    stream.WriteShort(ShortStr(posting.Debit.View().substr(0, kPostingCodeMax)));
    stream.WriteShort(ShortStr(posting.Credit.View().substr(0, kPostingCodeMax)));
    stream.WriteInt64(posting.Sum);
    stream.WriteDouble(posting.Quantity);
    stream.WriteByte(posting.Flags);
    return stream.Status == StreamOk;
}

bool SaveTransactionExchange(TBaseStream& stream, const TTransactionRecord& transaction)
{
    stream.WriteShort(ShortStr(std::string_view(transaction.Comment).substr(0, kCommentMax)));
    stream.WriteWord(transaction.Date);
    // Takes the number from TransactionGetDocument, where the compact form writes the inline
    // Document field alone.
    stream.WriteShort(ShortStr(TransactionGetDocument(transaction)));
    stream.WriteByte(transaction.WorkPlace);
    stream.WriteWord(transaction.Flags);
    stream.WriteWord(static_cast<uint16_t>(transaction.Postings.size()));
    for (const auto& posting : transaction.Postings)
        if (!SavePostingExchange(stream, *posting))
            return false;
    return stream.Status == StreamOk;
}

std::unique_ptr<TPostingRecord> LoadPostingExchange(TBaseStream& stream, TPlScetTable* chart)
{
    auto posting = std::make_unique<TPostingRecord>();
    if (!stream.ReadShort(posting->Debit, kPostingCodeMax) || !stream.ReadShort(posting->Credit, kPostingCodeMax))
        return nullptr;
    posting->Sum = stream.ReadInt64();
    posting->Quantity = stream.ReadDouble();
    posting->Flags = stream.ReadByte();
    if (stream.Status != StreamOk)
        return nullptr;
    // Without a chart the codes stay as read. With one, an unknown code becomes empty and the
    // posting is still returned, so a caller that must notice this has to look for empty codes.
    if (chart) {
        ShortStr stored;
        AccountCodeAsStored(*chart, posting->Debit.View(), stored);
        posting->Debit = stored;
        AccountCodeAsStored(*chart, posting->Credit.View(), stored);
        posting->Credit = stored;
    }
    return posting;
}

std::unique_ptr<TTransactionRecord> LoadTransactionExchange(TBaseStream& stream, TPlScetTable* chart)
{
    auto transaction = std::make_unique<TTransactionRecord>();
    ShortStr comment, document;
    if (!stream.ReadShort(comment, kCommentMax))
        return nullptr;
    transaction->Comment = comment.Str();
    transaction->Date = stream.ReadWord();
    if (!stream.ReadShort(document, kDocumentMax))
        return nullptr;
    TransactionSetDocument(*transaction, document.View());
    transaction->WorkPlace = stream.ReadByte();
    transaction->Flags = stream.ReadWord();
    const uint16_t count = stream.ReadWord();
    // Checked before count is used, since a failed read gives no usable number.
    if (stream.Status != StreamOk)
        return nullptr;
    // Nothing is reserved from count; the list grows only as postings are read. If count is 3 and
    // the data ends inside the second posting, the result is null and the first is released with
    // the transaction.
    for (uint16_t i = 0; i < count; ++i) {
        auto posting = LoadPostingExchange(stream, chart);
        if (!posting)
            return nullptr;
        transaction->Postings.push_back(std::move(posting));
    }
    return transaction;
}
