#!/usr/bin/python3
"""Linux-side check of the table sheet_tests exported to Excel (the
stand-in had LibreOffice store it): values with their number formats,
widths, the tall row, merges, the header row, the cell edges, shapes, the
page break and the page setup, read from the OpenDocument file itself."""
import os
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "config": "urn:oasis:names:tc:opendocument:xmlns:config:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def points(length):
    m = re.fullmatch(r"([0-9.]+)(cm|mm|in|pt)", length or "")
    if not m:
        return None
    return float(m.group(1)) * {"cm": 72 / 2.54, "mm": 72 / 25.4, "in": 72.0, "pt": 1.0}[m.group(2)]


with zipfile.ZipFile(os.path.join(sys.argv[1], "excel table.ods")) as z:
    content = ET.fromstring(z.read("content.xml"))
    styles_xml = ET.fromstring(z.read("styles.xml"))

# Styles by name: cell properties, data style, column width, row height.
styles, data_styles = {}, {}
for root in (styles_xml, content):
    for s in root.iter(q("style:style")):
        styles[s.get(q("style:name"))] = s
    for kind in ("number:number-style", "number:text-style", "number:currency-style", "number:percentage-style"):
        for d in root.iter(q(kind)):
            data_styles[d.get(q("style:name"))] = d


def cell_props(style_name):
    s = styles.get(style_name)
    props = s.find(q("style:table-cell-properties")) if s is not None else None
    return props.attrib if props is not None else {}


def number_format(style_name):
    s = styles.get(style_name)
    d = data_styles.get(s.get(q("style:data-style-name"))) if s is not None else None
    if d is None:
        return "General"
    if d.tag == q("number:text-style"):
        return "@"
    n = d.find(q("number:number"))
    if n is None:
        return "?"
    places = n.get(q("number:decimal-places"))
    if places is None:
        return "General"
    return "0" if places == "0" else "0." + "0" * int(places)


def edge(style_name, side):
    props = cell_props(style_name)
    return props.get(q("fo:border-" + side), props.get(q("fo:border"), "none"))


table = content.find(".//" + q("table:table"))
check(table.get(q("table:name")) == "Sheet", "the sheet has the table's title")
columns = []
for col in table.iter(q("table:table-column")):
    columns += [col] * int(col.get(q("table:number-columns-repeated"), "1"))
rows = []
for row in table.iter(q("table:table-row")):
    cells = []
    for cell in row:
        if cell.tag in (q("table:table-cell"), q("table:covered-table-cell")):
            cells += [cell] * min(int(cell.get(q("table:number-columns-repeated"), "1")), 10)
    rows += [(row, cells)] * min(int(row.get(q("table:number-rows-repeated"), "1")), 10)
    if len(rows) >= 6:
        break


def cell(r, c):
    return rows[r][1][c]


def style_of(r, c):
    name = cell(r, c).get(q("table:style-name"))
    return name or columns[c].get(q("table:default-cell-style-name"))


def text(r, c):
    return "\n".join("".join(p.itertext()) for p in cell(r, c).iter(q("text:p")))


def row_height(r):
    s = styles.get(rows[r][0].get(q("table:style-name")))
    props = s.find(q("style:table-row-properties")) if s is not None else None
    return points(props.get(q("style:row-height"))) if props is not None else None


def column_width(c):
    s = styles.get(columns[c].get(q("table:style-name")))
    props = s.find(q("style:table-column-properties")) if s is not None else None
    return points(props.get(q("style:column-width"))) if props is not None else None


# The header row spans the table.
check(text(0, 0) == "Header" and cell(0, 0).get(q("table:number-columns-spanned")) == "3", "header row merged")

# Values and their formats: (row, column, value type, value, format).
cases = [(1, 0, "string", "007", "@"), (1, 1, "float", "7", "0"), (1, 2, "float", "1234", "0"),
         (2, 0, "float", "3.5", "0.00"), (2, 1, "float", "1234567890", "0.00"),
         (2, 2, "string", "1234567890123456", "@")]
for r, c, kind, value, fmt in cases:
    got_kind = cell(r, c).get(q("office:value-type"))
    got = cell(r, c).get(q("office:value")) if kind == "float" else text(r, c)
    got_fmt = number_format(style_of(r, c))
    check((got_kind, got, got_fmt) == (kind, value, fmt),
          "cell %d,%d: %r, want %r" % (r, c, (got_kind, got, got_fmt), (kind, value, fmt)))

# The 300-character text whole (line break normalised) in the 3 x 2 area.
long_cell = cell(3, 0)
check(text(3, 0) == "a" * 150 + "\n" + "b" * 148, "the long text whole: %r" % text(3, 0)[:40])
check(long_cell.get(q("table:number-columns-spanned")) == "3"
      and long_cell.get(q("table:number-rows-spanned")) == "2", "the 3 x 2 union merged")
check(number_format(style_of(3, 0)) == "General", "the long text's number format is empty")

# A 600-pixel row is 409 points; widths are (pixels + 1) * 3/4 points.
height = row_height(3)
check(height is not None and abs(height - 409) < 1, "the tall row: %r pt" % height)
for c, pixels in enumerate([64, 100, 30]):
    width = column_width(c)
    check(width is not None and abs(width - (pixels + 1) * 0.75) < 2, "column %d width %r pt" % (c, width))

# Edges of a table with a default border: the later cell decides a shared edge.
check("none" in edge(style_of(1, 0), "right") and "none" in edge(style_of(1, 1), "left"),
      "A2|B2 cleared: %r %r" % (edge(style_of(1, 0), "right"), edge(style_of(1, 1), "left")))
for r, c, side in [(1, 2, "left"), (1, 1, "right")]:
    red = edge(style_of(r, c), side)
    check("#ff0000" in red and "solid" in red, "B2|C2 keeps C2's own line: %r" % red)
black = edge(style_of(2, 1), "top")
check("#000000" in black and "solid" in black, "the default border elsewhere: %r" % black)

# Shapes: a line with its arrow and a frame with neither outline nor fill at
# sheet row 2 (below the 22.5-point header row), a text box, a picture.
draws = {n: [e for e in content.iter(q(n))] for n in ("draw:line", "draw:rect", "draw:custom-shape",
                                                     "draw:frame", "draw:image")}
graphic = {}
for root in (styles_xml, content):
    for s in root.iter(q("style:style")):
        props = s.find(q("style:graphic-properties"))
        if props is not None:
            graphic[s.get(q("style:name"))] = props.attrib
lines = draws["draw:line"]
y1 = points(lines[0].get(q("svg:y1"))) if lines else None
check(y1 is not None and abs(y1 - (22.5 + 8 * 0.75)) < 1.5, "the line on sheet row 2: %r pt" % y1)
check(lines and graphic.get(lines[0].get(q("draw:style-name")), {}).get(q("draw:marker-end")),
      "the line's end arrow")
frames = draws["draw:rect"] + draws["draw:custom-shape"]
frame_styles = [graphic.get(f.get(q("draw:style-name")), {}) for f in frames]
check(any(g.get(q("draw:stroke")) == "none" and g.get(q("draw:fill")) == "none" for g in frame_styles),
      "a frame without outline and fill: %r" % frame_styles)
check(any("Note" in "".join(f.itertext()) and "rotate" in (f.get(q("draw:transform")) or "")
          for f in draws["draw:frame"]), "the text box's text, turned by 90 degrees")
check(draws["draw:image"], "the picture")

# The break before body row 4: sheet row 6 starts a page.
def row_breaks(r):
    s = styles.get(rows[r][0].get(q("table:style-name")))
    props = s.find(q("style:table-row-properties")) if s is not None else None
    return props is not None and props.get(q("fo:break-before")) == "page"


check(len(rows) > 5 and row_breaks(5) and not any(row_breaks(r) for r in range(5)), "the break before row 6")

# Landscape, margins, fitting to 1 x 2 pages (the refused scale of 5 left alone).
page = [p.attrib for p in styles_xml.iter(q("style:page-layout-properties"))]
check(any(p.get(q("style:print-orientation")) == "landscape" and p.get(q("style:scale-to-X")) == "1"
          and p.get(q("style:scale-to-Y")) == "2" and p.get(q("fo:margin-left")) in ("2.54cm", "1in")
          for p in page), "the page setup: %r" % page)

if failures:
    sys.exit(1)
print("the exported table checks out")
