#pragma once
// Decodes the fragment search's source image off the main thread.
//
// Request() hands the decoding (DecodeImage with scaled decoding, fitted
// into the asked size) to the global thread pool and returns the request's
// generation. The answer comes back on the main thread as loaded() or
// failed() with that generation; an answer whose generation is no longer
// current (a newer request or Cancel() came meanwhile) is dropped and never
// emitted. The worker holds only the path, the size and the generation.
//
// Construct, call and destroy on the main thread. Destroying the loader
// drops every pending answer; the decoding itself runs to its end in the
// pool.

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class TSourceImageLoader : public QObject {
    Q_OBJECT
public:
    explicit TSourceImageLoader(QObject *AParent = nullptr);
    ~TSourceImageLoader() override;

    quint64 Request(const QString &APath, const QSize &ASize);
    // Forgets the pending request: its answer will be dropped.
    void Cancel();
    quint64 Generation() const { return FGeneration; }
    bool IsPending() const { return FWatcher != nullptr; }

    struct TAnswer {
        quint64 Generation = 0;
        QString Path;
        QImage Image; // null when decoding failed
    };

Q_SIGNALS:
    void loaded(quint64 AGeneration, const QString &APath, const QImage &AImage);
    void failed(quint64 AGeneration, const QString &APath, const QString &AReason);

private:
    void Finished(QFutureWatcher<void> *AWatcher, const TAnswer &AAnswer);

    quint64 FGeneration = 0;
    QFutureWatcher<void> *FWatcher = nullptr;
};
