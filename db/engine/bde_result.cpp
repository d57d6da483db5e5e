// The result check: one table from result code to message, shared by the
// box form (CheckBdeResult) and the text form (BdeResultText).
#include "db/engine/bde_result.h"

#include <cstdio>

#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"

namespace {

// Turns engine result codes into message boxes or text. Classify maps a code to a ResultMessage,
// filling in names that Context asks of the engine; CheckBdeResult shows that message and
// BdeResultText writes it to a string. The context belongs to the engine's last error, so a code
// should be checked before another engine call is made. The lock questions and warnings further
// down build their own texts, with the holder's name either passed in or taken from the same
// context.
enum class BoxKind { None, Error, Info, Warning, MainWindowError };

struct ResultMessage {
  BoxKind kind = BoxKind::None;
  ShortStr caption;  // only for boxes owned by the main window
  ShortStr text;
};

// The engine's context text of the last error under one kind.
ShortStr Context(uint16_t kind) {
  char text[512] = {};
  // An error can be reported while the engine is not bound and its pointers are null; the context
  // is then empty.
  if (!Bde().BdeGetErrorContext) return {};
  // The code is compared here and not passed to CheckBdeResult, which would come back through
  // Classify into this method.
  if (BdeGuarded([&] { return Bde().BdeGetErrorContext(kind, text, sizeof text); }) != BDE_OK) return {};
  return ShortStr(text);
}

ShortStr FileOrTable() {
  ShortStr name = Context(BDE_CTX_FILE);
  return name.Empty() ? Context(BDE_CTX_TABLE) : name;
}

ShortStr Res(uint16_t id) { return LoadResString(id); }

ShortStr Joined(const ShortStr& first, const ShortStr& second) {
  ShortStr s = first;
  s += '\r';
  s += second.View();
  return s;
}

// The engine's own message, the non-empty context texts on their own lines
// and the code in decimal and hexadecimal.
ShortStr EngineMessage(uint16_t code) {
  std::string text;
  char message[512] = {};
  bool failed = !Bde().BdeGetErrorString;
  if (!failed && BdeGuarded([&] { return Bde().BdeGetErrorString(code, message, sizeof message); }) == BDE_EXCEPTION) failed = true;
  if (failed) {
    ShowDatabaseError();
  } else {
    text = message;
    for (uint16_t kind : {BDE_CTX_FILE, BDE_CTX_TABLE, BDE_CTX_FIELD, BDE_CTX_USER}) {
      ShortStr context = Context(kind);
      if (context.Empty()) continue;
      // Each context text starts on a new line and is cut to 127 characters, so one long path
      // cannot take up the whole message.
      text += '\r';
      text += std::string(context.View().substr(0, 127));
    }
    if (text.size() > 255) text.resize(255);
  }
  // Code 0x2B27 gives "#11047 ($2B27)". The tail is added even when the engine supplied no text,
  // so the code still reaches the user.
  char tail[40];
  snprintf(tail, sizeof tail, "\r#%u ($%04X)", code, code);
  text += tail;
  return ShortStr(text);
}

// "Table in use" with the user who holds it, when known.
ShortStr TableInUseText(const ShortStr& table, const ShortStr& user) {
  ShortStr text = FormatShort1(Res(kTextTableInUse), table);
  // Without a known user the sentence about the table stands alone, with no dangling name.
  if (!user.Empty()) {
    text += ". ";
    text += FormatShort1(Res(kTextUserName), user).View();
  }
  return text;
}

// Chooses the kind of box and builds its text without showing anything, which lets the box form
// and the text form share one table. Context is read while the text is built, so the call must
// follow the failed one directly.
ResultMessage Classify(uint16_t code) {
  ResultMessage m;
  auto error = [&](const ShortStr& text) { m.kind = BoxKind::Error; m.text = text; };
  auto mainBox = [&](uint16_t caption, const ShortStr& text) {
    m.kind = BoxKind::MainWindowError;
    m.caption = Res(caption);
    m.text = text;
  };
  switch (code) {
    // These codes keep BoxKind::None and an empty text. Reaching either end of a table or having
    // no current record is part of normal reading, so CheckBdeResult answers false for them
    // without a box.
    case BDE_OK:
    case BDE_BOF:
    case BDE_EOF:
    case BDE_NOCURRREC:
      break;
    case BDE_CANTFINDENGINE:
    case BDE_CANTLOADENGINE:
      error(Res(kTextEngineMissing));
      break;
    case BDE_KEYORRECDELETED:
      m.kind = BoxKind::Info;
      m.text = Res(kTextRecordDeleted);
      break;
    case BDE_HEADERCORRUPT:
      error(FormatShort1(Res(kTextHeaderCorrupt), FileOrTable()));
      break;
    case BDE_OSEACCES: {
      ShortStr drive = Context(BDE_CTX_DRIVE);
      // Without a drive context the letter comes from the file's path: "D:\DATA\X.DB" gives "D".
      if (drive.Empty()) drive = Context(BDE_CTX_FILE);
      ShortStr letter = drive.Empty() ? ShortStr() : ShortStr(drive.View().substr(0, 1));
      error(FormatShort1(Res(kTextDriveDenied), letter));
      break;
    }
    case BDE_KEYVIOL:
      error(FormatShort1(Res(kTextKeyViolation), Context(BDE_CTX_TABLE)));
      break;
    case BDE_NOSUCHTABLE:
    case BDE_NOSUCHFILE:
      mainBox(kTextDatabaseCaption, Joined(Res(kTextNoSuchTable), FileOrTable()));
      break;
    case BDE_INVALIDDIR:
    case BDE_NOTINITIALIZED: {
      ShortStr folder = Context(BDE_CTX_FOLDER);
      if (folder.Empty()) folder = Context(BDE_CTX_FILE);
      mainBox(kTextDatabaseCaption, Joined(Res(kTextFolderUnavailable), folder));
      break;
    }
    case BDE_FLDLIMIT:
      error(FormatShort1(Res(kTextFieldLimit), Context(BDE_CTX_FIELD)));
      break;
    case BDE_FILELOCKED:
      error(TableInUseText(Context(BDE_CTX_TABLE), Context(BDE_CTX_USER)));
      break;
    case BDE_DIRBUSY: {
      ShortStr folder;
      // This error is reported with a file, but the message is about its folder, so the file name
      // is cut off.
      ExtractDirPart(Context(BDE_CTX_FILE), folder);
      mainBox(kTextDatabaseCaption, Joined(Res(kTextFolderBusy), folder));
      break;
    }
    case BDE_NOTSUFFFIELDRIGHTS:
      error(Res(kTextNoFieldRights));
      break;
    case BDE_INVALIDDATE:
      mainBox(kTextDateErrorCaption, Joined(Res(kTextBadDateInFile), Context(BDE_CTX_FILE)));
      break;
    case BDE_INVALIDFLDTYPE:
      mainBox(kTextDatabaseCaption, Res(kTextBadFieldType));
      break;
    case BDE_ENGINEVERSION:
      error(Res(kTextEngineVersion));
      break;
    default:
      // A code without a wording of its own gets the engine's text and its number.
      error(EngineMessage(code));
      break;
  }
  return m;
}

}  // namespace

void ShowTableInUseBy(const ShortStr& table, const ShortStr& holder) {
  ShowErrorBox(nullptr, TableInUseText(table, holder).View());
}

void ShowDatabaseError() { ShowErrorBox(nullptr, LoadResString(kTextDatabaseFailure).View()); }

bool CheckBdeResult(uint16_t code) {
  // Success leaves before Classify, so the common case loads no strings and asks the engine for no
  // context.
  if (code == BDE_OK) return true;
  ResultMessage m = Classify(code);
  switch (m.kind) {
    case BoxKind::None: break;
    case BoxKind::Error: ShowErrorBox(nullptr, m.text.View()); break;
    case BoxKind::Info: ShowInfoBox(nullptr, m.text.View()); break;
    case BoxKind::Warning: ShowWarningBox(nullptr, m.text.View()); break;
    case BoxKind::MainWindowError: {
      // The main window is reached through an optional callback; until one is set, the box simply
      // has no owner. BoxFunction is called directly because this kind carries its own caption.
      HWND owner = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr;
      BoxFunction(owner, m.text.Str().c_str(), m.caption.Str().c_str(), MB_OK | MB_ICONERROR);
      break;
    }
  }
  return false;
}

bool BdeResultText(uint16_t code, ShortStr& out) {
  out = ShortStr();
  // The end of the table counts as success here, whereas CheckBdeResult answers false for it.
  if (code == BDE_OK || code == BDE_EOF) return true;
  // Classify leaves these two codes without text, so the engine's message is fetched instead;
  // otherwise the caller would get false and an empty string.
  if (code == BDE_BOF || code == BDE_NOCURRREC) {
    out = EngineMessage(code);
    return false;
  }
  ResultMessage m = Classify(code);
  if (m.kind == BoxKind::MainWindowError) {
    out = m.caption;
    out += ": ";
    out += m.text.View();
  } else {
    out = m.text;
  }
  return false;
}

bool AskRetryLocked(ShortStr* holder) {
  // Read before anything else, while the engine's last error is still the refused lock.
  ShortStr user = Context(BDE_CTX_USER);
  if (holder) {
    *holder = user;
    return false;
  }
  return AskRetryLockedBy(user);
}

bool AskRetryLockedBy(const ShortStr& holder) {
  // The result reads as the locked-by text, the holder and a full stop, then the question on a
  // second line.
  ShortStr pattern = "%s %s.\r%s";
  ShortStr text = FormatShort3(pattern, LoadResString(kTextLockedBy), holder, LoadResString(kTextTryAgain));
  return AskYesNo(nullptr, text.View(), BoxError);
}

namespace {
// Shared by the two methods below, which differ only in the closing sentence they pass as wording.
void WarnRecordLocked(TRootObject* owner, const ShortStr& holder, uint16_t wording) {
  ShortStr text = LoadResString(kTextRecordLockedBy);
  text += ' ';
  text += holder.View();
  text += ".\r";
  text += LoadResString(wording).View();
  ShowWarningBox(owner, text.View());
}
}  // namespace

void WarnRecordLockedView(TRootObject* owner, const ShortStr& holder) { WarnRecordLocked(owner, holder, kTextRecordViewOnly); }
void WarnRecordLockedEdit(TRootObject* owner, const ShortStr& holder) { WarnRecordLocked(owner, holder, kTextRecordCannotEdit); }
