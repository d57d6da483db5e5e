// What the accounting objects of scripts (transactions, postings and the two
// filters) ask of the program: its dialogs over a record, the program's
// posting filter and its preset files, and the filter folder. The shell
// binds these at start-up; left empty the dialogs answer Cancel and there
// is no program filter.
#pragma once

#include <memory>

#include "core/short_str.h"

struct TPostingFilter;
class TPostingRecord;
class TRootObject;
class TTransactionRecord;

struct TAccountingObjectHost {
    // The transaction dialog over the record, owned by the run's owner; on
    // OK the dialog has written the transaction and the record holds what
    // was written. The dialog holds the record for its time and hands it
    // back (none when the dialog could not be made). A stored transaction
    // is the row as read, edits the script's values: they go onto the row
    // read under the lock, or are dropped when another work place changed
    // it since (changedElsewhere set, the record then the stored row).
    bool (*EditTransaction)(TRootObject* owner, std::unique_ptr<TTransactionRecord>& transaction,
                            TTransactionRecord* edits, bool* changedElsewhere) = nullptr;
    // The posting dialog over the record; on OK the record holds the edit.
    bool (*EditPosting)(TRootObject* owner, TPostingRecord& posting) = nullptr;
    // The program's posting filter; nullptr without one.
    TPostingFilter* (*GlobalPostingFilter)() = nullptr;
    // Gives a posting filter a new filter's settings (its period among them).
    void (*NewPostingFilter)(TPostingFilter& filter) = nullptr;
    // The journal shown again under the changed program filter.
    void (*PostingFilterChanged)() = nullptr;
    bool (*EditPostingFilter)(TRootObject* owner, TPostingFilter& filter) = nullptr;
    // The path of a posting filter preset of the name (".FLT", the filter folder).
    void (*PostingPresetPath)(const ShortStr& name, ShortStr& path) = nullptr;
    // Reads a preset; on a value that does not read, false with what was
    // read before it kept in the filter.
    bool (*LoadPostingPreset)(TPostingFilter& filter, const ShortStr& path) = nullptr;
    bool (*SavePostingPreset)(const TPostingFilter& filter, const ShortStr& path) = nullptr;
    // The folder of the filter presets.
    void (*FilterFolder)(ShortStr& folder) = nullptr;
};
extern TAccountingObjectHost AccountingObjectHost;
