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

namespace {

constexpr int kAccountMax = 50;

TTableView* ViewOf(TWindowBase* window) {
  if (auto* table = dynamic_cast<TTableWindow*>(window)) return table->View;
  return dynamic_cast<TTableView*>(window);
}

// The text before "(", at most 50 characters.
ShortStr AccountOf(const ShortStr& topic) {
  std::string account = TopicParameter(topic, 0).Str();
  return ShortStr(account.substr(0, kAccountMax));
}

class TReportTopicOpener : public TLinkServerHost {
 public:
  TTableView* OpenReportForTopic(const ShortStr& topic) override {
    switch (ReportKindOfTitle(topic)) {
      case 1:
      case 2: {
        TStatementOptions options;
        options.Kind = ReportKindOfTitle(topic) == 1 ? 0 : 1;
        options.Code = AccountOf(topic);
        options.AtTop = options.Code.Empty();
        return ViewOf(OpenStatementWindow(options));
      }
      case 3: return ViewOf(OpenJournalWindow());
      case 7:
        return ViewOf(OpenFundsMovementWindow(AccountOf(topic), ShortStr(), TopicParameter(topic, 1),
                                              TopicDate(topic, 1), TopicDate(topic, 0), 0, 0));
      case 4: return RecordWindowOfTopic(topic, 0);
      case 5: return RecordWindowOfTopic(topic, 4);
      case 6: return RecordWindowOfTopic(topic, 2);
      case 8: return RecordWindowOfTopic(topic, 1);
      default: return nullptr;
    }
  }

 private:
  // No dialog asks first: a client waits for the answer. The window's
  // period ends on the day after the topic's last date.
  static TTableView* RecordWindowOfTopic(const ShortStr& topic, int recordKind) {
    const DayNumber last = TopicDate(topic, 0);
    return ViewOf(OpenRecordWindowByKind(AccountOf(topic), ShortStr(), TopicDate(topic, 1),
                                         last ? DayNumber(last + 1) : last, recordKind, false, false, false));
  }
};

}  // namespace

TLinkServerHost* ReportTopicOpener() {
  static TReportTopicOpener opener;
  return &opener;
}
