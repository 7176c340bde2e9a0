// Program entry point: brings the foundation services up in order and runs
// the event loop.
#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillfen"));
    QApplication::setApplicationVersion(QStringLiteral(QF_VERSION));
    QTextStream(stdout) << "Quillfen " << QF_VERSION << ": the main window is not built yet.\n";
    return 0;
}
