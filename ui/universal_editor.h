// What the framework's helpers use of the universal editor, the editor of
// text lines with positioned elements over them (documents, blanks): the
// drag tracker, the cell editor base and the page view work through this
// interface only, so the editor itself can live above the framework.
//
// Positions are in text units: columns from 0, lines from 1. The view
// origin is the first column and line offset shown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Draws or measures the positioned elements for the editor: printing, the
// tracker's rectangle and the smallest size an element may be dragged to.
class IElementRenderer {
 public:
  virtual ~IElementRenderer() = default;
  virtual void BeginPrinting() {}
  virtual void EndPrinting() {}
  // May adjust the tracker's pixel rectangle of an element.
  virtual void AdjustTrackerRect(RECT&) {}
  // In columns and lines.
  virtual int MinimumWidth() { return 1; }
  virtual int MinimumHeight() { return 1; }
};

// The editor's restrictions that keep the caret and the text inside its
// extent.
enum : uint8_t {
  ueCaretInColumns = 0x01,
  ueCaretInLines = 0x02,
  ueTextInColumns = 0x04,
  ueTextInLines = 0x08,
  ueAllExtentLimits = 0x0F,
};

class IUniversalEditor;

// A positioned element over the text (field, frame, picture, page break)
// as printing sees it. Positions in text units: columns from 0, lines from 1.
class IEditorElement {
 public:
  virtual ~IEditorElement() = default;
  virtual POINT Position() = 0;  // column, line
  virtual SIZE Extent() = 0;     // columns, lines
  // 3: a page break, which starts a new page at its line.
  virtual uint8_t Kind() = 0;
  virtual bool MeetsPage(int32_t firstColumn, int32_t firstLine, int32_t lastLine, int32_t endColumn) = 0;
  virtual bool CountsForWidth() { return true; }
  virtual bool DrawnLate() { return false; }
  // Draws itself on a printed page; dc is the page's context, the editor's
  // view origin stands on the page's first column and line.
  virtual void DrawOnPage(HDC dc, IUniversalEditor& editor) = 0;
};

inline constexpr uint8_t kPageBreakElement = 3;

// What one paint pass hands around: the editor the paint belongs to (the
// host document's editor when a cell editor draws inside it) and the
// Windows paint record.
struct TEditorPaintRecord {
  IUniversalEditor* Host = nullptr;
  PAINTSTRUCT Paint{};
};

class IUniversalEditor {
 public:
  // Not deleted through the interface: the editor window owns itself.
  IUniversalEditor() = default;
  IUniversalEditor(const IUniversalEditor&) = delete;
  IUniversalEditor& operator=(const IUniversalEditor&) = delete;

  LOGFONTA Font{};
  RECT Margins{1, 1, 1, 1};  // left, top, right, bottom in pixels
  TEXTMETRICA Metrics{};
  int32_t TextLineGap = 1;   // pixels between lines
  int32_t LineSpacing = 0;   // line height + gap, from the metrics
  int32_t ColumnWidth = 0, TextHeight = 0;  // a character's width, a line's text height
  POINT ViewOrigin{0, 0};
  uint8_t ExtentLimits = 0;

  virtual HWND EditorWindow() = 0;
  virtual DWORD EditorStyle() = 0;
  virtual void SetEditorStyle(DWORD style) = 0;
  virtual int32_t LineCount() = 0;
  // Nil for the default rendering.
  virtual IElementRenderer* ElementRenderer() { return nullptr; }
  // Draws one text line at its place in dc.
  virtual void DrawLine(HDC dc, int32_t line) = 0;
  // Before painting: the cell editor leaves it empty.
  virtual void PreparePaint(TEditorPaintRecord&) {}
  // After the metrics changed: derives sizes (and margins) from them.
  virtual void MetricsChanged() = 0;
  // Sets the page view's scroll units from the print metrics.
  virtual void UpdatePageScroller() {}
  // The lines the view shows.
  virtual int32_t FirstShownLine() { return ViewOrigin.y + 1; }
  virtual int32_t LastShownLine() { return LineCount(); }
  // The pixel geometry of text positions; by default columns count from 0
  // at the left margin. An editor with its own grid replaces both.
  virtual POINT PixelsOfTextPos(int32_t column, int32_t line);
  virtual SIZE PixelsOfTextSize(int32_t columns, int32_t lines);

  // ---- printing (the page view) ----
  virtual int32_t PrintElementCount() { return 0; }
  virtual IEditorElement* PrintElementAt(int32_t) { return nullptr; }
  // The text of a line (1-based).
  virtual std::string LineText(int32_t line) = 0;
  // Removes the line's trailing blanks; keepCaret spares the caret's column.
  virtual void TrimLineEnd(int32_t line, bool keepCaret) = 0;
  // The line as printed, with the elements that cover it at hand.
  virtual std::string RenderLineForPrinting(int32_t line, const std::vector<IEditorElement*>&) { return LineText(line); }
  // Columns a line's text occupies (marker bytes take none).
  virtual int32_t TextColumns(const std::string& text) { return static_cast<int32_t>(text.size()); }
  // The font the text is drawn with; the page view makes one per page.
  virtual LOGFONTA PrintFont() { return Font; }
  // Told with 1 when a printout has been made of the editor.
  virtual void PrintNotification(int) {}

 protected:
  ~IUniversalEditor() = default;
};

// The measures an editor derives from its metrics, kept while it draws
// with other metrics (a printed page's, its host's) and put back after.
struct TEditorMeasures {
  TEXTMETRICA Metrics{};
  int32_t LineSpacing = 0, ColumnWidth = 0, TextHeight = 0;
  RECT Margins{};
  POINT ViewOrigin{};

  static TEditorMeasures Of(const IUniversalEditor& editor) {
    return {editor.Metrics, editor.LineSpacing, editor.ColumnWidth, editor.TextHeight, editor.Margins,
            editor.ViewOrigin};
  }
  void RestoreTo(IUniversalEditor& editor) const {
    editor.Metrics = Metrics;
    editor.LineSpacing = LineSpacing;
    editor.ColumnWidth = ColumnWidth;
    editor.TextHeight = TextHeight;
    editor.Margins = Margins;
    editor.ViewOrigin = ViewOrigin;
  }
};

// Pixels in the scrolled client area with the screen metrics.
POINT TextPosToPixels(IUniversalEditor& editor, int32_t column, int32_t line);
SIZE TextSizeToPixels(IUniversalEditor& editor, int32_t columns, int32_t lines);
// Draws lines first..last (first below 1 counts as 1); unless exact, the
// range first widens to the lines the view shows.
void DrawEditorLines(IUniversalEditor& editor, HDC dc, int32_t first, bool pane, bool exact, int32_t last);
