// Removing an account's postings from the journal before the account goes:
// every transaction that has postings of the code loses them and is stored
// again, under a waiter the user can stop.
#pragma once

class TAccountRecord;
class THozOpTable;
class TRootObject;

// Asks (text 14431) before the first removal. The chart window asks again at
// the next transaction after a No and tells how many went; with
// singleQuestion a No, a failed store or a stop ends the walk (false), and
// nothing is told. A transaction another work place holds for an edit ends
// the walk as well (false, its holder named): it keeps its postings. False
// when the user stopped the walk; postings already removed stay removed.
// Each transaction loses its postings as stored under its lock.
bool DeleteAccountPostings(TRootObject* owner, THozOpTable& journal, const TAccountRecord& account,
                           bool singleQuestion);
