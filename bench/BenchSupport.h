#pragma once
// Helpers several quillfen-bench commands share.

#include "engine/uImageFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <vector>

// Points HOME and the XDG folders at ARoot and sends the log there, so a run
// never touches the user's settings, logs or Trash.
void IsolateBenchEnvironment(const QString &ARoot);

// The control of AOwner named AName (windows keep their controls private and
// give each its member name as object name); a missing one ends the run.
template <class T>
T *Control(const QObject &AOwner, const char *AName)
{
    T *control = AOwner.findChild<T *>(QString::fromLatin1(AName));
    if (!control)
        qFatal("No control named %s", AName);
    return control;
}

// The middle value of a non-empty list of timings.
inline double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

// How long AStep takes, in milliseconds.
template <class F>
double TimeMs(F AStep)
{
    QElapsedTimer timer;
    timer.start();
    AStep();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The process's resident memory now, in MB.
double ResidentMb();
// The most resident memory the process has had since it started or since
// the last ResetPeakResident, in MB.
double PeakResidentMb();
void ResetPeakResident();

// A photo-like picture: a colour ramp, detail at every scale (large areas,
// objects, small items, thin lines) and sensor-like noise. The same seed
// gives the same picture.
QImage PhotoLikePicture(const QSize &ASize, quint32 ASeed);

// A result file that cannot be changed: benchmarks of views and matching
// never touch a real file.
class TBenchFile : public TImageFile {
public:
    using TImageFile::TImageFile;
    bool DeleteOrTrash(bool, TTrashFallback = tfKeepFile) override { return false; }
    bool ReplaceWithLink(TLinkType, TTrashFallback = tfKeepFile) override { return false; }
    bool MoveToFolder(const QString &, bool) override { return false; }
    bool UndoLastOperation() override { return false; }
};
