/*
 * Checks an address, downloads it within fixed limits and decodes the bytes to a picture. Every
 * failure after the start of the download ends as a null image.
 */
#include "app/topics/HeroLoader.h"

#include <QBuffer>
#include <QImageReader>

#include "app/platform/Download.h"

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
    // The size comes from the image's header, before any pixels are decoded, so an oversized
    // picture is refused early. At 4 bytes a pixel, 4096 × 4096 is exactly the decoder's 64 MB. A
    // format that cannot tell its size is refused too.
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.width() > kMaxSide || claimed.height() > kMaxSide) return {};
    return reader.read();
}

bool HeroLoader::load(const QUrl& url, QObject* receiver, std::function<void(QImage)> done) {
    if (!acceptable(url)) return false;
    startDownload({url, kTimeoutMs, kMaxBytes, false}, receiver, [done = std::move(done)](DownloadResult r) {
        QImage img;
        if (r.ok && r.status == 200) img = decode(r.body);
        if (done) done(std::move(img));
    });
    return true;
}

}  // namespace brevanto::app
