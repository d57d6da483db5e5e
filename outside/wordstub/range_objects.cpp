// Ranges of a document's text, their Find, and the Selection: what a
// template fill needs to replace tags in the main text and to repeat a
// table row through the clipboard.
#include <cstring>

#include "outside/wordstub/word_objects.h"

namespace lvword {

namespace {

class Replacement final : public WordObject {
 public:
  explicit Replacement(const AppRef& app) : WordObject(L"Replacement", kMembers, std::size(kMembers)), app_(app) {}

 protected:
  // The stand-in finds and replaces plain text only: nothing to clear.
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override { args.Expect(0, 0); }

 private:
  static constexpr Member kMembers[] = {{1, L"ClearFormatting", kMethod}};
  AppRef app_;
};

// Requires a VT_I4, unlike ShortFlag, which requires a VT_I2: the two must not be swapped when
// arguments are added.
int32_t LongArg(const Args& args, size_t i, int32_t missing) {
  if (!args.Given(i)) return missing;
  if (V_VT(&args.Raw(i)) != VT_I4) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(i)};
  return V_I4(&args.Raw(i));
}

// An omitted text is an empty string, so callers cannot tell it from an empty one that was passed.
std::wstring TextArg(const Args& args, size_t i) {
  if (!args.Given(i)) return {};
  if (V_VT(&args.Raw(i)) != VT_BSTR) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(i)};
  return args.Text(i);
}

// Searches by the helper's range number and keeps no search settings between calls: each Execute
// is described fully by its own arguments. Options that are not offered are refused instead of
// ignored, so a client does not take a plain search for the one it asked for.
class Find final : public WordObject {
 public:
  Find(const AppRef& app, std::shared_ptr<Document> doc, int32_t range)
      : WordObject(L"Find", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)), range_(range) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    if (id == 1) return args.Expect(0, 0);
    if (id == 2) return SetObject(result, new Replacement(app_));
    // Execute(FindText, MatchCase, MatchWholeWord, MatchWildcards,
    // MatchSoundsLike, MatchAllWordForms, Forward, Wrap, Format,
    // ReplaceWith, Replace, ...)
    args.Expect(0, 15);
    const std::wstring what = TextArg(args, 0);
    const bool matchCase = ShortFlag(args, 1, false);
    // These are MatchWholeWord, MatchWildcards, MatchSoundsLike and MatchAllWordForms; each may be
    // omitted or zero.
    for (size_t i : {2u, 3u, 4u, 5u})
      if (ShortFlag(args, i, false)) Refuse(L"Only plain text is searched for", args.position(i));
    // The default is true here, unlike the other flags, so leaving out Forward is accepted and
    // only an explicit zero is refused.
    if (!ShortFlag(args, 6, true)) Refuse(L"Only forward searches are offered", args.position(6));
    const int32_t wrap = LongArg(args, 7, 0);
    if (wrap < 0 || wrap > 2) throw Refusal{E_INVALIDARG, L"Unknown wrap", args.position(7)};
    if (ShortFlag(args, 8, false)) Refuse(L"Formatting is not searched for", args.position(8));
    const std::wstring with = TextArg(args, 9);
    const int32_t replace = LongArg(args, 10, 0);
    if (replace < 0 || replace > 2) throw Refusal{E_INVALIDARG, L"Unknown replace", args.position(10)};
    // Arguments 0 to 10 are the ones handled above. A call with twelve passes the limit of 15 but
    // is refused here, with the blame on the argument at index 11.
    if (args.count() > 11) Refuse(L"The further arguments of Execute are not offered", args.position(11));
    // Finding and replacing are one request. For example, Execute with the text TAG, a replacement
    // of X and Replace 2 sends the range number, TAG, 0 for case, X and 2; the client gets true if
    // the answer is nonzero.
    Value found = Ask(kFind, {Value::Int(range_), Value::Text(what), Value::Int(matchCase), Value::Text(with),
                              Value::Int(replace)});
    SetBool(result, found.AsInt() != 0);
  }

 private:
  static constexpr Member kMembers[] = {
      {1, L"ClearFormatting", kMethod}, {2, L"Replacement", kGet}, {444, L"Execute", kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
  int32_t range_;
};

// Wraps a range number issued by the helper. Find, Select and Paste send that number without the
// document's, so it has to identify the range by itself.
class Range final : public WordObject {
 public:
  Range(const AppRef& app, std::shared_ptr<Document> doc, int32_t id)
      : WordObject(L"Range", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)), id_(id) {}
  int32_t id() const { return id_; }

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    switch (id) {
      case 262: return SetObject(result, new Find(app_, doc_, id_));
      case 65535:
        args.Expect(0, 0);
        // Selecting also activates the document, so the application's Selection property then
        // leads to the document that holds this range.
        app_.instance().active = doc_;
        Ask(kSelect, {Value::Int(id_)});
        return;
      case 210:
        args.Expect(0, 0);
        Ask(kPaste, {Value::Int(id_)});
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {{262, L"Find", kGet}, {65535, L"Select", kMethod}, {210, L"Paste", kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
  int32_t id_;
};

// The copied row's text, as Word puts it on the clipboard too.
void PutOnClipboard(const std::wstring& text) {
  bool open = false;
  // Another program may hold the clipboard briefly, so opening is tried up to 20 times with 5 ms
  // pauses, about 100 ms in all, before giving up.
  for (int attempt = 0; attempt < 20 && !(open = OpenClipboard(nullptr)); ++attempt) Sleep(5);
  if (!open) Refuse(L"The clipboard is in use by another program");
  bool done = false;
  if (EmptyClipboard()) {
    // Counts the terminating null that CF_UNICODETEXT needs: two characters take 3 times 2, or 6
    // bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The clipboard requires memory allocated as movable, which is why it must be locked to get an
    // address for the copy.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (void* place = memory ? GlobalLock(memory) : nullptr) {
      std::memcpy(place, text.c_str(), bytes);
      GlobalUnlock(memory);
      done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
    // after a failure it is still ours.
    if (!done && memory) GlobalFree(memory);
  }
  CloseClipboard();
  if (!done) Refuse(L"The clipboard could not take the copy");
}

// Stores no position: requests name the document, and the helper keeps what is selected. Two
// Selection objects for one document therefore act on the same selection.
class Selection final : public WordObject {
 public:
  Selection(const AppRef& app, std::shared_ptr<Document> doc)
      : WordObject(L"Selection", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    const Value doc = Value::Int(doc_->id);
    switch (id) {
      case 313:  // Information(Type)
        args.Expect(1, 1);
        // The type number goes to the helper unchecked, and its answer is reduced to a boolean:
        // any nonzero value is true.
        return SetBool(result, Ask(kInfo, {doc, Value::Int(args.Int(0))}, args.position(0)).AsInt() != 0);
      case 1: args.Expect(0, 0); Ask(kSelectRow, {doc}); return;
      // The helper is asked first, so if it refuses the copy, the clipboard keeps its earlier
      // contents.
      case 2: args.Expect(0, 0); PutOnClipboard(Ask(kCopy, {doc}).AsText()); return;
      case 3:  // Delete(Unit, Count)
        args.Expect(0, 2);
        // Count may be omitted or 1. Unit is accepted but not read, and the call reports 1
        // whenever the helper did not refuse.
        if (args.Given(1) && args.Int(1) != 1) Refuse(L"Only the selection itself is deleted", args.position(1));
        Ask(kDelete, {doc});
        return SetInt(result, 1);
      case 4: {  // Collapse(Direction): 1 to the start, 0 to the end
        args.Expect(0, 1);
        // An omitted direction collapses to the start.
        int32_t direction = args.Given(0) ? args.Int(0) : 1;
        if (direction != 0 && direction != 1) throw Refusal{E_INVALIDARG, L"Unknown direction", args.position(0)};
        Ask(kCollapse, {doc, Value::Int(direction)});
        return;
      }
      case 400: return SetObject(result, NewRange(app_, doc_, Ask(kSelection, {doc}).AsInt()));
      // Start and End can only be set, and only to 0; both then send the same request. Setting
      // Start to 5 is refused.
      case 3000: case 3001:  // Start, End
        if (args.ValueInt() != 0) Refuse(L"The selection is only moved to the start of the document", 0);
        Ask(kSelectStart, {doc});
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {313, L"Information", kGet | kMethod}, {1, L"SelectRow", kMethod}, {2, L"Copy", kMethod},
      {3, L"Delete", kMethod},     {4, L"Collapse", kMethod},  {400, L"Range", kGet},
      {3000, L"Start", kPut},      {3001, L"End", kPut}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
};

}  // namespace

DispatchObject* NewRange(const AppRef& app, std::shared_ptr<Document> doc, int32_t id) {
  return new Range(app, std::move(doc), id);
}

DispatchObject* NewSelection(const AppRef& app, std::shared_ptr<Document> doc) {
  return new Selection(app, std::move(doc));
}

// Gives the helper's number for a Range passed in by a client, or -1 for an object that is not one
// of ours or is of another type. The name comparison is what makes the cast valid, so no other
// class may use the type name Range.
int32_t RangeId(IUnknown* object) {
  DispatchObject* ours = DispatchObject::From(object);
  if (!ours || std::wcscmp(ours->typeName(), L"Range") != 0) return -1;
  return static_cast<Range*>(ours)->id();
}

}  // namespace lvword
