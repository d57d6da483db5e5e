// The help system: context numbers to guide topics, help references to
// files or guide commands.
#include "app/help_system.h"

#include <string>
#include <string_view>

#include "app/guide.h"
#include "app/guide_plugin.h"
#include "app/help_seams.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/text_ops.h"
#include "ui/application_base.h"

namespace {

// The topics are string literals, so a pointer returned from the table stays good for the whole
// run.
struct TTopicRow {
  int16_t Number;
  const char* Topic;
};

// Looked up from the first row on. 2047 and 501 stand twice; their later
// rows are never reached.
constexpr TTopicRow kTopics[] = {
    {801, "h8.menu.open"}, {803, "h8.menu.save_as"}, {802, "h8.menu.save"}, {2047, "h8.menu.save_all"},
    {805, "h8.menu.save_block"}, {406, "h8.menu.load_block"}, {806, "h8.menu.clear"}, {2037, "h8.menu.msword"},
    {2038, "h8.menu.msexcel"}, {2040, "h8.menu.ooocalc"}, {2048, "h8.menu.ooowriter"},
    {2045, "h8.menu.savexmlfile"}, {2046, "h8.menu.loadxmlfile"}, {205, "h8.menu.add"}, {206, "h8.menu.delete"},
    {204, "h8.menu.modify"}, {202, "h8.menu.copy"}, {201, "h8.menu.cut"}, {203, "h8.menu.paste"},
    {3201, "h8.menu.find"}, {3202, "h8.menu.replace"}, {3203, "h8.menu.select_all"}, {3204, "h8.menu.file_find"},
    {811, "h8.menu.exit"}, {807, "h8.menu.print"}, {2014, "h8.menu.recalc"}, {100, "h8.menu.help_cont"},
    {1202, "h8.menu.help_pointer"}, {2047, "h8.menu.navigator"}, {501, "h8.menu.zap_blanks"},
    {4002, "h8.menu.compiler"}, {3501, "h8.menu.libs"}, {3500, "h8.menu.setup"}, {2018, "h8.menu.db.create"},
    {2020, "h8.menu.db.switch"}, {2030, "h8.menu.db.import"}, {2031, "h8.menu.db.export"},
    {2032, "h8.menu.db.pack"}, {2033, "h8.menu.db.update"}, {2034, "h8.menu.db.check"},
    {2035, "h8.menu.db.unlock"}, {2036, "h8.menu.db.relogin"}, {2042, "h8.menu.bk.backup"},
    {2043, "h8.menu.bk.restore"}, {2044, "h8.menu.bk.setup"}, {1201, "h8.menu.window"}, {4210, "h8.menu.garant"},
    {4211, "h8.menu.garant_ctx"}, {1205, "h8.menu.info"}, {1305, "h8.menu.sysinfo"}, {1405, "h8.menu.about"},
    {28888, "h8.menu.favbln"}, {28889, "h8.menu.usrmnu"}, {400, "h8.win.ed_hoz"}, {701, "h8.win.edit_sceta"},
    {702, "h8.win.edit_nu"}, {705, "h8.win.edit_macro"}, {706, "h8.win.edit_rekv"}, {707, "h8.win.edit_zo"},
    {501, "h8.win.zap_blank"}, {502, "h8.win.archiv"}, {704, "h8.win.ed_blanks"}, {4000, "h8.win.compiler"},
    {1008, "h8.win.text_editor"}, {13, "h8.win.blank_editor"}, {703, "h8.win.edit_tipopers"},
    {1231, "h8.win.edit_formul"}, {2001, "h8.win.blank_filling"}, {2004, "h8.win.edit_charts"},
    {2010, "h8.win.view_chart"}, {564, "h8.win.preview"}, {601, "h8.rep.obor_ved"}, {602, "h8.rep.ostat_ved"},
    {603, "h8.rep.dviz_sred"}, {607, "h8.rep.zap_ved"}, {606, "h8.rep.zap_zo"}, {604, "h8.rep.chess"},
    {605, "h8.rep.glav_kn"}, {608, "h8.rep.mat_otc"}, {403, "h8.dlg.hozop"}, {404, "h8.dlg.prov"},
    {405, "h8.dlg.filter"}, {402, "h8.dlg.select_tipop"}, {2003, "h8.dlg.tipoper"}, {432, "h8.dlg.prnsetup"},
    {1001, "h8.dlg.calcul"}, {410, "h8.dlg.calend"}, {617, "h8.dlg.zap_zo_form"}, {401, "h8.dlg.new_zur"},
    {2007, "h8.dlg.edit_zo"}, {2009, "h8.dlg.sel_chart"}, {2008, "h8.dlg.edit_chart"},
    {2012, "h8.dlg.blw_grapha"}, {2013, "h8.dlg.blw_frame"}, {4101, "h8.dlg.blw_button"},
    {4106, "h8.dlg.blw_colors"}, {4102, "h8.dlg.blw_option"}, {4103, "h8.dlg.blw_chart"},
    {4104, "h8.dlg.blw_meta"}, {4105, "h8.dlg.blw_custom"}, {4206, "h8.dlg.sel_func"},
    {4207, "h8.dlg.favor_blw"}, {4208, "h8.dlg.usr_mnu"}, {4209, "h8.dlg.pick_blw"}, {1152, "h8.dlg.dbf_sel"},
    {1153, "h8.dlg.db_fields"}, {1154, "h8.dlg.db_field_edit"}, {2021, "h8.dlg.blw_pic"},
    {3101, "h8.dlg.move_prov"}, {2022, "h8.dlg.dbf_edit"}, {4201, "h8.dlg.scet_sel_type"},
    {4202, "h8.dlg.scet_sel"}, {4203, "h8.dlg.enter_value"}, {4204, "h8.dlg.list_sel"}, {2005, "h8.dlg.macro"},
    {2006, "h8.dlg.rekv"}, {421, "h8.dlg.scet"}, {435, "h8.dlg.nu"}, {4001, "h8.dlg.comp_set"},
    {4010, "h8.dlg.event"}, {4011, "h8.dlg.pswd"}, {4012, "h8.dlg.tip"}, {4013, "h8.dlg.file_opt"},
    {708, "h8.setup.reports"}, {709, "h8.setup.formats"}, {759, "h8.setup.docum"}, {813, "h8.setup.hozop"},
    {4003, "h8.setup.dir"}, {4004, "h8.setup.hilight"}, {4005, "h8.setup.view"}, {4006, "h8.setup.fonts"},
    {4007, "h8.setup.users"}, {4008, "h8.setup.menu"}, {4009, "h8.setup.events"}, {2015, "h8.setup.net"},
    {710, "h8.setup.other"},
};

constexpr char kProgramHelpFile[] = "LVW.HLP";

// Gives the extension in capitals and without its dot, so "plan.blw" gives "BLW" and callers can
// compare with plain capitals whatever the case of the name. A name without an extension gives an
// empty string.
ShortStr UpperExtension(const ShortStr& name) {
  ShortStr extension;
  GetFileExt(name, extension);
  ShortStr upper = UpperShort(extension);
  if (!upper.Empty() && upper[0] == '.') upper = ShortStr(upper.View().substr(1));
  return upper;
}

// The name after the last "\" or ":".
std::string_view NamePart(std::string_view path) {
  // Counting ":" as a separator handles a drive without a folder: "C:A.BLW" gives "A.BLW", as
  // "C:\DOCS\A.BLW" does. The result is a view into path and must not outlive it.
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// full is written only on success; on false the caller's value is untouched.
bool FoundFullPath(const ShortStr& name, ShortStr& full) {
  ShortStr found;
  if (!FindInModulePath(name, found)) return false;
  ExpandPath(found, full);
  return true;
}

ShortStr ProgramHelpFile() {
  ShortStr full;
  // When the file is not found the bare name is used, so QuitWinHelp still has a file name to
  // pass.
  return FoundFullPath(ShortStr(kProgramHelpFile), full) ? full : ShortStr(kProgramHelpFile);
}

HWND MainHandle() { return MainWindowHandle(); }

}  // namespace

THelpSeams HelpSeams;

// The first match wins, so 501 gives "h8.menu.zap_blanks" and not the later "h8.win.zap_blank".
// Callers treat null differently: GuideHelpByContext shows an error, while GuideHelpCommand passes
// it on as no topic.
const char* HelpTopicByContext(int16_t number) {
  for (const TTopicRow& row : kTopics)
    if (row.Number == number) return row.Topic;
  return nullptr;
}

void ShowHelpContents() {
  if (IsGuideAvailable()) PluginGuideHelpContent();
}

void ShowHelpUsage() {
  if (IsGuideAvailable()) PluginGuideHelpUsage();
}

void ShowKeywordHelp(const char* text) {
  std::string keyword;
  // At most 255 characters are read. Null or unreadable text still asks the guide for help, with
  // an empty keyword.
  if (text && !IsBadStringPtrA(text, 255)) keyword.assign(text, strnlen(text, 255));
  if (IsGuideAvailable()) PluginGuideHelpKeyword(keyword.c_str());
}

void GuideHelpByContext(int16_t number) {
  // Without the guide the method ends before the lookup, so an unknown number is reported only
  // when the guide is available.
  if (!IsGuideAvailable()) return;
  // -3 has no row in the table; without this test it would end in the error box. 0 and -13 have
  // none either, and RunHelpCommand takes them out before calling here.
  if (number == kHelpUsage) {
    PluginGuideHelpUsage();
    return;
  }
  if (const char* topic = HelpTopicByContext(number)) {
    PluginGuideHelpContext(topic, nullptr);
    return;
  }
  ShowErrorBox(nullptr, "Unknown help context #" + std::to_string(number));
}

void GuideHelpByName(const char* topic, const char* second) {
  if (IsGuideAvailable()) PluginGuideHelpContext(topic, second);
}

void RunHelpCommand(int16_t code) {
  switch (code) {
    case kHelpContents: ShowHelpContents(); break;
    case kHelpNone: break;
    case kHelpUsage: ShowHelpUsage(); break;
    default: GuideHelpByContext(code); break;
  }
}

int HelpDocumentKind(const ShortStr& document) {
  const ShortStr extension = UpperExtension(document);
  if (extension == "BLW") return 1;
  if (extension == "TOP") return 2;
  return 0;
}

// Only the very first character counts, so a blank before the star makes the text an ordinary
// name. The test for empty text must come before the read of text[0].
bool HasStarPrefix(const ShortStr& text) { return !text.Empty() && text[0] == '*'; }
bool HasNoStarPrefix(const ShortStr& text) { return !HasStarPrefix(text); }
ShortStr AddStarPrefix(const ShortStr& text) { return ShortStr("*") + text.View(); }

// A star reference is taken as it is, any other reference must lead to a file that exists, and an
// empty one falls back on help belonging to the document. A reference whose file is missing does
// not fall back: the answer is false.
bool ResolveHelpReference(const ShortStr& document, const ShortStr& reference, int32_t& context,
                          THelpTarget& target) {
  // Cleared first, so after a false answer the target is empty and of kind 0, not left over from
  // an earlier call.
  target = THelpTarget();
  if (!reference.Empty()) {
    if (HasStarPrefix(reference)) {
      target = {reference, kHelpTargetGuide};
      return true;
    }
    std::string_view file = reference.View();
    std::string_view position;
    if (const size_t mark = file.find("::"); mark != std::string_view::npos) {
      // The position keeps its "::" because it is put back behind the full path later:
      // "plan.chm::/a.htm" splits into "plan.chm" and "::/a.htm". The context is zeroed here even
      // if the file is then not found.
      position = file.substr(mark);
      file = file.substr(0, mark);
      context = 0;
    }
    ShortStr name(file);
    // A relative name is looked for beside the document, not in the current folder. The two parts
    // are joined without adding a separator, so the folder has to end with its own.
    if (!IsAbsolutePath(name) && !document.Empty()) {
      ShortStr folder;
      ExtractDirPart(document, folder);
      name = folder + name.View();
    }
    const ShortStr extension = UpperExtension(name);
    // The extension is that of the file alone, since the position was cut off before. Any
    // extension other than HLP and CHM is still handed to Windows Help.
    const int kind = extension == "HLP" ? kHelpTargetHlp : extension == "CHM" ? kHelpTargetHtml : kHelpTargetWinHelp;
    ShortStr full;
    if (!FoundFullPath(name, full)) return false;
    // A path and position too long for a ShortStr are refused, because a shortened text would name
    // another place.
    if (full.Length() + int(position.size()) > ShortStr::MaxLength) return false;
    target = {full + position, kind};
    return true;
  }
  if (document.Empty()) return false;
  // The document's own help has its name with another extension. CHM is tried before HLP, so it
  // wins when both files exist.
  ShortStr own, full;
  ForceFileExt(document, "CHM", own);
  if (FoundFullPath(own, full)) {
    target = {full, kHelpTargetHtml};
    return true;
  }
  ForceFileExt(document, "HLP", own);
  if (FoundFullPath(own, full)) {
    target = {full, kHelpTargetHlp};
    return true;
  }
  // Only blanks and typical-operations files go on to the guide; for other documents the search
  // ends here.
  if (HelpDocumentKind(document) == 0) return false;
  // The folder is dropped and the name put in capitals: "C:\BASE\plan.blw" becomes "*PLAN.BLW",
  // which GuideHelpCommand later strips of its star.
  target = {AddStarPrefix(UpperShort(ShortStr(NamePart(document.View())))), kHelpTargetGuide};
  return true;
}

void GuideHelpCommand(const ShortStr& target, int documentKind, int16_t context) {
  if (HasNoStarPrefix(target)) return;
  const ShortStr name = TrimShort(ShortStr(target.View().substr(1)));
  if (name.Empty()) return;
  const char* topic = nullptr;
  // A context other than 0 outranks the document kind, even when the table has no row for it and
  // the topic stays null. With context 0 a blank gets "h8.win.blank_filling" and a TOP file
  // "h8.dlg.tipoper".
  if (context != 0)
    topic = HelpTopicByContext(context);
  else if (documentKind == 1)
    topic = HelpTopicByContext(2001);
  else if (documentKind == 2)
    topic = HelpTopicByContext(2003);
  PluginGuideHelpCommand(name.Str().c_str(), topic);
}

// context is a copy, so the zero a "::" position sets acts on the calls below but never reaches
// the caller. guideContext is separate and is used only for guide targets.
bool ShowHelpTopic(const ShortStr& document, const ShortStr& reference, int32_t context, int16_t guideContext) {
  THelpTarget target;
  if (!ResolveHelpReference(document, reference, context, target)) return false;
  const std::string file = target.Text.Str();
  switch (target.Kind) {
    case kHelpTargetHtml: PluginRunHtmlHelp(MainHandle(), target.Text, context); break;
    case kHelpTargetGuide: GuideHelpCommand(target.Text, HelpDocumentKind(document), guideContext); break;
    default:
      // Context 0 means no particular topic, so Windows Help opens at the contents; any other
      // number is passed as the topic to show.
      HelpSeams.CallWinHelp(MainHandle(), file.c_str(), context ? HELP_CONTEXT : HELP_CONTENTS, ULONG_PTR(context));
      break;
  }
  return true;
}

// HELP_QUIT is sent for the same main window that ShowHelpTopic names, since Windows Help keeps
// track of its users by window.
void QuitWinHelp() { HelpSeams.CallWinHelp(MainHandle(), ProgramHelpFile().Str().c_str(), HELP_QUIT, 0); }

void ShowControlHelp(HWND, uint32_t) {}
