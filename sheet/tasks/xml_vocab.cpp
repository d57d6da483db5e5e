// Value words, element shapes and typed readers of task XML.
#include "sheet/tasks/xml_vocab.h"

#include <charconv>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {
namespace {

// Each table lists the words for the numbers first, first..first+count-1.
struct WordTable {
  // The number that words[0] stands for. Most tables start at 1, which leaves 0 free for "none" or
  // an unknown word.
  int first;
  const wchar_t* const* words;
  int count;
};

// The position of a word is its number, so the order is part of the file format: with first = 1,
// "dash" is 2. A word inserted in the middle would renumber those after it for reading and writing
// alike.
const wchar_t* const kLineStyles[] = {L"solid", L"dash", L"dot"};
const wchar_t* const kHorz[] = {L"left", L"center", L"right"};
const wchar_t* const kVert[] = {L"top", L"center", L"bottom"};
const wchar_t* const kTypeHints[] = {L"text", L"int", L"float", L"bool", L"date", L"time", L"timestamp"};
const wchar_t* const kShapeTypes[] = {L"line", L"frame", L"text", L"image"};
const wchar_t* const kHeightModes[] = {L"auto", L"minimum", L"absolute"};

// Shifts the number by first and bounds-checks the index. In kTypeHintTable 3 becomes index 2,
// "float", while 0 becomes -1 and gives the fallback.
const wchar_t* WordOf(const WordTable& table, int value, const wchar_t* other) {
  int i = value - table.first;
  return (i >= 0 && i < table.count) ? table.words[i] : other;
}

// The inverse of WordOf by a linear, exact search: "dot" is found at index 2 and returns 3 for
// line styles. An unknown word is not an error here; the caller's fallback decides what it means.
int NumberOf(const WordTable& table, const std::wstring& word, int other) {
  for (int i = 0; i < table.count; ++i)
    if (word == table.words[i]) return table.first + i;
  return other;
}

const WordTable kLineStyleTable{1, kLineStyles, 3};
const WordTable kHorzTable{1, kHorz, 3};
const WordTable kVertTable{1, kVert, 3};
const WordTable kTypeHintTable{1, kTypeHints, 7};
const WordTable kShapeTypeTable{1, kShapeTypes, 4};
// The one table that starts at 0, so "auto" and an unknown word both read as 0.
const WordTable kHeightModeTable{0, kHeightModes, 3};

// Readers in this file report their failures through here. Being noreturn, it also lets
// XmlParseBool end without a return statement.
[[noreturn]] void Fail(const char* message) { throw export_error(kResultInvalidXml, message); }

const char kNodeNotFound[] = "required XML node not found";
const char kAttrNotFound[] = "required XML attribute not found";

std::wstring AttrText(pugi::xml_attribute attribute) { return WideFromUtf8(attribute.value()); }

// Numbers and value words are ASCII: they go into the document as they
// are, without a round through UTF-16 and its conversions per attribute.
struct XmlAsciiValue {
  // Large enough for the longest values: a long long takes at most 20 characters and a double with
  // 17 digits at most 24, as in -1.7976931348623157e+308.
  char text[32];
  // to_chars writes no terminator but returns the position after the last digit. The range given
  // to it is one byte short, so the terminator still fits.
  explicit XmlAsciiValue(long long value) { *std::to_chars(text, text + sizeof(text) - 1, value).ptr = '\0'; }
  // Seventeen significant digits are enough to read the same double back; 0.1 is written as
  // 0.10000000000000001.
  explicit XmlAsciiValue(double value) {
    *std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::general, 17).ptr = '\0';
  }
  // Narrowing each character is correct only for ASCII words. Anything longer than 31 characters
  // would be cut, far above the longest table word, "timestamp".
  explicit XmlAsciiValue(const wchar_t* word) {
    size_t i = 0;
    for (; word[i] && i + 1 < sizeof(text); ++i) text[i] = static_cast<char>(word[i]);
    text[i] = '\0';
  }
};

// pugixml copies the characters into the document, so the value may be a temporary that dies with
// the calling statement.
pugi::xml_node AppendXmlAsciiElement(pugi::xml_node parent, const char* name, const XmlAsciiValue& value) {
  pugi::xml_node element = parent.append_child(name);
  element.append_child(pugi::node_pcdata).set_value(value.text);
  return element;
}

void AppendXmlAsciiAttr(pugi::xml_node parent, const char* name, const XmlAsciiValue& value) {
  parent.append_attribute(name).set_value(value.text);
}

}  // namespace

std::wstring LineStyleWord(int style) { return WordOf(kLineStyleTable, style, L"none"); }
std::wstring HorzAlignmentWord(int alignment) { return WordOf(kHorzTable, alignment, L""); }
std::wstring VertAlignmentWord(int alignment) { return WordOf(kVertTable, alignment, L""); }
std::wstring TypeHintWord(int hint) { return WordOf(kTypeHintTable, hint, L"none"); }
std::wstring ShapeTypeWord(int type) { return WordOf(kShapeTypeTable, type, L""); }
std::wstring HeightModeWord(int mode) { return WordOf(kHeightModeTable, mode, L""); }
int LineStyleFromWord(const std::wstring& word) { return NumberOf(kLineStyleTable, word, 0); }
// The fallback 1 is "left" here and "top" for the vertical alignment, so an unknown word reads as
// an ordinary alignment and not as 0.
int HorzAlignmentFromWord(const std::wstring& word) { return NumberOf(kHorzTable, word, 1); }
int VertAlignmentFromWord(const std::wstring& word) { return NumberOf(kVertTable, word, 1); }
int TypeHintFromWord(const std::wstring& word) { return NumberOf(kTypeHintTable, word, 0); }
int ShapeTypeFromWord(const std::wstring& word) { return NumberOf(kShapeTypeTable, word, 0); }
int HeightModeFromWord(const std::wstring& word) { return NumberOf(kHeightModeTable, word, 0); }

std::wstring IntText(long long value) { return std::to_wstring(value); }

// Uses the same formatter as XmlAppendAttrDouble, so both give the same digits; these are ASCII
// and can be widened one by one.
std::wstring DoubleText(double value) {
  const XmlAsciiValue digits(value);
  return std::wstring(digits.text, digits.text + std::char_traits<char>::length(digits.text));
}

std::wstring BoolText(bool value) { return value ? L"true" : L"false"; }

// The text becomes a PCDATA child, which is where XmlElementText looks for it. The new element is
// returned so that the caller can go on adding to it.
pugi::xml_node XmlAppendTextElement(pugi::xml_node parent, const char* name, const std::wstring& text) {
  pugi::xml_node element = parent.append_child(name);
  element.append_child(pugi::node_pcdata).set_value(Utf8FromWide(text).c_str());
  return element;
}

pugi::xml_node XmlAppendIntElement(pugi::xml_node parent, const char* name, int value) {
  return AppendXmlAsciiElement(parent, name, XmlAsciiValue(static_cast<long long>(value)));
}

void XmlAppendAttrText(pugi::xml_node parent, const char* name, const std::wstring& text) {
  parent.append_attribute(name).set_value(Utf8FromWide(text).c_str());
}

void XmlAppendAttrInt(pugi::xml_node parent, const char* name, long long value) {
  AppendXmlAsciiAttr(parent, name, XmlAsciiValue(value));
}

void XmlAppendAttrDouble(pugi::xml_node parent, const char* name, double value) {
  AppendXmlAsciiAttr(parent, name, XmlAsciiValue(value));
}

void XmlAppendAttrBool(pugi::xml_node parent, const char* name, bool value) {
  parent.append_attribute(name).set_value(value ? "true" : "false");
}

// Counterpart of XmlReadLine. A style outside 1..3 is written as "none", which reads back as 0.
void XmlWriteLine(pugi::xml_node parent, int style, int width) {
  pugi::xml_node line = parent.append_child("line");
  AppendXmlAsciiAttr(line, "style", XmlAsciiValue(WordOf(kLineStyleTable, style, L"none")));
  XmlAppendAttrInt(line, "width", width);
}

// Red sits in the lowest byte: 0x00C08040 is written as R=64, G=128, B=192. The top byte is not
// stored.
void XmlWriteColor(pugi::xml_node parent, const char* name, uint32_t color) {
  pugi::xml_node element = parent.append_child(name);
  XmlAppendAttrInt(element, "R", color & 0xFF);
  XmlAppendAttrInt(element, "G", (color >> 8) & 0xFF);
  XmlAppendAttrInt(element, "B", (color >> 16) & 0xFF);
}

void XmlWriteHorzAlignment(pugi::xml_node parent, int value) {
  // A number outside 1..3 gives an empty element, which XmlReadHorzAlignment accepts and turns
  // into 1.
  AppendXmlAsciiElement(parent, "horz_alignment", XmlAsciiValue(WordOf(kHorzTable, value, L"")));
}

void XmlWriteVertAlignment(pugi::xml_node parent, int value) {
  AppendXmlAsciiElement(parent, "vert_alignment", XmlAsciiValue(WordOf(kVertTable, value, L"")));
}

void XmlWriteTypeHint(pugi::xml_node parent, int value) {
  // Numbers outside 1..7 become "none". That word is not in the table, so it reads back as 0.
  AppendXmlAsciiElement(parent, "typehint", XmlAsciiValue(WordOf(kTypeHintTable, value, L"none")));
}

void XmlWriteHeightMode(pugi::xml_node parent, int mode) {
  AppendXmlAsciiAttr(parent, "height_mode", XmlAsciiValue(WordOf(kHeightModeTable, mode, L"")));
}

void XmlWritePoint(pugi::xml_node parent, const char* name, int x, int y) {
  pugi::xml_node point = parent.append_child(name);
  XmlAppendAttrInt(point, "x", x);
  XmlAppendAttrInt(point, "y", y);
}

// The size reuses the point element, with the width in "x" and the height in "y"; XmlReadLocation
// relies on the same pairing.
void XmlWriteLocation(pugi::xml_node parent, const ShapeRect& rect) {
  pugi::xml_node location = parent.append_child("location");
  XmlWritePoint(location, "lefttop", rect.left, rect.top);
  XmlWritePoint(location, "size", rect.width, rect.height);
}

std::wstring XmlElementText(pugi::xml_node node) { return WideFromUtf8(node.child_value()); }

void XmlRequireNode(pugi::xml_node node) {
  if (!node) Fail(kNodeNotFound);
}

void XmlRequireAttr(pugi::xml_attribute attribute) {
  if (!attribute) Fail(kAttrNotFound);
}

// Only the two exact words pass; "True", "1" and an empty text all fail.
bool XmlParseBool(const std::wstring& text) {
  if (text == L"true") return true;
  if (text == L"false") return false;
  Fail("required XML bool value");
}

// Presence is what counts: an attribute that exists but is empty returns an empty string. A null
// node has no attributes, so it fails with the attribute message.
std::wstring XmlRequiredStringAttr(pugi::xml_node node, const char* name) {
  pugi::xml_attribute attribute = node.attribute(name);
  XmlRequireAttr(attribute);
  return AttrText(attribute);
}

// A missing attribute fails inside XmlRequiredStringAttr with its own message; the one here is for
// text that ParseIntStrict refuses.
int XmlRequiredIntAttr(pugi::xml_node node, const char* name) {
  int value = 0;
  if (!ParseIntStrict(XmlRequiredStringAttr(node, name), value)) Fail("required integer XML attribute");
  return value;
}

// The limit is exclusive: with a limit of 10, 9 is accepted and 10 fails.
int XmlRequiredIndexAttr(pugi::xml_node node, const char* name, int limit) {
  const int value = XmlRequiredIntAttr(node, name);
  if (value >= limit) Fail("XML index out of range");
  return value;
}

double XmlRequiredDoubleAttr(pugi::xml_node node, const char* name) {
  double value = 0;
  if (!ParseDoubleStrict(XmlRequiredStringAttr(node, name), value)) Fail("required double XML attribute");
  return value;
}

bool XmlRequiredBoolAttr(pugi::xml_node node, const char* name) {
  return XmlParseBool(XmlRequiredStringAttr(node, name));
}

// The child is checked before its text is read, because a missing node would also give an empty
// string and look like an empty element.
std::wstring XmlRequiredNodeText(pugi::xml_node node, const char* name) {
  pugi::xml_node child = node.child(name);
  XmlRequireNode(child);
  return XmlElementText(child);
}

int XmlRequiredIntText(pugi::xml_node node, const char* name) {
  int value = 0;
  if (!ParseIntStrict(XmlRequiredNodeText(node, name), value)) Fail("required integer XML cdata");
  return value;
}

// Both attributes are read before style is assigned, and width is assigned only after its own
// parse, so a failure leaves both outputs unchanged. An unknown style word is no failure and gives
// 0.
void XmlReadLine(pugi::xml_node node, int& style, int& width) {
  pugi::xml_node line = node.child("line");
  XmlRequireNode(line);
  int s = LineStyleFromWord(XmlRequiredStringAttr(line, "style"));
  width = XmlRequiredIntAttr(line, "width");
  style = s;
}

// A missing colour element is not checked for separately; its null node makes the first attribute
// lookup fail. Each component keeps only its low byte, so 256 becomes 0 and -1 becomes 255.
uint32_t XmlReadColor(pugi::xml_node node, const char* name) {
  pugi::xml_node color = node.child(name);
  uint32_t r = static_cast<uint32_t>(XmlRequiredIntAttr(color, "R")) & 0xFF;
  uint32_t g = static_cast<uint32_t>(XmlRequiredIntAttr(color, "G")) & 0xFF;
  uint32_t b = static_cast<uint32_t>(XmlRequiredIntAttr(color, "B")) & 0xFF;
  return r | (g << 8) | (b << 16);
}

int XmlReadHorzAlignment(pugi::xml_node node) {
  return HorzAlignmentFromWord(XmlRequiredNodeText(node, "horz_alignment"));
}

int XmlReadVertAlignment(pugi::xml_node node) {
  return VertAlignmentFromWord(XmlRequiredNodeText(node, "vert_alignment"));
}

int XmlReadTypeHint(pugi::xml_node node) { return TypeHintFromWord(XmlRequiredNodeText(node, "typehint")); }

// As in XmlReadLine, x and y change only after both attributes have been parsed.
void XmlReadPoint(pugi::xml_node node, const char* name, int& x, int& y) {
  pugi::xml_node point = node.child(name);
  XmlRequireNode(point);
  int px = XmlRequiredIntAttr(point, "x");
  y = XmlRequiredIntAttr(point, "y");
  x = px;
}

ShapeRect XmlReadLocation(pugi::xml_node node) {
  pugi::xml_node location = node.child("location");
  XmlRequireNode(location);
  ShapeRect rect{};
  XmlReadPoint(location, "lefttop", rect.left, rect.top);
  XmlReadPoint(location, "size", rect.width, rect.height);
  return rect;
}

}  // namespace tblx
