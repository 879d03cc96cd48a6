/*
 * Decides whether a URL may be treated as the backend's own. isBackendAddress puts the configured
 * base through isSafeBackendBase, which asks isLoopbackHost about plain http, and then compares
 * origin and path. Hosts are judged by their text alone; no name is resolved.
 */
#include "app/platform/BackendAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace brevanto::app {

// 127/8, ::1 and ::ffff:127/8, in the written forms an address may take
// (the short IPv4 forms too, and an IPv6 scope).
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QString text = host.simplified();
    // inet_aton stops at white space and ignores the rest, so "127.1 x" has to be refused here.
    if (text.isEmpty() || text.contains(QLatin1Char(' '))) return false;
    QByteArray bytes = text.toLatin1();
    if (text.contains(QLatin1Char(':'))) {
        if (const qsizetype scope = bytes.lastIndexOf('%'); scope >= 0) bytes.truncate(scope);
        in6_addr a6{};
        if (::inet_pton(AF_INET6, bytes.constData(), &a6) != 1) return false;
        static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        return IN6_IS_ADDR_LOOPBACK(&a6) || (std::memcmp(a6.s6_addr, mapped, 12) == 0 && a6.s6_addr[12] == 127);
    }
    in_addr a4{};
    return QString::fromLatin1(bytes) == text && ::inet_aton(bytes.constData(), &a4) != 0 &&
           (ntohl(a4.s_addr) >> 24) == 127;
}

bool isSafeBackendBase(const QUrl& base) {
    if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty()) return false;
    if (base.scheme() == QLatin1String("https")) return true;
    return base.scheme() == QLatin1String("http") && isLoopbackHost(base.host());
}

bool isBackendAddress(const QUrl& url, const std::string& base, const QString& pathPrefix) {
    const QUrl b(QString::fromStdString(base), QUrl::StrictMode);
    if (!isSafeBackendBase(b) || !url.isValid() || !url.userInfo().isEmpty()) return false;
    // A port left out counts as the scheme's default, so https with and without ":443" match.
    if (url.scheme() != b.scheme() || url.host().compare(b.host(), Qt::CaseInsensitive) != 0 ||
        url.port(b.scheme() == QLatin1String("https") ? 443 : 80) !=
            b.port(b.scheme() == QLatin1String("https") ? 443 : 80))
        return false;
    // Base path "/api/" with prefix "/auth/" must give "/api/auth/", without a double slash.
    QString basePath = b.path();
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    // Compared decoded, after ".." is resolved, so no path climbs out of the prefix.
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
    // An encoded slash, as in "a%2F..%2Fb", becomes a ".." segment only on decoding, after the
    // normalizing step.
    if (path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/..")) ||
        path.contains(QLatin1Char('\\')))
        return false;
    return path.startsWith(basePath + pathPrefix);
}

}  // namespace brevanto::app
