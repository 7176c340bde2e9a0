"""Prints the sheets of an XLSX workbook as JSON: cell texts, fills, borders,
alignment and column widths (in 1/256 of a character)."""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def side(cell):
    styles = {cell.border.left.style, cell.border.right.style,
              cell.border.top.style, cell.border.bottom.style}
    return styles.pop() if len(styles) == 1 and None not in styles else ("" if styles == {None} else "mixed")


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for ws in book.worksheets:
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                fill = ""
                if c.fill is not None and c.fill.fill_type == "solid":
                    fill = str(c.fill.fgColor.rgb)[-6:].upper()
                cells.append([c.row - 1, c.column - 1, c.value if isinstance(c.value, str) else None,
                              fill, side(c), c.alignment.horizontal or ""])
        widths = {}
        for col in range(1, 5):
            dim = ws.column_dimensions.get(get_column_letter(col))
            if dim is not None and dim.width:
                widths[str(col - 1)] = round(dim.width * 256)
        sheets.append({"name": ws.title, "cells": cells, "widths": widths})
    print(json.dumps({"sheets": sheets}))


main()
