// Transactions and postings through the program's clipboard formats: the
// journal's copy and paste (pasted transactions placed so that the journal
// stays in date order around the current row) and the postings pane's.
#pragma once

#include <cstdint>
#include <vector>

class TRootObject;
class TJournalView;
class TPostingsView;

// Writes the transactions of the numbers (with their postings); false when
// the clipboard could not take them all.
bool CopyTransactionsToClipboard(TRootObject* owner, const std::vector<std::int32_t>& numbers);
// Places the clipboard's transactions around the view's current row; the
// count placed (a refused date or a failed write ends the paste).
int PasteTransactions(TJournalView* view);

// The postings of rows first .. first + count - 1 of the pane.
bool CopyPostingsToClipboard(TPostingsView* view, int first, int count);
// Inserts the clipboard's postings before the current row and writes the
// transaction; the count inserted.
int PastePostings(TPostingsView* view);
