#pragma once
// Picture downloads. Qt Network (and Kerberos, libproxy and the resolver
// under it) lives in a module of its own, loaded when the first download is
// asked for: the first screen never maps it.
#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>

namespace brevanto::app {

struct DownloadRequest {
    QUrl url;
    int timeoutMs = 0;
    // Aborted once more arrives or is announced; 0 for no cap.
    qint64 maxBytes = 0;
    // Else a redirect is not followed at all.
    bool sameOriginRedirects = false;
};

struct DownloadResult {
    bool ok = false;  // finished without a transport or HTTP error
    int status = 0;   // the HTTP status, 0 without one
    QByteArray body;  // at most maxBytes + 1 bytes when capped
};

// Starts a GET. `done` runs on the GUI thread when it ends, only while
// `context` lives (a null context never hears back); a context that goes
// first aborts the transfer. Without the module the download fails as with
// no network.
void startDownload(const DownloadRequest& request, QObject* context, std::function<void(DownloadResult)> done);

}  // namespace brevanto::app
