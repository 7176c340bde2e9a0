/*
 * Runs Qt's folder dialog for one or several folders and turns the settings' filter texts into
 * Qt's form. Both folder functions check for a widget application first and then share one modal
 * run, in which an empty list means that nothing was chosen.
 */
#include "foundation/widgets/Common.PlatformUtils.Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>

namespace {

// A plain QCoreApplication, or none, fails the cast; making a widget then would abort the process.
bool HasDialogService() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

QStringList RunFolderDialog(const QString &ACaption, const QString &ARoot, bool AMultiSelect)
{
    QFileDialog dialog(QApplication::activeWindow(), ACaption, ARoot);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (AMultiSelect) {
        // The desktop's folder pickers return one folder; Qt's own dialog
        // returns every selected folder once its views allow a multiple
        // selection.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        // These are the object names of the list and detail views inside Qt's own dialog. The
        // search comes after the option above, since a native dialog does not use these views.
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>(QStringLiteral("listView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>(QStringLiteral("treeView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

bool SelectDirectory(const QString &ACaption, const QString &ARoot, QString &AFolder)
{
    if (!HasDialogService())
        return false;
    const QStringList chosen = RunFolderDialog(ACaption, ARoot, false);
    if (chosen.isEmpty())
        return false;
    // Written only on success, so a cancelled dialog leaves the caller's folder as it was.
    AFolder = chosen.first();
    return true;
}

bool SelectDirectories(const QString &ACaption, const QString &ARoot, QStringList *AFolders, bool AMultiSelect)
{
    if (!AFolders || !HasDialogService())
        return false;
    *AFolders = RunFolderDialog(ACaption, ARoot, AMultiSelect);
    return !AFolders->isEmpty();
}

QString ToFileDialogFilter(const QString &AFilter)
{
    const QStringList parts = AFilter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return AFilter;
    // Only the first pair counts: "A|*.a;|B|*.b" becomes "A (*.a)", with the blank left by the
    // last semicolon trimmed.
    QString patterns = parts[1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return parts[0] + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
}
