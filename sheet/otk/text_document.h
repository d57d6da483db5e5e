// Writer documents: texts, ranges and cursors, text-table cursors, the
// collections of embedded and graphic objects, styles and page styles, and
// the frame-like contents that the document creates and the text anchors.
#pragma once

#include <string>

#include "sheet/otk/collections.h"
#include "sheet/otk/desktop.h"
#include "sheet/otk/number_formats.h"
#include "sheet/otk/property_groups.h"

namespace otk {

// These cannot be replaced by reordering: XTextRange returns a Text by value, and Text itself
// derives from XTextRange through XText.
class Text;
class TextRange;
class TextCursor;
class TextEmbeddedObjects;
class TextGraphicObjects;
class XTextContent;

// Also a base of Text and TextCursor, so a parameter of this type accepts a plain range, a cursor
// or a whole text.
class XTextRange : public virtual XInterface {
 public:
  Text getText() const;
  TextRange getStart() const;
  TextRange getEnd() const;
  std::wstring getString() const;
  void setString(const std::wstring& text) const;
};

class XSimpleText : public XTextRange {
 public:
  TextCursor createTextCursor() const;
  TextCursor createTextCursorByRange(const XTextRange& range) const;
  void insertString(const XTextRange& range, const std::wstring& text, bool absorb) const;
  void insertControlCharacter(const XTextRange& range, short character, bool absorb) const;
};

class XText : public XSimpleText {
 public:
  // Absorb is always sent as false: the range's text stays.
  void insertTextContent(const XTextRange& range, const XTextContent& content) const;
  void removeTextContent(const XTextContent& content) const;
};

// Passed by its interface type, so that insertTextContent takes frames, embedded objects and
// graphics alike.
class XTextContent : public virtual XInterface {
 public:
  void attach(const XTextRange& range) const;
  TextRange getAnchor() const;
};

// Holds the movement alone; reading and replacing the selected text comes from the range side of
// TextCursor.
class XTextCursor : public virtual XInterface {
 public:
  void collapseToStart() const;
  void collapseToEnd() const;
  bool isCollapsed() const;
  bool goLeft(short count, bool expand) const;
  bool goRight(short count, bool expand) const;
  void gotoStart(bool expand) const;
  void gotoEnd(bool expand) const;
  void gotoRange(const XTextRange& range, bool expand) const;
};

// Moves by cells and is unrelated to XTextCursor, despite the similar names. Because the four
// short moves cannot select, a range of cells is built with expand: gotoCellByName to A1 with
// false, then to B2 with true, selects four cells, which mergeRange then joins.
class XTextTableCursor : public virtual XInterface {
 public:
  std::wstring getRangeName() const;
  bool gotoCellByName(const std::wstring& cellName, bool expand) const;
  // The four moves go exactly one cell and never extend the selection.
  bool goLeft() const;
  bool goRight() const;
  bool goUp() const;
  bool goDown() const;
  void gotoStart(bool expand) const;
  void gotoEnd(bool expand) const;
  bool mergeRange() const;
  bool splitRange(short count, bool horizontal) const;
};

class XTextDocument : public virtual XInterface {
 public:
  Text getText() const;
  void reformat() const;
};

class XTextViewCursorSupplier : public virtual XInterface {
 public:
  TextCursor getViewCursor() const;
};

class XTextEmbeddedObjectsSupplier : public virtual XInterface {
 public:
  TextEmbeddedObjects getEmbeddedObjects() const;
};

// The collection returned finds graphics already in the document; new ones come from
// TextGraphicObject::Create.
class XTextGraphicObjectsSupplier : public virtual XInterface {
 public:
  TextGraphicObjects getGraphicObjects() const;
};

class XStyleFamiliesSupplier : public virtual XInterface {
 public:
  NameAccess getStyleFamilies() const;
};

// The style's own name comes from XNamed; the parent is handled as a name as well, so renaming a
// style and linking styles both work on strings.
class XStyle : public XNamed {
 public:
  bool isUserDefined() const;
  bool isInUse() const;
  std::wstring getParentStyle() const;
  void setParentStyle(const std::wstring& name) const;
};

class TextContent : public XTextContent, public virtual ObjectHolder {
  OTK_WRAPPER(TextContent)
};

// Its enumeration runs over the paragraphs and tables of the text, not over characters or lines.
class Text : public XEnumerationAccess, public XText, public virtual ObjectHolder {
  OTK_WRAPPER(Text)
};

// Character formatting can be set directly on a range and applies to the text it covers.
class TextRange : public CharacterProperties, public XTextRange {
  OTK_WRAPPER(TextRange)
};

// Since a cursor is a range too, it can be moved to select text and then be formatted, given a new
// string or passed as an insertion point. Moving it later changes what it covers, so take getStart
// or getEnd to keep a position.
class TextCursor : public TextRange, public XTextCursor {
  OTK_WRAPPER(TextCursor)
};

class TextTableCursor : public CharacterProperties, public XTextTableCursor {
  OTK_WRAPPER(TextTableCursor)
};

// Offers lookup by name and by index but no way to add; objects enter the document through
// insertTextContent on a text.
class TextEmbeddedObjects : public XNameAccess, public XIndexAccess, public virtual ObjectHolder {
  OTK_WRAPPER(TextEmbeddedObjects)
};

class TextGraphicObjects : public XNameAccess, public XIndexAccess, public virtual ObjectHolder {
  OTK_WRAPPER(TextGraphicObjects)
};

// The document is its own factory, so it can be passed straight to the Create functions of the
// content classes below.
class TextDocument : public Document, public XMultiServiceFactory, public XTextDocument,
                     public XReplaceable, public XTextGraphicObjectsSupplier,
                     public XTextEmbeddedObjectsSupplier, public XStyleFamiliesSupplier,
                     public XNumberFormatsSupplier {
  OTK_WRAPPER(TextDocument)
};

class TextDocumentView : public Controller, public virtual PropertySet,
                         public XTextViewCursorSupplier {
  OTK_WRAPPER(TextDocumentView)
};

// The base is virtual so that a class adding further property groups can share one PropertySet
// with them, provided they inherit it virtually too.
class Style : public virtual PropertySet, public XStyle {
  OTK_WRAPPER(Style)
};

// The common base of the Writer and the Calc page style, so a change here reaches TablePageStyle
// in the spreadsheet header as well.
class PageStyle : public Style, public PageProperties {
  OTK_WRAPPER(PageStyle)
};

class TextPageStyle : public PageStyle {
  OTK_WRAPPER(TextPageStyle)
};

// Being a TextContent, a frame can be inserted and anchored like other contents; its XNamed side
// gives the name under which the collections list it.
class BaseFrame : public BaseFrameProperties, public TextContent, public XNamed {
  OTK_WRAPPER(BaseFrame)
};

class TextEmbeddedObject : public BaseFrame, public XEmbeddedObjectSupplier {
  OTK_WRAPPER(TextEmbeddedObject)
  // "com.sun.star.text.TextEmbeddedObject", created by the document.
  static TextEmbeddedObject Create(const ServiceManager& serviceManager,
                                   const XMultiServiceFactory& factory);
};

// Differs from TextEmbeddedObject in having no access to an embedded object, since a graphic has
// no document inside it.
class TextGraphicObject : public BaseFrame {
  OTK_WRAPPER(TextGraphicObject)
  // "com.sun.star.text.TextGraphicObject", created by the document.
  static TextGraphicObject Create(const ServiceManager& serviceManager,
                                  const XMultiServiceFactory& factory);
};

namespace detail {
// An object the factory creates for service, wrapped with serviceManager.
template <typename Wrapper>
Wrapper CreateContent(const ServiceManager& serviceManager, const XMultiServiceFactory& factory,
                      const wchar_t* service) {
  // Created through the document's factory and not through the service manager, so the object
  // belongs to that document. The local reference ends at the return, so the wrapper must hold its
  // own.
  DispatchRef made = factory.ServiceCreateInstance(service);
  return Wrapper(made.get(), serviceManager);
}
}  // namespace detail

}  // namespace otk
