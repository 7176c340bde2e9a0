/*
 * Turns the counters of an ended operation into one message of several lines. Failures decide the
 * kind first, then files left as they were; with neither, the result stays a success without text.
 * The sentence patterns are translated while they still hold their %d marks, and the numbers are
 * filled in afterwards, so one translation serves all counts.
 */
#include "ui/uOperationResult.h"

#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "ui/uTextFormat.h"

#include <QStringList>

namespace {

// The wording is adapted before the lookup, so the translations must contain the adapted sentence.
QString Trash(const QString &AText) { return Translate(AdaptRecycleBinText(AText)); }

// What was not done, counted, for every operation and its undo.
QString ErrorPattern(const TOperationProgress &AProgress)
{
    // Only deletion, the Recycle Bin and removals look at IsUndo; a move or a link replacement
    // uses the same sentence in both directions.
    switch (AProgress.Operation) {
    case opMove:
        return Translate(QStringLiteral("%d of %d items were not moved."));
    case opSymLink:
        return Translate(QStringLiteral("%d of %d items were not replaced with symlink."));
    case opHardLink:
        return Translate(QStringLiteral("%d of %d items were not replaced with hardlink."));
    case opDelete:
        return Translate(AProgress.IsUndo ? QStringLiteral("%d of %d items were not restored.")
                                          : QStringLiteral("%d of %d items were not deleted."));
    case opTrash:
        return Trash(AProgress.IsUndo ? QStringLiteral("%d of %d items were not restored from the Recycle Bin.")
                                      : QStringLiteral("%d of %d items were not moved to the Recycle Bin."));
    case opRemoveSelected:
    case opRemoveResolved:
        // An undone removal leaves the switch for the general sentence at the end.
        if (!AProgress.IsUndo)
            return Translate(QStringLiteral("%d of %d items were not removed from the list."));
        break;
    default:
        break;
    }
    // An undo whose entry names no operation (its first file kept no undo
    // record), or of a removal.
    return Translate(QStringLiteral("%d of %d items could not be restored."));
}

// What was done, counted, for a run that also left files as they were.
QString DonePattern(TOperation AOperation)
{
    switch (AOperation) {
    case opMove:
        return Translate(QStringLiteral("%d of %d items were moved."));
    case opSymLink:
        return Translate(QStringLiteral("%d of %d items were replaced with symlink."));
    case opHardLink:
        return Translate(QStringLiteral("%d of %d items were replaced with hardlink."));
    case opDelete:
        return Translate(QStringLiteral("%d of %d items were deleted."));
    case opTrash:
        return Trash(QStringLiteral("%d of %d items were moved to the Recycle Bin."));
    // Both kinds of removal land here, as does any operation not listed above.
    default:
        return Translate(QStringLiteral("%d of %d items were removed from the list."));
    }
}

// One line per reason a file was left as it was.
QStringList LeftAsTheyWere(const TOperationProgress &AProgress)
{
    QStringList lines;
    // A count of 0 adds no line, 1 uses a sentence of its own without a placeholder, and more
    // fills the plural: 3 gives "3 files were kept...".
    const auto add = [&lines](int ACount, const char *AOne, const char *AMany) {
        if (ACount == 1)
            lines << Translate(QString::fromUtf8(AOne));
        else if (ACount > 1)
            lines << FillPlaceholders(Translate(QString::fromUtf8(AMany)), {QString::number(ACount)});
    };
    add(AProgress.KeptCount, "1 file was kept: the Trash is not available for it.",
        "%d files were kept: the Trash is not available for them.");
    add(AProgress.SkippedCount, "1 file was skipped: it is already in the destination folder.",
        "%d files were skipped: they are already in the destination folder.");
    add(AProgress.MissingCount, "1 file was skipped: it was not found.", "%d files were skipped: they were not found.");
    return lines;
}

} // namespace

TOperationResultText OperationResultText(const TOperationProgress &AProgress)
{
    const QString total = QString::number(AProgress.TotalCount);
    // Built before the kind is chosen, since a failure message lists these files too.
    const QStringList left = LeftAsTheyWere(AProgress);
    QStringList lines;
    TOperationResultText result;
    if (AProgress.ErrorCount > 0) {
        result.Kind = TOperationResultText::rkFailure;
        // With 10 files, 2 errors and 1 kept, a move reads "2 of 10 items were not moved.", then
        // the line for the kept file, then the pointer to the log.
        lines << FillPlaceholders(ErrorPattern(AProgress), {QString::number(AProgress.ErrorCount), total});
        // The failure the user can act on is named here, not only in the log.
        if (AProgress.NoSpaceCount > 0)
            lines << FillPlaceholders(Translate(QStringLiteral("%d of them failed because there is no space left on "
                                                               "the destination (No space left on device).")),
                                      {QString::number(AProgress.NoSpaceCount)});
    } else if (!left.isEmpty()) {
        result.Kind = TOperationResultText::rkNotice;
        // Errors need no subtraction, as this branch runs only without any. Of 10 files with 2
        // kept and 1 skipped, 7 were done. When all were left, done is 0 and only the reasons are
        // shown.
        const int done = AProgress.TotalCount - AProgress.KeptCount - AProgress.SkippedCount - AProgress.MissingCount;
        if (done > 0)
            lines << FillPlaceholders(DonePattern(AProgress.Operation), {QString::number(done), total});
    } else {
        // Still the defaults: rkSuccess and an empty text, without the log line.
        return result;
    }
    // After a failure with no files left as they were, left is empty and adds nothing.
    lines << left << Translate(QStringLiteral("Please check the application log for more details."));
    result.Text = lines.join(QLatin1Char('\n'));
    return result;
}
