// TReportWindow: the table view of lists and reports that a link client can
// ask for by name. The view publishes itself as a topic named after its
// report kind and parameters ("Оборотная ведомость 51", "Журнал-ордер
// <01:01:24-31:01:24> касса"), and the rules here turn such a name back
// into a kind, parameters and a period. The topic list belongs to the link
// server; while the program has none, registering does nothing.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cstdint>

#include "core/day_number.h"
#include "core/short_str.h"
#include "reports/table_view.h"
#include "reports/view_command_set.h"

// Report kinds 1..8; 0 is no report.
inline constexpr int kReportKindCount = 8;

// Commands shared by report windows: export over the link (8050) and the
// copy with a link (8051, to the main window).
enum : uint16_t { cmReportExport = 8050, cmReportCopyLink = 8051 };

// The link server's topic list as the report windows see it.
class TReportTopicServer {
 public:
  virtual ~TReportTopicServer() = default;
  // The new topic, nil when the name already is one.
  virtual void* AddTopic(const ShortStr& name, TTableView* window) = 0;
  virtual void RemoveTopic(void* topic) = 0;
  virtual void PostAdvise(void* topic) = 0;
};
// Nil while the program runs no link server.
extern TReportTopicServer* ReportTopicServer;

class TReportWindow : public TTableView {
 public:
  TReportWindow(TWindowBase* parent, uint16_t style);

  void* DdeTopic = nullptr;

  // What the topic name is made of; the report window types fill them.
  ShortStr TopicAccount, TopicSecondAccount, TopicText;
  DayNumber TopicFirstDate = kNoDate, TopicLastDate = kNoDate;

  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  void OnDestroy(TMessage& msg) override;
  void OnSetFocus(TMessage& msg) override;
  void OnKillFocus(TMessage& msg) override;
  bool CommandEnabled(uint16_t command) override;
  void DoCommand(uint16_t& command) override;

  // ---- appended operations ----
  // Asks the main window to put the selection and its link on the clipboard.
  virtual void CopyLink();
  // The number of the window's menu command set, which is on while the
  // view has the focus; 0 for none.
  virtual int WindowMenuSet() { return 0; }

  // Nil without one (or while the main menu has no Edit popup).
  std::unique_ptr<TViewCommandSet> ExtActionMenu;
};

bool RegisterReportWindow(TReportWindow* window);
// Export and copy; the command is cleared (0) when taken.
void ReportWindowCommand(TReportWindow* window, uint16_t& command);
bool ReportWindowCommandEnabled(TReportWindow* window, uint16_t command);
// A row's cells (text and width/flags value each) as the view takes them;
// nil when memory is short.
TStringValueNode* ReportCells(const std::vector<std::pair<std::string, int32_t>>& cells);

// The text id of a kind's title, 0 for kind 0 and unknown kinds.
uint16_t KindTitleId(int kind);
int ReportKindOfTitle(const ShortStr& title);
ShortStr ReportKindTitle(TReportWindow* window);
ShortStr ReportParameters(TReportWindow* window);
ShortStr ReportTopicName(TReportWindow* window);
ShortStr TopicParameter(const ShortStr& topic, int which);
DayNumber TopicDate(const ShortStr& topic, int which);
// "<dd:mm:yy-dd:mm:yy> ".
ShortStr FormatPeriodTag(DayNumber first, DayNumber last);
