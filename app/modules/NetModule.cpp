// Qt Network as a module of its own: it and Kerberos, libproxy and the
// resolver it links are mapped only when the first picture is downloaded.
// Speaks the app's own structs (app/platform/Download.h).
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

#include "app/platform/Download.h"

namespace {

using brevanto::app::DownloadRequest;
using brevanto::app::DownloadResult;
using Finish = void (*)(void* user, const DownloadResult* result);

QNetworkAccessManager& network() {
    static auto* nam = new QNetworkAccessManager();
    return *nam;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void brevanto_net_get(const DownloadRequest* request, QObject* context,
                                                                        Finish finish, void* user) {
    QNetworkRequest req(request->url);
    req.setTransferTimeout(request->timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request->sameOriginRedirects
                                                                   ? QNetworkRequest::SameOriginRedirectPolicy
                                                                   : QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network().get(req);
    if (const qint64 cap = request->maxBytes; cap > 0)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
            if (received > cap || total > cap) reply->abort();
        });
    // A closed screen needs no picture. Marked before the abort, which
    // finishes the reply at once, while a widget is half destroyed.
    auto gone = std::make_shared<bool>(context == nullptr);
    if (context)
        QObject::connect(context, &QObject::destroyed, reply, [reply, gone] {
            *gone = true;
            reply->abort();
        });
    QPointer<QObject> guard(context);
    const qint64 cap = request->maxBytes;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, gone, cap, finish, user] {
        reply->deleteLater();
        if (*gone || !guard) return finish(user, nullptr);
        DownloadResult result;
        result.ok = reply->error() == QNetworkReply::NoError;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = cap > 0 ? reply->read(cap + 1) : reply->readAll();
        finish(user, &result);
    });
}
