// SimpleTag, PosTag and NameTag with their record and XML forms.
#include "sheet/tasks/tags.h"

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/xml_vocab.h"

namespace tblx {
namespace {

// Keeps a tag in one of three classes, by what narrows it: nothing, a position or a name.
// TagFromTextW and TagFromTextA widen their text and share TagFromWide, which reads the prefix
// form; ReadTagXml and WriteTagXml handle the attribute form. Both readers build their result
// through the Make functions. Callers check Extension first, since Pos and Name return 0 or an
// empty text where they do not apply.
class SimpleTag : public IExtTag {
 public:
  explicit SimpleTag(std::wstring text) : text_(std::move(text)) {}
  const std::wstring& Text() const override { return text_; }
  TagExtensionKind Extension() const override { return TagExtensionKind::None; }
  int32_t Pos() const override { return 0; }
  std::wstring Name() const override { return std::wstring(); }

 private:
  std::wstring text_;
};

// Position 0 is stored like any other number, so Extension, not a nonzero Pos, marks this kind.
class PosTag : public IExtTag {
 public:
  PosTag(std::wstring text, int32_t pos) : text_(std::move(text)), pos_(pos) {}
  const std::wstring& Text() const override { return text_; }
  TagExtensionKind Extension() const override { return TagExtensionKind::Pos; }
  int32_t Pos() const override { return pos_; }
  std::wstring Name() const override { return std::wstring(); }

 private:
  std::wstring text_;
  int32_t pos_;
};

class NameTag : public IExtTag {
 public:
  NameTag(std::wstring text, std::wstring name) : text_(std::move(text)), name_(std::move(name)) {}
  const std::wstring& Text() const override { return text_; }
  TagExtensionKind Extension() const override { return TagExtensionKind::Name; }
  int32_t Pos() const override { return 0; }
  std::wstring Name() const override { return name_; }

 private:
  std::wstring text_;
  std::wstring name_;
};

std::unique_ptr<IExtTag> TagFromWide(const std::wstring& text) {
  // Only the first colon splits: "Sheet2:a:b" gives the name "Sheet2" and the text "a:b".
  size_t colon = text.find(L':');
  // No prefix when the colon is missing, first or last: the colon is text.
  if (colon == std::wstring::npos || colon == 0 || colon + 1 == text.size()) return MakeSimpleTag(text);
  std::wstring prefix = text.substr(0, colon);
  std::wstring tagText = text.substr(colon + 1);
  int pos = 0;
  // The prefix has at least one character, because a leading colon was ruled out above. "#3:Total"
  // gives position 3 and text "Total". If the rest does not parse, the tag becomes a name tag
  // whose name still includes the '#'.
  if (prefix[0] == L'#' && ParseIntLenient(prefix.substr(1), pos)) return MakePosTag(std::move(tagText), pos);
  return MakeNameTag(std::move(tagText), std::move(prefix));
}

}  // namespace

std::unique_ptr<IExtTag> MakeSimpleTag(std::wstring text) { return std::make_unique<SimpleTag>(std::move(text)); }

std::unique_ptr<IExtTag> MakePosTag(std::wstring text, int32_t pos) {
  return std::make_unique<PosTag>(std::move(text), pos);
}

std::unique_ptr<IExtTag> MakeNameTag(std::wstring text, std::wstring name) {
  return std::make_unique<NameTag>(std::move(text), std::move(name));
}

// A null pointer is widened to the empty text, which has no colon and so becomes a simple tag.
std::unique_ptr<IExtTag> TagFromTextW(const wchar_t* text) { return TagFromWide(WideFromWide(text)); }
std::unique_ptr<IExtTag> TagFromTextA(const char* text) { return TagFromWide(WideFromAnsi(text)); }

// A missing extension attribute means a simple tag. The words are compared exactly, so "Name" or
// "POS" ends in the exception.
std::unique_ptr<IExtTag> ReadTagXml(pugi::xml_node element) {
  std::wstring text = XmlRequiredStringAttr(element, "tag");
  pugi::xml_attribute extension = element.attribute("extension");
  if (!extension) return MakeSimpleTag(std::move(text));
  std::wstring kind = WideFromUtf8(extension.value());
  if (kind == L"name") return MakeNameTag(std::move(text), XmlRequiredStringAttr(element, "name"));
  if (kind == L"pos") return MakePosTag(std::move(text), XmlRequiredIntAttr(element, "pos"));
  throw export_error(kResultInvalidXml, "unknown tag extension");
}

// A simple tag gets no extension attribute, because ReadTagXml has no word for that kind and would
// refuse one.
void WriteTagXml(const IExtTag& tag, pugi::xml_node element) {
  XmlAppendAttrText(element, "tag", tag.Text());
  switch (tag.Extension()) {
    case TagExtensionKind::Pos:
      XmlAppendAttrText(element, "extension", L"pos");
      XmlAppendAttrInt(element, "pos", tag.Pos());
      break;
    case TagExtensionKind::Name:
      XmlAppendAttrText(element, "extension", L"name");
      XmlAppendAttrText(element, "name", tag.Name());
      break;
    case TagExtensionKind::None:
      break;
  }
}

}  // namespace tblx
