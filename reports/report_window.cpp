// Report windows: topic registration, the shared export and copy commands,
// and the rules between report windows and topic names.
#include "reports/report_window.h"

#include <algorithm>

#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/dde_export.h"
#include "reports/ext_action_hooks.h"
#include "ui/application_base.h"
#include "ui/message.h"

// Keeps each report window published as a topic of the link server, runs the shared export and
// copy commands, and translates between windows and topic names. A name is a kind title found
// through the frame's caption, a blank, and parameters chosen by that kind; TopicParameter and
// TopicDate take such a name apart again. AfterCreate only names the topic, while
// RegisterReportWindow names it anew from the current caption and fields and then posts an advise.
TReportTopicServer* ReportTopicServer = nullptr;

namespace {

// Kind k has its title id at index k - 1. ReportKindOfTitle tries the kinds in this order, so when
// one title begins with another the lower kind wins.
constexpr uint16_t kKindTitleIds[kReportKindCount] = {14474, 14477, 14015, 14531, 14485, 14535, 14479, 14532};
// Used both to write and to read topic dates; TopicDate counts on its width of 8 characters.
const char* const kTopicDatePicture = "dd:mm:yy";

// The handle is cleared even without a server, so a second call cannot remove the same topic
// twice.
void RemoveTopic(TReportWindow* window) {
  if (ReportTopicServer && window->DdeTopic) ReportTopicServer->RemoveTopic(window->DdeTopic);
  window->DdeTopic = nullptr;
}

// Registration without the advise: set-up names the topic again.
void AddTopic(TReportWindow* window) {
  // The old topic has to go first: the server answers nil for a name it already has, so a window
  // registering again under an unchanged name would end up without a topic. The server is not
  // tested here; callers do that.
  RemoveTopic(window);
  window->DdeTopic = ReportTopicServer->AddTopic(ReportTopicName(window), window);
}

}  // namespace

TReportWindow::TReportWindow(TWindowBase* parent, uint16_t style) : TTableView(parent, style) {}

bool TReportWindow::Dispatch(TMessage& msg) {
  if (msg.Message == WM_DESTROY) {
    OnDestroy(msg);
    return true;
  }
  return TTableView::Dispatch(msg);
}

void TReportWindow::AfterCreate() {
  TTableView::AfterCreate();
  if (ReportTopicServer) AddTopic(this);
  if (const int set = WindowMenuSet(); set != 0 && ReportExtActions.CreateMenuSet)
    ExtActionMenu = ReportExtActions.CreateMenuSet(set, HWnd);
}

void TReportWindow::OnDestroy(TMessage& msg) {
  // The server was given this window's pointer with the topic, so the topic is withdrawn before
  // the base class handles the destruction.
  if (ReportTopicServer) RemoveTopic(this);
  ExtActionMenu.reset();
  TTableView::OnDestroy(msg);
}

void TReportWindow::OnSetFocus(TMessage& msg) {
  TTableView::OnSetFocus(msg);
  if (ExtActionMenu) ExtActionMenu->Activate();
}

void TReportWindow::OnKillFocus(TMessage& msg) {
  if (ExtActionMenu) ExtActionMenu->Deactivate();
  TTableView::OnKillFocus(msg);
}

bool TReportWindow::CommandEnabled(uint16_t command) { return ReportWindowCommandEnabled(this, command); }

void TReportWindow::DoCommand(uint16_t& command) { ReportWindowCommand(this, command); }

void TReportWindow::CopyLink() {
  // SendMessageA returns only after the main window has handled the command, so the window pointer
  // is still valid while it is used.
  if (HWND main = MainWindowHandle())
    SendMessageA(main, kMsgAppCommand, cmReportCopyLink, reinterpret_cast<LPARAM>(this));
}

// Answers true without a server and for a name already taken too; DdeTopic tells whether there is
// a topic.
bool RegisterReportWindow(TReportWindow* window) {
  if (!ReportTopicServer) return true;
  AddTopic(window);
  if (window->DdeTopic) ReportTopicServer->PostAdvise(window->DdeTopic);
  return true;
}

void ReportWindowCommand(TReportWindow* window, uint16_t& command) {
  // The qualified call bypasses the override. A virtual call would come back here through
  // TReportWindow::DoCommand and never end.
  window->TTableView::DoCommand(command);
  switch (command) {
    case cmReportExport:
      DdeExportTable(window, true);
      command = 0;
      break;
    case cmCut:
    case cmCopy:
      window->CopyLink();
      command = 0;
      break;
    default: break;
  }
}

bool ReportWindowCommandEnabled(TReportWindow* window, uint16_t command) {
  if (command == cmReportExport) return true;
  if (command == cmCopy) return TableViewHasBlock(window) || TableViewHasCurrent(window);
  return window->TTableView::CommandEnabled(command);
}

// ---- topic names ----

uint16_t KindTitleId(int kind) { return kind >= 1 && kind <= kReportKindCount ? kKindTitleIds[kind - 1] : 0; }

// Compares only the shorter length, so a caption may go on after the title: 22 characters against
// a title of 19 are compared over 19. An empty caption is refused first, since comparing 0
// characters would match.
int ReportKindOfTitle(const ShortStr& title) {
  if (title.Empty()) return 0;
  for (int kind = 1; kind <= kReportKindCount; ++kind) {
    ShortStr kindTitle = LoadResString(KindTitleId(kind));
    if (kindTitle.Empty()) continue;  // a missing text must not match every title
    size_t n = size_t(std::min(title.Length(), kindTitle.Length()));
    if (CStrCompareNoCaseMax(title.Str().c_str(), kindTitle.Str().c_str(), n) == 0) return kind;
  }
  return 0;
}

ShortStr ReportKindTitle(TReportWindow* window) {
  char caption[256] = {};
  if (HWND frame = TableViewFrame(window)) GetWindowTextA(frame, caption, sizeof caption);
  int kind = ReportKindOfTitle(caption);
  return kind ? LoadResString(KindTitleId(kind)) : ShortStr();
}

// The closing blank parts the tag from the text after it; TopicParameter relies on such a blank.
ShortStr FormatPeriodTag(DayNumber first, DayNumber last) {
  ShortStr from, to;
  FormatDateByPicture(kTopicDatePicture, first, from);
  FormatDateByPicture(kTopicDatePicture, last, to);
  return ShortStr("<" + from.Str() + "-" + to.Str() + "> ");
}

ShortStr ReportParameters(TReportWindow* window) {
  char caption[256] = {};
  if (HWND frame = TableViewFrame(window)) GetWindowTextA(frame, caption, sizeof caption);
  switch (ReportKindOfTitle(caption)) {
    case 1:
    case 2: return window->TopicAccount;
    case 4:
    case 5:
    case 6:
    case 8: return ShortStr(FormatPeriodTag(window->TopicFirstDate, window->TopicLastDate).Str() + window->TopicText.Str());
    case 7:
      // Accounts 51 and 60 give "51(60)" after the period, the form TopicParameter splits.
      return ShortStr(FormatPeriodTag(window->TopicFirstDate, window->TopicLastDate).Str() + window->TopicAccount.Str() +
                      "(" + window->TopicSecondAccount.Str() + ")");
    default: return {};
  }
}

ShortStr ReportTopicName(TReportWindow* window) {
  return ShortStr(ReportKindTitle(window).Str() + " " + ReportParameters(window).Str());
}

// Works on what follows the last blank: from "51(60)" there, which 0 gives "51" and any other
// value "60". Without brackets the second is empty.
ShortStr TopicParameter(const ShortStr& topic, int which) {
  std::string text = topic.Str();
  size_t lastBlank = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ' ') {
      text[i] = '.';
      lastBlank = i;
    }
  if (lastBlank == std::string::npos || lastBlank + 1 == text.size()) return {};
  std::string tail = text.substr(lastBlank + 1);
  size_t open = tail.find('(');
  if (which == 0) return ShortStr(open == std::string::npos ? tail : tail.substr(0, open));
  if (open == std::string::npos) return {};
  std::string inside = tail.substr(open + 1);
  // Drops the closing bracket; pop_back on an empty string would be undefined, hence the test.
  if (!inside.empty()) inside.pop_back();
  return ShortStr(inside);
}

// From "<01:01:24-31:01:24>", which 1 reads "01:01:24" and any other value "31:01:24". Missing or
// reversed brackets and a period too short for the date give 0.
DayNumber TopicDate(const ShortStr& topic, int which) {
  std::string_view text = topic.View();
  size_t open = text.find('<'), close = text.find('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return 0;
  std::string_view period = text.substr(open + 1, close - open - 1);
  // Characters 1..8 are the first date, 10..17 the last.
  size_t start = which == 1 ? 0 : 9;
  if (period.size() <= start) return 0;
  return DateTextToDayNumberPic(kTopicDatePicture, ShortStr(period.substr(start, 8)));
}

// Links from the last cell to the first, so that the first becomes the head. No partial row is
// returned, but an empty vector also gives nil.
TStringValueNode* ReportCells(const std::vector<std::pair<std::string, int32_t>>& cells) {
  TListNode* list = nullptr;
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    TListNode* next = NewStringValueNode(ShortStr(cell->first), cell->second, list);
    if (!next) {
      ListFreeAll(list);
      return nullptr;
    }
    list = next;
  }
  return static_cast<TStringValueNode*>(list);
}
