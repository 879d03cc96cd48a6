/*
 * Draws a round avatar and turns a timestamp into a short local date. The constructor settles the
 * monogram letter and passes the picture's address through a strict check against the backend's
 * address. The first show of the widget starts the one download, finishLoad() decodes the bytes
 * within size limits, and the repaint that follows swaps the monogram for the picture. When the
 * address is refused, or the download or the decoding fails, picture_ stays null and the monogram
 * remains. The date function is independent of the widget and returns an empty string for text it
 * does not accept.
 */
#include "app/community/CommunityAvatar.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <cctype>

#include "app/design/QVFont.h"
#include "app/design/Theme.h"
#include "app/platform/Download.h"

namespace brevanto::app {

namespace {

// The parts of an absolute address as written, nothing decoded.
struct RawUrl {
    std::string scheme, host, path;
    // No value means no port was written, so an address with ":443" and one without it count as
    // different.
    std::optional<std::string> port;
    bool userInfo = false;
};

// The parameter is unsigned because std::isalnum is undefined for negative char values.
bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(unsigned char c) { return std::string_view("!$&'()*+,;=").find(char(c)) != std::string_view::npos; }
bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

// Every character is one RFC 3986 allows in the part (`extra` besides
// unreserved, percent-encoded and sub-delims).
bool validPart(std::string_view s, std::string_view extra) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        if (c == '%') {
            // Both hex digits must lie inside the part: "%4" has size 2 and fails at 0 + 2 >= 2,
            // while "%41" passes and the loop skips its digits.
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelim(c) || extra.find(char(c)) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

std::string lowerAscii(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A strict parse of "scheme://authority/path?query#fragment"; none when any
// character is out of place.
std::optional<RawUrl> parseRaw(std::string_view t) {
    RawUrl u;
    auto colon = t.find(':');
    // Refusing a colon at position 0 also guarantees that scheme[0] below exists.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view scheme = t.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (unsigned char c : scheme)
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    u.scheme = lowerAscii(std::string(scheme));
    std::string_view rest = t.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // Without a delimiter, end is npos, and substr(npos) would throw, hence the explicit empty
    // view.
    std::string_view after = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // The last '@' ends the user part, so the host is what follows it. The part before is merely
    // flagged here; erlaubteURL() refuses addresses that have one.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        u.userInfo = true;
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    // A bracketed host holds colons of its own, so the port is looked for after the ']':
    // "[::1]:8080" gives host "[::1]" and port "8080".
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view tail = authority.substr(close + 1);
        if (!tail.empty()) {
            if (tail[0] != ':') return std::nullopt;
            u.port = std::string(tail.substr(1));
        }
        if (!validPart(host.substr(1, host.size() - 2), ":")) return std::nullopt;
    } else {
        // Splitting at the last colon leaves any earlier one in the host, where validPart()
        // rejects it: "a:b:80" fails on "a:b".
        if (auto c = authority.rfind(':'); c != std::string_view::npos) {
            host = authority.substr(0, c);
            u.port = std::string(authority.substr(c + 1));
        }
        if (!validPart(host, "")) return std::nullopt;
    }
    if (u.port) {
        // "host:" with nothing after the colon is refused, not taken as having no port.
        if (u.port->empty() || u.port->size() > 5) return std::nullopt;
        for (unsigned char c : *u.port)
            if (!std::isdigit(c)) return std::nullopt;
    }
    u.host = lowerAscii(std::string(host));
    std::size_t q = after.find_first_of("?#");
    std::string_view path = after.substr(0, q);
    if (!validPart(path, ":@/")) return std::nullopt;
    if (q != std::string_view::npos) {
        // A '#' is searched for only after a '?'. If '#' comes first, the whole tail is the
        // fragment, and a further '#' fails validPart().
        std::string_view tail = after.substr(q + 1);
        // Query and fragment may hold '?' and '/' (and the fragment follows '#').
        std::size_t hash = after[q] == '?' ? tail.find('#') : std::string_view::npos;
        std::string_view query = tail.substr(0, hash);
        if (!validPart(query, ":@/?")) return std::nullopt;
        if (hash != std::string_view::npos && !validPart(tail.substr(hash + 1), ":@/?")) return std::nullopt;
    }
    u.path = std::string(path);
    return u;
}

constexpr std::string_view kAvatarPrefix = "/storage/v1/object/public/avatars/";

// Horizontal white space: Unicode space separators and the tab.
bool horizontalSpace(QChar c) { return c == QChar('\t') || c.category() == QChar::Separator_Space; }

}  // namespace

// Returns an address only if it is https, has the backend's host and port and lies below the
// avatar path; anything else gives no value, and the widget then never starts a download.
std::optional<QUrl> CommunityAvatar::erlaubteURL(const std::optional<std::string>& text, const std::string& backendUrl) {
    if (!text) return std::nullopt;
    auto u = parseRaw(*text);
    if (!u || u->scheme != "https" || u->userInfo || u->host.empty()) return std::nullopt;
    auto backend = parseRaw(backendUrl);
    if (!backend || backend->userInfo || backend->host.empty()) return std::nullopt;
    // Hosts were lowercased by parseRaw(), so case doesn't matter. Ports are compared as text,
    // with no default filled in.
    if (u->host != backend->host || u->port != backend->port) return std::nullopt;
    // The "<=" refuses the bare prefix too, as at least one character must follow it.
    if (u->path.size() <= kAvatarPrefix.size() || u->path.compare(0, kAvatarPrefix.size(), kAvatarPrefix) != 0)
        return std::nullopt;
    // Dot segments could lead out of the avatar path after the prefix has matched. Lowercasing
    // catches "%2E" and "%2e" alike; the test is broad, so a name like "a..b.png" is refused as
    // well.
    if (u->path.find("..") != std::string::npos || lowerAscii(u->path).find("%2e") != std::string::npos) return std::nullopt;
    QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(*text), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// Trims the name and returns its first visible character in upper case, " anna" giving "A". A
// missing or blank name gives "?".
QString CommunityAvatar::initial(const std::optional<std::string>& username) {
    QString s = QString::fromStdString(username.value_or(""));
    int from = 0, to = s.size();
    while (from < to && horizontalSpace(s[from])) ++from;
    while (to > from && horizontalSpace(s[to - 1])) --to;
    s = s.mid(from, to - from);
    if (s.isEmpty()) return QStringLiteral("?");
    // Cuts at a grapheme boundary, not after one QChar, so a surrogate pair or a letter with
    // combining accents stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int next = finder.toNextBoundary();
    if (next <= 0) next = s.size();
    // QString::toUpper is locale-independent and maps "ß" to "SS".
    return s.left(next).toUpper();
}

CommunityAvatar::CommunityAvatar(std::optional<std::string> username, std::optional<std::string> avatarUrl, qreal size,
                                 std::string backendUrl, QWidget* parent)
    : QWidget(parent), initial_(initial(username)), url_(erlaubteURL(avatarUrl, backendUrl)), size_(size) {
    // Rounds up so that a fractional size still fits: 27.5 gives a 28 pixel widget around a 27.5
    // disc.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A download still running is aborted as the widget goes (its context).
CommunityAvatar::~CommunityAvatar() = default;

QSize CommunityAvatar::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void CommunityAvatar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Show events repeat, for example when a window is hidden and shown again; tried_ limits the
    // widget to one attempt, even a failed one.
    if (!tried_ && url_) startLoad();
}

void CommunityAvatar::startLoad() {
    tried_ = true;
    loading_ = true;
    // A redirect could lead anywhere: it is not followed.
    startDownload({*url_, TIMEOUT_MS, MAX_BYTES, false}, this, [this](DownloadResult r) {
        // Cleared before the result is judged, so a failed download also ends the loading state.
        loading_ = false;
        if (r.ok && r.status == 200) finishLoad(std::move(r.body));
    });
}

void CommunityAvatar::finishLoad(QByteArray data) {
    if (data.size() > MAX_BYTES) return;
    // The buffer reads from data without copying it, so data has to outlive the reader; as a
    // by-value parameter it does.
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The header's size decides before anything is decoded.
    const QSize dims = reader.size();
    // A format that can't report its size from the header yields an invalid QSize and is refused
    // as well.
    if (!dims.isValid() || dims.width() > MAX_SIDE || dims.height() > MAX_SIDE) return;
    QImage img = reader.read();
    if (img.isNull()) return;
    picture_ = std::move(img);
    update();
}

void CommunityAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto& t = palomirTheme(this).tokens;
    const QRectF r(0, 0, size_, size_);
    if (picture_.isNull()) {
        // The monogram disc is kept per letter, size, density and colours:
        // long lists repaint it by a blit.
        const qreal dpr = devicePixelRatioF();
        const QString key = QStringLiteral("%1:%2@%3:%4:%5").arg(initial_).arg(size_).arg(dpr).arg(t.accent).arg(t.onAccent);
        // Shared by all avatars and deliberately never deleted: pixmaps destroyed after the
        // application object has gone would cause trouble at exit.
        static auto* cache = new QHash<QString, QPixmap>();
        auto it = cache->find(key);
        if (it == cache->end()) {
            // Emptied as a whole, not by age. This must come before the insert below, which sets
            // the iterator anew, since clear() invalidates it.
            if (cache->size() > 256) cache->clear();
            // Allocated in device pixels: size 40 at ratio 2 gives 80 × 80. Setting the ratio on
            // the image lets the drawing below go on in logical units.
            QImage img((QSizeF(size_, size_) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.setPen(Qt::NoPen);
            ip.setBrush(Color(t.accent));
            ip.drawEllipse(r);
            ip.setFont(QVFont::display(0.42 * size_));
            ip.setPen(Color(t.onAccent));
            ip.drawText(r, Qt::AlignCenter, initial_);
            // The painter has to let go of the image before it is moved into the pixmap.
            ip.end();
            it = cache->insert(key, QPixmap::fromImage(std::move(img)));
        }
        p.drawPixmap(0, 0, *it);
        return;
    }
    // The disc goes beneath the picture too, so transparent pixels show the accent colour.
    p.setPen(Qt::NoPen);
    p.setBrush(Color(t.accent));
    p.drawEllipse(r);
    {
        QPainterPath clip;
        clip.addEllipse(r);
        p.setClipPath(clip);
        // Fill the square, aspect kept, the overflow cut by the circle.
        QSizeF s = QSizeF(picture_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled picture: 200 × 100 in a 40 disc becomes 80 × 40 and starts at x = 20
        // - 40 = -20, so 20 are cut off on either side.
        p.drawImage(QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height()),
                    picture_);
    }
}

// ---- short date ----

namespace {

// Reads exactly n digits from position at. The bounds check comes first, so callers may ask beyond
// the end; out is meaningful only when this returns true.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

QString communityShortDate(const std::string& text) {
    std::string_view s = text;
    int y, mo, d, h, mi, se;
    // The order matters: the length test stands before the first s[...] access. Twenty characters
    // are the minimum, 19 for date and time plus one for the zone.
    if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || s[10] != 'T' || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) ||
        s[16] != ':' || !digits(s, 17, 2, se))
        return {};
    std::size_t at = 19;
    int ms = 0;
    if (s[at] == '.') {
        std::size_t start = ++at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
        if (at == start || at - start > 9) return {};
        // Keeps milliseconds by cutting, not rounding: ".5" is padded to "500", ".1239" becomes
        // "123".
        std::string frac(s.substr(start, std::min<std::size_t>(3, at - start)));
        while (frac.size() < 3) frac += '0';
        ms = std::stoi(frac);
    }
    int offset = 0;
    if (at < s.size() && s[at] == 'Z') {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int oh, om;
        if (!digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, om) ||
            oh > 23 || om > 59)
            return {};
        // Seconds east of UTC: "+05:30" gives 5 * 3600 + 30 * 60 = 19800, and a minus sign negates
        // the sum.
        offset = (s[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
        at += 6;
    } else {
        return {};
    }
    // Leftover text after the zone is refused, and so is second 60.
    if (at != s.size() || h > 23 || mi > 59 || se > 59) return {};
    const QDate date(y, mo, d);
    const QTime time(h, mi, se, ms);
    // QDate knows the calendar, so 2023-02-29 is caught here although each field is made of
    // digits.
    if (!date.isValid() || !time.isValid()) return {};
    const QDateTime instant(date, time, QTimeZone(offset));
    if (!instant.isValid()) return {};
    // The instant is moved to the machine's time zone first, so the day shown can differ from the
    // one in the text.
    return QLocale::system().toString(instant.toLocalTime(), QLocale::ShortFormat);
}

}  // namespace brevanto::app
