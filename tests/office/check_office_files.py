#!/usr/bin/python3
"""Linux-side check of the files office_tests stored through the automation
server: each is opened by a reader other than the one that wrote it."""
import os
import subprocess
import sys
import tempfile
import zipfile

folder = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def content_xml(name):
    with zipfile.ZipFile(os.path.join(folder, name)) as z:
        check(z.read("mimetype").startswith(b"application/vnd.oasis.opendocument."),
              name + ": OpenDocument mimetype")
        return z.read("content.xml").decode("utf-8")


ods = content_xml("office sample.ods")
check("Оборотная ведомость" in ods, "ods: the text cell")
check('office:value="1234.5"' in ods, "ods: the number cell")
check('office:value-type="date"' in ods and 'office:date-value="2026-12-14' in ods,
      "ods: the date cell")
check('table:number-columns-spanned="3"' in ods, "ods: the merged title")
check("fo:background-color=\"#ffff00\"" in ods, "ods: the background colour")
check("#0000ff" in ods and "fo:border-top" in ods, "ods: the top border")

odt = content_xml("office_sample.odt")
check("<table:table " in odt and "Дебет" in odt and "Акт сверки" in odt, "odt: the table")

with open(os.path.join(folder, "office_sample.doc"), "rb") as f:
    check(f.read(8) == bytes.fromhex("d0cf11e0a1b11ae1"), "doc: a compound file")

pdf = subprocess.run(["pdftotext", "-f", "1", "-l", "1", os.path.join(folder, "office_sample.pdf"), "-"],
                     capture_output=True, text=True)
check(pdf.returncode == 0 and "Оборотная ведомость" in pdf.stdout, "pdf: the first page's text")

# The .xls read back by LibreOffice itself (a profile of its own, headless).
with tempfile.TemporaryDirectory() as tmp:
    run = subprocess.run(
        ["/usr/lib/libreoffice/program/soffice", "--headless", "--norestore",
         "-env:UserInstallation=file://" + tmp + "/profile",
         "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", tmp,
         os.path.join(folder, "office sample.xls")],
        capture_output=True, text=True, timeout=240)
    csv_path = os.path.join(tmp, "office sample.csv")
    text = open(csv_path, encoding="utf-8").read() if os.path.exists(csv_path) else ""
    # The decimal separator is the locale's.
    check("Оборотная ведомость" in text and ("1234.5" in text or "1234,5" in text)
          and "Счёт" in text,
          "xls: read back by LibreOffice " + repr(text[:200]) + run.stderr[-300:])

# What the Excel stand-in had LibreOffice store (excel_stand_in_test.cpp).
with zipfile.ZipFile(os.path.join(folder, "excel stand-in.ods")) as z:
    xl, styles = z.read("content.xml").decode("utf-8"), z.read("styles.xml").decode("utf-8")
    # The chart's own document is a sub-folder of the package.
    embedded = "".join(z.read(n).decode("utf-8", "replace") for n in z.namelist()
                       if n.endswith("content.xml") and n != "content.xml")
check('table:number-columns-spanned="3"' in xl and 'table:number-rows-spanned="2"' in xl,
      "excel ods: the merged 3 x 2 area")
check("<draw:line " in xl and 'draw:marker-end' in styles + xl, "excel ods: the line with its arrow")
check("<draw:rect " in xl or "<draw:custom-shape " in xl, "excel ods: the frame")
check("Подпись" in xl, "excel ods: the text box's text")
check("<draw:object " in xl and "Выручка" in embedded, "excel ods: the chart with its title")
check('fo:break-before="page"' in xl, "excel ods: the page breaks")
check('style:print-orientation="landscape"' in styles, "excel ods: landscape pages")
check('style:scale-to-X="1"' in styles and 'style:scale-to-Y="2"' in styles, "excel ods: fit to 1 x 2 pages")
check('fo:margin-left="2.54cm"' in styles or 'fo:margin-left="1in"' in styles, "excel ods: the left margin")

if failures:
    sys.exit(1)
print("all office files check out")
