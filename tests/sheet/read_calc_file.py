#!/usr/bin/python3
"""Reads a spreadsheet file the Calc exporter stored, without LibreOffice,
and writes what it finds as "key<TAB>value" lines for the test to compare.

    read_calc_file.py FILE OUT [SHEET]

.ods: the cells of one sheet (type, value, text, number format, span,
borders, colours, wrap, rotation, alignment and font), columns (width,
hidden, page break), rows (height, optimal height, page break), repeated
title rows and columns, frozen panes, the sheet names, the default page
layout, pictures (the pixel size of their PNG image, place and size), and
the sheet's drawing shapes in document order (kind, place on the sheet,
line, dash, arrows, fill, text, rotation; for embedded charts their name,
diagram class, titles, legend and data table). Lengths are in 1/100 mm.
.xls: its compound-file signature; any zip: its mimetype entry and whether
it is an Office Open XML workbook, with that workbook's shared texts and
the first sheet's merged areas.
.pdf: its text. A file that cannot be read gives the line "error".
"""
import math
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
    "config": "urn:oasis:names:tc:opendocument:xmlns:config:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
    "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
}


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


UNITS = {"cm": 1000.0, "mm": 100.0, "in": 2540.0, "pt": 2540.0 / 72}


def hmm(length):
    m = re.match(r"^(-?[0-9.]+)(cm|mm|in|pt)$", length or "")
    return int(round(float(m.group(1)) * UNITS[m.group(2)])) if m else None


def column_letters(n):
    s = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def border_text(value):
    if not value or value == "none":
        return "none"
    parts = value.split()
    width = next((hmm(p) for p in parts if hmm(p) is not None), 0)
    colour = next((p.lower() for p in parts if p.startswith("#")), "")
    return "%d %s" % (width, colour)


def number_formats(*roots):
    formats = {}
    for root in roots:
        for tag in ("number:number-style", "number:text-style", "number:percentage-style",
                    "number:date-style", "number:time-style", "number:currency-style"):
            for el in root.iter(q(tag)):
                name = el.get(q("style:name"))
                if tag == "number:text-style":
                    formats[name] = "text"
                elif tag == "number:number-style":
                    num = el.find(q("number:number"))
                    if num is not None and num.get(q("number:decimal-places")) == "2" \
                            and num.get(q("number:grouping")) != "true":
                        formats[name] = "0.00"
                    else:
                        formats[name] = "number"
                else:
                    formats[name] = tag.split(":")[1]
    return formats


def styles_of(root):
    found = {}
    for el in root.iter(q("style:style")):
        props = {}
        for child in el:
            props.update({k.split("}")[1]: v for k, v in child.attrib.items()})
        props["data-style-name"] = el.get(q("style:data-style-name"))
        props["parent"] = el.get(q("style:parent-style-name"))
        found[el.get(q("style:name"))] = props
    return found


def read_ods(path, sheet_index, out):
    with zipfile.ZipFile(path) as z:
        content = ET.fromstring(z.read("content.xml"))
        styles_xml = ET.fromstring(z.read("styles.xml"))
        settings = ET.fromstring(z.read("settings.xml")) if "settings.xml" in z.namelist() else None
        pictures = {n: z.read(n) for n in z.namelist() if n.startswith("Pictures/")}
        objects = {n.split("/")[0]: ET.fromstring(z.read(n)) for n in z.namelist()
                   if n.endswith("/content.xml") and n.count("/") == 1}
    styles = styles_of(styles_xml)
    styles.update(styles_of(content))
    formats = number_formats(styles_xml, content)
    tables = content.findall(".//" + q("table:table"))
    out.append(("sheets", "|".join(t.get(q("table:name")) for t in tables)))
    if sheet_index >= len(tables):
        return
    table = tables[sheet_index]
    name = table.get(q("table:name"))
    out.append(("sheet", name))

    shapes = []  # (element, x and y of its anchor: 0 0 for the page)
    page_shapes = table.find(q("table:shapes"))
    for el in page_shapes if page_shapes is not None else ():
        shapes.append((el, 0, 0))
    column_defaults = []
    column_x = [0]
    col = 0
    for el in table.iter(q("table:table-column")):
        repeat = min(int(el.get(q("table:number-columns-repeated"), "1")), 64)
        st = styles.get(el.get(q("table:style-name")), {})
        for _ in range(repeat):
            letter = column_letters(col)
            if hmm(st.get("column-width")) is not None:
                out.append(("col.%s.width" % letter, str(hmm(st.get("column-width")))))
            if el.get(q("table:visibility")) == "collapse":
                out.append(("col.%s.hidden" % letter, "1"))
            if st.get("break-before") == "page":
                out.append(("col.%s.break" % letter, "1"))
            column_defaults.append(el.get(q("table:default-cell-style-name")))
            column_x.append(column_x[-1] + (hmm(st.get("column-width")) or 0))
            col += 1

    header_rows = {id(r) for h in table.iter(q("table:table-header-rows"))
                   for r in h.iter(q("table:table-row"))}
    header_columns = {id(c) for h in table.iter(q("table:table-header-columns"))
                      for c in h.iter(q("table:table-column"))}
    col = 0
    for el in table.iter(q("table:table-column")):
        repeat = min(int(el.get(q("table:number-columns-repeated"), "1")), 64)
        if id(el) in header_columns:
            for c in range(col, col + repeat):
                out.append(("header.col.%s" % column_letters(c), "1"))
        col += repeat

    row = 0
    row_y = 0
    for el in table.iter(q("table:table-row")):
        repeat = int(el.get(q("table:number-rows-repeated"), "1"))
        if id(el) in header_rows:
            for r in range(row, row + min(repeat, 64)):
                out.append(("header.row.%d" % (r + 1), "1"))
        if repeat > 64:
            row += repeat
            continue
        st = styles.get(el.get(q("table:style-name")), {})
        for _ in range(repeat):
            if hmm(st.get("row-height")) is not None:
                out.append(("row.%d.height" % (row + 1), str(hmm(st.get("row-height")))))
            if st.get("use-optimal-row-height") == "true":
                out.append(("row.%d.optimal" % (row + 1), "1"))
            if st.get("break-before") == "page":
                out.append(("row.%d.break" % (row + 1), "1"))
            col = 0
            for cell in el:
                tag = cell.tag.split("}")[1]
                if tag not in ("table-cell", "covered-table-cell"):
                    continue
                crepeat = int(cell.get(q("table:number-columns-repeated"), "1"))
                for _ in range(min(crepeat, 64)):
                    ref = "%s%d" % (column_letters(col), row + 1)
                    style_name = cell.get(q("table:style-name")) or (
                        column_defaults[col] if col < len(column_defaults) else None)
                    describe_cell(ref, tag, cell, styles.get(style_name, {}), formats, out)
                    for drawn in cell:
                        if drawn.tag.startswith("{%s}" % NS["draw"]):
                            shapes.append((drawn, column_x[min(col, len(column_x) - 1)], row_y))
                    col += 1
                col += max(crepeat - 64, 0)
            row += 1
            row_y += hmm(st.get("row-height")) or 0

    for frame in table.iter(q("draw:frame")):
        image = frame.find(q("draw:image"))
        if image is None:
            continue
        key = "picture.%s." % frame.get(q("draw:name"))
        data = pictures.get(image.get(q("xlink:href")), b"")
        out.append((key + "image", "%dx%d" % struct.unpack(">II", data[16:24])
                    if data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) >= 24 else "?"))
        for attr in ("x", "y", "width", "height"):
            out.append((key + attr, str(hmm(frame.get(q("svg:" + attr))))))

    if settings is not None:
        for entry in settings.iter(q("config:config-item-map-entry")):
            if entry.get(q("config:name")) != name:
                continue
            items = {i.get(q("config:name")): i.text for i in entry.findall(q("config:config-item"))}
            if items.get("HorizontalSplitMode") == "2":
                out.append(("freeze.columns", items.get("HorizontalSplitPosition", "0")))
            if items.get("VerticalSplitMode") == "2":
                out.append(("freeze.rows", items.get("VerticalSplitPosition", "0")))

    dashes = {el.get(q("draw:name")): el for el in styles_xml.iter(q("draw:stroke-dash"))}
    for index, (el, x, y) in enumerate(shapes, 1):
        describe_shape("shape.%d" % index, el, x, y, styles, dashes, objects, out)

    layouts = {el.get(q("style:name")): el for el in styles_xml.iter(q("style:page-layout"))}
    for master in styles_xml.iter(q("style:master-page")):
        if master.get(q("style:name")) != "Default":
            continue
        layout = layouts.get(master.get(q("style:page-layout-name")))
        props = layout.find(q("style:page-layout-properties")) if layout is not None else None
        if props is None:
            continue
        a = {k.split("}")[1]: v for k, v in props.attrib.items()}
        for key in ("page-width", "page-height", "margin-left", "margin-top", "margin-right",
                    "margin-bottom"):
            if key in a:
                out.append(("page." + key, str(hmm(a[key]))))
        for key in ("print-orientation", "scale-to", "scale-to-X", "scale-to-Y"):
            if key in a:
                out.append(("page." + key, a[key]))


def describe_cell(ref, tag, cell, st, formats, out):
    if tag == "covered-table-cell":
        out.append(("cell.%s.covered" % ref, "1"))
    vtype = cell.get(q("office:value-type"))
    if vtype:
        out.append(("cell.%s.type" % ref, vtype))
    if cell.get(q("office:value")) is not None:
        out.append(("cell.%s.value" % ref, cell.get(q("office:value"))))
    paragraphs = ["".join(p.itertext()) for p in cell.findall(q("text:p"))]
    if paragraphs:
        out.append(("cell.%s.text" % ref, "\\n".join(paragraphs)))
    cols = cell.get(q("table:number-columns-spanned"))
    rows = cell.get(q("table:number-rows-spanned"))
    if cols or rows:
        out.append(("cell.%s.span" % ref, "%sx%s" % (cols or "1", rows or "1")))
    fmt = formats.get(st.get("data-style-name"))
    if fmt:
        out.append(("cell.%s.format" % ref, fmt))
    for side in ("left", "top", "right", "bottom"):
        value = st.get("border-" + side, st.get("border"))
        if value is not None:
            out.append(("cell.%s.border.%s" % (ref, side), border_text(value)))
    for key, name in (("background-color", "back"), ("color", "color"),
                      ("wrap-option", "wrap"), ("rotation-angle", "rotate"),
                      ("text-align", "align"), ("vertical-align", "valign"),
                      ("font-name", "font"), ("font-size", "size"), ("font-weight", "weight"),
                      ("font-style", "style"), ("text-underline-style", "underline")):
        if st.get(key):
            out.append(("cell.%s.%s" % (ref, name), st[key].lower()))


def shape_box(el, x, y):
    """The shape's place on the sheet: x y width height of the box it
    covers (turned boxes by their four corners), in 1/100 mm."""
    w, h = hmm(el.get(q("svg:width"))) or 0, hmm(el.get(q("svg:height"))) or 0
    m = re.match(r"rotate \((-?[0-9.eE-]+)\) translate \((\S+) (\S+)\)",
                 el.get(q("draw:transform")) or "")
    if not m:
        return "%d %d %d %d" % (x + (hmm(el.get(q("svg:x"))) or 0),
                                y + (hmm(el.get(q("svg:y"))) or 0), w, h)
    a, tx, ty = float(m.group(1)), hmm(m.group(2)), hmm(m.group(3))
    corners = [(cx * math.cos(a) + cy * math.sin(a) + tx, -cx * math.sin(a) + cy * math.cos(a) + ty)
               for cx, cy in ((0, 0), (w, 0), (0, h), (w, h))]
    left, top = min(c[0] for c in corners), min(c[1] for c in corners)
    return "%d %d %d %d" % (round(x + left), round(y + top),
                            round(max(c[0] for c in corners) - left),
                            round(max(c[1] for c in corners) - top))


def describe_shape(key, el, x, y, styles, dashes, objects, out):
    tag = el.tag.split("}")[1]
    inner = el.find(q("draw:object"))
    kind = tag
    if tag == "frame":
        kind = "chart" if inner is not None else "image" if el.find(q("draw:image")) is not None else tag
    out.append((key + ".kind", kind))
    if el.get(q("draw:name")):
        out.append((key + ".name", el.get(q("draw:name"))))
    if tag == "line":
        out.append((key + ".points", " ".join(
            str((x if i % 2 == 0 else y) + (hmm(el.get(q(a))) or 0))
            for i, a in enumerate(("svg:x1", "svg:y1", "svg:x2", "svg:y2")))))
    else:
        out.append((key + ".box", shape_box(el, x, y)))
    m = re.search(r"rotate \((-?[0-9.eE-]+)\)", el.get(q("draw:transform")) or "")
    if m:
        out.append((key + ".rotate", str(round(math.degrees(float(m.group(1)))) % 360)))
    st = styles.get(el.get(q("draw:style-name")), {})
    for name in ("stroke", "stroke-width", "stroke-color", "fill", "fill-color", "marker-start",
                 "marker-end", "textarea-horizontal-align", "textarea-vertical-align", "color"):
        if st.get(name):
            value = st[name]
            out.append((key + "." + name, str(hmm(value)) if name == "stroke-width" else value.lower()))
    dash = dashes.get(st.get("stroke-dash"))
    if dash is not None:
        a = {k.split("}")[1]: v for k, v in dash.attrib.items()}
        out.append((key + ".dash", "%s dots1=%s/%s dots2=%s/%s distance=%s" % (
            a.get("style"), a.get("dots1", "0"), hmm(a.get("dots1-length")) or 0, a.get("dots2", "0"),
            hmm(a.get("dots2-length")) or 0, hmm(a.get("distance")) or 0)))
    text = "\\n".join("".join(p.itertext()) for p in el.findall(q("text:p")))
    if text:
        out.append((key + ".text", text))
    if inner is not None:
        describe_chart(key, objects.get(inner.get(q("xlink:href"), "").lstrip("./")), out)


def describe_chart(key, root, out):
    chart = root.find(".//" + q("chart:chart")) if root is not None else None
    if chart is None:
        return
    out.append((key + ".class", chart.get(q("chart:class"), "")))
    title = chart.find(q("chart:title"))
    if title is not None:
        out.append((key + ".title", "".join(title.itertext())))
    if chart.find(q("chart:legend")) is not None:
        out.append((key + ".legend", "1"))
    for axis in chart.iter(q("chart:axis")):
        axis_title = axis.find(q("chart:title"))
        if axis_title is not None:
            out.append(("%s.axis.%s.title" % (key, axis.get(q("chart:dimension"))),
                        "".join(axis_title.itertext())))
    local = chart.find(".//" + q("table:table"))
    if local is None:
        return
    rows = [["".join(c.itertext()) or c.get(q("office:value"), "") for c in r.iter(q("table:table-cell"))]
            for r in local.iter(q("table:table-row"))]
    # The first row names the columns, the first column the rows.
    if rows:
        out.append((key + ".columns", "|".join(rows[0][1:])))
        out.append((key + ".rows", "|".join(r[0] for r in rows[1:])))
        out.append((key + ".values", "|".join(" ".join(r[1:]) for r in rows[1:])))


def read_xlsx(z, names, out):
    """The shared texts and the merged areas of the first sheet."""
    main_ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    if "xl/sharedStrings.xml" in names:
        root = ET.fromstring(z.read("xl/sharedStrings.xml"))
        texts = ["".join(t.text or "" for t in si.iter(main_ns + "t")) for si in root.iter(main_ns + "si")]
        out.append(("xlsx.strings", "|".join(texts)))
    if "xl/worksheets/sheet1.xml" in names:
        root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
        merges = [m.get("ref") for m in root.iter(main_ns + "mergeCell")]
        out.append(("xlsx.merges", "|".join(merges)))


def main():
    path, out_path = sys.argv[1], sys.argv[2]
    sheet = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    out = []
    try:
        lower = path.lower()
        if lower.endswith(".pdf"):
            run = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                                 timeout=120)
            out.append(("pdf.text", run.stdout.replace("\n", " ")))
        elif lower.endswith((".xls", ".xlt")):
            with open(path, "rb") as f:
                out.append(("xls.compound", "1" if f.read(8) == bytes.fromhex(
                    "d0cf11e0a1b11ae1") else "0"))
        elif zipfile.is_zipfile(path):
            with zipfile.ZipFile(path) as z:
                names = z.namelist()
                if "mimetype" in names:
                    out.append(("zip.mimetype", z.read("mimetype").decode("ascii", "replace")))
                if "xl/workbook.xml" in names:
                    out.append(("zip.workbook", "1"))
                    read_xlsx(z, names, out)
            if "content.xml" in names:
                read_ods(path, sheet, out)
        else:
            out.append(("error", "not a file of a known kind"))
    except Exception as e:  # a cut or foreign file
        out = [("error", "%s: %s" % (type(e).__name__, e))]
    with open(out_path, "w", encoding="utf-8") as f:
        for key, value in out:
            f.write("%s\t%s\n" % (key, value.replace("\n", " ").replace("\t", " ")))


if __name__ == "__main__":
    main()
