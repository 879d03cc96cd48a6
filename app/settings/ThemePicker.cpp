/*
 * Builds the theme block of the settings: chips that paint themselves in their own theme's
 * colours, sorted into a light and a dark grid. State flows one way: a click on a free chip only
 * asks the settings for the theme, and the marks move when a signal from the settings, the game
 * state or the theme context runs refresh. A click on a locked chip changes no theme; it turns on
 * the hint and scrolls to it. refresh also sets the label texts, so it must run once before the
 * block is shown.
 */
#include "app/settings/ThemePicker.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QCoreApplication>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "core/design/BrandTokens.h"

namespace brevanto::app {

using namespace settingsui;
using palomir::trainer::design::BrandTokens;

namespace {
constexpr qreal kLockW = 12;

// The lock symbol, drawn: a shackle over a body.
void lock(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(r.left() + r.width() * 0.12, r.top() + r.height() * 0.45, r.width() * 0.76, r.height() * 0.5);
    p.setPen(QPen(c, std::max<qreal>(1.2, r.width() * 0.12)));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(r.left() + r.width() * 0.26, r.top() + r.height() * 0.08, r.width() * 0.48, r.height() * 0.7);
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse.
    // The two lines below carry its ends, at the arc's middle height, down to the body.
    p.drawArc(arc, 0, 180 * 16);
    p.drawLine(QPointF(arc.left(), arc.center().y()), QPointF(arc.left(), body.top()));
    p.drawLine(QPointF(arc.right(), arc.center().y()), QPointF(arc.right(), body.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(body, 1.5, 1.5);
    p.restore();
}
}  // namespace

ThemeChip::ThemeChip(PalomirThemeColors theme, QWidget* parent) : QVButton(parent), theme_(std::move(theme)) {
    setObjectName(QString::fromStdString("theme." + theme_.tokens.id));
    setText(QString::fromStdString(theme_.tokens.displayName));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemeChip::setState(bool selected, bool locked) {
    // refresh calls this for every chip on each signal; leaving early spares the unchanged ones a
    // repaint.
    if (selected == selected_ && locked == locked_) return;
    selected_ = selected;
    locked_ = locked;
    update();
}

QSize ThemeChip::sizeHint() const {
    const QFontMetricsF fm(callout(QFont::DemiBold));
    // Room for the lock is counted even on an unlocked chip, so the hint does not depend on the
    // lock state and setState needs no new layout.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 20 + kLockW + 4)), 72);
}

qreal ThemeChip::nameScale(qreal width) const {
    // The 20 for the sides and the lock's room must match paintLabel. In a locked chip 104 wide,
    // 68 remain: a name of 80 gets 0.85, one of 100 would need 0.68 and stops at 0.75. An empty
    // name has width 0 and returns 1 before the division.
    const qreal avail = width - 20 - (locked_ ? kLockW + 4 : 0);
    const qreal natural = QFontMetricsF(callout(QFont::DemiBold)).horizontalAdvance(text());
    if (natural <= avail || natural <= 0) return 1;
    return std::max(0.75, avail / natural);
}

void ThemeChip::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& active) {
    const auto& t = theme_.tokens;
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the 1 px outline centred on this path stays inside the chip.
    const QRectF shape = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = continuousRoundedRect(shape, 12);
    // A theme with fewer than two sky stops falls back to its card colour.
    const QColor fill = t.sky.size() > 1 ? Color(t.sky[1]) : Color(t.cardBg);
    p.save();
    // Multiplied into the opacity the painter already has. The save and restore confine it to the
    // fill, so outline, lock and name keep their full strength.
    p.setOpacity(p.opacity() * (locked_ ? kLockedFillOpacity : 1.0));
    p.fillPath(path, fill);
    p.restore();
    if (selected_) {
        // The ring takes the accent of the active theme, while the rest of the chip is painted
        // from its own theme's tokens.
        p.setPen(QPen(Color(active.tokens.accent), 2));
        p.drawPath(continuousRoundedRect(rect.adjusted(1, 1, -1, -1), 11));
    } else {
        p.setPen(QPen(Color(t.lineHi), 1));
        p.drawPath(path);
    }
    const qreal scale = nameScale(rect.width());
    QFont f = callout(QFont::DemiBold);
    // Rounded down so that the name does not outgrow its room: 15 px at 0.85 gives 12. The minimum
    // of 1 is there because Qt accepts no pixel size of 0.
    if (scale < 1) f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() * scale))));
    const QFontMetricsF fm(f);
    const qreal lockRoom = locked_ ? kLockW + 4 : 0;
    const qreal avail = rect.width() - 20 - lockRoom;
    // Measured with the shrunk font, so the name is cut only when shrinking was not enough.
    const QString name = fm.elidedText(text(), Qt::ElideRight, avail);
    // Lock and name are centred as one group. In a chip 104 wide with a name of 50, w is 66: the
    // lock starts at 19 and the name at 35.
    const qreal w = lockRoom + fm.horizontalAdvance(name);
    qreal x = rect.center().x() - w / 2;
    if (locked_) {
        // On the chip's own sky, like the name: the window's text colour vanishes on a dark chip.
        lock(p, QRectF(x, rect.center().y() - 7, kLockW, 13), Color(t.text));
        x += lockRoom;
    }
    p.setFont(f);
    p.setPen(Color(t.text));
    p.drawText(QRectF(x, rect.top(), w - lockRoom + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
}

ThemePicker::ThemePicker(SettingsObserver& settings, GameStateObserver& gameState, QWidget* parent)
    : QWidget(parent), settings_(settings), gameState_(gameState) {
    setObjectName("themePicker");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 16, 0);
    col->setSpacing(8);
    // Labels start empty; the stored closure fetches the text on each refresh. It keeps the bare
    // key pointer, so keys must outlive the picker, as string literals do.
    auto add = [this, col](const char* key, QFont font, ColorRole color) {
        auto* l = new ThemedLabel({}, font, std::move(color));
        l->setObjectName(QString::fromLatin1(key));
        col->addWidget(l);
        texts_.push_back([this, l, key] { l->setText(settings_.s(key)); });
        return l;
    };
    add("settings.theme", headline(QFont::DemiBold), role::text);
    QFont sub = QVFont::tracked(QVFont::mono(10, QFont::DemiBold), 2.5);
    sub.setCapitalization(QFont::AllUppercase);
    for (bool dark : {false, true}) {
        col->addSpacing(6);
        add(dark ? "settings.themeDark" : "settings.themeLight", sub, role::softText);
        auto* grid = new AdaptiveGrid(104, 10, 10, true);
        grid->setObjectName(dark ? "darkThemes" : "lightThemes");
        for (const auto& theme : PalomirThemeColors::all()) {
            if (theme.tokens.isDark != dark) continue;
            auto* chip = new ThemeChip(theme);
            connect(chip, &QAbstractButton::clicked, this, [this, chip] { clicked(chip); });
            grid->addCell(chip);
            (dark ? dark_ : light_).push_back(chip);
        }
        col->addWidget(grid);
        (dark ? darkGrid_ : lightGrid_) = grid;
    }
    // Must be set before the refresh at the end, which uses hint_ unchecked.
    hint_ = add("settings.themeLocked", caption(QFont::DemiBold), role::accentText);
    hint_->setBoxed(true);
    connect(&settings_, &SettingsObserver::changed, this, [this] { refresh(); });
    connect(&gameState_, &GameStateObserver::stateChanged, this, [this] { refresh(); });
    connect(&ThemeContext::instance(), &ThemeContext::themeChanged, this, [this] { refresh(); });
    refresh();
}

void ThemePicker::revealHint() {
    // The hint sits under the dark grid, often below the fold: once the column has made
    // room for it, scroll it into sight.
    QTimer::singleShot(0, this, [this] {
        // The timer runs after the click has been handled, and by then a refresh may have hidden
        // the hint again.
        if (!hint_->isVisibleTo(this)) return;
        QScrollArea* area = nullptr;
        for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget()) return;
        // Layouts are settled from the hint outwards up to the scrolled widget, because scrolling
        // needs the hint's final position, not the one from before it appeared.
        for (QWidget* w = hint_->parentWidget(); w; w = w->parentWidget()) {
            if (w->layout()) w->layout()->activate();
            if (w == area->widget()) break;
        }
        // Sent rather than posted: a posted event would arrive only after the scrolling below.
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(area->widget(), &relayout);
        area->ensureWidgetVisible(hint_, 0, 24);
    });
}

bool ThemePicker::stealthOwned() const {
    const auto& st = gameState_.state();
    // While there is no game state yet, the answer is no and the premium chips stay locked.
    return st && st->unlockedBadgeIds.contains(std::string(BrandTokens::Themes::STEALTH_UNLOCK_ID));
}

ThemeChip* ThemePicker::chip(const std::string& id) const {
    for (const auto* list : {&light_, &dark_})
        for (auto* c : *list)
            if (c->chipTheme().tokens.id == id) return c;
    // An id without a chip gives null, so callers must check.
    return nullptr;
}

void ThemePicker::refresh() {
    for (auto& t : texts_) t();
    const std::string active = palomirTheme(this).tokens.id;
    const bool owned = stealthOwned();
    const auto premium = BrandTokens::Themes::premiumThemeIds();
    for (const auto* list : {&light_, &dark_})
        for (auto* c : *list) {
            const auto& id = c->chipTheme().tokens.id;
            // The one badge decides for all premium themes, so they lock and unlock together. A
            // chip can be both selected and locked.
            c->setState(id == active, premium.count(id) && !owned);
        }
    hint_->setVisible(lockedHintShown());
}

void ThemePicker::clicked(ThemeChip* chip) {
    if (chip->locked()) {
        showLockedHint_ = true;
        // Shows the hint first, since revealHint gives up on a hidden one. The flag is not cleared
        // again; owning the badge is what hides the hint.
        refresh();
        revealHint();
        return;
    }
    // No chip is marked here; the mark follows through refresh once the theme has changed.
    settings_.setTheme(chip->chipTheme().tokens.id);
}

}  // namespace brevanto::app
