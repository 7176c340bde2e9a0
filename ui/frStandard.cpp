/*
 * Sets up the folder list frame for the standard scan mode and supplies its captions, image names
 * and drop hint. The hint is a translated plain text that DropHintHtml turns into rich text; the
 * pieces to style are found by searching for their own translations. Colours follow the theme flag
 * passed in.
 */
#include "ui/frStandard.h"

#include "engine/uScanTypes.h"
#include "foundation/widgets/uAppTheme.h"

#include <vector>

namespace {

constexpr int StandardHintPixelSize = 27;
constexpr int ClickOnPixelSize = 20;

} // namespace

TfrStandardScan::TfrStandardScan(IScanFolders &AFolders, QWidget *AParent) : TfrSingleListFrame(AFolders, true, AParent)
{
    setObjectName(QStringLiteral("frStandardScan"));
    // Runs once the object is a TfrStandardScan; a virtual call made in the base constructor would
    // not reach this class's Texts().
    Initialize();
}

bool TfrStandardScan::ServesMode(int AScanMode) const { return AScanMode == smStandard; }

TfrSingleListFrame::TTexts TfrStandardScan::Texts() const
{
    const QString hint = Tr(QStringLiteral("Drag and Drop folder(s) here to scan\\nOR\\nClick on the folder icon to "
                                           "choose a folder or drive to scan"));
    return {Tr(QStringLiteral("Add folders")),
            DropHintHtml(hint, Tr(QStringLiteral("OR")), Tr(QStringLiteral("Click on")), DarkTheme()),
            Tr(QStringLiteral("Remove folder(s)")), QStringLiteral("DropFolder_w"), QStringLiteral("DropFolder_b"),
            Tr(QStringLiteral("Folders to scan")), Tr(QStringLiteral("Add folder..."))};
}

QString TfrStandardScan::DropHintHtml(const QString &AText, const QString &AOr, const QString &AClickOn, bool ADark)
{
    // Per character: whether it is the "OR" and whether it is in the
    // smaller tail; runs of equal marks become one span each.
    const qsizetype n = AText.size();
    // With "A\nOR\nB", "OR" and "B", indices 2 and 3 are marked as "OR" and index 5 as small, so
    // the runs are "A\n", "OR", "\n" and "B".
    std::vector<bool> isOr(size_t(n), false), isSmall(size_t(n), false);
    const qsizetype orAt = AOr.isEmpty() ? -1 : AText.indexOf(AOr);
    // An absent or empty part gives -1, and the check on orAt keeps that from being used as an
    // index.
    for (qsizetype i = orAt; orAt >= 0 && i < orAt + AOr.size(); ++i)
        isOr[size_t(i)] = true;
    const qsizetype clickAt = AClickOn.isEmpty() ? -1 : AText.indexOf(AClickOn);
    for (qsizetype i = clickAt; clickAt >= 0 && i < n; ++i)
        isSmall[size_t(i)] = true;

    const TThemeColors &colors = TAppTheme::Colors(ADark);
    const QString orColor = colors.OrText.name();
    QString html = QStringLiteral("<div style=\"font-size:%1px; color:%2;\">")
                       .arg(StandardHintPixelSize)
                       .arg(colors.DropHintText.name());
    for (qsizetype start = 0; start < n;) {
        qsizetype end = start;
        while (end < n && isOr[size_t(end)] == isOr[size_t(start)] && isSmall[size_t(end)] == isSmall[size_t(start)])
            ++end;
        QString style;
        if (isOr[size_t(start)])
            style += QStringLiteral("color:%1;").arg(orColor);
        if (isSmall[size_t(start)])
            style += QStringLiteral("font-size:%1px;").arg(ClickOnPixelSize);
        // Escaping comes first, or the inserted <br> would be escaped too. Cutting the plain text
        // means no entity is split between runs.
        const QString part = AText.mid(start, end - start).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += style.isEmpty() ? part : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, part);
        start = end;
    }
    return html + QStringLiteral("</div>");
}

#include "moc_frStandard.cpp"
