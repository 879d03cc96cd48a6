#pragma once
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace brevanto::app {

// Fetches an article's hero picture from the maker's site, carefully: https
// only, no redirects, a time-out, a size cap and a bounded decoder. The
// result reaches `done` on the GUI thread unless `receiver` has gone; a
// failure gives a null image and is not reported further.
class HeroLoader {
public:
    static constexpr qint64 kMaxBytes = 4LL * 1024 * 1024;
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kMaxSide = 4096;
    static constexpr int kDecoderLimitMb = 64;

    // Whether the address may be fetched at all.
    static bool acceptable(const QUrl& url);
    // Decodes downloaded bytes within the limits above.
    static QImage decode(const QByteArray& bytes);
    // Starts the download; false when the address is refused (nothing starts).
    static bool load(const QUrl& url, QObject* receiver, std::function<void(QImage)> done);
};

}  // namespace brevanto::app
