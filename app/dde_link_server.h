// The program's DDE server "LVW": clients ask for the list of topics, read
// ranges of the report windows' cells (each window is a topic named after
// its report), and send an expression to evaluate and read back its result.
// Copying from a report window puts a DDE link to the selection on the
// clipboard beside its text. The main window owns the one server.
#pragma once

#include <windows.h>

#include <ddeml.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dde_link_text.h"
#include "reports/report_window.h"

// A name the server publishes: a topic (with the table view it serves) or
// an item.
struct TDdeName {
  TDdeName(DWORD instance, const std::string& text);
  ~TDdeName();
  TDdeName(const TDdeName&) = delete;
  TDdeName& operator=(const TDdeName&) = delete;
  std::string Text;
  DWORD Instance = 0;
  HSZ Handle = nullptr;
  TTableView* View = nullptr;
};

// What the server needs from the main window.
class TLinkServerHost {
 public:
  virtual ~TLinkServerHost() = default;
  // A report window opened for a topic no window has yet; nil when the
  // topic names no report.
  virtual TTableView* OpenReportForTopic(const ShortStr& topic) = 0;
};

class TDdeServer {
 public:
  // Error codes: where a failure happened; any of them stops the server.
  enum : uint16_t {
    kErrDataHandle = 7028,
    kErrFormat = 7030,
    kErrInitialise = 7031,
    kErrRegister = 7032,
    kErrTransaction = 7033,
    kErrAdvise = 7034,
    kErrLink = 7035,
    kErrUnregister = 7036,
  };
  static constexpr uint32_t kConnected = 0x01, kAdvising = 0x02;

  explicit TDdeServer(HWND owner);
  virtual ~TDdeServer();

  DWORD Instance = 0;
  HWND OwnerWindow = nullptr;
  UINT Transaction = 0;
  HCONV Conversation = nullptr;
  HSZ Topic = nullptr, Item = nullptr;
  uint32_t ConvFlags = 0;
  std::vector<std::unique_ptr<TDdeName>> Topics;
  HSZ SystemTopicHandle = nullptr, ServiceHandle = nullptr;
  bool Ready = false;
  UINT LinkFormat = 0;
  HCONV CurrentConv = nullptr;
  uint16_t LastError = 0;

  virtual void Error(uint16_t code);
  virtual HDDEDATA OnRequest() = 0;
  virtual bool OnExecute(const std::string& command) = 0;

  // The DDE library's callback for this server.
  HDDEDATA Callback(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data);
  // The new topic, nil when the name already is one; either way the system
  // topic's advise is posted.
  TDdeName* AddTopic(const std::string& name);
  void RemoveTopic(TDdeName* topic);
  TDdeName* FindTopicByName(const std::string& name);
  // Every topic's name joined with ",".
  std::string TopicList();
  HDDEDATA MakeTextData(HSZ item, const std::string& text, bool withNul);
  // "LVW", topic, item as a link record on the clipboard (emptied first).
  bool PutLink(const std::string& topic, const std::string& item);
  void Advise(TDdeName* name);
  // The text of a string handle, empty when none.
  std::string QueryText(HSZ handle);

 protected:
  // Initialises the library, the service name and the system topic.
  void Start();
};

class TLinkServer : public TDdeServer, public TReportTopicServer {
 public:
  TLinkServer(HWND owner, TLinkServerHost* host);
  ~TLinkServer() override;

  TLinkServerHost* Host = nullptr;
  TTableView* CurrentTable = nullptr;
  // The calculator topic's state: a request is pending, it succeeded, and
  // the result (or message) text.
  bool EvaluationPending = false, EvaluationSucceeded = false;
  std::string EvaluationText;

  HDDEDATA OnRequest() override;
  bool OnExecute(const std::string& command) override;
  // The cells of the item's range of CurrentTable; nil when the item is no
  // range or there is no table.
  HDDEDATA AnswerRange(const std::string& item, HSZ itemHandle);
  // The answer for a topic other than the system topic.
  HDDEDATA RequestData(const std::string& topic, const std::string& item, HSZ itemHandle);
  // Puts the view's selection on the clipboard: its link, its text and its
  // UTF-16 text. False when nothing was put.
  bool CopySelectionLink(TTableView* view);
  void StartEvaluation(const ShortStr& expression);

  // ---- the report windows' topics ----
  void* AddTopic(const ShortStr& name, TTableView* window) override;
  void RemoveTopic(void* topic) override;
  void PostAdvise(void* topic) override;
};

// The running program's server, nil while there is none.
extern TLinkServer* LinkServer;
// The link clipboard format's name.
inline constexpr const char* kLinkFormatName = "LINK";
// Texts: the system topic, the success answer, the calculator topic.
inline constexpr uint16_t kTextSystemTopic = 7036, kTextEvaluated = 7047, kTextCalcTopic = 7049;
