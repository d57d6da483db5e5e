// The copies a data file load keeps of the tables it empties, named for
// this load alone, and the note beside the data that names them while the
// load runs. The running load holds its note open; a note nobody holds is
// one of a load that ended before it could put the data back (a crash, a
// power cut), and the next start puts the copies back from it, but only
// when the note says the copies were whole before anything was emptied.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "outside/bde/bde_api.h"

class TDataLoadNote {
 public:
  TDataLoadNote() = default;
  TDataLoadNote(const TDataLoadNote&) = delete;
  TDataLoadNote& operator=(const TDataLoadNote&) = delete;
  // Closes the note; it stays unless Finish removed it.
  ~TDataLoadNote();

  // Takes a note and copy names no other load in the database folder uses
  // and writes the names into the note (the chart's copy only withChart);
  // false when no note could be written.
  bool Reserve(hBdeDb database, bool withChart);
  // The copies are written whole: from now on the tables may be emptied,
  // and an ended load is put back from them. False when the note could not
  // say so (nothing may be emptied then).
  bool MarkCopiesKept();
  // A note left by an ended load, taken so that no other start takes it
  // too; false when it is not there, its load still runs or it is not a
  // note of ours (it names only copies of its own number).
  bool TakeLeft(const std::string& path);
  // The copies are no longer needed: the note goes (the caller removed
  // the copies).
  void Finish();

  // Table names of the copies; the chart's is empty when only the journal
  // was kept.
  const std::string& ChartCopy() const { return chartCopy_; }
  const std::string& JournalCopy() const { return journalCopy_; }
  const std::string& Path() const { return path_; }
  // Whether the load got as far as keeping whole copies; a note without it
  // is of a load that emptied nothing.
  bool CopiesKept() const { return copiesKept_; }
  // Every copy the note names is there.
  bool CopiesPresent() const;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::string folder_;
  std::string chartCopy_;
  std::string journalCopy_;
  bool copiesKept_ = false;
};

// The notes in the database folder, whether or not their loads still run.
std::vector<std::string> DataLoadNotesIn(hBdeDb database);
