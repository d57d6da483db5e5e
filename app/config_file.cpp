// Reading and writing of the configuration file and of "LV.ZOF" (layouts in
// config_file.h). A reader stops at the first failed read: what was read
// before stays, the rest keeps its defaults, and no read goes past the data.
#include "app/config_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/config_objects.h"
#include "app/config_stream.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/env_plugin_files.h"
#include "app/posting_filter.h"
#include "ui/notice_queue.h"
#include "app/shell_options.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"
#include "core/file_swap.h"
#include "core/file_utils.h"
#include "core/global_memory_stream.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"


namespace {

// What the last save of the configuration did with the global filter's
// preset file.
TSaveResult FilterPresetSave;

constexpr const char* kDefaultConfigName = "DERE8.CFG";
constexpr const char* kNetworkNames[] = {"LVWN.CFG", "LVWN32.CFG"};
constexpr const char* kLocalNames[] = {"LVW8.CFG", "LVW32.CFG", "LVW.CFG", "LV.CFG"};
constexpr int kMaxPassword = 10;
// How long a save waits for readers of the old configuration to let it go.
constexpr DWORD kConfigReplaceWaitMs = 2000;

// Texts of the headers in code page 1251; the file holds them in 866.
constexpr const char* kConfigKind = "\xCA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xFF";    // "Конфигурация"

// Captions of the forms of older files (locale module).
constexpr uint16_t kTextOldFormKind0 = 14531;
constexpr uint16_t kTextOldFormKind1 = 14532;
constexpr uint16_t kTextOldFormKind2 = 14535;
constexpr uint16_t kTextOldFormKind3 = 14536;

template <class Block>
bool ReadBlock(TBaseStream& stream, Block& block) {
  Block read{};
  if (!stream.ReadOk(&read, sizeof read)) return false;
  block = read;
  return true;
}

template <class Block>
void WriteBlock(TBaseStream& stream, const Block& block) {
  stream.Write(&block, sizeof block);
}

// A candidate as given (against the current folder), then in the
// program's folder.
bool LocateFile(const ShortStr& name, ShortStr& found) {
  ShortStr expanded;
  ExpandPath(name, expanded);
  if (FileExistsShort(expanded)) {
    found = expanded;
    return true;
  }
  ShortStr bare;
  ExtractNamePart(name, bare);
  ShortStr inProgram = ProgramFolder() + "\\" + bare.View();
  if (FileExistsShort(inProgram)) {
    found = inProgram;
    return true;
  }
  return false;
}

// One default form of the configuration file; a damaged one fails the
// file and keeps the form as it was.
bool LoadDefaultForm(TBaseStream& stream, int version, TZOForm& form) {
  std::unique_ptr<TZOForm> read = TZOForm::Load(stream, version);
  if (!read) return false;
  form = *read;
  return true;
}

// ------------------------------------------------------------ old layout --

struct OldForm {
  uint8_t Style = 0;
  ShortStr Number;
  std::string Lines;
};

bool ReadOldForms(TBaseStream& stream, std::vector<OldForm>& forms) {
  uint16_t count = stream.ReadWord();
  if (stream.Status != StreamOk) return false;
  for (uint16_t i = 0; i < count; ++i) {
    OldForm form;
    form.Style = stream.ReadByte();
    if (stream.Status != StreamOk || !ReadLimitedShort(stream, form.Number, 5)) return false;
    uint32_t lines = stream.ReadDWord();
    if (stream.Status != StreamOk) return false;
    // Every line takes at least its length byte, so a false count ends at
    // the end of the data.
    for (uint32_t n = 0; n < lines; ++n) {
      ShortStr line;
      if (!ReadLimitedShort(stream, line, 50)) return false;
      if (n > 0) form.Lines += ';';
      form.Lines += line.View();
    }
    forms.push_back(form);
  }
  return true;
}

// The old forms become entries of the list; their style is the period
// breakdown.
void TakeOldForms(const std::vector<OldForm>& forms, uint8_t kind) {
  for (const OldForm& form : forms) {
    std::unique_ptr<TZOForm> entry = TZOForm::CreateNew(kind);
    if (!entry) return;
    entry->Name = LoadResString(kind == 0 ? kTextOldFormKind0 : kTextOldFormKind1) + " N " + form.Number.View();
    entry->Accounts = ShortStr(form.Lines);
    entry->PeriodKind = form.Style == 2 ? 3 : form.Style;
    ZOFormList.Insert(std::move(entry));
  }
  ZOFormList.Modified = true;
}

bool ReadOldLayout(TBaseStream& stream, int version) {
  TShellSettings& s = ShellSettings;
  uint8_t skipped[23];
  if (!stream.ReadOk(skipped, sizeof skipped)) return false;
  if (version >= 2) {
    if (!ReadLimitedShort(stream, s.ExchangePassword, kMaxPassword)) return false;
  } else {
    s.ExchangePassword = ShortStr();
  }
  if (!stream.ReadOk(s.StartOptions, kStartOptionsSize)) return false;
  if (version >= 3) {
    if (!ReadBlock(stream, s.ProgramOptions) || !ReadLimitedShort(stream, Folders.DbfFolder)) return false;
  }
  if (!SkipShort(stream) || !ReadLimitedShort(stream, Folders.TypicalOpsFolder) ||
      !ReadLimitedShort(stream, s.ExchangeDefaultName) || !ReadLimitedShort(stream, s.LastTypicalOpsFile))
    return false;
  if (!LoadPostingFilter(ConfigObjects->PostingFilter, stream, version)) return false;
  if (!ReadBlock(stream, s.JournalOptions)) return false;
  std::vector<OldForm> kind0, kind1;
  if (!ReadOldForms(stream, kind0) || !ReadOldForms(stream, kind1)) return false;
  TakeOldForms(kind0, 0);
  TakeOldForms(kind1, 1);
  ShortStr head;
  if (version >= 3) {
    if (!ReadLimitedShort(stream, head, 50)) return false;
  } else {
    uint8_t raw[13] = {};
    if (!stream.ReadOk(raw, sizeof raw)) return false;
    head = ShortStr(std::string_view(reinterpret_cast<const char*>(raw + 1), std::min<size_t>(raw[0], 12)));
  }
  uint8_t style = stream.ReadByte();
  if (stream.Status != StreamOk) return false;
  TZOForm& kind2 = ConfigObjects->Forms[2];
  kind2.Name = LoadResString(kTextOldFormKind2);
  kind2.Accounts = head;
  kind2.Options = ZOFormDefaultOptions(2);
  kind2.Level1 = 1;
  kind2.PeriodKind = style;
  if (version >= 3) {
    ShortStr text3;
    if (!ReadLimitedShort(stream, text3, 50)) return false;
    ConfigObjects->Forms[3].Name = LoadResString(kTextOldFormKind3);
    ConfigObjects->Forms[3].Accounts = text3;
    if (!ConfigObjects->FundsMovement.LoadFromStream(stream, version)) return false;
  }
  uint16_t count = stream.ReadWord();
  if (stream.Status != StreamOk) return false;
  std::vector<TNamedTextEntry> requisites;
  for (uint16_t i = 0; i < count; ++i) {
    TNamedTextEntry requisite;
    if (!ReadNamedText(stream, requisite, false)) return false;
    requisites.push_back(requisite);
  }
  ConfigObjects->OldRequisites = requisites;
  if (version >= 1) {
    if (!ReadLimitedShort(stream, s.ObsoleteText) || !SkipShort(stream)) return false;
  }
  return true;
}

// -------------------------------------------------------- current layout --

bool ReadTip(TBaseStream& stream, TTipState& tip) {
  tip.LastShown = stream.ReadWord();
  tip.Showings = stream.ReadWord();
  tip.NeverAgain = stream.ReadByte();
  return stream.Status == StreamOk && ReadLimitedShort(stream, tip.Name);
}

bool ReadCurrentLayout(TBaseStream& stream, int version, bool network) {
  TShellSettings& s = ShellSettings;
  TConfigHead head;
  if (!ReadBlock(stream, head)) return false;
  bool reservedZero = std::all_of(std::begin(head.Zero), std::end(head.Zero), [](uint16_t w) { return w == 0; }) &&
                      std::all_of(std::begin(head.ZeroBytes), std::end(head.ZeroBytes), [](uint8_t b) { return b == 0; });
  uint16_t tipCount = 0;
  if (reservedZero) {
    if (head.TableStyleA <= 2) s.Head.TableStyleA = head.TableStyleA;
    if (head.TableStyleB <= 2) s.Head.TableStyleB = head.TableStyleB;
    tipCount = head.TipCount;
  }
  if (!ReadLimitedShort(stream, s.ExchangePassword, kMaxPassword)) return false;
  if (!stream.ReadOk(s.StartOptions, kStartOptionsSize) || !ReadBlock(stream, s.ProgramOptions)) return false;
  if (!ReadLimitedShort(stream, Folders.DbfFolder)) return false;
  ShortStr databasePath;
  if (!ReadLimitedShort(stream, databasePath)) return false;
  if (network && !databasePath.Empty()) ExpandPath(databasePath, s.DatabaseOptionsFile);
  if (!ReadLimitedShort(stream, Folders.TypicalOpsFolder) || !ReadLimitedShort(stream, s.ExchangeDefaultName) ||
      !ReadLimitedShort(stream, s.LastTypicalOpsFile))
    return false;
  if (!LoadPostingFilter(ConfigObjects->PostingFilter, stream, version)) return false;
  // The current preset comes from its file (the folders it depends on are
  // read by now); the on bit stored further on is set after it.
  if (version >= 7) {
    ShortStr preset;
    FilterPresetPath(ConfigObjects->PostingFilter.PresetFile, preset);
    LoadFilterPreset(ConfigObjects->PostingFilter, preset);
  }
  if (!ReadBlock(stream, s.JournalOptions)) return false;
  // Each tip read goes in front of the list, so every read reverses the
  // order the file kept (tips are found by their names).
  std::vector<TTipState> tips;
  for (uint16_t i = 0; i < tipCount; ++i) {
    TTipState tip;
    if (!ReadTip(stream, tip)) return false;
    tips.insert(tips.begin(), tip);
  }
  s.Tips = tips;
  s.Head.TipCount = uint16_t(tips.size());
  TConfigObjects& objects = *ConfigObjects;
  if (!LoadDefaultForm(stream, version, objects.Forms[2]) || !LoadDefaultForm(stream, version, objects.Forms[3]) ||
      !objects.FundsMovement.LoadFromStream(stream, version) || !LoadDefaultForm(stream, version, objects.Forms[0]) ||
      !LoadDefaultForm(stream, version, objects.Forms[1]) || !LoadDefaultForm(stream, version, objects.Forms[4]))
    return false;
  if (!ReadBlock(stream, s.PeriodOptions) || !ReadBlock(stream, s.NumberFormatOptions)) return false;
  if (!SkipShort(stream) || !SkipShort(stream)) return false;
  ShortStr list;
  if (!stream.AtEnd()) {
    if (!ReadLimitedShort(stream, list)) return false;
    Folders.BlankFolders = list;
  }
  if (!stream.AtEnd()) {
    if (!ReadLimitedShort(stream, list)) return false;
    Folders.ArchiveFolders = list;
  }
  if (!stream.AtEnd() && !ReadLimitedShort(stream, Folders.LibraryFolder)) return false;
  if (!stream.AtEnd()) {
    uint8_t on = stream.ReadByte();
    if (stream.Status != StreamOk) return false;
    // The byte keeps the on switch alone; where else the filter applies
    // came with the preset.
    if (on == 1) objects.PostingFilter.Flags |= kFilterOn;
  }
  if (!stream.AtEnd() && !ReadLimitedShort(stream, s.KeptText)) return false;
  if (s.ProgramOptions.OptionFlags & kOptionClosedPeriod) {
    DayNumber closed = stream.ReadWord();
    if (stream.Status != StreamOk) return false;
    s.ClosedPeriodDate = closed;
  }
  ShortStr extension;
  GetFileExt(Folders.TypicalOpsFolder, extension);
  if (UpperShort(extension) == "TOP") {
    ShortStr folder, stripped;
    ExtractDirPart(Folders.TypicalOpsFolder, folder);
    StripTrailingBackslash(folder, stripped);
    Folders.TypicalOpsFolder = stripped;
  }
  s.JournalOptions.Flags |= kJournalConfigRead;
  return true;
}

}  // namespace

void ConfigHeaderLine(int version, ShortStr& out) { FileHeaderLine(version, ShortStr(kConfigKind), out); }

void SetConfigFileName(const ShortStr& name) {
  if (name.Empty()) {
    Folders.ConfigSwitch = ShortStr();
    return;
  }
  DefaultFileExt(name, ShortStr("CFG"), Folders.ConfigSwitch);
}

void ConfigFilePath(ShortStr& out) {
  ExpandPath(Folders.ConfigSwitch.Empty() ? ShortStr(kDefaultConfigName) : Folders.ConfigSwitch, out);
}

bool LoadConfigStream(TBaseStream& stream, bool network, int& version) {
  version = 5;
  if (!ConfigObjects && !InitDataFolderDefaults()) return false;
  int index = 0;
  if (!ReadHeaderIndex(stream, ShortStr(kConfigKind), 0, kConfigVersionCount - 1, index)) return false;
  version = index;
  if (index >= kConfigFirstCurrentLayout) {
    return ReadCurrentLayout(stream, index, network);
  }
  if (ReadOldLayout(stream, index)) return true;
  ShellSettings.ExchangePassword = ShortStr();
  return false;
}

bool LoadConfigFile(int& version) {
  version = 5;
  ShortStr found;
  bool network = true;
  ShortStr first = Folders.ConfigSwitch.Empty() ? ShortStr(kDefaultConfigName) : Folders.ConfigSwitch;
  bool located = LocateFile(first, found);
  for (const char* name : kNetworkNames)
    if (!located) located = LocateFile(ShortStr(name), found);
  // Only a network-edition file carries the database options path.
  for (const char* name : kLocalNames) {
    if (located) break;
    located = LocateFile(ShortStr(name), found);
    if (located) network = false;
  }
  if (!located) {
    AddPendingNotice(kTextConfigMissing);
    return false;
  }
  ShellSettings.ConfigFile = found;
  TBufFileStream* stream = TBufFileStream::Init(found, FileModeRead | FileFlagNoRetry);
  if (!stream) return false;
  bool loaded = LoadConfigStream(*stream, network, version);
  CloseStream(stream);
  return loaded;
}

bool StoreConfigStream(TBaseStream& stream) {
  const TShellSettings& s = ShellSettings;
  // A relative preset name is kept as its name part from now on.
  ConfigObjects->PostingFilter.PresetFile = PresetNameToKeep(ConfigObjects->PostingFilter.PresetFile);
  const TConfigObjects& objects = *ConfigObjects;
  ShortStr header;
  ConfigHeaderLine(kConfigCurrentVersion, header);
  stream.WriteShort(header);
  TConfigHead head;
  head.TableStyleA = s.Head.TableStyleA;
  head.TableStyleB = s.Head.TableStyleB;
  head.TipCount = uint16_t(std::min<size_t>(s.Tips.size(), 0xFFFF));
  WriteBlock(stream, head);
  ShortStr password = s.ExchangePassword;
  password.CutAt(kMaxPassword);
  stream.WriteShort(password);
  stream.Write(s.StartOptions, kStartOptionsSize);
  WriteBlock(stream, s.ProgramOptions);
  stream.WriteShort(Folders.DbfFolder);
  // The database's options file relative to the start folder as the
  // environment plug-in makes it; a path outside that folder stays whole.
  // Without the plug-in the program's own rule makes it relative.
  ShortStr relative;
  const ShortStr start = Folders.StartFolder.Empty() ? ShortStr(CurrentFolder()) : Folders.StartFolder;
  if (!EnvPluginLoaded())
    RelativePath(s.DatabaseOptionsFile, start, relative);
  else if (!PluginGetRelPath(start, s.DatabaseOptionsFile, relative))
    relative = s.DatabaseOptionsFile;
  stream.WriteShort(relative);
  stream.WriteShort(Folders.TypicalOpsFolder);
  stream.WriteShort(s.ExchangeDefaultName);
  stream.WriteShort(s.LastTypicalOpsFile);
  StorePostingFilter(objects.PostingFilter, stream);
  WriteBlock(stream, s.JournalOptions);
  for (size_t i = 0; i < head.TipCount; ++i) {
    const TTipState& tip = s.Tips[i];
    stream.WriteWord(tip.LastShown);
    stream.WriteWord(tip.Showings);
    stream.WriteByte(tip.NeverAgain);
    stream.WriteShort(tip.Name);
  }
  objects.Forms[2].Store(stream);
  objects.Forms[3].Store(stream);
  objects.FundsMovement.StoreToStream(stream);
  objects.Forms[0].Store(stream);
  objects.Forms[1].Store(stream);
  objects.Forms[4].Store(stream);
  WriteBlock(stream, s.PeriodOptions);
  WriteBlock(stream, s.NumberFormatOptions);
  stream.WriteShort(s.ObsoleteText);
  stream.WriteShort(ShortStr());
  stream.WriteShort(Folders.BlankFolders);
  stream.WriteShort(Folders.ArchiveFolders);
  stream.WriteShort(Folders.LibraryFolder);
  stream.WriteByte(objects.PostingFilter.IsOn() ? 1 : 0);
  // The global filter goes to its preset file; a preset that cannot be
  // written does not stop the configuration from being saved, but is told
  // with the other saves.
  // Without a preset name, or a folder the presets are kept in (an
  // installation without one keeps none), there is no file to write.
  ShortStr preset, presetFolder;
  FilterPresetPath(objects.PostingFilter.PresetFile, preset);
  ExtractDirPart(preset, presetFolder);
  if (!objects.PostingFilter.PresetFile.Empty() && (presetFolder.Empty() || FolderExists(presetFolder))) {
    const std::string presetText = FilterPresetText(objects.PostingFilter);
    FilterPresetSave = SaveFileSwappedIn(preset.Str(), std::vector<uint8_t>(presetText.begin(), presetText.end()));
  }
  stream.WriteShort(s.KeptText);
  if (s.ProgramOptions.OptionFlags & kOptionClosedPeriod) stream.WriteWord(s.ClosedPeriodDate);
  return stream.Status == StreamOk;
}

TSaveResult SaveConfiguration(const ShortStr& target, bool keepCopy) {
  FilterPresetSave = TSaveResult::Nothing();
  if (!ConfigObjects) return TSaveResult::Nothing();
  // Written whole beside the file and then swapped in: a failed write or
  // an exit half way leaves the old file.
  std::unique_ptr<TGlobalMemoryStream> memory(TGlobalMemoryStream::Init(4096, 4096));
  if (!memory || !StoreConfigStream(*memory) || memory->Status != StreamOk)
    return TSaveResult::NotSaved(target.Str());
  const std::vector<uint8_t> bytes = memory->Contents();
  if (bytes.size() != size_t(memory->Size())) return TSaveResult::NotSaved(target.Str());
  ShortStr temporary;
  ForceFileExt(target, ShortStr("T$$"), temporary);
  if (WriteWholeFile(temporary.Str(), bytes)) {
    if (SwapInNewFile(temporary.Str(), target.Str(), kConfigReplaceWaitMs)) return TSaveResult::Done(target.Str());
    DeleteFileA(temporary.Str().c_str());
  }
  return TSaveResult::NotSaved(target.Str(), keepCopy ? KeepUnsavedCopy(target.Str(), bytes) : std::string());
}

bool SaveConfigFile(const ShortStr& target) { return SaveConfiguration(target, false).Saved(); }

const TSaveResult& LastFilterPresetSave() { return FilterPresetSave; }

void FindProgramDataFile(const ShortStr& extension, ShortStr& out) {
  ShortStr name = ShortStr("LV.") + extension.View();
  if (LocateFile(name, out)) return;
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  ShortStr own, ownName;
  ExtractNamePart(ShortStr(program), ownName);
  ForceFileExt(ownName, extension, own);
  if (LocateFile(own, out)) return;
  ExpandPath(name, out);
}

namespace {

// The file the forms were read from: they are saved there again, whatever
// the current folder is at shutdown.
ShortStr ZOFormFilePath;
// That file as it was when the forms were read.
TFileVersion ZOFormFileRead;

}  // namespace

bool LoadJournalOrderForms() {
  if (!ConfigObjects) return false;
  ShortStr path;
  FindProgramDataFile(ShortStr("ZOF"), path);
  ZOFormFilePath = path;
  ZOFormFileRead = FileVersionOf(path.Str());
  if (!FileExistsShort(path)) {
    AddPendingNotice(kTextZofMissing);
    return false;
  }
  TBufFileStream* stream = TBufFileStream::Init(path, FileModeRead | FileFlagNoRetry);
  if (!stream) return false;
  int kept = 0;
  const bool loaded = LoadZOFormFile(*stream, ZOFormList, &kept);
  CloseStream(stream);
  if (!loaded) {
    // The damaged file is kept aside before a save can replace it; the
    // forms read before the damage stay in use.
    CopyFileAsBackup(path.Str(), path.Str() + ".BAK");
    AddPendingNotice(kept > 0 ? kTextZofPartlyRead : kTextZofDamaged);
  }
  return loaded;
}

TSaveResult SaveJournalOrderForms(const ShortStr& folder) {
  if (!ZOFormList.Modified) return TSaveResult::Nothing();
  ShortStr full;
  if (!folder.Empty())
    ExpandPath(folder + "\\LV.ZOF", full);
  else if (!ZOFormFilePath.Empty())
    full = ZOFormFilePath;
  else
    FindProgramDataFile(ShortStr("ZOF"), full);
  // Written whole in memory and swapped in: a failed write or an exit half
  // way leaves the file as it was.
  std::unique_ptr<TGlobalMemoryStream> memory(TGlobalMemoryStream::Init(4096, 4096));
  if (!memory || !StoreZOFormFile(*memory, ZOFormList) || memory->Status != StreamOk)
    return TSaveResult::NotSaved(full.Str());
  const std::vector<uint8_t> bytes = memory->Contents();
  if (bytes.size() != size_t(memory->Size())) return TSaveResult::NotSaved(full.Str());
  // A save of another work place since the forms were read is not
  // overwritten (this one's go beside it, and the user is told).
  if (!(full == ZOFormFilePath)) ZOFormFileRead = FileVersionOf(full.Str());
  std::string kept;
  if (!SaveUnlessChangedElsewhere(full.Str(), bytes, ZOFormFileRead, &kept))
    return TSaveResult::NotSaved(full.Str(), kept);
  ZOFormList.Modified = false;
  return TSaveResult::Done(full.Str());
}

void AddPendingNotice(uint16_t textId) {
  QueueNotice((LoadResString(kTextNoticePrefix) + " " + LoadResString(textId).View()).View());
}
