#pragma once
#include <QUrl>

#include <string>

namespace brevanto::app {

// The backend's own addresses the app may fetch from or open: https, or
// plain http only to a loopback host (the local stand-in).
bool isLoopbackHost(const QString& host);
bool isSafeBackendBase(const QUrl& base);

// `url` lies on the backend at `base` (same scheme, host and port) under
// `pathPrefix`, and the base itself is safe.
bool isBackendAddress(const QUrl& url, const std::string& base, const QString& pathPrefix);

}  // namespace brevanto::app
