// The compact stream form of the journal's records: the form a posting list
// takes when it is written as a collection. Only the inline part of the
// document number travels; the overflow, the number within the date, the
// frozen mark and the sums do not. Numbers are little-endian; a fixed text
// field is a length byte, the text and zeros up to its width.
//
//   posting (119 bytes)
//     DEBIT      51  fixed text of 50
//     CREDIT     51  fixed text of 50
//     MSUM        8  signed hundredths
//     MVALUE      8  double
//     PROVFLAGS   1
//   transaction
//     MCOMMENT  1+n  length byte and text (one zero byte when empty)
//     MDATE       2  day number
//     DOCUMENT   16  fixed text of 15
//     WORK_PLACE  1
//     HOZFLAGS    2
//     postings   12  count, capacity (>= count), growth: 32-bit each
//                    then count postings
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
