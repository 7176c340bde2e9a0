#pragma once
// Shared helpers for the QtTest executables.

#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace qftest {

// Points HOME and every XDG folder at a fresh temporary folder, so no test
// ever reads or writes the user's real settings, logs or Trash. Called by
// QF_TEST_MAIN before the application object exists.
void IsolateEnvironment();

// The temporary home folder of this test process.
QString HomeDir();

// The project's source tree (for fixtures that ship with the sources).
QString SourceDir();

// Writes bytes to a file, creating its folder; fails the test on error.
void WriteFile(const QString &path, const QByteArray &data);
QByteArray ReadFile(const QString &path);

} // namespace qftest

// Runs one QtTest class with an isolated environment. Use QF_TEST_MAIN for
// tests that need widgets, QF_TEST_GUILESS_MAIN for headless ones.
#define QF_TEST_MAIN_IMPL(AppClass, TestObject)                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        qftest::IsolateEnvironment();                                                              \
        AppClass app(argc, argv);                                                                  \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define QF_TEST_GUILESS_MAIN(TestObject) QF_TEST_MAIN_IMPL(QCoreApplication, TestObject)
#define QF_TEST_GUI_MAIN(TestObject) QF_TEST_MAIN_IMPL(QGuiApplication, TestObject)
#define QF_TEST_WIDGETS_MAIN(TestObject) QF_TEST_MAIN_IMPL(QApplication, TestObject)
