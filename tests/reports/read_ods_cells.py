#!/usr/bin/python3
"""Reads the cells of the first sheet of an .ods with python3-odf, without
LibreOffice, and writes "key<TAB>value" lines for the test to compare:

    read_ods_cells.py FILE OUT

sheet: the sheet's name; cell.A1.type, .value, .date, .time, .text; and
cell.A1.format: "date", "time", "boolean", "text" or "number:N" (N decimal
places) of the data style of the cell or of its column. A file that cannot be read gives "error".
"""
import os
import sys

from odf.namespaces import NUMBERNS
from odf.opendocument import load
from odf.table import Table, TableCell, TableColumn, TableRow
from odf import teletype

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sheet"))
from read_calc_file import column_letters  # noqa: E402


def data_styles(doc):
    """Data style name -> kind, from both style sets."""
    kinds = {}
    for root in (doc.automaticstyles, doc.styles):
        for el in root.childNodes:
            if el.qname[0] != NUMBERNS:
                continue
            local = el.qname[1]
            name = el.getAttribute("name")
            if local == "number-style":
                places = [n.getAttribute("decimalplaces") for n in el.childNodes
                          if n.qname == (NUMBERNS, "number")]
                kinds[name] = "number:%s" % (places[0] if places and places[0] else "0")
            elif local.endswith("-style"):
                kinds[name] = local[:-len("-style")]
    return kinds


def cell_styles(doc):
    """Cell style name -> its data style name."""
    found = {}
    for root in (doc.automaticstyles, doc.styles):
        for el in root.childNodes:
            if el.qname[1] == "style":
                found[el.getAttribute("name")] = el.getAttribute("datastylename")
    return found


def read(path, out):
    doc = load(path)
    kinds = data_styles(doc)
    styles = cell_styles(doc)
    table = doc.spreadsheet.getElementsByType(Table)[0]
    out.append(("sheet", table.getAttribute("name")))
    # A cell without a style of its own takes its column's default one.
    column_styles = []
    for column in table.getElementsByType(TableColumn):
        repeat = min(int(column.getAttribute("numbercolumnsrepeated") or 1), 64)
        column_styles += [column.getAttribute("defaultcellstylename")] * repeat
    for y, row in enumerate(table.getElementsByType(TableRow)[:64]):
        x = 0
        for cell in row.getElementsByType(TableCell):
            repeat = int(cell.getAttribute("numbercolumnsrepeated") or 1)
            ref = "%s%d" % (column_letters(x), y + 1)
            x += repeat
            kind = cell.getAttribute("valuetype")
            if not kind:
                continue
            out.append(("cell.%s.type" % ref, kind))
            for attribute, key in (("value", "value"), ("datevalue", "date"), ("timevalue", "time")):
                if cell.getAttribute(attribute):
                    out.append(("cell.%s.%s" % (ref, key), cell.getAttribute(attribute)))
            out.append(("cell.%s.text" % ref, teletype.extractText(cell)))
            style = cell.getAttribute("stylename") or (
                column_styles[x - repeat] if x - repeat < len(column_styles) else None)
            data = kinds.get(styles.get(style))
            if data:
                out.append(("cell.%s.format" % ref, data))


def main():
    path, out_path = sys.argv[1], sys.argv[2]
    out = []
    try:
        read(path, out)
    except Exception as e:  # a cut or foreign file
        out = [("error", "%s: %s" % (type(e).__name__, e))]
    with open(out_path, "w", encoding="utf-8") as f:
        for key, value in out:
            f.write("%s\t%s\n" % (key, str(value).replace("\n", " ").replace("\t", " ")))


if __name__ == "__main__":
    main()
