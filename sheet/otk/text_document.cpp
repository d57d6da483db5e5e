// Writer texts, cursors, styles and frame-like contents through the bridge.
#include "sheet/otk/text_document.h"

namespace otk {

using detail::Call;
using detail::CallWrapped;
using detail::ObjectArg;

Text XTextRange::getText() const { return CallWrapped<Text>(*this, L"getText"); }
// This and getEnd give empty ranges at the two borders, useful as insertion points that leave the
// text between them alone.
TextRange XTextRange::getStart() const { return CallWrapped<TextRange>(*this, L"getStart"); }
TextRange XTextRange::getEnd() const { return CallWrapped<TextRange>(*this, L"getEnd"); }
std::wstring XTextRange::getString() const { return VariantToString(Call(*this, L"getString")); }
// Replaces everything the range covers. Called on a whole Text, it therefore replaces all of its
// content.
void XTextRange::setString(const std::wstring& text) const {
  Call(*this, L"setString", {VStr(text)});
}

TextCursor XSimpleText::createTextCursor() const {
  return CallWrapped<TextCursor>(*this, L"createTextCursor");
}
// The range has to lie in this same text; one from a header or a table cell, for example, belongs
// to another text and is refused by the suite.
TextCursor XSimpleText::createTextCursorByRange(const XTextRange& range) const {
  return CallWrapped<TextCursor>(*this, L"createTextCursorByRange", {ObjectArg(range)});
}
// With absorb true the new text replaces what the range covers; with false that text stays and the
// new text is added.
void XSimpleText::insertString(const XTextRange& range, const std::wstring& text,
                               bool absorb) const {
  Call(*this, L"insertString", {ObjectArg(range), VStr(text), VBool(absorb)});
}
// The number is one of the suite's control character constants, such as the one for a paragraph
// break, and not the code of a letter.
void XSimpleText::insertControlCharacter(const XTextRange& range, short character,
                                         bool absorb) const {
  Call(*this, L"insertControlCharacter", {ObjectArg(range), VI2(character), VBool(absorb)});
}

// Gives a content its place in the text. One made by a Create function below is not part of the
// text until it is inserted.
void XText::insertTextContent(const XTextRange& range, const XTextContent& content) const {
  Call(*this, L"insertTextContent", {ObjectArg(range), ObjectArg(content), VBool(false)});
}
void XText::removeTextContent(const XTextContent& content) const {
  Call(*this, L"removeTextContent", {ObjectArg(content)});
}

void XTextContent::attach(const XTextRange& range) const {
  Call(*this, L"attach", {ObjectArg(range)});
}
TextRange XTextContent::getAnchor() const { return CallWrapped<TextRange>(*this, L"getAnchor"); }

void XTextCursor::collapseToStart() const { Call(*this, L"collapseToStart"); }
void XTextCursor::collapseToEnd() const { Call(*this, L"collapseToEnd"); }
bool XTextCursor::isCollapsed() const { return VariantToBool(Call(*this, L"isCollapsed")); }
// False means the full distance was not possible, yet the cursor may have moved part of the way:
// with 3 characters left, a count of 5 moves 3 and answers false. The count is 16-bit, so a
// distance above 32767 takes several calls.
bool XTextCursor::goLeft(short count, bool expand) const {
  return VariantToBool(Call(*this, L"goLeft", {VI2(count), VBool(expand)}));
}
bool XTextCursor::goRight(short count, bool expand) const {
  return VariantToBool(Call(*this, L"goRight", {VI2(count), VBool(expand)}));
}
// With expand true the selection grows from its fixed end to the new position; with false the old
// selection is dropped.
void XTextCursor::gotoStart(bool expand) const { Call(*this, L"gotoStart", {VBool(expand)}); }
void XTextCursor::gotoEnd(bool expand) const { Call(*this, L"gotoEnd", {VBool(expand)}); }
void XTextCursor::gotoRange(const XTextRange& range, bool expand) const {
  Call(*this, L"gotoRange", {ObjectArg(range), VBool(expand)});
}

std::wstring XTextTableCursor::getRangeName() const {
  return VariantToString(Call(*this, L"getRangeName"));
}
bool XTextTableCursor::gotoCellByName(const std::wstring& cellName, bool expand) const {
  return VariantToBool(Call(*this, L"gotoCellByName", {VStr(cellName), VBool(expand)}));
}
// The answer is false when there is no cell to go to, so a loop can use it to stop at the edge of
// the table. This holds for the other three moves too.
bool XTextTableCursor::goLeft() const {
  return VariantToBool(Call(*this, L"goLeft", {VI2(1), VBool(false)}));
}
bool XTextTableCursor::goRight() const {
  return VariantToBool(Call(*this, L"goRight", {VI2(1), VBool(false)}));
}
bool XTextTableCursor::goUp() const {
  return VariantToBool(Call(*this, L"goUp", {VI2(1), VBool(false)}));
}
bool XTextTableCursor::goDown() const {
  return VariantToBool(Call(*this, L"goDown", {VI2(1), VBool(false)}));
}
void XTextTableCursor::gotoStart(bool expand) const { Call(*this, L"gotoStart", {VBool(expand)}); }
void XTextTableCursor::gotoEnd(bool expand) const { Call(*this, L"gotoEnd", {VBool(expand)}); }
// A merge the suite declines is reported by false and not by an exception, so the answer has to be
// checked; splitRange reports in the same way.
bool XTextTableCursor::mergeRange() const { return VariantToBool(Call(*this, L"mergeRange")); }
bool XTextTableCursor::splitRange(short count, bool horizontal) const {
  return VariantToBool(Call(*this, L"splitRange", {VI2(count), VBool(horizontal)}));
}

// Returns the document's body text, whereas XTextRange::getText returns the text that holds a
// given range.
Text XTextDocument::getText() const { return CallWrapped<Text>(*this, L"getText"); }
void XTextDocument::reformat() const { Call(*this, L"reformat"); }

// This is the cursor the user sees. Moving it changes the visible selection, so use
// createTextCursor for work that should not disturb the view.
TextCursor XTextViewCursorSupplier::getViewCursor() const {
  return CallWrapped<TextCursor>(*this, L"getViewCursor");
}

TextEmbeddedObjects XTextEmbeddedObjectsSupplier::getEmbeddedObjects() const {
  return CallWrapped<TextEmbeddedObjects>(*this, L"getEmbeddedObjects");
}

TextGraphicObjects XTextGraphicObjectsSupplier::getGraphicObjects() const {
  return CallWrapped<TextGraphicObjects>(*this, L"getGraphicObjects");
}

// The first of two steps to a style: this container holds the families by name, and each family in
// turn holds its styles by name.
NameAccess XStyleFamiliesSupplier::getStyleFamilies() const {
  return CallWrapped<NameAccess>(*this, L"getStyleFamilies");
}

bool XStyle::isUserDefined() const { return VariantToBool(Call(*this, L"isUserDefined")); }
bool XStyle::isInUse() const { return VariantToBool(Call(*this, L"isInUse")); }
std::wstring XStyle::getParentStyle() const {
  return VariantToString(Call(*this, L"getParentStyle"));
}
// The parent is given by name and not as an object, so it must be the name of a style in the same
// family.
void XStyle::setParentStyle(const std::wstring& name) const {
  Call(*this, L"setParentStyle", {VStr(name)});
}

// The factory has to be the document that will hold the object, while the service manager is
// handed to the wrapper for its later calls. The result still needs insertTextContent.
TextEmbeddedObject TextEmbeddedObject::Create(const ServiceManager& serviceManager,
                                              const XMultiServiceFactory& factory) {
  return detail::CreateContent<TextEmbeddedObject>(serviceManager, factory,
                                                   L"com.sun.star.text.TextEmbeddedObject");
}

TextGraphicObject TextGraphicObject::Create(const ServiceManager& serviceManager,
                                            const XMultiServiceFactory& factory) {
  return detail::CreateContent<TextGraphicObject>(serviceManager, factory,
                                                  L"com.sun.star.text.TextGraphicObject");
}

}  // namespace otk
