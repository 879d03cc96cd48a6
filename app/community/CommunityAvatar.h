#pragma once
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <string>

namespace brevanto::app {

// The round picture of a community user: the uploaded avatar when its address
// passes the allow-list and loads, else the monogram on an accent disc.
class CommunityAvatar : public QWidget {
    Q_OBJECT
public:
    // Largest download taken, and the largest picture decoded (either side).
    static constexpr qint64 MAX_BYTES = 2 * 1024 * 1024;
    static constexpr int MAX_SIDE = 2048;
    static constexpr int TIMEOUT_MS = 10000;

    CommunityAvatar(std::optional<std::string> username, std::optional<std::string> avatarUrl, qreal size,
                    std::string backendUrl, QWidget* parent = nullptr);
    ~CommunityAvatar() override;

    // The address to load, or none. Checked on the raw text as written: https
    // only, no user information, the backend's host and port, the public
    // avatar folder, no ".." and no encoded dot.
    static std::optional<QUrl> erlaubteURL(const std::optional<std::string>& text, const std::string& backendUrl);
    // The first whole grapheme of the trimmed name in capitals, "?" for none.
    static QString initial(const std::optional<std::string>& username);

    QString monogram() const { return initial_; }
    bool hasPicture() const { return !picture_.isNull(); }
    bool loading() const { return loading_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void startLoad();
    void finishLoad(QByteArray data);

    QString initial_;
    std::optional<QUrl> url_;
    qreal size_;
    QImage picture_;
    bool loading_ = false;
    bool tried_ = false;
};

// The short date and time of a backend time stamp in the desktop's regional
// format and time zone; "" for anything but "yyyy-MM-ddTHH:mm:ss[.f]" with
// "Z" or "±hh:mm".
QString communityShortDate(const std::string& isoText);

}  // namespace brevanto::app
