"""Prints the rows of a UTF-8 CSV file as JSON (used for spreadsheets that
LibreOffice converted)."""
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    print(json.dumps(list(csv.reader(f))))
