#include "app/topics/HeroLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace brevanto::app {

bool HeroLoader::acceptable(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

QImage HeroLoader::decode(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kDecoderLimitMb);
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.width() > kMaxSide || claimed.height() > kMaxSide) return {};
    return reader.read();
}

QNetworkAccessManager& HeroLoader::network() {
    static QNetworkAccessManager* nam = [] {
        auto* n = new QNetworkAccessManager();
        n->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        n->setTransferTimeout(kTimeoutMs);
        return n;
    }();
    return *nam;
}

bool HeroLoader::load(const QUrl& url, QObject* receiver, std::function<void(QImage)> done) {
    if (!acceptable(url)) return false;
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network().get(req);
    QPointer<QObject> guard(receiver);
    auto tooBig = [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes) reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, tooBig);
    // A closed screen needs no picture.
    if (receiver) QObject::connect(receiver, &QObject::destroyed, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage img;
        if (reply->error() == QNetworkReply::NoError && status == 200) img = decode(reply->read(kMaxBytes + 1));
        if (guard && done) done(std::move(img));
    });
    return true;
}

}  // namespace brevanto::app
