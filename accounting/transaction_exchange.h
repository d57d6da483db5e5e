// The exchange stream form of transactions and postings: the form in which
// they travel through the clipboard and are read back when pasted. Account
// codes read back are taken as the chart stores them, or left empty when
// the chart has no such account.
#pragma once

#include <memory>

#include "accounting/transaction_records.h"

class TBaseStream;
class TPlScetTable;
class TRootObject;

bool SavePostingExchange(TBaseStream& stream, const TPostingRecord& posting);
bool SaveTransactionExchange(TBaseStream& stream, const TTransactionRecord& transaction);
// Nil when the data is short or bad; codes go through the chart when given.
std::unique_ptr<TPostingRecord> LoadPostingExchange(TBaseStream& stream, TPlScetTable* chart);
std::unique_ptr<TTransactionRecord> LoadTransactionExchange(TBaseStream& stream, TPlScetTable* chart);
// The code as the chart stores it, or empty when no account has it.
bool AccountCodeAsStored(TPlScetTable& chart, std::string_view code, ShortStr& out);
// The message that a typed account code is not in the chart (text 14306
// with the code), and showing it in an error box owned by the window.
ShortStr FormatAccountCaption(std::string_view code);
void SetAccountCaption(TRootObject* owner, std::string_view code);
