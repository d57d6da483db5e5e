"""Opens the DBF file the engine tests wrote with Debian's dbfread, a reader
independent of the engine, and checks its fields and records."""
import sys
from dbfread import DBF

path = sys.argv[1]
table = DBF(path, encoding="cp866", char_decode_errors="strict")
names = [f.name for f in table.fields]
assert names == ["CODE", "NAME", "SUMMA", "DAY", "OK", "NOTE"], names
rows = list(table)
assert len(rows) == 2, rows
first = rows[0]
assert first["CODE"] == "60", first
assert first["NAME"] == "Приход", first
assert abs(first["SUMMA"] - 1234.5) < 1e-9, first
assert str(first["DAY"]) == "2024-01-05", first
assert first["OK"] is True, first
assert first["NOTE"] == "memo", first
assert rows[1]["CODE"] == "61" and rows[1]["OK"] is False, rows[1]
print("dbfread reads", path)
