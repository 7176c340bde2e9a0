// Program entry point: brings the services up in order and runs the event
// loop.
#include "engine/uEngineStartup.h"
#include "ui/uEngineUiHooks.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillfen"));
    QApplication::setApplicationVersion(QStringLiteral(QF_VERSION));
    InitializeEngine();
    InstallEngineUiHooks();
    QTextStream(stdout) << "Quillfen " << QF_VERSION << ": the main window is not built yet.\n";
    return 0;
}
