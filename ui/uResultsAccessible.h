#pragma once
// The results grid and the results tree as assistive technology sees them:
// a table of header cells and cells, read row by row.
//
// Qt's own table interface would do for reading, but not for acting: its
// cells' toggle action only selects the row, and a check cell reads as
// checkable whatever the rules say. Here
//  - a check cell is checkable exactly when the window lets the user change
//    it (not for a resolved file, nor for a fixed original in a folder
//    comparison); its toggle action changes the mark as a click on the box
//    does, with the same rules, and the selection line follows;
//  - a tree head's expand cell is expandable, its toggle action opens or
//    closes the group;
//  - any other cell's toggle action selects its row, as the table's
//    selectRow does;
//  - every cell made for a row is dropped when the model is reset or its
//    rows change, whether or not a reader listens: a cell kept across a
//    reset would stand for a row that is gone (the bus reports such cells as
//    invalid on every refresh).
// The children are numbered as QTableView numbers them in its own
// accessibility events (a corner, the column headers, then per row its row
// header and its cells), so those events find the cells here.
//
// Threads: main thread only.

// Registers the interface of TResultsView (idempotent).
void RegisterResultsAccessibility();
