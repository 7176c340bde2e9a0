#pragma once
// The result actions' part of quillfen-bench ui-results (UiResultActions.cpp).

class QTextStream;
class TfmMain;

// Times the step-3 commands and the search over the results the window shows
// (grid view, results loaded, step 3). Writes one ui-results line per figure.
// Checks, removes and filters the loaded results: call it last.
void MeasureResultActions(TfmMain &AWindow, int APairs, QTextStream &AOut);
