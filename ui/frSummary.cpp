/*
 * Turns the statistics of a scan into the texts of the summary frame and shows them.
 * BuildSummaryText picks the wording for a finished or a stopped scan, fills in the numbers and
 * records where they stand in the paragraph; ToHtml later makes those ranges bold. The frame's
 * constructor only builds the labels. ShowInfo fetches the statistics afresh, sets texts and
 * colours, and adjusts the height to the line about unreadable items, so it has to run again
 * whenever the numbers or the theme change.
 */
#include "ui/frSummary.h"

#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSummaryWidth = 401;
constexpr int kSummaryHeight = 293;
// Between the totals and the line about what could not be read.
constexpr int kUnreadableGap = 10;

// Colours of the caption, paragraph and unreadable line (Text) and of the bold numbers (Emphasis);
// the big count takes its colour from the theme table.
struct TSummaryColors {
    QColor Text;
    QColor Emphasis;
};
TSummaryColors ColorsFor(bool ADark)
{
    return ADark ? TSummaryColors{QColor(0xCC, 0xCC, 0xCC), QColor(0xFF, 0xFF, 0xFF)}
                 : TSummaryColors{QColor(0x57, 0x57, 0x57), QColor(0x00, 0x00, 0x00)};
}

// The display font where it is installed; otherwise a condensed sans in
// capitals comes closest to it.
QFont DisplayFont(int APixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Bebas Neue"), QStringLiteral("DejaVu Sans Condensed"),
                   QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(APixelSize);
    // The family comes in several weights; its usual look is "Regular".
    f.setStyleName(QStringLiteral("Regular"));
    f.setCapitalization(QFont::AllUppercase);
    return f;
}

void SetTextColor(QLabel *ALabel, const QColor &AColor)
{
    // WindowText is the role a label draws its plain text with; colours written into the rich text
    // itself, as for the bold numbers and the link, take precedence over it.
    QPalette p = ALabel->palette();
    p.setColor(QPalette::WindowText, AColor);
    ALabel->setPalette(p);
}

// The range of ANeedle's digits where APrefix + ANeedle first occurs.
void AddEmphasis(TSummaryText &ASummary, const QString &APrefix, const QString &ANeedle)
{
    // The prefix only locates the number and is left out of the range. In "A total of 12 photo
    // files were scanned. 3 have exact matches", the prefix ". " with "3" is found at 38, giving
    // the range (40, 1).
    const qsizetype at = ASummary.Info.indexOf(APrefix + ANeedle);
    if (at >= 0)
        ASummary.Emphasis.append({int(at + APrefix.size()), int(ANeedle.size())});
}

QString ToHtml(const TSummaryText &ASummary, const QColor &AEmphasis)
{
    QList<std::pair<int, int>> ranges = ASummary.Emphasis;
    // Ranges are recorded in the order of the AddEmphasis calls, which need not be the order in a
    // translated sentence; the walk below goes from left to right only.
    std::sort(ranges.begin(), ranges.end());
    QString html;
    int at = 0;
    // Writes the text between the last position and AEnd, escaped, and moves on. "at" is the end
    // of what has been written so far.
    auto plain = [&](int AEnd) {
        if (AEnd > at)
            html += ASummary.Info.mid(at, AEnd - at).toHtmlEscaped();
        at = std::max(at, AEnd);
    };
    for (const auto &[start, length] : ranges) {
        if (start < at)
            continue; // overlapping ranges: the first one wins
        plain(start);
        // The text is joined on after arg() has run, so a percent sign in it cannot be taken for a
        // placeholder.
        html += QStringLiteral("<b style=\"color:%1\">").arg(AEmphasis.name()) +
                ASummary.Info.mid(start, length).toHtmlEscaped() + QStringLiteral("</b>");
        at = start + length;
    }
    plain(int(ASummary.Info.size()));
    // Done after escaping, so that the <br> tags stay tags.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

} // namespace

QString FormatPlaceholders(const QString &AFormat, const QStringList &AArgs)
{
    QString result;
    int next = 0;
    // Only the format is scanned, not the inserted arguments, so an argument that contains "%d" or
    // "%s" appears as it is. Arguments are matched by position alone: a translation has to keep
    // the numbers in the order of the English text.
    for (qsizetype i = 0; i < AFormat.size(); ++i) {
        // Once the arguments run out, further placeholders stay as text: "%d of %d" with only "5"
        // gives "5 of %d". Surplus arguments are ignored.
        if (AFormat[i] == QLatin1Char('%') && i + 1 < AFormat.size() &&
            (AFormat[i + 1] == QLatin1Char('d') || AFormat[i + 1] == QLatin1Char('s')) && next < AArgs.size()) {
            result += AArgs[next++];
            ++i;
        } else {
            result += AFormat[i];
        }
    }
    return result;
}

QString UnreadableSummaryText(const TFileStats &AStats)
{
    // Names that could not be used count as files: 2 invalid names and 10 unreadable files give
    // "12 files".
    const int files = AStats.InvalidNames + AStats.UnreadableFiles;
    const int folders = AStats.UnreadableFolders;
    // Exactly 1 takes the singular text; any other value, including 0, takes the plural with the
    // number filled in. A zero count is left out by the choice below.
    auto count = [](int AValue, const char *AOne, const char *AMany) {
        return AValue == 1 ? Translate(QString::fromLatin1(AOne))
                           : FormatPlaceholders(Translate(QString::fromLatin1(AMany)), {QString::number(AValue)});
    };
    const QString fileText = count(files, "1 file", "%d files");
    const QString folderText = count(folders, "1 folder", "%d folders");
    if (files > 0 && folders > 0)
        return FormatPlaceholders(Translate(QStringLiteral("%s and %s could not be read")), {fileText, folderText});
    if (files > 0 || folders > 0)
        return FormatPlaceholders(Translate(QStringLiteral("%s could not be read")),
                                  {files > 0 ? fileText : folderText});
    // The empty text is what makes ShowInfo hide the line.
    return {};
}

namespace {

// Closes the summary of a scan that found duplicates: the space their
// removal would free, emphasised.
void AppendSpaceToFree(TSummaryText &ASummary, const TFileStats &AStats)
{
    // Without duplicates there is nothing to free; a finished scan then carries the advice from
    // BuildSummaryText instead.
    if (AStats.Duplicates <= 0)
        return;
    const QString space = FormatFileSize(AStats.FreeUpSpace);
    ASummary.Info += QStringLiteral("\n\n") +
                     FormatPlaceholders(Translate(QStringLiteral("Possible disk space to free up: %s")), {space});
    // Searches the paragraph as it now stands, so the sentence has to be appended first.
    AddEmphasis(ASummary, QStringLiteral(": "), space);
}

// A stopped scan compared only the images it had analysed: the paragraph
// says so, and gives no advice about file types or the threshold.
TSummaryText BuildStoppedSummaryText(const TFileStats &AStats)
{
    TSummaryText s;
    s.Count = QString::number(AStats.Duplicates);
    s.Caption = Translate(QStringLiteral("Matches found so far"));
    const QString analysed = QString::number(AStats.Analysed);
    const QString total = QString::number(AStats.TotalScanned);
    const QString exact = QString::number(AStats.ExactMatches);
    const QString similar = QString::number(AStats.SimilarFiles);
    s.Info = FormatPlaceholders(Translate(QStringLiteral("The scan was stopped before it finished. %d of %d photo "
                                                         "files were analyzed; among them %d have exact matches, %d "
                                                         "are considered to have similar content.")),
                                {analysed, total, exact, similar});
    // The prefixes tell equal numbers apart. In "5 of 5 photo files", ". " leads to the first 5
    // and " of " to the second; a search for the digits alone would find the first one twice.
    AddEmphasis(s, QStringLiteral(". "), analysed);
    AddEmphasis(s, QStringLiteral(" of "), total);
    AddEmphasis(s, QStringLiteral("among them "), exact);
    AddEmphasis(s, QStringLiteral(", "), similar);
    AppendSpaceToFree(s, AStats);
    s.Unreadable = UnreadableSummaryText(AStats);
    return s;
}

} // namespace

TSummaryText BuildSummaryText(const TFileStats &AStats)
{
    // The stopped variant has its own sentence, and with it its own set of prefixes for the
    // emphasis.
    if (AStats.Stopped)
        return BuildStoppedSummaryText(AStats);
    TSummaryText s;
    s.Count = QString::number(AStats.Duplicates);
    s.Caption = Translate(QStringLiteral("Matches found"));
    const QString total = QString::number(AStats.TotalScanned);
    const QString exact = QString::number(AStats.ExactMatches);
    const QString similar = QString::number(AStats.SimilarFiles);
    s.Info = FormatPlaceholders(Translate(QStringLiteral("A total of %d photo files were scanned. %d have exact "
                                                         "matches, %d are considered to have similar content.")),
                                {total, exact, similar});
    // Applies to exactly the case AppendSpaceToFree skips, so the paragraph ends with either the
    // advice or the space to free.
    if (AStats.Duplicates <= 0)
        s.Info += QStringLiteral("\n\n") + Translate(QStringLiteral("Please select more file types and configure the "
                                                                    "similarity threshold in the settings to get "
                                                                    "better results."));
    // No prefix is needed in the English text, where the total is the first number: the first
    // occurrence of its digits is the right one even when another count is equal.
    AddEmphasis(s, QString(), total);
    AddEmphasis(s, QStringLiteral(". "), exact);
    AddEmphasis(s, QStringLiteral(", "), similar);
    AppendSpaceToFree(s, AStats);
    s.Unreadable = UnreadableSummaryText(AStats);
    return s;
}

TfrScanSummary::TfrScanSummary(QWidget *AParent, std::function<TFileStats()> AStats)
    : QFrame(AParent), FStats(AStats ? std::move(AStats) : std::function<TFileStats()>([] {
          // The engine is asked when ShowInfo calls this, not when the frame is built.
          return ScanEngine().FileStats();
      }))
{
    setObjectName(QStringLiteral("frSummary"));
    setAccessibleName(Translate(QStringLiteral("Scan summary")));
    // The base size; ShowInfo sets it again with room for the unreadable line.
    setFixedSize(kSummaryWidth, kSummaryHeight);

    txtCount = new TInfoLabel(this);
    txtCount->setObjectName(QStringLiteral("txtCount"));
    txtCount->setAccessibleName(Translate(QStringLiteral("Duplicates")));
    txtCount->setFont(DisplayFont(90));
    txtCount->setFixedHeight(88);
    txtCount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    txtMatchesFound = new TInfoLabel(this);
    txtMatchesFound->setObjectName(QStringLiteral("txtMatchesFound"));
    txtMatchesFound->setAccessibleName(Translate(QStringLiteral("Matches found")));
    txtMatchesFound->setFont(DisplayFont(30));
    txtMatchesFound->setFixedHeight(50);
    txtMatchesFound->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    txtInfo = new TInfoLabel(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setAccessibleName(Translate(QStringLiteral("Scan totals")));
    QFont info;
    info.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    info.setPixelSize(16);
    txtInfo->setFont(info);
    // The text comes from ToHtml, already escaped; a fixed format spares the label from guessing
    // whether it is markup.
    txtInfo->setTextFormat(Qt::RichText);
    txtInfo->setWordWrap(true);
    txtInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // What the log knows the summary says: how much could not be read, with
    // the way to the log that names each one.
    txtUnreadable = new TInfoLabel(this);
    txtUnreadable->setObjectName(QStringLiteral("txtUnreadable"));
    txtUnreadable->setAccessibleName(Translate(QStringLiteral("Files and folders that could not be read")));
    txtUnreadable->setFont(info);
    txtUnreadable->setTextFormat(Qt::RichText);
    txtUnreadable->setWordWrap(true);
    txtUnreadable->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    txtUnreadable->setContentsMargins(0, kUnreadableGap, 0, 0);
    // Stays hidden until ShowInfo has something to report.
    txtUnreadable->hide();
    // The link's address is only a marker; the handler ignores it. The log file name is looked up
    // at the click, so a function installed after the frame was built still counts, and with none
    // installed an empty name is passed.
    connect(txtUnreadable, &QLabel::linkActivated, this, [] {
        const auto &logFile = AppDialogEnvironment().LogFileName;
        OpenDocument(logFile ? logFile() : QString());
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 20, 0);
    layout->setSpacing(0);
    layout->addWidget(txtCount);
    layout->addWidget(txtMatchesFound);
    layout->addSpacing(20);
    layout->addWidget(txtInfo);
    layout->addWidget(txtUnreadable);
    // Takes up the spare height, so the labels stay together at the top.
    layout->addStretch(1);
}

void TfrScanSummary::ShowInfo()
{
    // The numbers are fetched and the markup rebuilt on each call, because the emphasis and link
    // colours are written into the HTML and would otherwise keep the old theme.
    FSummary = BuildSummaryText(FStats());
    const TSummaryColors colors = ColorsFor(AppSettings().UseDarkTheme());
    txtCount->setText(FSummary.Count);
    txtMatchesFound->setText(FSummary.Caption);
    SetTextColor(txtCount, TAppTheme::Colors(AppSettings().UseDarkTheme()).SummaryCount);
    SetTextColor(txtMatchesFound, colors.Text);
    SetTextColor(txtInfo, colors.Text);
    txtInfo->setText(ToHtml(FSummary, colors.Emphasis));
    SetTextColor(txtUnreadable, colors.Text);
    const QColor link = TAppTheme::Colors(AppSettings().UseDarkTheme()).SupportLink;
    // The link stays on one line.
    const QString viewLog = Translate(QStringLiteral("View log")).toHtmlEscaped().replace(QLatin1Char(' '),
                                                                                          QStringLiteral("&nbsp;"));
    txtUnreadable->setText(FSummary.Unreadable.toHtmlEscaped() +
                           QStringLiteral(" \u2014 <a href=\"log\" style=\"color:%1\">").arg(link.name()) + viewLog +
                           QStringLiteral("</a>"));
    // Has to come before the height is worked out, which depends on whether the line is shown.
    txtUnreadable->setVisible(!FSummary.Unreadable.isEmpty());
    // The frame grows by the line, so the totals above keep their room.
    const QMargins margins = layout()->contentsMargins();
    // isVisibleTo() answers for the label within this frame, so it holds even while the frame
    // itself is not on screen, where isVisible() would be false. The width is what the layout
    // leaves for text: 401 - 10 - 20 = 371 pixels.
    const int extra = txtUnreadable->isVisibleTo(this)
                          ? txtUnreadable->heightForWidth(kSummaryWidth - margins.left() - margins.right())
                          : 0;
    // Counted from the base height, not the current one: repeated calls do not add up, and the
    // frame shrinks back when the line goes.
    setFixedSize(kSummaryWidth, kSummaryHeight + extra);
}

#include "moc_frSummary.cpp"
