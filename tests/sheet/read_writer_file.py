#!/usr/bin/python3
"""Reads a text document the Writer exporter stored, without LibreOffice,
and writes what it finds as "key<TAB>value" lines for the test to compare.

    read_writer_file.py FILE OUT

.odt and .docx: "text" (the paragraphs outside tables, joined by " / "),
"table.N" (table N's rows, cells joined by "," and rows by ";"),
"picture.NAME" (the picture's pixel size, "WxH", for .odt by frame name,
for .docx by "#n" in document order), "pictures" (their count), and for each
embedded chart in document order "chart.N.class" (bar, line, ...) and
"chart.N.data" (series names, then each category with its values:
"Plan,Fact;Q1:1,2;Q2:3,4"); .odt also names its frames ("objects").
.docx also "docx.main" (the content type of the main part). .odt and .docx:
"header" (the page headers' text) and .odt "picture.#n" as well. .doc: "doc.compound" and "doc.text" (the readable text runs). .pdf: "text".
A file that cannot be read gives the line "error".
"""
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

ODF = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
}
OOXML = {
    "w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "rel": "http://schemas.openxmlformats.org/package/2006/relationships",
}


def q(ns, name):
    prefix, local = name.split(":")
    return "{%s}%s" % (ns[prefix], local)


def image_size(data):
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        w, h = struct.unpack(">II", data[16:24])
        return "%dx%d" % (w, h)
    return "?"


def number(text):
    value = float(text)
    return "%g" % value


def odf_text(element):
    return "".join(element.itertext()).strip()


def read_odf_chart(z, folder, index, out):
    root = ET.fromstring(z.read(folder + "/content.xml"))
    chart = root.find(".//" + q(ODF, "chart:chart"))
    out.append(("chart.%d.class" % index, chart.get(q(ODF, "chart:class"), "").split(":")[-1]))
    rows = []
    for row in chart.iter(q(ODF, "table:table-row")):
        cells = []
        for cell in row.findall(q(ODF, "table:table-cell")):
            value = cell.get(q(ODF, "office:value"))
            cells.append(number(value) if value is not None else odf_text(cell))
        rows.append(cells)
    if rows:
        parts = [",".join(rows[0][1:])]
        parts += ["%s:%s" % (r[0], ",".join(r[1:])) for r in rows[1:]]
        out.append(("chart.%d.data" % index, ";".join(parts)))


def read_odt(path, out):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("content.xml"))
        body = root.find(".//" + q(ODF, "office:text"))
        paragraphs = []
        for element in body:
            if element.tag in (q(ODF, "text:p"), q(ODF, "text:h")):
                paragraphs.append(odf_text(element))
        out.append(("text", " / ".join(paragraphs)))
        for n, table in enumerate(body.iter(q(ODF, "table:table"))):
            rows = [",".join(odf_text(c) for c in row.findall(q(ODF, "table:table-cell")))
                    for row in table.iter(q(ODF, "table:table-row"))]
            out.append(("table.%d" % n, ";".join(rows)))
        names, pictures, charts = [], 0, 0
        for frame in body.iter(q(ODF, "draw:frame")):
            name = frame.get(q(ODF, "draw:name"), "")
            names.append(name)
            image = frame.find(q(ODF, "draw:image"))
            obj = frame.find(q(ODF, "draw:object"))
            if image is not None and obj is None:  # an object's image is its preview
                pictures += 1
                href = image.get(q(ODF, "xlink:href"), "")
                size = image_size(z.read(href)) if href in z.namelist() else "external"
                out.append(("picture." + name, size))
                out.append(("picture.#%d" % pictures, size))
            if obj is not None:
                folder = obj.get(q(ODF, "xlink:href"), "").lstrip("./").rstrip("/")
                manifest = z.read("META-INF/manifest.xml").decode("utf-8")
                if 'full-path="%s/" manifest:media-type="application/vnd.oasis.opendocument.chart"' \
                        % folder in manifest:
                    read_odf_chart(z, folder, charts, out)
                    charts += 1
        out.append(("pictures", str(pictures)))
        out.append(("objects", ",".join(names)))
        read_header(z, "styles.xml", q(ODF, "text:p"), out)


def read_docx(path, out):
    with zipfile.ZipFile(path) as z:
        types = ET.fromstring(z.read("[Content_Types].xml"))
        for override in types:
            if override.get("PartName") == "/word/document.xml":
                out.append(("docx.main", override.get("ContentType", "")))
        root = ET.fromstring(z.read("word/document.xml"))
        rels = {}
        if "word/_rels/document.xml.rels" in z.namelist():
            for rel in ET.fromstring(z.read("word/_rels/document.xml.rels")):
                rels[rel.get("Id")] = "word/" + rel.get("Target").lstrip("/").replace("word/", "", 1)
        body = root.find(q(OOXML, "w:body"))

        def text_of(element):
            return "".join(t.text or "" for t in element.iter(q(OOXML, "w:t"))).strip()
        out.append(("text", " / ".join(text_of(p) for p in body.findall(q(OOXML, "w:p")))))
        for n, table in enumerate(body.iter(q(OOXML, "w:tbl"))):
            rows = [",".join(text_of(c) for c in row.findall(q(OOXML, "w:tc")))
                    for row in table.findall(q(OOXML, "w:tr"))]
            out.append(("table.%d" % n, ";".join(rows)))
        pictures = charts = 0
        for element in body.iter():
            if element.tag == q(OOXML, "a:blip"):
                target = rels.get(element.get(q(OOXML, "r:embed")))
                pictures += 1
                size = image_size(z.read(target)) if target in z.namelist() else "?"
                out.append(("picture.#%d" % pictures, size))
            elif element.tag == q(OOXML, "c:chart"):
                target = rels.get(element.get(q(OOXML, "r:id")))
                if target in z.namelist():
                    read_docx_chart(ET.fromstring(z.read(target)), charts, out)
                    charts += 1
        out.append(("pictures", str(pictures)))
        read_header(z, "word/header", q(OOXML, "w:p"), out)


def read_docx_chart(root, index, out):
    plot = root.find(".//" + q(OOXML, "c:plotArea"))
    kinds = [child.tag.split("}")[1] for child in plot if child.tag.endswith("Chart")]
    out.append(("chart.%d.class" % index, kinds[0][:-5].lower() if kinds else "-"))
    names, categories, columns = [], [], []
    for series in plot.iter(q(OOXML, "c:ser")):
        names.append("".join(v.text or "" for v in series.find(q(OOXML, "c:tx")).iter(q(OOXML, "c:v")))
                     if series.find(q(OOXML, "c:tx")) is not None else "")
        cat = series.find(q(OOXML, "c:cat"))
        if cat is not None and not categories:
            categories = [v.text or "" for v in cat.iter(q(OOXML, "c:v"))]
        columns.append([number(v.text) for v in series.find(q(OOXML, "c:val")).iter(q(OOXML, "c:v"))])
    parts = [",".join(names)]
    for i, category in enumerate(categories):
        parts.append("%s:%s" % (category, ",".join(c[i] if i < len(c) else "" for c in columns)))
    out.append(("chart.%d.data" % index, ";".join(parts)))


def read_header(z, prefix, paragraph, out):
    """The text of the page headers: ODF's style:header in styles.xml, or
    the paragraphs of every word/header*.xml."""
    texts = []
    for name in sorted(n for n in z.namelist() if n.startswith(prefix) and n.endswith(".xml")):
        root = ET.fromstring(z.read(name))
        holders = [h for h in root.iter() if h.tag.endswith("}header")] if prefix == "styles.xml" else [root]
        for holder in holders:
            texts += ["".join(p.itertext()).strip() for p in holder.iter(paragraph)]
    out.append(("header", " / ".join(t for t in texts if t)))


def readable_runs(data):
    """Text runs of a binary file: UTF-16 ones and 8-bit ones."""
    runs = re.findall(rb"(?:[\x20-\x7e\xa0-\xff][\x00]|[\x00-\xff][\x04]){3,}", data)
    texts = [r.decode("utf-16-le", "replace") for r in runs]
    texts += [r.decode("cp1252") for r in re.findall(rb"[\x20-\x7e]{3,}", data)]
    return " ".join(texts)


def main():
    path, out_path = sys.argv[1], sys.argv[2]
    out = []
    try:
        lower = path.lower()
        if lower.endswith(".pdf"):
            run = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                                 timeout=120)
            out.append(("text", run.stdout.replace("\n", " ")))
        elif lower.endswith((".doc", ".dot")):
            with open(path, "rb") as f:
                data = f.read()
            out.append(("doc.compound", "1" if data[:8] == bytes.fromhex("d0cf11e0a1b11ae1") else "0"))
            out.append(("doc.text", readable_runs(data)))
        elif lower.endswith((".docx", ".docm", ".dotx", ".dotm")):
            read_docx(path, out)
        elif zipfile.is_zipfile(path):
            with zipfile.ZipFile(path) as z:
                out.append(("zip.mimetype", z.read("mimetype").decode("ascii", "replace")))
            read_odt(path, out)
        else:
            out.append(("error", "not a file of a known kind"))
    except Exception as e:  # a cut or foreign file
        out = [("error", "%s: %s" % (type(e).__name__, e))]
    with open(out_path, "w", encoding="utf-8") as f:
        for key, value in out:
            f.write("%s\t%s\n" % (key, value.replace("\n", " ").replace("\t", " ")))


if __name__ == "__main__":
    main()
