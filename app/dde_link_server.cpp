// The DDE server "LVW": topics, range requests, the evaluation topic and
// the link record of copies.
#include "app/dde_link_server.h"

#include <algorithm>
#include <cstring>

#include "app/calc_evaluation.h"
#include "core/clipboard_stream.h"
#include "core/res_text.h"
#include "reports/dde_export.h"

// Serves report cells and calculated expressions to other programs over DDE. The system calls
// DdeLinkCallback, which reaches the one server through LinkServer; TDdeServer::Callback keeps the
// transaction's handles in members and passes requests and commands to TLinkServer. A request is
// answered from the topic's table, or from the result an earlier execute command left behind.
// CopySelectionLink works the other way round and puts a link to the selected cells on the
// clipboard. Topics own string handles, so they must be freed before the DDE instance ends.
TLinkServer* LinkServer = nullptr;

namespace {

constexpr const char* kServiceName = "LVW";
constexpr const char* kTopicsItem = "TOPICS";
constexpr size_t kLinkRecordMax = 255;
constexpr DWORD kExecuteMax = 254;
constexpr int kNameMax = 255;

HDDEDATA CALLBACK DdeLinkCallback(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data,
                                  ULONG_PTR, ULONG_PTR) {
  // The derived destructor clears LinkServer before the base one shuts DDE down, so calls made
  // during the shutdown end here.
  if (!LinkServer) return nullptr;
  // Nothing a client sends may end the program: every failure is an empty
  // answer.
  try {
    return LinkServer->Callback(type, format, conversation, topic, item, data);
  } catch (...) {
    LinkServer->Error(TDdeServer::kErrTransaction);
    return nullptr;
  }
}

bool SameName(const std::string& a, const std::string& b) { return CStrCompareNoCase(a.c_str(), b.c_str()) == 0; }

// Writes text to a new clipboard stream of that format (the clipboard is
// not emptied); false when the stream could not be made.
bool PutClipboardBytes(UINT format, const void* data, size_t size) {
  TClipboardStream* stream = TClipboardStream::Init(nullptr, format, ClipboardWrite, false);
  if (!stream) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t done = 0; done < size;) {
    // Write takes a 16-bit count, so larger data goes in parts: 70000 bytes as 32768, 32768 and
    // 4464.
    const uint16_t part = uint16_t(std::min<size_t>(size - done, 0x8000));
    stream->Write(bytes + done, part);
    done += part;
  }
  const bool ok = stream->Status == StreamOk;
  DisposeObject(stream);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- names --

TDdeName::TDdeName(DWORD instance, const std::string& text) : Text(text), Instance(instance) {
  Handle = DdeCreateStringHandleA(instance, Text.c_str(), CP_WINANSI);
}

// The handle is freed with the instance that made it, so a name has to go before DdeUninitialize.
TDdeName::~TDdeName() {
  if (Handle) DdeFreeStringHandle(Instance, Handle);
}

// --------------------------------------------------------------- server --

TDdeServer::TDdeServer(HWND owner) : OwnerWindow(owner) {}

void TDdeServer::Start() {
  ConvFlags = 0;
  CurrentConv = nullptr;
  LinkFormat = RegisterClipboardFormatA(kLinkFormatName);
  if (!LinkFormat) Error(kErrFormat);
  // Set after the format check: without the link format the server still starts, and PutLink tests
  // LinkFormat for itself.
  Ready = true;
  if (DdeInitializeA(&Instance, DdeLinkCallback, 0, 0) != DMLERR_NO_ERROR) {
    Instance = 0;
    Error(kErrInitialise);
    return;
  }
  ServiceHandle = DdeCreateStringHandleA(Instance, kServiceName, CP_WINANSI);
  if (ServiceHandle) {
    // The system topic is added first and stays at the front of Topics, where AddTopic and
    // RemoveTopic look for it.
    TDdeName* system = AddTopic(LoadResString(kTextSystemTopic).Str());
    if (!system || !system->Handle) {
      Ready = false;
      return;
    }
    SystemTopicHandle = system->Handle;
  }
  // The service is announced last, when the system topic is already there to answer.
  if (Ready && !DdeNameService(Instance, ServiceHandle, nullptr, DNS_REGISTER)) Error(kErrRegister);
}

TDdeServer::~TDdeServer() {
  if (!Instance) return;
  if (CurrentConv) DdeDisconnect(CurrentConv);
  if (ServiceHandle && !DdeNameService(Instance, ServiceHandle, nullptr, DNS_UNREGISTER)) Error(kErrUnregister);
  // Cleared by hand, because the member itself would be destroyed only after DdeUninitialize
  // below, too late to free the string handles.
  Topics.clear();
  if (ServiceHandle) DdeFreeStringHandle(Instance, ServiceHandle);
  DdeUninitialize(Instance);
}

void TDdeServer::Error(uint16_t code) {
  LastError = code;
  Ready = false;
}

HDDEDATA TDdeServer::Callback(UINT type, UINT, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data) {
  Transaction = type;
  Conversation = conversation;
  Topic = topic;
  Item = item;
  switch (type) {
    case XTYP_CONNECT: ConvFlags |= kConnected; return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_CONNECT_CONFIRM: CurrentConv = conversation; return nullptr;
    case XTYP_DISCONNECT:
      ConvFlags &= 0x20;
      if (conversation == CurrentConv) CurrentConv = nullptr;
      return nullptr;
    case XTYP_REQUEST:
    // A linked client's update takes the same path as a plain request.
    case XTYP_ADVREQ: return OnRequest();
    case XTYP_ADVSTART: ConvFlags |= kAdvising; return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_ADVSTOP: ConvFlags &= ~kAdvising; return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_ADVDATA:
      return reinterpret_cast<HDDEDATA>(
          uintptr_t(DdeCmpStringHandles(topic, SystemTopicHandle) == 0 ? DDE_FACK : 0));
    case XTYP_EXECUTE: {
      char command[kExecuteMax] = {};
      DWORD size = data ? DdeGetData(data, reinterpret_cast<LPBYTE>(command), kExecuteMax, 0) : 0;
      size = std::min(size, kExecuteMax);
      std::string text(command, size);
      // The sender's count may include the terminator: five bytes "SUM" and two NULs become a text
      // of three characters.
      if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
      return reinterpret_cast<HDDEDATA>(uintptr_t(OnExecute(text) ? DDE_FACK : DDE_FNOTPROCESSED));
    }
    case XTYP_ERROR: Error(kErrTransaction); return reinterpret_cast<HDDEDATA>(TRUE);
    default: return nullptr;
  }
}

// Returns null when the name is taken, compared without regard to case, as well as when DDE is not
// running. The system topic is advised because its list of topics may have changed.
TDdeName* TDdeServer::AddTopic(const std::string& name) {
  TDdeName* added = nullptr;
  if (Instance && !FindTopicByName(name)) {
    Topics.push_back(std::make_unique<TDdeName>(Instance, name));
    added = Topics.back().get();
  }
  if (!Topics.empty()) Advise(Topics.front().get());
  return added;
}

void TDdeServer::RemoveTopic(TDdeName* topic) {
  if (!topic) return;
  // Looked up by address, so a pointer that is not in the list is ignored here.
  auto at = std::find_if(Topics.begin(), Topics.end(), [&](const auto& t) { return t.get() == topic; });
  if (at == Topics.end() || at == Topics.begin()) return;  // the system topic stays
  Topics.erase(at);
  Advise(Topics.front().get());
}

TDdeName* TDdeServer::FindTopicByName(const std::string& name) {
  for (const auto& topic : Topics)
    if (SameName(topic->Text, name)) return topic.get();
  return nullptr;
}

std::string TDdeServer::TopicList() {
  std::string list;
  for (const auto& topic : Topics) list += (list.empty() ? "" : ",") + topic->Text;
  return list;
}

HDDEDATA TDdeServer::MakeTextData(HSZ item, const std::string& text, bool withNul) {
  // "abc" is sent as four bytes with the NUL and as three without. An empty text without it has no
  // bytes, so no source pointer is passed.
  const DWORD size = DWORD(text.size() + (withNul ? 1 : 0));
  HDDEDATA data = DdeCreateDataHandle(Instance, size ? reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())) : nullptr,
                                      size, 0, item, CF_TEXT, 0);
  if (!data) Error(kErrDataHandle);
  return data;
}

bool TDdeServer::PutLink(const std::string& topic, const std::string& item) {
  // Service, topic and item each end in a NUL and one more closes the record: LVW, T and R1 make
  // ten bytes.
  std::string record = std::string(kServiceName) + '\0' + topic + '\0' + item + '\0' + '\0';
  if (record.size() > kLinkRecordMax) {
    // A record that is too long keeps 254 bytes and gets a final NUL, 255 in all.
    record.resize(kLinkRecordMax - 1);
    record += '\0';
  }
  bool ok = false;
  if (LinkFormat && OpenClipboardRetry(OwnerWindow)) {
    // Removes the earlier contents; the text formats that CopySelectionLink adds afterwards do not
    // empty the clipboard again.
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, record.size())) {
      if (void* p = GlobalLock(block)) {
        std::memcpy(p, record.data(), record.size());
        GlobalUnlock(block);
      }
      ok = SetClipboardData(LinkFormat, block) != nullptr;
      // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
      // failure.
      if (!ok) GlobalFree(block);
    }
    CloseClipboard();
  }
  if (!ok) Error(kErrLink);
  return ok;
}

// Does nothing until a client has asked for updates. The null item stands for all items of the
// topic.
void TDdeServer::Advise(TDdeName* name) {
  if (!name || !(ConvFlags & kAdvising)) return;
  if (!DdePostAdvise(Instance, name->Handle, nullptr)) Error(kErrAdvise);
}

std::string TDdeServer::QueryText(HSZ handle) {
  if (!handle || !Instance) return {};
  char text[kNameMax + 1] = {};
  DWORD length = DdeQueryStringA(Instance, handle, text, kNameMax + 1, CP_WINANSI);
  return std::string(text, std::min<DWORD>(length, kNameMax));
}

// ---------------------------------------------------------- link server --

TLinkServer::TLinkServer(HWND owner, TLinkServerHost* host) : TDdeServer(owner), Host(host) {
  // Must precede Start: DdeInitializeA installs the callback, which finds the server only through
  // this pointer.
  LinkServer = this;
  ReportTopicServer = this;
  Start();
}

TLinkServer::~TLinkServer() {
  // Cleared only if they still point here, so a server made later keeps its place.
  if (ReportTopicServer == this) ReportTopicServer = nullptr;
  if (LinkServer == this) LinkServer = nullptr;
}

HDDEDATA TLinkServer::OnRequest() {
  const std::string topic = QueryText(Topic);
  if (topic.empty()) return nullptr;
  const std::string item = QueryText(Item);
  if (SameName(topic, LoadResString(kTextSystemTopic).Str()) && SameName(item, kTopicsItem))
    return MakeTextData(Item, TopicList(), true);
  return RequestData(topic, item, Item);
}

HDDEDATA TLinkServer::RequestData(const std::string& topicText, const std::string& item, HSZ itemHandle) {
  TDdeName* topic = FindTopicByName(topicText);
  TTableView* view = nullptr;
  if (topic && SameName(topic->Text, LoadResString(kTextCalcTopic).Str())) {
    // Results exist only between an execute command and the reading of the result.
    if (!EvaluationPending || item.empty()) return nullptr;
    // Setting bit 0x20 turns a capital letter into a small one: R, 0x52, becomes r, 0x72. Only the
    // first letter of the item counts.
    switch (item[0] | 0x20) {
      // Reading the result uses it up, so a client that wants the status must ask for it first.
      case 'r': EvaluationPending = false; return MakeTextData(itemHandle, EvaluationText, true);
      case 's':
        // A failed evaluation answers with an empty text, not with a refusal.
        return MakeTextData(itemHandle, EvaluationSucceeded ? LoadResString(kTextEvaluated).Str() : std::string(),
                            true);
      default: return nullptr;
    }
  }
  // A known topic answers from its own table; for an unknown one the host is asked to open the
  // report of that name.
  if (topic) view = topic->View;
  else if (Host) view = Host->OpenReportForTopic(ShortStr(topicText));
  if (!view) return nullptr;
  CurrentTable = view;
  return AnswerRange(item, itemHandle);
}

HDDEDATA TLinkServer::AnswerRange(const std::string& item, HSZ itemHandle) {
  TDdeRange range;
  if (!CurrentTable || !ParseRange(item, range)) return nullptr;
  return MakeTextData(itemHandle, JoinCellRows(RangeCellTexts(CurrentTable, range), true, "\r"), false);
}

bool TLinkServer::OnExecute(const std::string& command) {
  ShortStr expression;
  if (!ScanExecuteCommand(command, expression)) return false;
  // Adds the topic on the first command; later ones find the name taken and change nothing. The
  // base class is named because the AddTopic of this class takes other arguments.
  TDdeServer::AddTopic(LoadResString(kTextCalcTopic).Str());
  // The evaluation is finished before the command is acknowledged, so the client can ask for the
  // result at once.
  StartEvaluation(expression);
  return true;
}

void TLinkServer::StartEvaluation(const ShortStr& expression) {
  EvaluationPending = true;
  // Cleared before the call, so an exception caught in DdeLinkCallback leaves the run marked as
  // failed.
  EvaluationSucceeded = false;
  ShortStr result;
  // A peer's text: only the built-ins without effects may run.
  EvaluationSucceeded = EvaluateCalcExpression(expression, "Calc", true, result);
  EvaluationText = result.Str();
}

bool TLinkServer::CopySelectionLink(TTableView* view) {
  auto* report = dynamic_cast<TReportWindow*>(view);
  if (!report) return false;
  CurrentTable = view;
  const TCellRange selection = TableViewExportRange(view, true);
  const TDdeRange range{selection.Left, selection.Top, selection.Right, selection.Bottom};
  // Goes first because PutLink empties the clipboard; put after the texts, it would remove them.
  if (!PutLink(ReportTopicName(report).Str(), RangeItemText(range))) return false;
  const auto rows = RangeCellTexts(view, range);
  const std::string text = JoinCellRows(rows, false, "\r");
  const std::string wideSource = JoinCellRows(rows, false, "\r\n");
  std::wstring wide(wideSource.size(), L'\0');
  // MultiByteToWideChar fails on a length of zero, so an empty selection skips it. One wide
  // character per source byte is room enough, and the result is cut to the real length.
  if (!wideSource.empty())
    wide.resize(size_t(MultiByteToWideChar(CP_ACP, 0, wideSource.data(), int(wideSource.size()), wide.data(),
                                           int(wide.size()))));
  bool ok = PutClipboardBytes(CF_TEXT, text.c_str(), text.size() + 1);
  // The call stands before ok, so the Unicode text is written even if the plain one failed.
  ok = PutClipboardBytes(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t)) && ok;
  return ok;
}

// The result is a token for RemoveTopic and PostAdvise; null means that no topic was added.
void* TLinkServer::AddTopic(const ShortStr& name, TTableView* window) {
  TDdeName* topic = TDdeServer::AddTopic(name.Str());
  if (topic) topic->View = window;
  return topic;
}

void TLinkServer::RemoveTopic(void* topic) {
  auto* name = static_cast<TDdeName*>(topic);
  // The window may be closing, so AnswerRange must not find it as the current table any more.
  if (name && name->View == CurrentTable) CurrentTable = nullptr;
  TDdeServer::RemoveTopic(name);
}

void TLinkServer::PostAdvise(void* topic) { Advise(static_cast<TDdeName*>(topic)); }
