/*
 * Looks up UI text, builds the home screen's fonts and fits single lines into a given width. The
 * style functions share one helper that sizes the system font in whole pixels, and fitLine steps
 * down through such sizes by way of scaled.
 */
#include "app/home/HomeText.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

#include "app/design/QVFont.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app::home_text {
namespace {
QFont sys(qreal size, QFont::Weight w) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(w);
    return f;
}
}  // namespace

QString ui(const std::string& lang, std::string_view key) {
    std::string_view t = palomir::trainer::i18n::UiStrings::get(lang, key);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

QFont footnote(QFont::Weight w) { return sys(10, w); }
QFont subheadline(QFont::Weight w) { return sys(11, w); }
QFont headline(QFont::Weight w) { return sys(13, w); }
QFont title3() { return sys(15, QFont::Normal); }
QFont caption(QFont::Weight w) { return sys(10, w); }

QFont spaced(QFont font, qreal points) { return QVFont::tracked(font, points); }

QFont scaled(QFont font, qreal scale) {
    // pixelSize() is -1 for a font sized in points, which is scaled in points instead.
    if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else font.setPointSizeF(font.pointSizeF() * scale);
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * scale);
    return font;
}

Fitted fitLine(const QString& text, const QFont& font, qreal width, qreal minScale) {
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // Empty text measures 0 and leaves here, so the division by natural below cannot meet a zero.
    if (natural <= width || natural <= 0) return {font, text, 1};
    const int base = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF()));
    // Base 13 with minScale 0.75 gives 9.75, so 10; the tiny subtraction keeps rounding noise from
    // adding a size.
    const int smallest = std::max(1, int(std::ceil(base * minScale - 1e-9)));
    // Pixel sizes are whole numbers: walk them down until the line fits.
    for (int px = std::min(base - 1, int(std::floor(base * width / natural))); px >= smallest; --px) {
        // At 13 pixels, text 100 wide in a width of 80 starts at 10 (13 * 80 / 100 = 10.4).
        QFont f = scaled(font, qreal(px) / base);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width) return {f, text, qreal(px) / base};
    }
    QFont f = scaled(font, qreal(smallest) / base);
    return {f, QFontMetricsF(f).elidedText(text, Qt::ElideRight, width), qreal(smallest) / base};
}

}  // namespace brevanto::app::home_text
