// The journal built-ins: transactions by their position in the journal as
// it is shown (the first of a date, the count, a transaction's date, work
// place, document, comment and postings) and deleting a transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/builtins/builtin_bodies.h"

class TTransactionRecord;

// Transaction n (from 1) of the journal's answer with its postings; none
// when there is no such row.
std::unique_ptr<TTransactionRecord> JournalTransactionAt(long double position);
// Line 1 or 2 of a transaction's comment (split at carriage returns, a line
// feed that begins a line dropped), any other line the third; below 0 the
// three lines joined by blanks.
std::string TransactionCommentPart(const std::string& comment, long double line);

// Selector 0 to 11 picks the item (the built-ins' order, 47 to 57 and 112).
bool FnJournalItem(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type, int selector);

LV_FUNCTION(FnTransactionOfDate);
LV_FUNCTION(FnTransactionCount);
LV_FUNCTION(FnPostingCount);
LV_FUNCTION(FnTransactionDate);
LV_FUNCTION(FnTransactionWorkPlace);
LV_FUNCTION(FnTransactionDocument);
LV_FUNCTION(FnTransactionComment);
LV_FUNCTION(FnPostingDebit);
LV_FUNCTION(FnPostingCredit);
LV_FUNCTION(FnPostingSum);
LV_FUNCTION(FnPostingQuantity);
LV_FUNCTION(FnDeleteTransaction);

constexpr std::uint16_t TextBadJournalSelector = 22141;
constexpr std::uint16_t TextNoSuchTransaction = 22142;
