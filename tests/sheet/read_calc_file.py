#!/usr/bin/python3
"""Reads a spreadsheet file the Calc exporter stored, without LibreOffice,
and writes what it finds as "key<TAB>value" lines for the test to compare.

    read_calc_file.py FILE OUT [SHEET]

.ods: the cells of one sheet (type, value, text, number format, span,
borders, colours, wrap, rotation, alignment and font), columns (width,
hidden, page break), rows (height, page break), repeated title rows and
columns, frozen panes, the sheet names and the default page layout. Lengths are in 1/100 mm. .xls: its compound-file signature; any zip: its
mimetype entry and whether it is an Office Open XML workbook, with that
workbook's shared texts and the first sheet's merged areas.
.pdf: its text. A file that cannot be read gives the line "error".
"""
import re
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

    column_defaults = []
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
                    col += 1
                col += max(crepeat - 64, 0)
            row += 1

    if settings is not None:
        for entry in settings.iter(q("config:config-item-map-entry")):
            if entry.get(q("config:name")) != name:
                continue
            items = {i.get(q("config:name")): i.text for i in entry.findall(q("config:config-item"))}
            if items.get("HorizontalSplitMode") == "2":
                out.append(("freeze.columns", items.get("HorizontalSplitPosition", "0")))
            if items.get("VerticalSplitMode") == "2":
                out.append(("freeze.rows", items.get("VerticalSplitPosition", "0")))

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
