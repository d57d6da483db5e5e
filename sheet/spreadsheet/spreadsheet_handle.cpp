// SpreadSheet<T>: binding, document and sheet operations, the current cell,
// cell arrays, values, formats, results and last error of a handle. The area
// and page operations are in area_operations.cpp.
#include "sheet/spreadsheet/spreadsheet_handle.h"

#include <comdef.h>

#include <stdexcept>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/spreadsheet/write_buffer.h"
#include "sheet/tasks/app_table.h"
#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {
namespace {

[[noreturn]] void DocumentNotOpened() { throw export_error(kResultFailed, "Document not opened."); }

// The branch has to be if constexpr: the two returns have different string types, and only the one
// matching T may be compiled.
template <typename T>
std::basic_string<T> FromWide(const std::wstring& text) {
  if constexpr (sizeof(T) == 1)
    return AnsiFromWide(text);
  else
    return text;
}

// Column letters compared without regard to case; -1 for an empty text or
// any character outside the Latin letters. Beyond six letters the index
// would not fit an int, and no spreadsheet has such a column.
constexpr size_t kMaxColumnLetters = 6;

// Six letters is the longest length that fits throughout: ZZZZZZ is column 321,272,406 counted
// from one, while ZZZZZZZ would be 8,353,082,582, above the int maximum of 2,147,483,647. Only a
// to z are raised to capitals, so "ab" is looked up as "AB" whatever the locale.
int ColumnIndexOfLetters(std::wstring letters) {
  if (letters.size() > kMaxColumnLetters) return -1;
  for (wchar_t& c : letters)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return ColumnLettersToNumber(letters);
}

// Bit 0 selects local notation in the format calls only. SetCurCellContent reads the same bit of
// its own flags as a request for the standard format.
bool FlagLocal(int flags) { return (flags & 1) != 0; }

}  // namespace

// The data access goes first because it was built on a raw pointer to the back end. Destroying the
// back end is what closes the document, and writes still pending in a cell array are lost. The
// environment stays, so the same handle can create or open another document.
template <typename T>
void SpreadSheet<T>::CloseDoc() {
  ResetResults();
  access_.reset();
  policy_.reset();
}

template <typename T>
void SpreadSheet<T>::SetLastErrorW(const std::wstring& text) {
  lastError_ = FromWide<T>(text);
}

template <typename T>
void SpreadSheet<T>::SetLastErrorA(const std::string& text) {
  if constexpr (sizeof(T) == 1)
    lastError_ = text;
  else
    lastError_ = WideFromAnsi(text.c_str());
}

// Clears the strings behind pointers handed out earlier, so those pointers must not be used
// afterwards. lastError_ is left alone, so the text of an earlier failure outlives CloseDoc,
// CreateDoc and OpenDoc.
template <typename T>
void SpreadSheet<T>::ResetResults() {
  docPath_.clear();
  docOptions_.clear();
  nameResult_.clear();
  textResult_.clear();
  intResult_ = 0;
  doubleResult_ = 0;
  dateResult_ = ss_timestamp{};
  timeResult_ = ss_time{};
}

template <typename T>
void SpreadSheet<T>::BindApplication(const T* app, const T* path) {
  // The old access points into the old back end and must not outlive it. From here until the last
  // line of this method, calls that go through RequireAccess would fail.
  access_.reset();
  std::wstring name = env_->SelectAppW(WideFromRecordText(app), kSpreadsheetApp, WideFromRecordText(path));
  // The new back end is made before the old one goes; a name outside the
  // application table throws here and leaves the old one bound.
  std::unique_ptr<ISpreadSheetPolicy> policy = env_->CreatePolicyW(name);
  // The assignment destroys the previous back end and with it closes the previous document. A null
  // result is rejected only after this, so in that case the handle ends up with neither a back end
  // nor a document.
  policy_ = std::move(policy);
  if (!policy_) throw export_error(kResultAppNotSupported, "Application not supported.");
  access_ = std::make_unique<SpreadSheetDataAccessPolicy_Direct_impl_>(policy_.get());
}

// The stored path and options are emptied before the new ones are taken, so a null argument leaves
// them empty instead of keeping those of the previous document. The back end's bool is not looked
// at, since CreateDoc and OpenDoc report failure only by throwing.
template <typename T>
void SpreadSheet<T>::CreateDoc(const T* app, const T* path, const T* options) {
  ResetResults();
  BindApplication(app, path);
  if (path) docPath_ = WideFromRecordText(path);
  if (options) docOptions_ = WideFromRecordText(options);
  policy_->CreateDoc(docOptions_);
}

template <typename T>
void SpreadSheet<T>::OpenDoc(const T* app, const T* path, const T* options) {
  ResetResults();
  BindApplication(app, path);
  if (path) docPath_ = WideFromRecordText(path);
  if (options) docOptions_ = WideFromRecordText(options);
  policy_->OpenDoc(docPath_, docOptions_);
}

template <typename T>
void SpreadSheet<T>::SaveDoc(const T* path, const T* format) {
  // A null or empty path saves to the path remembered from CreateDoc, OpenDoc or an earlier
  // SaveDoc. A new path is remembered before the save runs, so it stays the default even if the
  // save throws.
  if (path && *path) docPath_ = WideFromRecordText(path);
  RequirePolicy().SaveDoc(docPath_, WideFromRecordText(format));
}

// The application, sheet, entry and column names share this one buffer, so each new name replaces
// the text behind the pointer returned before. Cell texts and formats live in textResult_ and do
// not disturb it.
template <typename T>
const T* SpreadSheet<T>::KeepName(const std::wstring& name) {
  nameResult_ = FromWide<T>(name);
  return nameResult_.c_str();
}

template <typename T>
const T* SpreadSheet<T>::GetCurApp() {
  // Without a document this answers an empty name, where most other calls throw through
  // RequirePolicy or RequireAccess.
  if (!policy_) return KeepName(std::wstring());
  const wchar_t* name = policy_->GetAppName();
  return KeepName(name ? name : L"");
}

// Enough for calls that concern sheets, rows or columns. Calls on cell values use RequireAccess
// instead, so that an open cell array sees them; going straight to the back end would bypass its
// buffer.
template <typename T>
ISpreadSheetPolicy& SpreadSheet<T>::RequirePolicy() {
  if (!policy_) DocumentNotOpened();
  return *policy_;
}

template <typename T>
ISpreadSheetDataAccessPolicy& SpreadSheet<T>::RequireAccess() {
  if (!access_) DocumentNotOpened();
  return *access_;
}

template <typename T>
int SpreadSheet<T>::GetSheetCount() {
  return RequirePolicy().GetSheetCount();
}

template <typename T>
bool SpreadSheet<T>::GetCurSheetSize(int* cx, int* cy) {
  return RequirePolicy().GetUsedSize(cx, cy);
}

template <typename T>
bool SpreadSheet<T>::FreezeCurSheet(int x, int y) {
  return RequirePolicy().FreezePanes(x, y);
}

template <typename T>
const T* SpreadSheet<T>::GetCurSheet() {
  std::wstring name;
  if (!RequirePolicy().GetCurSheetName(&name)) return nullptr;
  return KeepName(name);
}

template <typename T>
bool SpreadSheet<T>::SetCurSheet(const T* name) {
  ISpreadSheetDataAccessPolicy& access = RequireAccess();
  // The active access decides, because a cell array belongs to the sheet it was opened on.
  if (!access.IsSheetChangeAllowed())
    throw export_error(kResultFailed, "Current sheet changing is forbidden by data access policy.");
  // policy_ needs no check of its own: an access is created only while a back end is bound, so
  // RequireAccess has already covered it.
  return policy_->SetCurSheet(WideFromRecordText(name));
}

template <typename T>
bool SpreadSheet<T>::InsertSheet(const T* name, int position) {
  return RequirePolicy().InsertSheet(WideFromRecordText(name), position);
}

template <typename T>
bool SpreadSheet<T>::RemoveSheet(const T* name) {
  return RequirePolicy().RemoveSheet(WideFromRecordText(name));
}

template <typename T>
bool SpreadSheet<T>::RenameCurSheet(const T* name) {
  return RequirePolicy().RenameCurSheet(WideFromRecordText(name));
}

// Both lookups answer -1 for a name that is not found or not valid, while an unsupported kind,
// rows included, throws and reaches the caller as code 8.
template <typename T>
int SpreadSheet<T>::GetEntryPos(int kind, const T* text) {
  ISpreadSheetPolicy& policy = RequirePolicy();
  if (kind == kEntrySheet) return policy.GetSheetIndex(WideFromRecordText(text));
  if (kind == kEntryColumn) return ColumnIndexOfLetters(WideFromRecordText(text));
  throw std::invalid_argument("invalid entry");
}

template <typename T>
const T* SpreadSheet<T>::GetEntryName(int kind, int index) {
  ISpreadSheetPolicy& policy = RequirePolicy();
  std::wstring name;
  bool found = false;
  if (kind == kEntrySheet)
    found = policy.GetSheetName(index, &name);
  else if (kind == kEntryColumn)
    found = ColumnNumberToLetters(index, name);
  else
    throw std::invalid_argument("invalid entry");
  // Null means there is no such entry, which keeps it apart from an entry whose name is empty.
  return found ? KeepName(name) : nullptr;
}

template <typename T>
bool SpreadSheet<T>::SetEntryExtent(int kind, int index, double extent) {
  ISpreadSheetPolicy& policy = RequirePolicy();
  if (kind == kEntryColumn) return policy.SetColumnWidth(index, extent);
  if (kind == kEntryRow) return policy.SetRowHeight(index, extent);
  throw std::invalid_argument("entry extent not supported");
}

// Only insert and delete on columns and rows are accepted. A sheet kind throws here, since sheets
// have InsertSheet and RemoveSheet.
template <typename T>
bool SpreadSheet<T>::DoEntryOperation(int operation, int kind, int index, int count) {
  ISpreadSheetPolicy& policy = RequirePolicy();
  if (operation == kEntryInsert && kind == kEntryColumn) return policy.InsertColumns(index, count);
  if (operation == kEntryInsert && kind == kEntryRow) return policy.InsertRows(index, count);
  if (operation == kEntryDelete && kind == kEntryColumn) return policy.DeleteColumns(index, count);
  if (operation == kEntryDelete && kind == kEntryRow) return policy.DeleteRows(index, count);
  throw std::invalid_argument("entry operation not supported");
}

template <typename T>
bool SpreadSheet<T>::GetCurCellXY(int* x, int* y) {
  return RequireAccess().GetCurCell(x, y);
}

template <typename T>
bool SpreadSheet<T>::SetCurCellByXY(int x, int y) {
  return RequireAccess().SetCurCell(x, y);
}

template <typename T>
const T* SpreadSheet<T>::GetCurCellAY(int* y) {
  int x = -1;
  if (!RequireAccess().GetCurCell(&x, y)) return nullptr;
  std::wstring letters;
  if (!ColumnNumberToLetters(x, letters)) return nullptr;
  return KeepName(letters);
}

template <typename T>
bool SpreadSheet<T>::SetCurCellByAY(const T* letters, int y) {
  ISpreadSheetDataAccessPolicy& access = RequireAccess();
  int x = ColumnIndexOfLetters(WideFromRecordText(letters));
  // Invalid letters answer false before the access is called, so the current cell stays where it
  // was.
  if (x < 0) return false;
  return access.SetCurCell(x, y);
}

template <typename T>
void SpreadSheet<T>::OpenCellArray(int cx, int cy, int mode) {
  // The size is checked before anything changes, so a bad size leaves an open array untouched. One
  // row or one column is fine, such as 5 by 1; only 1 by 1 is refused.
  if (cx < 1 || cy < 1) throw std::invalid_argument("invalid array size");
  if (cx == 1 && cy == 1) throw std::invalid_argument("single cell array not supported");
  // An array still open is abandoned: its pending writes are dropped.
  if (RequireAccess().GetMode() != kModeDirect) CloseBuffer(kModeDirect);
  ISpreadSheetPolicy& policy = RequirePolicy();
  int x = 0, y = 0;
  // The current cell becomes the top left corner of the block. With cell (2, 3) current, a 4 by 2
  // array covers columns 2 to 5 and rows 3 to 4.
  if (!policy.GetCurCell(&x, &y)) throw std::runtime_error("invalid current cell");
  std::unique_ptr<ISpreadSheetDataAccessPolicy> buffer;
  // Reading fetches the whole block now, in one call, while a write array starts without reading
  // anything and sends its cells when it is flushed on closing.
  if (mode == kModeRead)
    buffer = std::make_unique<SpreadSheetDataAccessPolicy_ReadBuffer_impl_>(&policy, x, y, cx, cy,
                                                                           policy.ReadBlock(x, y, cx, cy));
  else if (mode == kModeWrite)
    buffer = std::make_unique<SpreadSheetDataAccessPolicy_WriteBuffer_impl_>(&policy, x, y, cx, cy);
  else
    throw std::invalid_argument("invalid array mode");
  // The switch comes last, so if ReadBlock or an allocation throws, the handle keeps its direct
  // access.
  access_ = std::move(buffer);
}

// The mode names the kind of array the caller expects to close. kModeDirect passes both mismatch
// checks and skips the flush, which is how OpenCellArray drops an open array: for a write array,
// kModeWrite sends the cells and kModeDirect discards them.
template <typename T>
void SpreadSheet<T>::CloseBuffer(int mode) {
  ISpreadSheetDataAccessPolicy& access = RequireAccess();
  switch (access.GetMode()) {
    case kModeDirect:
      throw std::runtime_error("no active buffer to close");
    case kModeRead:
      if (mode == kModeWrite) throw std::runtime_error("read buffer is active now, can't operate with write buffer");
      break;
    case kModeWrite:
      if (mode == kModeRead) throw std::runtime_error("write buffer is active now, can't operate with read buffer");
      // A flush that throws leaves the array open.
      if (mode == kModeWrite) access.Flush();
      break;
    default:
      throw std::invalid_argument("invalid array mode");
  }
  // Replacing the access destroys the buffer, so the reference taken at the top must not be used
  // after this line.
  access_ = std::make_unique<SpreadSheetDataAccessPolicy_Direct_impl_>(policy_.get());
}

template <typename T>
int SpreadSheet<T>::GetCurCellContentType() {
  return RequireAccess().GetContentType();
}

// The results are pointers to members of the handle, so the caller frees nothing and must copy
// what it wants to keep. Null stands for an unknown type or for a value the cell cannot give in
// that type.
template <typename T>
const void* SpreadSheet<T>::GetCurCellContentPtr(unsigned type) {
  ISpreadSheetDataAccessPolicy& access = RequireAccess();
  std::wstring text;
  switch (type) {
    case kContentText:
    case kContentFormula:
      if (!(type == kContentText ? access.GetText(&text) : access.GetFormula(&text))) return nullptr;
      textResult_ = FromWide<T>(text);
      return textResult_.c_str();
    case kContentDouble:
      return access.GetDouble(&doubleResult_) ? &doubleResult_ : nullptr;
    case kContentInt:
      return access.GetInt(&intResult_) ? &intResult_ : nullptr;
    case kContentDate: {
      ss_date date{};
      if (!access.GetDate(&date)) return nullptr;
      // A date is handed out in the timestamp layout with a zero time of day: 15 March 2024
      // becomes {2024, 3, 15, 0, 0, 0, 0}. It shares dateResult_ with real timestamps, so each
      // overwrites the other.
      dateResult_ = ss_timestamp{date.year, date.month, date.day, 0, 0, 0, 0};
      return &dateResult_;
    }
    case kContentTime:
      return access.GetTime(&timeResult_) ? &timeResult_ : nullptr;
    case kContentTimestamp:
      return access.GetTimestamp(&dateResult_) ? &dateResult_ : nullptr;
    case kContentBool: {
      bool value = false;
      if (!access.GetBool(&value)) return nullptr;
      // A bool is widened to a 32-bit 0 or 1, matching the int32_t that SetCurCellContent reads,
      // and overwrites the last integer result.
      intResult_ = value ? 1 : 0;
      return &intResult_;
    }
    default:
      return nullptr;
  }
}

// The type decides how the untyped pointer is read, so the caller must pass exactly that kind of
// data; texts must be in the handle's own character form. The document check comes before the null
// check, so without a document even a null value throws.
template <typename T>
bool SpreadSheet<T>::SetCurCellContent(unsigned type, const void* value, int flags) {
  ISpreadSheetDataAccessPolicy& access = RequireAccess();
  if (!value) return false;
  bool written = false;
  switch (type) {
    case kContentText:
      written = access.SetText(WideFromRecordText(static_cast<const T*>(value)));
      break;
    case kContentFormula:
      written = access.SetFormula(WideFromRecordText(static_cast<const T*>(value)));
      break;
    case kContentDouble:
      written = access.SetDouble(*static_cast<const double*>(value));
      break;
    case kContentInt:
      written = access.SetInt(*static_cast<const int32_t*>(value));
      break;
    case kContentDate:
      written = access.SetDate(*static_cast<const ss_date*>(value));
      break;
    case kContentTime:
      written = access.SetTime(*static_cast<const ss_time*>(value));
      break;
    case kContentTimestamp:
      written = access.SetTimestamp(*static_cast<const ss_timestamp*>(value));
      break;
    case kContentBool:
      // Any nonzero integer counts as true, so 5 and -1 are both written as true.
      written = access.SetBool(*static_cast<const int32_t*>(value) != 0);
      break;
    default:
      return false;
  }
  // Bit 0: give the cell the standard number format of the type.
  if (written && (flags & 1)) return access.SetCellFormat(static_cast<int>(type), std::wstring(), false);
  // With bit 0 set the answer is that of the format call instead, so false can also mean that the
  // value was written but its format was not.
  return written;
}

// The format text shares textResult_ with cell texts and formulas, so reading a format replaces
// the text returned by GetCurCellContentPtr.
template <typename T>
const T* SpreadSheet<T>::GetCurCellFormat(int* type, int flags) {
  std::wstring format;
  if (!RequireAccess().GetCellFormat(type, &format, FlagLocal(flags))) return nullptr;
  textResult_ = FromWide<T>(format);
  return textResult_.c_str();
}

template <typename T>
bool SpreadSheet<T>::SetCurCellFormat(int type, const T* format, int flags) {
  return RequireAccess().SetCellFormat(type, WideFromRecordText(format), FlagLocal(flags));
}

// These lines emit the code for both character forms. They cover only members whose bodies are
// already defined at this point, so a member defined in another source file needs its own
// instantiation there.
template class SpreadSheet<char>;
template class SpreadSheet<wchar_t>;

// The void pointer must have been made from an ISpreadSheetBasicAW pointer, because a static_cast
// from void adjusts nothing.
ISpreadSheetBasicAW& RequireHandle(void* handle) {
  if (!handle) throw export_error(kResultInvalidHandle, "null spreadsheet handle");
  return *static_cast<ISpreadSheetBasicAW*>(handle);
}

// The form is checked through the common base before the downcast. Treating a UTF-16 handle as an
// 8-bit one would read its string members as the wrong type.
SpreadSheet<char>& RequireHandleA(void* handle) {
  ISpreadSheetBasicAW& basic = RequireHandle(handle);
  if (basic.IsWide()) throw export_error(kResultInvalidHandle, "invalid spreadsheet handle: A -> W mismatch");
  return static_cast<SpreadSheet<char>&>(basic);
}

SpreadSheet<wchar_t>& RequireHandleW(void* handle) {
  ISpreadSheetBasicAW& basic = RequireHandle(handle);
  if (!basic.IsWide()) throw export_error(kResultInvalidHandle, "invalid spreadsheet handle: W -> A mismatch");
  return static_cast<SpreadSheet<wchar_t>&>(basic);
}

namespace {

// StoreErrorW / StoreErrorA: nothing for a null handle; a failure while
// storing is swallowed and leaves the code as it is.
void StoreErrorW(ISpreadSheetBasicAW* handle, HRESULT hr) noexcept {
  if (!handle) return;
  // The function is noexcept, so without this catch a failed allocation while storing the text
  // would end the process instead of letting the result code through.
  try {
    handle->SetLastErrorW(ComErrorText(hr));
  } catch (...) {
  }
}

void StoreErrorA(ISpreadSheetBasicAW* handle, const char* text) noexcept {
  if (!handle) return;
  try {
    handle->SetLastErrorA(text);
  } catch (...) {
  }
}

}  // namespace

// Gives the same codes as MapCurrentException but also keeps the text. The rethrow lets the
// handlers choose by type, and export_error has to stand before std::exception, its base, to keep
// its own code. For a null handle, RequireHandle's exception gives code 11 and no text is stored.
// On a form mismatch the text still reaches the handle, as the virtual setters convert it to the
// handle's own form.
int SsMapException(void* handle) noexcept {
  auto* basic = static_cast<ISpreadSheetBasicAW*>(handle);
  try {
    throw;
  } catch (const _com_error& e) {
    StoreErrorW(basic, e.Error());
    return kResultComFailure;
  } catch (const export_error& e) {
    StoreErrorA(basic, e.what());
    return e.code;
  } catch (const std::exception& e) {
    StoreErrorA(basic, e.what());
    return kResultFailed;
  } catch (...) {
    StoreErrorA(basic, "unknown error");
    return kResultFailed;
  }
}

}  // namespace tblx
