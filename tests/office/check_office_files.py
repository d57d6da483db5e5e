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

if failures:
    sys.exit(1)
print("all office files check out")
