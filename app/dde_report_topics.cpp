// The reports a topic name opens: the turnover and balance statements of an
// account, the journal, the record windows of a text over a period and the
// funds movement of an account over a period.
#include "app/dde_report_topics.h"

#include "accounting/journal_services.h"
#include "app/dde_link_server.h"
#include "reports/journal_window.h"
#include "reports/record_window.h"
#include "reports/statement_view.h"
#include "reports/table_window.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kAccountMax = 50;
// Report windows other programs may have open at once through their link
// topics: each distinct topic opens a window of its own.
constexpr size_t kPeerWindowsMax = 16;

TTableView* ViewOf(TWindowBase* window) {
  if (auto* table = dynamic_cast<TTableWindow*>(window)) return table->View;
  return dynamic_cast<TTableView*>(window);
}

// The text before "(", at most 50 characters.
ShortStr AccountOf(const ShortStr& topic) {
  std::string account = TopicParameter(topic, 0).Str();
  return ShortStr(account.substr(0, kAccountMax));
}

bool ValidDay(DayNumber day) { return day != 0 && day != kNoDate; }

// A topic of a report over a period names both dates, the first not after
// the last, as the program's own topics do.
bool PeriodNamed(const ShortStr& topic) {
  const DayNumber first = TopicDate(topic, 1), last = TopicDate(topic, 0);
  return ValidDay(first) && ValidDay(last) && first <= last;
}

class TReportTopicOpener : public TLinkServerHost {
 public:
  TTableView* OpenReportForTopic(const ShortStr& topic) override {
    const int kind = ReportKindOfTitle(topic);
    if (kind < 1 || kind > 8 || (kind >= 4 && !PeriodNamed(topic))) return nullptr;
    opened_.erase(std::remove_if(opened_.begin(), opened_.end(), [](HWND w) { return !IsWindow(w); }), opened_.end());
    if (opened_.size() >= kPeerWindowsMax) return nullptr;
    TWindowBase* window = Open(kind, topic);
    TTableView* view = ViewOf(window);
    if (view && window->HWnd && std::find(opened_.begin(), opened_.end(), window->HWnd) == opened_.end())
      opened_.push_back(window->HWnd);
    return view;
  }

 private:
  static TWindowBase* Open(int kind, const ShortStr& topic) {
    switch (kind) {
      case 1:
      case 2: {
        TStatementOptions options;
        options.Kind = kind == 1 ? 0 : 1;
        options.Code = AccountOf(topic);
        options.AtTop = options.Code.Empty();
        return OpenStatementWindow(options);
      }
      case 3: return OpenJournalWindow();
      case 7:
        return OpenFundsMovementWindow(AccountOf(topic), ShortStr(), TopicParameter(topic, 1), TopicDate(topic, 1),
                                       TopicDate(topic, 0), 0, 0);
      case 4: return RecordWindowOfTopic(topic, 0);
      case 5: return RecordWindowOfTopic(topic, 4);
      case 6: return RecordWindowOfTopic(topic, 2);
      case 8: return RecordWindowOfTopic(topic, 1);
      default: return nullptr;
    }
  }

  // No dialog asks first: a client waits for the answer. The window's
  // period ends on the day after the topic's last date.
  static TWindowBase* RecordWindowOfTopic(const ShortStr& topic, int recordKind) {
    const DayNumber last = TopicDate(topic, 0);
    return OpenRecordWindowByKind(AccountOf(topic), ShortStr(), TopicDate(topic, 1), DayNumber(last + 1), recordKind,
                                  false, false, false);
  }

  std::vector<HWND> opened_;  // the windows opened for topics, while they live
};

}  // namespace

TLinkServerHost* ReportTopicOpener() {
  static TReportTopicOpener opener;
  return &opener;
}
