// The copies a data file load keeps of the tables it empties, named for
// this load alone, and the note beside the data that names them while the
// load runs. The running load holds its note open; a note nobody holds is
// one of a load that ended before it could put the data back (a crash, a
// power cut), and the next start puts the copies back from it.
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
  // A note left by an ended load, taken so that no other start takes it
  // too; false when it is not there or its load still runs.
  bool TakeLeft(const std::string& path);
  // The copies are no longer needed: the note goes (the caller removed
  // the copies).
  void Finish();

  // Table names of the copies; the chart's is empty when only the journal
  // was kept.
  const std::string& ChartCopy() const { return chartCopy_; }
  const std::string& JournalCopy() const { return journalCopy_; }
  const std::string& Path() const { return path_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::string chartCopy_;
  std::string journalCopy_;
};

// The notes in the database folder, whether or not their loads still run.
std::vector<std::string> DataLoadNotesIn(hBdeDb database);
