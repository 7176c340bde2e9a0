#pragma once
// Base of test classes that scan files in a temporary folder through the
// one engine.

#include "engine/uScanEngine.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>

namespace qftest {

class TScanFolderFixture {
public:
    // How long one scan may take before the test fails.
    explicit TScanFolderFixture(int AScanTimeoutMs) : FScanTimeoutMs(AScanTimeoutMs) {}

protected:
    QTemporaryDir FRoot;

    TScanEngine &Engine() { return ScanEngine(); }
    QString Path(const QString &rel) const { return FRoot.path() + QLatin1Char('/') + rel; }

    // Scans (the given files only, when there are any) and waits for the end.
    void RunScan(const QStringList &files = {})
    {
        Engine().Start(files);
        QVERIFY(Engine().WaitForScan(FScanTimeoutMs));
        QCOMPARE(Engine().Status(), ssFinished);
    }

private:
    int FScanTimeoutMs;
};

} // namespace qftest
