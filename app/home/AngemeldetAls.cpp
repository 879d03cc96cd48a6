/*
 * Draws a button with the signed-in name and keeps it current by polling a source function on a
 * timer. Each reading goes through refresh(), which compares it with current_ and changes the
 * accessible name and visibility only when they differ. Both painting and the accessible name take
 * their text from caption().
 */
#include "app/home/AngemeldetAls.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/home/HomeFocus.h"

#include "app/home/HomeArt.h"
#include "core/design/BrandTokens.h"

namespace brevanto::app {
using palomir::trainer::design::BrandTokens;

AngemeldetAls::AngemeldetAls(std::function<HomeSignedIn()> source, LangSource lang, LangSource hintLang,
                             std::function<void()> onProfil, QWidget* parent)
    : QVButton(parent, 0.97), source_(std::move(source)), lang_(std::move(lang)), hintLang_(std::move(hintLang)) {
    setObjectName(QStringLiteral("AngemeldetAls"));
    setOwnFocusRing(true);
    // Reached with Tab; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [onProfil = std::move(onProfil)] {
        if (onProfil) onProfil();
    });
    poll_.setInterval(500);
    connect(&poll_, &QTimer::timeout, this, &AngemeldetAls::refresh);
    // The timer also runs while the button is hidden, since a later reading is what makes it
    // appear.
    poll_.start();
    // Must be set here: refresh() returns early, without touching visibility, when the first
    // reading equals the default state.
    setVisible(false);
    refresh();
}

QString AngemeldetAls::caption() const {
    const std::string lang = lang_ ? lang_() : "DE";
    if (current_.anzeigeName)
        return home_text::ui(lang, "header.signedInAs") + QLatin1Char(' ') + QString::fromStdString(*current_.anzeigeName);
    return home_text::ui(lang, "header.chooseName");
}

void AngemeldetAls::refresh() {
    HomeSignedIn next = source_ ? source_() : HomeSignedIn{};
    // Done before the early return, so a change of hint language arrives even when the account
    // state is the same.
    if (hintLang_) setAccessibleDescription(home_text::ui(hintLang_(), "community.title"));
    if (next == current_) {
        // The caption also depends on the language, which can change without a new state.
        update();
        return;
    }
    current_ = std::move(next);
    setAccessibleName(caption());
    setVisible(current_.authenticated);
    update();
}

QSize AngemeldetAls::sizeHint() const {
    // The extra 4 covers the inset of 2 above and below in paintLabel().
    return QSize(200, int(std::ceil(QFontMetricsF(home_text::footnote(QFont::Medium)).height() + 4)));
}

void AngemeldetAls::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors&) {
    if (keyboardFocused()) home_focus::paintRing(p, rect, 6, Color(BrandTokens::Stage::INK));
    const QColor c = withOpacity(Color(BrandTokens::Stage::INK), BrandTokens::Stage::TIER2);
    const QRectF in = rect.adjusted(0, 2, 0, -2);
    HomeSymbols::paint(p, "person.fill", QRectF(in.left(), in.center().y() - 5.5, 11, 11), c);
    QFont f = home_text::footnote(QFont::Medium);
    p.setFont(f);
    p.setPen(c);
    // The text starts 17 in: 11 for the symbol and a gap of 6. The width stops at 0 in a very
    // narrow button.
    const QRectF textRect(in.left() + 17, in.top(), std::max<qreal>(0, in.width() - 17), in.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(caption(), Qt::ElideRight, textRect.width()));
}

void AngemeldetAls::keyPressEvent(QKeyEvent* e) {
    if (!home_focus::takeActivation(this, e, true)) QVButton::keyPressEvent(e);
}

void AngemeldetAls::keyReleaseEvent(QKeyEvent* e) {
    if (!home_focus::takeActivation(this, e, false)) QVButton::keyReleaseEvent(e);
}

void AngemeldetAls::focusInEvent(QFocusEvent* e) {
    QVButton::focusInEvent(e);
    // The ring is drawn by paintLabel(), so a focus change needs a repaint.
    update();
}

void AngemeldetAls::focusOutEvent(QFocusEvent* e) {
    QVButton::focusOutEvent(e);
    update();
}

}  // namespace brevanto::app
