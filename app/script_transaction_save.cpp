/*
 * Takes the transaction a script run has built, completes its document number and comment, and
 * stores it directly or through the transaction dialog. The pending record is a raw pointer in the
 * run's stop block: ScriptSaveTransaction moves it out first, then fills the texts, then writes
 * status bytes into the same block. Whether the save succeeded shows in those bytes and in the
 * run-time error, not in the return value.
 */
#include "app/script_transaction_save.h"

#include <cstring>
#include <memory>

#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/journal_actions.h"
#include "reports/transaction_dialog.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "ui/message_pumps.h"
#include "ui/window_base.h"

namespace {

constexpr std::uint16_t TextTransactionNotSaved = 22157;
constexpr int InitialsWanted = 3;
// The stop block's byte that keeps the answer of the last dialog save.
constexpr int DialogAnswerByte = OutcomeByte;

void AppendLimited(std::string& text, std::string_view more, std::size_t limit)
{
    text += more;
    if (text.size() > limit)
        text.resize(limit);
}

std::unique_ptr<TTransactionRecord> TakePending(TScriptContext* run)
{
    std::uint8_t* stop = GetStopBlock(run);
    if (stop == nullptr)
        return nullptr;
    TRootObject* pending = nullptr;
    std::memcpy(&pending, stop + PendingTransactionAt, sizeof pending);
    // The slot is cleared as soon as it is read, so the record has one owner and a second save
    // finds nothing until another record is pending.
    std::memset(stop + PendingTransactionAt, 0, sizeof pending);
    auto* transaction = dynamic_cast<TTransactionRecord*>(pending);
    // A pending object of another type is disposed of here, since the cleared slot no longer leads
    // to it.
    if (transaction == nullptr)
        DisposeObject(pending);
    return std::unique_ptr<TTransactionRecord>(transaction);
}

}  // namespace

void CompleteScriptTransaction(TTransactionRecord& transaction, std::string_view moduleName, bool programModule,
                               const std::optional<std::string>& numberText)
{
    std::string base(moduleName);
    std::string document = TransactionGetDocument(transaction);
    bool generated = false;
    if (document.empty() && programModule) {
        // Words of one or two characters give no initial, and doubled separators make empty words
        // that are skipped alike. With the name "Sale of goods" and the number text "12", the
        // document becomes "sg 12" and an empty comment becomes "Sale of goods N 12".
        std::size_t start = 0;
        while (start < base.size() && document.size() < InitialsWanted) {
            const std::size_t end = base.find_first_of(" ,.:", start);
            const std::size_t length = (end == std::string::npos ? base.size() : end) - start;
            if (length > 2)
                document += LoCaseChar(base[start]);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        generated = !document.empty();
    }
    if ((generated || transaction.Comment.empty()) && numberText) {
        if (generated)
            AppendLimited(document, " " + *numberText, kDocumentInline);
        AppendLimited(base, " N " + *numberText, kCommentMax);
    }
    if (generated)
        TransactionSetDocument(transaction, document);
    if (transaction.Comment.empty())
        transaction.Comment = base;
}

bool ScriptSaveTransaction(TScriptContext* run, bool direct, bool dialogFlag, bool position)
{
    std::unique_ptr<TTransactionRecord> transaction = TakePending(run);
    if (!transaction)
        return true;
    // A record without postings is dropped: returning here frees it, as TakePending has already
    // emptied the slot.
    if (transaction->Postings.empty())
        return true;
    ShortStr name;
    ModuleNameOrDefault(run, name);
    std::optional<std::string> numberText;
    if (ValueBuffer value; run->ReadNamedStringValue(value))
        numberText = value.Text.Str();
    CompleteScriptTransaction(*transaction, name.View(), run->GetKind() == ModuleKindProgram, numberText);
    std::uint8_t* stop = GetStopBlock(run);
    // Set before either way of saving, so it stands even when the write fails or the user cancels.
    // StatusByte2 follows only once the record is stored.
    if (stop != nullptr)
        stop[StatusByte1] = 1;
    if (direct) {
        // Failure reports rather than answers: the caller goes on.
        if (HozOpTable == nullptr || HozOpTable->AppendRecord(transaction.get()) != kInsertOk) {
            ReportRuntimeError(run, LoadResString(TextTransactionNotSaved));
            return false;
        }
        HozOpTable->Flush();
        NotifyJournalChanged();
        if (stop != nullptr)
            stop[StatusByte2] = 1;
        DrainMessagesBusy();
        return false;
    }
    // The caller's flag goes in; save-and-new sets it.
    bool answer = dialogFlag;
    auto* parent = dynamic_cast<TWindowBase*>(GetRunOwnerRecord(run));
    // The record is moved into this call and must not be used after it. The answer is copied to
    // the stop block only for a stored save; a cancel leaves that byte as it was and raises no
    // error.
    switch (EditTransactionInDialog(parent, std::move(transaction), position, answer)) {
    case TDialogSaveOutcome::Stored:
        if (stop != nullptr) {
            stop[StatusByte2] = 1;
            stop[DialogAnswerByte] = answer ? 1 : 0;
        }
        break;
    case TDialogSaveOutcome::StoreFailed: ReportRuntimeError(run, LoadResString(TextTransactionNotSaved)); return false;
    case TDialogSaveOutcome::Cancelled: break;
    }
    DrainMessagesBusy();
    return false;
}
