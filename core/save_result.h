// What a save of a stored file came to. A save that had nothing to write
// is not a failure; a failure names the file and where its contents were
// kept instead, so that the caller of several saves (the exit) can tell the
// user what was not saved and where to find it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSaveResult {
  enum class TKind : std::uint8_t { NothingToSave, Saved, Failed };

  static TSaveResult Nothing() { return {}; }
  static TSaveResult Done(std::string file) { return {TKind::Saved, std::move(file), {}}; }
  // keptCopy: where the unsaved contents are now, empty when nowhere.
  static TSaveResult NotSaved(std::string file, std::string keptCopy = {}) {
    return {TKind::Failed, std::move(file), std::move(keptCopy)};
  }
  bool Saved() const { return Kind == TKind::Saved; }
  bool Failed() const { return Kind == TKind::Failed; }

  TKind Kind = TKind::NothingToSave;
  std::string File;
  std::string KeptCopy;
};

// Saves bytes as the file name, written beside it and swapped in under the
// file's save lock, so that a failure half way leaves the old file and two
// work places saving it at once each end told the truth; a save that fails
// keeps its bytes as a copy (KeepUnsavedCopy) and says where.
TSaveResult SaveFileSwappedIn(const std::string& name, const std::vector<std::uint8_t>& bytes);

// The text telling which of the saves failed and where each one's
// contents were kept; empty when none failed.
std::string FailedSavesText(const std::vector<TSaveResult>& saves);
// Shows that text in an error box when there is one; true when all saved.
bool ReportFailedSaves(const std::vector<TSaveResult>& saves);
