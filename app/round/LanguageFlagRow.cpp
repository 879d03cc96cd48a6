/*
 * Shows a strip of flag buttons for a set of language codes and reports a click through a
 * callback. The constructor and setValues store the codes, the current code and the theme, then
 * rebuild sorts the codes with ordered and makes a button for each. A click changes nothing in the
 * row itself: the owner has to answer the callback with a setValues call that names the new
 * current code. The buttons paint their flags as shapes through paintFlag; the emoji from flagFor
 * are for other callers.
 */
#include "app/round/LanguageFlagRow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "app/design/FlagArt.h"
#include "app/design/QVPressStyle.h"
#include "app/design/Shapes.h"
#include "app/round/RoundWidgets.h"
#include "core/domain/Question.h"

namespace brevanto::app {

// The keys are the question codes, which are not always region codes: EN shows the GB pair, SL the
// SI pair and IC the IS pair. The map is built on the first call and the same instance is returned
// after that.
const std::map<std::string, QString>& LANG_FLAGS() {
    static const std::map<std::string, QString> flags{
        {"DE", QString::fromUtf8("\U0001F1E9\U0001F1EA")}, {"EN", QString::fromUtf8("\U0001F1EC\U0001F1E7")},
        {"FR", QString::fromUtf8("\U0001F1EB\U0001F1F7")}, {"NL", QString::fromUtf8("\U0001F1F3\U0001F1F1")},
        {"SL", QString::fromUtf8("\U0001F1F8\U0001F1EE")}, {"IC", QString::fromUtf8("\U0001F1EE\U0001F1F8")},
        {"RO", QString::fromUtf8("\U0001F1F7\U0001F1F4")},
    };
    return flags;
}

QString flagFor(const std::string& code) {
    // Uses find because the map is const and a lookup must not add an entry.
    const auto it = LANG_FLAGS().find(code);
    return it != LANG_FLAGS().end() ? it->second : QString::fromUtf8("\U0001F310");
}

namespace {

// The flags are drawn: regional-indicator pairs need a colour emoji font,
// which a desktop often lacks, and then show as two missing-glyph boxes.
constexpr qreal kFlagW = 18, kFlagH = 12;

// A circle, a narrow ellipse as the meridian and two crossing lines. The diameter is the shorter
// side, so an 18 by 12 box gives a 12 pixel globe with 3 pixels free on the left and right.
void globe(QPainter& p, const QRectF& box, const QColor& ink) {
    const qreal d = std::min(box.width(), box.height());
    const QRectF c(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    p.setPen(QPen(ink, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
    p.drawEllipse(QRectF(c.center().x() - d * 0.22, c.top() + 0.5, d * 0.44, d - 1));
    p.drawLine(QPointF(c.left() + 0.5, c.center().y()), QPointF(c.right() - 0.5, c.center().y()));
    p.drawLine(QPointF(c.center().x(), c.top() + 0.5), QPointF(c.center().x(), c.bottom() - 0.5));
}

// Draws the flag of `code` (the globe for codes without one) centred in `box`.
void paintFlag(QPainter& p, const QRectF& box, const std::string& code, const QColor& ink) {
    // Maps question codes to the region codes paintRegionFlag takes. A code missing here, or a
    // region that function returns false for, falls through to the globe.
    static const std::map<std::string, std::string> regions{{"DE", "DE"}, {"EN", "GB"}, {"FR", "FR"}, {"NL", "NL"},
                                                            {"SL", "SI"}, {"IC", "IS"}, {"RO", "RO"}};
    const QRectF r(box.center().x() - kFlagW / 2, box.center().y() - kFlagH / 2, kFlagW, kFlagH);
    const auto it = regions.find(code);
    if (it != regions.end() && paintRegionFlag(p, r, it->second)) return;
    // The globe changes pen, brush and render hint; save and restore keep those changes from
    // reaching the rest of the label.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    globe(p, r, ink);
    p.restore();
}

class FlagButton : public QVButton {
public:
    FlagButton(std::string code, bool selected, QWidget* parent)
        : QVButton(parent), code_(std::move(code)), selected_(selected) {
        setAccessibleName(QString::fromStdString(code_));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF f(rstyle::caption()), b(rstyle::caption(QFont::Bold));
        // Has to match the offsets in paintLabel: 9 pixels, the 18 pixel flag and 9 pixels again
        // make 36. The selected button adds a gap of 4 and its code in bold, so changing one place
        // without the other clips or shifts the text.
        qreal w = kFlagW + 18;
        if (selected_) w += 4 + b.horizontalAdvance(QString::fromStdString(code_));
        return QSize(int(std::ceil(w)), int(std::ceil(f.height() + 10)));
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        // Half a pixel inwards, so the 1 pixel outline lies wholly inside the button and is not
        // cut at its edge.
        const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(capsule(r), withOpacity(Color(t.cardBg), selected_ ? 1.0 : 0.6));
        p.setPen(QPen(Color(selected_ ? t.lineHi : t.line), 1));
        p.drawPath(capsule(r));
        qreal x = rect.left() + 9;
        paintFlag(p, QRectF(x, rect.top(), kFlagW, rect.height()), code_, Color(t.text));
        p.setPen(Color(t.text));
        if (selected_) {
            x += kFlagW + 4;
            p.setFont(rstyle::caption(QFont::Bold));
            p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter,
                       QString::fromStdString(code_));
        }
    }

public:
    std::string code_;
    bool selected_;
};

}  // namespace

std::vector<std::string> LanguageFlagRow::ordered(const std::vector<std::string>& langs) {
    std::vector<std::string> out;
    // Walks the supported list rather than the input, so the flags keep the same order whatever
    // order a question lists its languages in.
    for (auto code : palomir::trainer::domain::Question::SUPPORTED_LANGUAGES) {
        if (std::find(langs.begin(), langs.end(), code) != langs.end()) out.emplace_back(code);
    }
    // Codes outside the supported list follow in input order. The search runs over the result, so
    // a repeated code is added once.
    for (const auto& code : langs) {
        if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
    }
    return out;
}

LanguageFlagRow::LanguageFlagRow(std::vector<std::string> langs, std::string current, PalomirThemeColors theme,
                                 std::function<void(const std::string&)> onPick, QWidget* parent)
    : QScrollArea(parent), langs_(std::move(langs)), current_(std::move(current)), theme_(std::move(theme)),
      onPick_(std::move(onPick)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip grows to the viewport's width, which gives the leading stretch in rebuild room to
    // push a short row to the far edge.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
    setAttribute(Qt::WA_TranslucentBackground);
    strip_ = new QWidget;
    strip_->setAutoFillBackground(false);
    row_ = new QHBoxLayout(strip_);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    setWidget(strip_);
    // Repeated because QScrollArea::setWidget turns background filling on for the widget it is
    // given.
    strip_->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild();
}

void LanguageFlagRow::setValues(std::vector<std::string> langs, std::string current, PalomirThemeColors theme) {
    // Unchanged values keep the existing buttons, so an owner can call this on every refresh
    // without replacing them.
    if (langs == langs_ && current == current_ && theme == theme_) return;
    langs_ = std::move(langs);
    current_ = std::move(current);
    theme_ = std::move(theme);
    rebuild();
}

QAbstractButton* LanguageFlagRow::button(const std::string& code) const {
    // FlagButton has no Q_OBJECT macro, so the search goes by its base class. The cast holds as
    // long as rebuild puts no other kind of QVButton into the strip. A code that is not shown
    // gives nullptr.
    for (auto* b : strip_->findChildren<QVButton*>()) {
        if (static_cast<FlagButton*>(b)->code_ == code) return b;
    }
    return nullptr;
}

void LanguageFlagRow::rebuild() {
    // takeAt hands the item over, so both the button and its layout item are deleted here. The
    // stretch has no widget, and deleting its null pointer does nothing.
    while (auto* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setPalomirTheme(strip_, theme_);
    row_->addStretch(1);  // short rows sit at the trailing edge
    shown_ = ordered(langs_);
    for (const auto& code : shown_) {
        auto* b = new FlagButton(code, code == current_, strip_);
        connect(b, &QAbstractButton::clicked, this, [this, code] {
            if (onPick_) onPick_(code);
        });
        row_->addWidget(b);
    }
    setPalomirTheme(strip_, theme_);
    updateGeometry();
}

QSize LanguageFlagRow::sizeHint() const {
    // Asks for the strip's own size in place of the scroll area's default hint. With the fixed
    // vertical policy this height becomes the height of the row.
    const QSize s = strip_->sizeHint();
    return QSize(s.width(), s.height());
}

}  // namespace brevanto::app
