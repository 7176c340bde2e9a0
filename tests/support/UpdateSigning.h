#pragma once
// Test stand-ins around update installation: an opener that records what the
// desktop would have been asked to open, and an Ed25519 key pair that signs
// packages the way a release does.

#include "foundation/uPlatformUtils.h"

#include <sodium.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace qftest {

// Records what would have been opened instead of opening it.
struct TRecordingOpener {
    QList<QUrl> Opened;
    bool Accept = true;
    TUrlOpener Previous;

    TRecordingOpener()
    {
        Previous = SetUrlOpener([this](const QUrl &url) {
            Opened << url;
            return Accept;
        });
    }
    ~TRecordingOpener() { SetUrlOpener(Previous); }
    TRecordingOpener(const TRecordingOpener &) = delete;
    TRecordingOpener &operator=(const TRecordingOpener &) = delete;
};

struct TKeyPair {
    unsigned char Public[crypto_sign_PUBLICKEYBYTES];
    unsigned char Secret[crypto_sign_SECRETKEYBYTES];
    TKeyPair()
    {
        if (sodium_init() < 0)
            qFatal("libsodium cannot be initialised");
        crypto_sign_keypair(Public, Secret);
    }
    QString PublicBase64() const
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(Public), sizeof Public).toBase64());
    }
    QByteArray Sign(const QByteArray &data) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(data.constData()),
                             static_cast<unsigned long long>(data.size()), Secret);
        return sig;
    }
};

} // namespace qftest
