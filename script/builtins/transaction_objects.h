// The transaction object (value type 8) and the posting object (value type
// 10) of scripts: a transaction's head and its ordered postings read from
// the journal by position, built and edited by the script, edited in the
// program's dialogs and stored back.
#pragma once

#include <memory>
#include <vector>

#include "accounting/transaction_records.h"
#include "script/runtime/object_variable.h"

class TTransactionObject : public TObjectVariable {
public:
    // Owned posting objects in posting order.
    std::vector<TObjectVariable*> Postings;
    // The journal record the object was loaded from or last stored to.
    std::unique_ptr<TTransactionRecord> Record;

    ~TTransactionObject() noexcept(false) override;
    bool RegisterProperties() override;
    // Empty postings, no record, today's date and the current work place.
    bool Clear() override;
    // Properties and copies of the postings; a temporary hands over its record.
    bool Assign(TObjectVariable* other) override;
    bool Equals(TObjectVariable* other) override;
    // The transaction at the position the block's number gives (method 1).
    bool Load(TScriptContext* run, void* block, int mode) override;

    void DisposePostings();
    // Properties and postings from the record.
    bool FillFromRecord(const TTransactionRecord& record);
    // The object into its record (made when there is none); false after
    // the message when a posting or the work place is refused.
    bool CopyToRecord(TScriptContext* run);
    // The same into the record given.
    bool CopyInto(TScriptContext* run, TTransactionRecord& into);
};

// The posting record of a posting object: accounts expanded and checked
// (a missing or group account is chosen by the user), the final codes put
// back into the object; none after the message or the user's cancel.
std::unique_ptr<TPostingRecord> PostingToRecord(TObjectVariable* posting, TScriptContext* run);
bool PostingFromRecord(TObjectVariable* posting, const TPostingRecord& record);

// Installs the makers, property lists and method tables of both types.
bool InstallTransactionObjects();

constexpr std::uint16_t TextNoTransactionAtPosition = 14732;
constexpr std::uint16_t TextNoPostingAtPosition = 14733;
