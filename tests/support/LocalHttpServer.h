#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of network clients. It
// answers GET and HEAD from a table of routes and can misbehave on purpose:
// leave out the length, send slowly, stop halfway, or never answer. Every
// answer closes its connection. Runs in the thread that owns it (the test's
// main thread); clients on QNetworkAccessManager work in their own thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace qftest {

struct THttpRoute {
    int Status = 200;
    QByteArray Body;
    bool HeadLength = true;        // Content-Length header on HEAD answers
    bool GetLength = true;         // ... and on GET answers (else the body ends at the close)
    qint64 AnnouncedLength = -1;   // a length other than the body's
    int ChunkSize = 0;             // 0: the whole body at once
    int ChunkDelayMs = 0;
    int StopAtPercent = -1;        // sends this much of the body, then nothing more
    bool Hang = false;             // reads the request, never answers
    QByteArray Location;           // a redirect target (with a 3xx status)
};

class TLocalHttpServer : public QObject {
public:
    TLocalHttpServer()
    {
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection())
                Accept(socket);
        });
    }
    bool Listen() { return FServer.listen(QHostAddress::LocalHost, 0); }
    QString Url(const QByteArray &APath) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(QString::fromLatin1(APath));
    }
    void SetRoute(const QByteArray &APath, const THttpRoute &ARoute) { FRoutes[APath] = ARoute; }
    void Clear()
    {
        FRoutes.clear();
        FRequests.clear();
    }
    // "GET /path" and "HEAD /path", in the order they came.
    QList<QByteArray> Requests() const { return FRequests; }

private:
    void Accept(QTcpSocket *ASocket)
    {
        ASocket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(ASocket, &QTcpSocket::disconnected, ASocket, &QObject::deleteLater);
        QObject::connect(ASocket, &QTcpSocket::readyRead, this, [this, ASocket, buffer] {
            *buffer += ASocket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || ASocket->property("answered").toBool())
                return;
            ASocket->setProperty("answered", true);
            const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
            Answer(ASocket, words.value(0), words.value(1));
        });
    }

    void Answer(QTcpSocket *ASocket, const QByteArray &AMethod, const QByteArray &APath)
    {
        FRequests.append(AMethod + ' ' + APath);
        const auto found = FRoutes.constFind(APath);
        THttpRoute route;
        if (found == FRoutes.constEnd()) {
            route.Status = 404;
            route.Body = "not found";
        } else {
            route = *found;
        }
        if (route.Hang)
            return;
        const bool head = AMethod == "HEAD";
        QByteArray header = "HTTP/1.1 " + QByteArray::number(route.Status) + ' ' + Reason(route.Status) + "\r\n";
        header += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (!route.Location.isEmpty())
            header += "Location: " + route.Location + "\r\n";
        if (head ? route.HeadLength : route.GetLength) {
            const qint64 length = route.AnnouncedLength >= 0 ? route.AnnouncedLength : route.Body.size();
            header += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        header += "\r\n";
        ASocket->write(header);
        if (head) {
            ASocket->disconnectFromHost();
            return;
        }
        QByteArray body = route.Body;
        if (route.StopAtPercent >= 0)
            body = body.left(body.size() * route.StopAtPercent / 100);
        const bool stop = route.StopAtPercent >= 0;
        if (route.ChunkSize <= 0) {
            ASocket->write(body);
            if (!stop)
                ASocket->disconnectFromHost();
            return;
        }
        // Sent piece by piece from a timer.
        auto rest = std::make_shared<QByteArray>(body);
        auto *timer = new QTimer(ASocket);
        QPointer<QTcpSocket> socket(ASocket);
        const int chunk = route.ChunkSize;
        QObject::connect(timer, &QTimer::timeout, ASocket, [socket, timer, rest, chunk, stop] {
            if (!socket)
                return;
            if (rest->isEmpty()) {
                timer->stop();
                if (!stop)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(rest->left(chunk));
            rest->remove(0, chunk);
        });
        timer->start(route.ChunkDelayMs);
    }

    static QByteArray Reason(int AStatus)
    {
        switch (AStatus) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
        }
    }

    QTcpServer FServer;
    QHash<QByteArray, THttpRoute> FRoutes;
    QList<QByteArray> FRequests;
};

} // namespace qftest
