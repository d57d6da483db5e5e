/*
 * Carries one command at a time to the office helper and turns every failure into a thrown
 * Refusal. Ask takes the shared connection from Link, sends the encoded command and reads a status
 * byte, then either the helper's error text or one value. Put and Read are the two directions of
 * the same format, a 16-bit variant type followed by its data, and must change together. The As...
 * readers check the kind of a decoded value when a caller uses it.
 */
#include "outside/wordstub/word_requests.h"

#include <memory>
#include <mutex>

#include "outside/excelstub/dispatch_object.h"
#include "outside/office/helper_link.h"
#include "outside/office/wire.h"

namespace lvword {

using lvexcel::Refusal;

namespace {

constexpr uint8_t kWordOp = 40;
constexpr int kMaxDepth = 8;
constexpr VARTYPE kArrayVt = VT_ARRAY | VT_VARIANT;

std::mutex g_linkMutex;
std::shared_ptr<lvoffice::HelperLink> g_link;

// One connection for the process; a broken one is replaced on the next use.
std::shared_ptr<lvoffice::HelperLink> Link() {
  // The lock covers only finding or replacing the connection. The caller gets its own counted
  // reference, so a link replaced by another thread lives until its exchange ends.
  std::lock_guard<std::mutex> lock(g_linkMutex);
  if (!g_link || g_link->broken()) {
    g_link.reset();
    std::wstring error;
    uint32_t id = 0, objectClass = 0;
    g_link = lvoffice::HelperLink::Open(&error, &id, &objectClass);
    if (!g_link) throw Refusal{CO_E_SERVER_EXEC_FAILURE, L"LibreOffice cannot be reached: " + error};
  }
  return g_link;
}

void Put(lvoffice::WireWriter& out, const Value& value) {
  switch (value.kind) {
    case Value::kEmpty: out.U16(VT_EMPTY); return;
    case Value::kInt: out.U16(VT_I4); out.I32(value.integer); return;
    case Value::kReal: out.U16(VT_R8); out.Raw(&value.real, sizeof value.real); return;
    case Value::kText: out.U16(VT_BSTR); out.Text(value.text.data(), value.text.size()); return;
    case Value::kArray:
      out.U16(kArrayVt);
      out.U32(static_cast<uint32_t>(value.items.size()));
      for (const Value& item : value.items) Put(out, item);
      return;
  }
}

bool Read(lvoffice::WireReader& in, Value* out, int depth) {
  uint16_t vt = 0;
  if (!in.Raw(&vt, 2)) return false;
  switch (vt) {
    case VT_EMPTY: out->kind = Value::kEmpty; return true;
    case VT_I4: out->kind = Value::kInt; return in.I32(&out->integer);
    case VT_BOOL: {
      int16_t flag = 0;
      out->kind = Value::kInt;
      if (!in.Raw(&flag, 2)) return false;
      // A boolean arrives as an integer, 0 or 1, as Value has no kind for it.
      out->integer = flag != 0;
      return true;
    }
    case VT_R8: out->kind = Value::kReal; return in.Raw(&out->real, sizeof out->real);
    case VT_BSTR: out->kind = Value::kText; return in.Text(&out->text);
    case kArrayVt: {
      uint32_t count = 0;
      // Each item needs at least its two type bytes, so 10 bytes left allow 5 items at most.
      // Checking this before resize keeps a false count from claiming memory, and the depth limit
      // bounds the recursion.
      if (depth >= kMaxDepth || !in.U32(&count) || count > in.left() / 2) return false;
      out->kind = Value::kArray;
      out->items.resize(count);
      for (Value& item : out->items)
        if (!Read(in, &item, depth + 1)) return false;
      return true;
    }
    default: return false;
  }
}

[[noreturn]] void Malformed() { throw Refusal{RPC_E_INVALID_DATA, L"malformed answer from the office helper"}; }

}  // namespace

int32_t Value::AsInt() const {
  if (kind != kInt) Malformed();
  return integer;
}

double Value::AsReal() const {
  // An integer passes as a real, but AsInt does not accept a real.
  if (kind == kInt) return integer;
  if (kind != kReal) Malformed();
  return real;
}

const std::wstring& Value::AsText() const {
  if (kind != kText) Malformed();
  return text;
}

const std::vector<Value>& Value::AsArray(size_t least) const {
  if (kind != kArray || items.size() < least) Malformed();
  return items;
}

std::string EncodeRequest(Command command, const std::vector<Value>& args) {
  lvoffice::WireWriter out;
  out.U8(kWordOp);
  out.U8(command);
  out.U32(static_cast<uint32_t>(args.size()));
  for (const Value& arg : args) Put(out, arg);
  return out.bytes();
}

bool DecodeAnswer(const std::string& bytes, Value* out) {
  lvoffice::WireReader in(bytes.data(), bytes.size());
  // Bytes left over after the value make the answer malformed.
  return Read(in, out, 0) && in.left() == 0;
}

Value Ask(Command command, const std::vector<Value>& args, int position) {
  std::shared_ptr<lvoffice::HelperLink> link = Link();
  std::string answer;
  std::wstring error;
  HRESULT code = RPC_E_DISCONNECTED;
  if (!link->Exchange(EncodeRequest(command, args), &answer, &error, &code)) throw Refusal{code, error};
  lvoffice::WireReader in(answer.data(), answer.size());
  uint8_t status = 1;
  if (!in.U8(&status) || status > 1) Malformed();
  if (status == 1) {
    uint32_t helperCode = 0;
    std::wstring text;
    // A failure without readable text still gets a message.
    if (!in.U32(&helperCode) || !in.Text(&text) || text.empty()) text = L"the office helper failed";
    throw Refusal{kWordRefused, text, position};
  }
  Value value;
  // The status byte is cut off, as DecodeAnswer expects the value alone.
  if (!DecodeAnswer(answer.substr(1), &value)) Malformed();
  return value;
}

}  // namespace lvword
