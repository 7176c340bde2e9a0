// Build tool: turns the user guide's Markdown text into a PDF with Qt's own
// PDF writer, so the guide is made from its text source at build time.
//
//   quillfen-guide-pdf SOURCE.md OUTPUT.pdf VERSION
//
// "@VERSION@" in the text becomes VERSION. The PDF is written beside its
// final name and renamed when complete.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 4) {
        err << "usage: quillfen-guide-pdf SOURCE.md OUTPUT.pdf VERSION\n";
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args[1] << ": " << source.errorString() << '\n';
        return 1;
    }
    QString text = QString::fromUtf8(source.readAll());
    text.replace(QLatin1String("@VERSION@"), args[3]);

    QTextDocument document;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setMarkdown(text);
    // Tables come out of Markdown without room inside their cells.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(4);
            format.setBorderCollapse(true);
            format.setBorder(0.5);
            table->setFormat(format);
        }

    QSaveFile output(args[2]);
    if (!output.open(QIODevice::WriteOnly)) {
        err << "cannot write " << args[2] << ": " << output.errorString() << '\n';
        return 1;
    }
    {
        QPdfWriter writer(&output);
        writer.setTitle(QStringLiteral("Quillfen user guide"));
        writer.setCreator(QStringLiteral("Quillfen"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // Paginates the text, with margins and page numbers.
        document.print(&writer);
    }
    if (!output.commit()) {
        err << "cannot write " << args[2] << ": " << output.errorString() << '\n';
        return 1;
    }
    return 0;
}
