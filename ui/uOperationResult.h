#pragma once
// What the window tells the user once a file operation or an undo has ended:
// the plain success message, a notice naming the files that were left as
// they were (kept, skipped), or the warning naming the files that failed -
// never a success for a run that changed nothing.
//
// Threads: any (pure text building; the texts are translated).

#include "engine/uScanTypes.h"

#include <QString>

struct TOperationResultText {
    enum TKind {
        // Every file was done: "Operation completed successfully", when the
        // user still wants to see it.
        rkSuccess,
        // Nothing failed, but some files were left as they were.
        rkNotice,
        // Some files failed.
        rkFailure,
    };
    TKind Kind = rkSuccess;
    QString Text; // empty for rkSuccess
};

TOperationResultText OperationResultText(const TOperationProgress &AProgress);
