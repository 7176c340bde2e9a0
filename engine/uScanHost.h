#pragma once
// What a scanner's work needs of the engine whose scans it serves. The
// engine hands itself over as the host of every scanner it makes, so that
// scanners, the file objects they make and matching never reach for a
// global engine: two engines in one program each run their own scans.
//
// A scanner no engine made (a test's, a tool's) has the detached host: never
// paused, never cancelled, the standard scan mode, nothing counted.

#include "engine/uScanTypes.h"

#include <QString>

class IScanHost {
public:
    // [any] The mode the engine scans in (it cannot change during a scan).
    virtual TScanMode ScanMode() const = 0;
    // [worker] Blocks while the scan is paused; returns the status then
    // (ssCanceled: the scan is to end).
    virtual TScannerStatus CheckPaused() = 0;
    // [any] The status line of the running scan.
    virtual void SetStatusText(const QString &AText) = 0;
    // [any] Counts a file (or folder) the scan could not read, and an image
    // file left out because its name is not valid UTF-8, for the summary;
    // the log line is the caller's.
    virtual void CountUnreadable(bool AFolder) = 0;
    virtual void CountInvalidName() = 0;
    // [any] Says once per scan that a protected photo library was skipped.
    virtual void PhotosLibraryDetected() = 0;
    // [any] How many coefficients a signature of the current scan keeps.
    virtual int CoefficientCount() const = 0;
    // [main], and [worker] during a scan: the scanner of the current mode;
    // null when the host has none for it.
    virtual IScannerPtr ModeScanner() = 0;

protected:
    ~IScanHost() = default;
};

// The host of scanners no engine made. Any thread.
IScanHost &DetachedScanHost();
