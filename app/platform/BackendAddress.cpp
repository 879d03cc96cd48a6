#include "app/platform/BackendAddress.h"

#include <QHostAddress>

namespace brevanto::app {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool isSafeBackendBase(const QUrl& base) {
    if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty()) return false;
    if (base.scheme() == QLatin1String("https")) return true;
    return base.scheme() == QLatin1String("http") && isLoopbackHost(base.host());
}

bool isBackendAddress(const QUrl& url, const std::string& base, const QString& pathPrefix) {
    const QUrl b(QString::fromStdString(base), QUrl::StrictMode);
    if (!isSafeBackendBase(b) || !url.isValid() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() != b.scheme() || url.host().compare(b.host(), Qt::CaseInsensitive) != 0 ||
        url.port(b.scheme() == QLatin1String("https") ? 443 : 80) !=
            b.port(b.scheme() == QLatin1String("https") ? 443 : 80))
        return false;
    QString basePath = b.path();
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    // Compared decoded, after ".." is resolved, so no path climbs out of the prefix.
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
    if (path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/..")) ||
        path.contains(QLatin1Char('\\')))
        return false;
    return path.startsWith(basePath + pathPrefix);
}

}  // namespace brevanto::app
