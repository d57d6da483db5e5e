"""Opens the DBF file that a writer killed in the middle of its loop left
behind (copied out by bde_tests) with Debian's dbfread, a reader independent
of the engine: the header's record count must cover whole records numbered
1, 2, ... without a gap."""
import sys
from dbfread import DBF

path = sys.argv[1]
table = DBF(path, encoding="cp866", char_decode_errors="strict")
assert [f.name for f in table.fields] == ["ID", "NAME"], table.fields
ids = [int(r["ID"]) for r in table]
assert len(ids) == len(table) and len(ids) >= 20, len(ids)
assert ids == list(range(1, len(ids) + 1)), ids[-5:]
assert all(r["NAME"] in ("peer", "main") for r in table)
print("dbfread reads", len(ids), "records of", path)
