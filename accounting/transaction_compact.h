// The compact stream form of the journal's records: the form a posting list
// takes when it is written as a collection. A posting is a fixed record of
// 119 bytes; a transaction is its content, a fixed head of 21 bytes and its
// posting list (count, capacity, growth, then the postings). Only the
// inline part of the document number travels; the overflow, the number in
// the date, the frozen mark and the sums do not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "accounting/transaction_records.h"

class TBaseStream;

constexpr int kCompactPostingSize = 119;
// MDATE, the inline document (length byte and 15 characters), WORK_PLACE
// and HOZFLAGS.
constexpr int kCompactTransactionHead = 21;

bool SavePostingCompact(TBaseStream& stream, const TPostingRecord& posting);
bool SavePostingListCompact(TBaseStream& stream, const TPostingList& postings);
bool SaveTransactionCompact(TBaseStream& stream, const TTransactionRecord& transaction);

// Readers of data that may be damaged: nil (and error set in text when
// given) when the data is short, a stored length is over its field, or the
// list's numbers do not fit the data left in the stream.
std::unique_ptr<TPostingRecord> LoadPostingCompact(TBaseStream& stream, std::string* error = nullptr);
bool LoadPostingListCompact(TBaseStream& stream, TPostingList& out, std::string* error = nullptr);
std::unique_ptr<TTransactionRecord> LoadTransactionCompact(TBaseStream& stream, std::string* error = nullptr);
