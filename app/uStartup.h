#pragma once
// The start-up sequence: the services come up in a fixed order, settings
// left by another version are kept or dropped, the log starts, the display
// font is installed, the main window runs, and the program waits for work
// in flight before it logs its end.
//
// Threads: main thread, after the application object exists.

#include <QString>

#include <functional>

struct TStartupOptions {
    // Asked when the settings file was written by another version; true
    // keeps the settings. Without it the message dialog asks.
    std::function<bool(const QString &AText)> KeepOldSettings;
    // Deletes the dropped settings file; QFile::remove unless a test needs
    // a file that cannot be deleted.
    std::function<bool(const QString &AFileName)> DeleteFile;
};

// Everything before the window: engine registration and hooks, the move
// of files from the places earlier builds used, languages, the
// settings-version question, the full load, the log, the font and the
// first log line.
void StartApplication(const TStartupOptions &AOptions = {});

// The window and the event loop; afterwards any scan is stopped and waited
// for, so is a running file operation, and only then "Application closed"
// is logged. SIGTERM, SIGINT and SIGHUP close the window the same way (no
// question; a file operation finishes the file in hand), and the last line
// names the signal. Returns the event loop's exit code.
int RunMainWindow();

// The whole program: the application object, then both of the above.
int RunApplication(int &argc, char **argv);
