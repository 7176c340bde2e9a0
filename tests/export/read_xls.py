"""Prints the sheets of an XLS workbook as JSON, read with xlrd including
its formatting: cell texts, fills, borders, alignment and column widths."""
import json
import sys

import xlrd

LINES = {0: "", 1: "thin", 2: "medium"}
ALIGN = {0: "", 1: "left", 2: "center", 3: "right"}


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sheets = []
    for ws in book.sheets():
        cells = []
        for r in range(ws.nrows):
            for c in range(ws.ncols):
                cell = ws.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                fill = ""
                if xf.background.fill_pattern == 1:
                    rgb = book.colour_map.get(xf.background.pattern_colour_index)
                    fill = "%02X%02X%02X" % rgb if rgb else "?"
                b = xf.border
                styles = {b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style}
                border = LINES.get(styles.pop(), "?") if len(styles) == 1 else "mixed"
                text = cell.value if cell.ctype == xlrd.XL_CELL_TEXT else None
                cells.append([r, c, text, fill, border, ALIGN.get(xf.alignment.hor_align, "?")])
        widths = {str(c): info.width for c, info in ws.colinfo_map.items()}
        sheets.append({"name": ws.name, "cells": cells, "widths": widths})
    print(json.dumps({"sheets": sheets}))


main()
