#pragma once
// The summary frame shown when a scan ends: the number of duplicates in
// the display font, "Matches found" below it, and one paragraph with the
// totals - then either the hint to widen the search (no duplicates) or the
// disk space that could be freed. The four numbers of the paragraph are
// bold, in the theme's emphasis colour. A scan the user stopped says so
// instead: how many files it had analysed and what it found among them.
//
// The window calls ShowInfo when a scan finishes and again after a theme
// change (the colours follow the theme setting at that moment).
//
// Threads: main thread only.

#include "engine/uScanTypes.h"
#include "foundation/widgets/uInfoLabel.h"

#include <QFrame>
#include <QList>

#include <functional>
#include <utility>


// The texts of a summary, and the ranges (start, length) of the paragraph
// to emphasise. Each number is emphasised only where the sentence has it
// after the punctuation of the English text; a translation that punctuates
// differently leaves it plain rather than emphasise a wrong range.
struct TSummaryText {
    QString Count;
    QString Caption; // below the count: "Matches found", or what a stopped scan found
    QString Info;
    QList<std::pair<int, int>> Emphasis;
    // What the scan could not read, counted; empty when it read everything.
    QString Unreadable;
};
TSummaryText BuildSummaryText(const TFileStats &AStats);

// "12 files and 1 folder could not be read": files with names that are not
// UTF-8, that vanished or could not be read, and folders that could not be
// read; empty when there were none.
QString UnreadableSummaryText(const TFileStats &AStats);

// Replaces "%d" and "%s" in AFormat by the arguments, in order.
QString FormatPlaceholders(const QString &AFormat, const QStringList &AArgs);

class TfrScanSummary : public QFrame {
    Q_OBJECT
public:
    // AStats defaults to the engine's FileStats.
    explicit TfrScanSummary(QWidget *AParent = nullptr, std::function<TFileStats()> AStats = {});

    void ShowInfo();

    QLabel *CountLabel() const { return txtCount; }
    QLabel *MatchesFoundLabel() const { return txtMatchesFound; }
    QLabel *InfoLabel() const { return txtInfo; }
    // The line about what could not be read, with its "View log" link.
    QLabel *UnreadableLabel() const { return txtUnreadable; }
    // The last summary shown.
    const TSummaryText &Summary() const { return FSummary; }

private:
    std::function<TFileStats()> FStats;
    TInfoLabel *txtCount;
    TInfoLabel *txtMatchesFound;
    TInfoLabel *txtInfo;
    TInfoLabel *txtUnreadable;
    TSummaryText FSummary;
};
