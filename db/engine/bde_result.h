// The one result check every engine call passes: success, a silent end of
// the table, or a Russian message box chosen by the result code. Callers
// only learn success or failure.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

// True only for 0; otherwise shows the box of the code (some codes are
// silent) and answers false.
bool CheckBdeResult(uint16_t code);

// The same classification as text instead of a box (the caption of a box
// owned by the main window comes first, joined by ": "). True for 0 and
// 0x2202 only.
bool BdeResultText(uint16_t code, ShortStr& out);

// After 0x2801 or 0x2803. With a holder buffer: the name of the user who
// holds the lock goes there and the answer is false. Without: asks whether
// to try again (true: Yes).
bool AskRetryLocked(ShortStr* holder);
// "The table is in use" naming the user who holds it (a change the
// server refused for that user's table lock).
void ShowTableInUseBy(const ShortStr& table, const ShortStr& holder);
// "Locked by HOLDER. Try again?" for a lock whose holder is known.
bool AskRetryLockedBy(const ShortStr& holder);

// "The record is locked by <holder>." with the view-only or cannot-edit
// wording.
void WarnRecordLockedView(TRootObject* owner, const ShortStr& holder);
void WarnRecordLockedEdit(TRootObject* owner, const ShortStr& holder);

// Texts of the locale module used by the result check and its callers.
enum : uint16_t {
  kTextEmptyFailed = 11000,
  kTextOpenFailed = 11001,
  kTextDatabaseFailure = 11002,
  kTextEngineMissing = 11003,
  kTextBadDateInFile = 11004,
  kTextCannotDeleteIndex = 11005,
  kTextPackTableBusy = 11006,
  kTextDateErrorCaption = 11007,
  kTextNoSuchTable = 11008,
  kTextDatabaseCaption = 11009,
  kTextBadFieldType = 11010,
  kTextFolderUnavailable = 11011,
  kTextHeaderCorrupt = 11012,
  kTextTableCreated = 11013,
  kTextStaleLockDeleted = 11014,
  kTextLockedBy = 11015,
  kTextTryAgain = 11016,
  kTextRunningQuery = 11021,
  kTextIndexDiffers = 11022,
  kTextUserName = 11023,
  kTextTableInUse = 11024,
  kTextRecordDeleted = 11025,
  kTextRecordLockedBy = 11026,
  kTextRecordViewOnly = 11027,
  kTextRecordCannotEdit = 11028,
  kTextNoFieldRights = 11029,
  kTextIndexMissing = 11031,
  kTextSelecting = 11032,
  kTextFolderBusy = 11033,
  kTextEmptyTableQuestion = 11034,
  kTextAddFieldsQuestion = 11035,
  kTextSelectionFallback = 11036,
  kTextKeyViolation = 11037,
  kTextDriveDenied = 11038,
  kTextPrivateFolderBusy = 11039,
  kTextPrivateFolderFallback = 11040,
  kTextDataLoss = 11041,
  kTextFieldLimit = 11042,
  kTextIdsNotCountedOn = 11043,
  kTextEngineTooOld = 11044,
  kTextEngineVersion = 11045,
};
