/*
 * Builds the settings page once, as a single scrolling column of sections, and then updates those
 * widgets in place; just the identity rows are rebuilt. While building, the sections push small
 * closures into refreshers_, and refresh() runs them to copy texts, selections and visibility from
 * settings_ and the account fields into the widgets. Input travels the other way: a click calls a
 * setter on settings_ or a function of core_, and the changed signal or the answer leads back to
 * refresh(). Showing the page loads the settings first and the account after them.
 */
#include "app/settings/SettingsView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/design/AccentPill.h"
#include "app/design/ErrorInk.h"
#include "app/design/PadLayout.h"
#include "app/design/QVFont.h"
#include "app/design/ScrollBarStyle.h"
#include "app/design/Shapes.h"
#include "app/design/Widgets.h"
#include "app/platform/GuiDelivery.h"
#include "app/round/RoundWidgets.h"
#include "app/settings/FlagPainter.h"
#include "app/settings/PalomirCatalog.h"
#include "app/settings/StudyPlanSection.h"
#include "app/settings/ThemePicker.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app {

using namespace settingsui;
namespace async = palomir::trainer::async;
using palomir::trainer::i18n::UiStrings;

namespace {

// Picks the second colour of the theme's sky. A sky of one colour gives that colour, and an empty
// one falls back to the card background, so callers get a usable colour from any theme.
QColor skyMiddle(const PalomirThemeColors& t) {
    const auto sky = t.sky();
    return sky.size() > 1 ? sky[1] : (sky.isEmpty() ? Color(t.tokens.cardBg) : sky.front());
}

// "email" reads Email: first letter of each word upper-case, the rest lower.
QString capitalized(const std::string& text) {
    // Lowering the whole string first means that just the word starts need work below, so "GOOGLE"
    // becomes "Google". A word starts after white space alone: "sign-in" gives "Sign-in", with the
    // part after the hyphen left lower-case.
    QString s = QString::fromStdString(text).toLower();
    bool start = true;
    for (QChar& c : s) {
        // The flag survives a run of several spaces, so the next character that is not a space is
        // still raised.
        if (c.isSpace()) start = true;
        else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return s;
}

// The more-languages button: outlined "More languages", or filled with the
// chosen UI-only language.
class MoreLanguagesButton : public QVButton {
public:
    // The size policy lets the button stretch across the row while its height stays at the hint,
    // which is worked out from the font.
    explicit MoreLanguagesButton(QWidget* parent = nullptr) : QVButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setObjectName("moreLanguages");
    }
    // For uiOnly the label has to be flag, two spaces, name, because paintLabel() cuts at the two
    // spaces and draws the flag from code itself. The update() matters when the text stays the
    // same but the fill or the flag differs.
    void setState(bool uiOnly, const std::string& code, const QString& label) {
        uiOnly_ = uiOnly;
        code_ = code;
        setText(label);
        update();
    }
    bool filled() const { return uiOnly_; }
    QSize sizeHint() const override {
        // Measured in bold, the weight of the filled state, in both states, so the hint does not
        // depend on which one is showing. The 22 added to the height is the 11 above and 11 below
        // that paintLabel() insets. Of the 60 added to the width, 28 are the side insets and 16
        // the space kept for the chevrons.
        const QFontMetricsF fm(callout(QFont::Bold));
        return QSize(int(fm.horizontalAdvance(text()) + 60), int(std::ceil(fm.height() + 22)));
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the middle of the 1-wide outline on pixel centres, so
        // the line stays sharp and is not cut off at the edge.
        const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        if (uiOnly_) p.fillPath(shape, Color(t.accent));
        else {
            p.setPen(QPen(Color(t.lineHi), 1));
            p.drawPath(shape);
        }
        const QRectF inner = rect.adjusted(14, 11, -14, -11);
        qreal x = inner.left();
        if (uiOnly_) {
            // The flag is 18 by 12 and centred on the row, hence 6 above the middle. Moving x on
            // by 18 + 7 leaves a gap of 7 before the text; in the outlined state x stays at the
            // left inset.
            paintLanguageFlag(p, QRectF(x, inner.center().y() - 6, 18, 12), code_);
            x += 18 + 7;
        }
        p.setFont(uiOnly_ ? callout(QFont::Bold) : callout(QFont::Medium));
        p.setPen(uiOnly_ ? Color(t.onAccent) : Color(t.text));
        // With the drawn flag the emoji and its two spaces are left out.
        QString shown = text();
        if (uiOnly_) shown = shown.mid(shown.indexOf(QStringLiteral("  ")) + 2);
        // The text stops 16 short of the inner right edge. The chevrons are centred 5 from that
        // edge and reach 3.5 to each side, so they start 8.5 from it and a gap of 7.5 remains
        // after the longest text.
        p.drawText(QRectF(x, inner.top(), inner.right() - x - 16, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
        // chevron.up.chevron.down
        const QColor ink = uiOnly_ ? Color(t.onAccent) : Color(t.softText);
        const QPointF c(inner.right() - 5, inner.center().y());
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Widget y grows downwards: the tip at -5.5 makes this the upward chevron, and the next
        // line mirrors it below the centre. The feet at -2 and 2 keep the pair 4 apart.
        p.drawPolyline(QPolygonF({c + QPointF(-3.5, -2), c + QPointF(0, -5.5), c + QPointF(3.5, -2)}));
        p.drawPolyline(QPolygonF({c + QPointF(-3.5, 2), c + QPointF(0, 5.5), c + QPointF(3.5, 2)}));
    }

private:
    bool uiOnly_ = false;
    std::string code_;
};

// person.crop.circle, drawn.
class PersonSymbol : public QWidget {
public:
    // Draws a circle with a head and shoulders inside it. The proportions are fractions of the
    // circle's rectangle, so they follow the fixed size if that changes.
    explicit PersonSymbol(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = Color(palomirTheme(this).tokens.accentText);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(c, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        p.save();
        QPainterPath clip;
        clip.addEllipse(r);
        // The shoulders are an ellipse whose centre lies below the circle; clipping to the circle
        // trims it to an arc. Without the clip it would spill out under the outline.
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // In the 16-pixel widget the circle is 14 across. The head then has a radius of 2.52 and
        // its centre 5.32 below the top, so it ends at 7.84. The shoulders begin 14 + 1.12 - 4.76
        // = 10.36 below the top, which leaves a clear gap between the two.
        p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.38), r.width() * 0.18, r.width() * 0.18);
        p.drawEllipse(QPointF(r.center().x(), r.bottom() + r.height() * 0.08), r.width() * 0.36, r.height() * 0.34);
        p.restore();
    }
};

// Gives the menu the same 18 by 12 flag that the button paints. The pixmap holds 36 by 24 device
// pixels at a ratio of 2, which keeps it crisp on dense screens.
QPixmap flagIcon(const std::string& code) {
    QPixmap pm(QSize(36, 24));
    // Has to be set before the painter opens: from then on the painter works in logical units, and
    // the 18 by 12 rectangle fills the whole pixmap.
    pm.setDevicePixelRatio(2);
    // A new pixmap starts with undefined contents, so whatever the flag does not cover must be
    // cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintLanguageFlag(p, QRectF(0, 0, 18, 12), code);
    return pm;
}

}  // namespace

// ---------------------------------------------------------------- links

const QUrl& SettingsView::datenschutzURL() {
    // Built on the first call and kept until the program ends, which is why a reference can be
    // handed out. The other link getters work the same way.
    static const QUrl u(QStringLiteral(BREVANTO_PRIVACY_URL));
    return u;
}
const QUrl& SettingsView::nutzungsbedingungenURL() {
    static const QUrl u(QStringLiteral(BREVANTO_TERMS_URL));
    return u;
}
const QUrl& SettingsView::kontaktURL() {
    // The mailto scheme makes openUrl look for a mail program. The contact link in buildAbout()
    // goes to supportURL() when that call reports false.
    static const QUrl u(QStringLiteral("mailto:") + QStringLiteral(BREVANTO_SUPPORT_EMAIL));
    return u;
}
const QUrl& SettingsView::supportURL() {
    static const QUrl u(QStringLiteral(BREVANTO_SUPPORT_URL));
    return u;
}
QString SettingsView::supportEmail() { return QStringLiteral(BREVANTO_SUPPORT_EMAIL); }

// ---------------------------------------------------------------- frame

SettingsView::SettingsView(SettingsObserver& settings, SettingsCore core, Callbacks cb, QWidget* parent)
    : QWidget(parent), settings_(settings), core_(std::move(core)), cb_(std::move(cb)) {
    setObjectName("SettingsView");
    // Reads the member core_, since the parameter core has already been moved from. The observer
    // is made before the sections because ThemePicker takes a reference to it. Without a snapshot
    // function it gets an empty one.
    gameState_ = std::make_unique<GameStateObserver>(core_.snapshot ? GameStateObserver::Snapshot(core_.snapshot)
                                                                    : GameStateObserver::Snapshot{});

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("scroll");
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBarStyle::use(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    // No style sheet for the transparency: under one, the inputs below keep the palette they
    // were polished with and stay light in a dark theme.
    scroll_->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    content->setObjectName("column");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(20);
    buildHeader(column);
    buildLicence(column);
    buildLanguage(column);
    buildExam(column);
    auto* planWrap = new QWidget;
    auto* planLayout = new QVBoxLayout(planWrap);
    // The section's card brings its own room for the shadow, so that much is taken off the usual
    // 16. With a shadow margin of 10, for example, the wrapper adds 6, and the card edge lines up
    // with the other blocks.
    planLayout->setContentsMargins(16 - PalomirCardModifier::shadowMargins().left(), 0,
                                   16 - PalomirCardModifier::shadowMargins().right(), 0);
    studyPlan_ = new StudyPlanSection(settings_, core_);
    planLayout->addWidget(studyPlan_);
    column->addWidget(planWrap);
    buildClock(column);
    buildMotion(column);
    buildAccount(column);
    themes_ = new ThemePicker(settings_, *gameState_);
    column->addWidget(themes_);
    buildData(column);
    buildAbout(column);
    buildDelete(column);
    column->addSpacing(24);
    // The stretch takes up spare height in a tall window, so the sections stay together at the
    // top.
    column->addStretch(1);

    auto* padded = padColumn(content, 840);
    scroll_->setWidget(padded);
    // The scroll area fills its widget by default; the sky shows through.
    padded->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scrim_ = statusBarScrim(this, skyMiddle(palomirTheme(this)));

    connect(&settings_, &SettingsObserver::changed, this, [this] { refresh(); });
    connect(&ThemeContext::instance(), &ThemeContext::themeChanged, this, [this] {
        // The scrim's colour is fixed when it is made: a new theme, a new scrim.
        const QColor sky = skyMiddle(palomirTheme(this));
        // Rebuilds just when the sky colour differs, so a theme change that keeps it leaves the
        // existing strip alone. The old strip is deleted first, otherwise both would lie on top of
        // each other.
        if (sky != scrimColor_) {
            delete scrim_;
            scrim_ = statusBarScrim(this, sky);
            scrimColor_ = sky;
        }
        update();
    });
    // Records the colour of the strip made above, so that the handler compares the first theme
    // change with what is really on screen.
    scrimColor_ = skyMiddle(palomirTheme(this));
    // The labels and chips were made with empty texts; this first run fills them and decides which
    // account blocks show.
    refresh();
}

SettingsView::~SettingsView() {
    if (alert_) alert_->deleteLater();
    if (sheet_) sheet_->deleteLater();
}

// The page paints one flat colour behind everything. The scroll area, its viewport and the column
// have their own filling switched off above, so this is what shows between the sections.
void SettingsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), skyMiddle(palomirTheme(this)));
}

void SettingsView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Numbers this showing. If the page is first shown as run 1 and hidden before the settings
    // arrive, hideEvent() moves the counter to 2 and the callback, still holding 1, does nothing.
    // Showing it again starts run 3, with its own callback.
    const int run = ++startupRun_;
    QPointer<SettingsView> self(this);
    settings_.load([self, run] {
        // The callback can arrive after the view is gone, so the guarded pointer is tested before
        // the run number is read. Loading the account waits until the settings have been loaded.
        if (self && self->startupRun_ == run) self->loadAccount();
    });
}

void SettingsView::hideEvent(QHideEvent* e) {
    ++startupRun_;  // the start-up work of this showing ends here
    QWidget::hideEvent(e);
}

// Adds one section to the column and hands back two things: through inner the layout to fill, and
// as the result the widget around it. buildDelete() keeps that widget so it can hide the section,
// heading included.
QWidget* SettingsView::block(QVBoxLayout* column, QVBoxLayout*& inner, int margin) {
    auto* w = new QWidget;
    inner = new QVBoxLayout(w);
    inner->setContentsMargins(margin, 0, margin, 0);
    inner->setSpacing(8);
    column->addWidget(w);
    return w;
}

// The text is set by the refresher and not here, so a language change reaches the label. The
// refresher holds a plain pointer for the life of the view, so labels made here must live as long.
// The identity rows, which come and go, create their labels directly for that reason.
ThemedLabel* SettingsView::label(QBoxLayout* into, std::string key, QFont font, ColorRole color) {
    auto* l = new ThemedLabel({}, font, std::move(color));
    l->setObjectName(QString::fromStdString(key));
    into->addWidget(l);
    refreshers_.push_back([this, l, key] { l->setText(settings_.s(key)); });
    return l;
}

ThemedLabel* SettingsView::heading(QBoxLayout* into, std::string key) {
    return label(into, std::move(key), headline(QFont::DemiBold), role::text);
}

ThemedLabel* SettingsView::hint(QBoxLayout* into, std::string key) {
    return label(into, std::move(key), caption(), role::softText);
}

ChipButton* SettingsView::linkChip(const std::string& key, std::function<void()> action) {
    auto* chip = new ChipButton({}, linkChipLook());
    chip->setObjectName(QString::fromStdString("link." + key));
    // The key is copied into the closure because it is a reference that ends with the caller's
    // expression.
    refreshers_.push_back([this, chip, key] { chip->setLabel(settings_.s(key)); });
    connect(chip, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    return chip;
}

void SettingsView::buildHeader(QVBoxLayout* column) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(8, 0, 8, 0);
    auto* back = new SymbolButton(
        [](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            const QRectF s(r.center().x() - 6, r.center().y() - 9, 12, 18);
            symbol::chevronLeft(p, s, Color(t.tokens.text), 2.2);
        },
        QSize(44, 44));
    // The button shows a drawn arrow without text, so the accessible name set in its refresher is
    // what a screen reader can read out.
    back->setObjectName("back");
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (cb_.onBack) cb_.onBack();
    });
    refreshers_.push_back([this, back] { back->setAccessibleName(settings_.s("common.back")); });
    back_ = back;
    row->addWidget(back);
    label(row, "settings.title", title3(QFont::DemiBold), role::text)->setWordWrap(false);
    row->addStretch(1);
    column->addWidget(w);

    // A change that did not stick says so for a moment.
    notice_ = new ThemedLabel({}, subheadline(QFont::DemiBold), role::accentText);
    notice_->setObjectName("notice");
    notice_->setWordWrap(true);
    notice_->setBoxed(true);
    notice_->setContentsMargins(16, 0, 16, 0);
    // Hidden until showNotice() needs it. A hidden widget takes no space in the layout, so the
    // sections move down while a message is up.
    notice_->hide();
    column->addWidget(notice_);
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(kNoticeMs);
    connect(&noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);
    // settings_ reports a failed save through this signal, whichever section asked for the change;
    // the setters called in the sections need no error handling of their own.
    connect(&settings_, &SettingsObserver::writeFailed, this, [this] { showNotice("settings.saveFailed"); });
}

void SettingsView::showNotice(const char* key) {
    noticeKey_ = key;
    notice_->setText(settings_.s(key));
    notice_->show();
    // Starting a running timer begins its interval again, so a second message arriving while the
    // first is up gets its full time.
    noticeTimer_.start();
}

// isVisibleTo(this) asks whether the notice would show if the page did, so the answer is right
// even while the page itself is hidden. No notice gives an empty string.
QString SettingsView::noticeText() const { return notice_ && notice_->isVisibleTo(this) ? notice_->text() : QString(); }

void SettingsView::buildLicence(QVBoxLayout* column) {
    QVBoxLayout* b;
    // block() fills b through its reference parameter; until this call b has no value. The other
    // sections rely on the same order.
    block(column, b);
    heading(b, "settings.license");
    hint(b, "settings.licenseHint");
    // Turns a catalogue table into chip items with the texts of the current language. It captures
    // just this, so the copy in the refresher below stays usable after this method has returned.
    auto items = [this](const std::vector<PalomirCatalog::Entry>& table) {
        FlowChips::Items out;
        for (const auto& [code, key] : table) out.emplace_back(code, settings_.s(key));
        return out;
    };
    auto pick = [this](const std::string& code) { settings_.setLicense(code); };
    // Both chip lists share one stored choice: they read selectedLicense() and write through
    // setLicense(). Picking a radio licence therefore replaces a pilot licence and the other way
    // round.
    auto* pilots = new FlowChips(items(PalomirCatalog::licenses()), settings_.selectedLicense(), 132, 2, pick);
    pilots->setObjectName("licenses");
    b->addWidget(pilots);
    b->addSpacing(14);
    label(b, "settings.radioLicense", subheadline(QFont::DemiBold), role::text);
    hint(b, "settings.radioLicenseHint");
    auto* radios = new FlowChips(items(PalomirCatalog::radioLicenses()), settings_.selectedLicense(), 250, 2, pick);
    radios->setObjectName("radioLicenses");
    b->addWidget(radios);
    b->addSpacing(6);
    hint(b, "radio.sourceNote");
    b->addSpacing(8);
    label(b, "radio.disclaimer", caption2(), role::softText);
    // The items are rebuilt as well as the selection, because the chip texts are translated and
    // have to follow the display language.
    refreshers_.push_back([this, pilots, radios, items] {
        pilots->setItems(items(PalomirCatalog::licenses()));
        radios->setItems(items(PalomirCatalog::radioLicenses()));
        pilots->setSelected(settings_.selectedLicense());
        radios->setSelected(settings_.selectedLicense());
    });
}

void SettingsView::buildLanguage(QVBoxLayout* column) {
    QVBoxLayout* b;
    block(column, b);
    heading(b, "settings.language");
    label(b, "settings.displayLanguage", subheadline(QFont::Medium), role::text);
    // Language names come from the catalogue and not from the translated strings, so the items are
    // built once and the refresher updates just the selection.
    FlowChips::Items items;
    for (const auto& [code, name] : PalomirCatalog::languages())
        items.emplace_back(code, QString::fromStdString(PalomirCatalog::flag(code) + "  " + name));
    auto* chips = new FlowChips(items, settings_.displayLanguage(), 132, 1,
                                [this](const std::string& code) { settings_.setLanguage(code); });
    chips->setObjectName("languages");
    chips->setDrawnFlags();
    b->addWidget(chips);

    // More languages: the UI-only ones in a menu.
    auto* more = new QVBoxLayout;
    more->setSpacing(6);
    auto* button = new MoreLanguagesButton;
    more->addWidget(button);
    auto* uiOnlyHint = hint(more, "settings.uiOnlyHint");
    b->addLayout(more);
    menu_ = new QMenu(this);
    menu_->setObjectName("moreLanguagesMenu");
    for (const auto& [code, name] : PalomirCatalog::uiOnlyLanguages()) {
        // The action starts without text; the refresher writes the name and the tick. The code
        // stored as the action's data lets it tell later which language an entry stands for.
        QAction* a = menu_->addAction(QIcon(flagIcon(code)), QString());
        a->setData(QString::fromStdString(code));
        // The init-capture copies the code into the slot. The loop's own names end with the loop,
        // while the slot runs at some later click.
        connect(a, &QAction::triggered, this, [this, code = code] { settings_.setLanguage(code); });
    }
    // popup() opens the menu and returns at once. The point handed over is the button's lower left
    // corner in screen coordinates.
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { menu_->popup(button->mapToGlobal(QPoint(0, button->height()))); });

    auto* langSwitch = new ToggleRow([this](bool on) { settings_.setLanguageSwitch(on); });
    langSwitch->setObjectName("langSwitch");
    b->addSpacing(4);
    b->addWidget(langSwitch);

    // One language choice is spread over two controls. With a UI-only language the button is
    // filled and shows flag and name, and the hint under it appears. With any other language the
    // button goes back to its outlined caption and the hint is hidden.
    refreshers_.push_back([this, chips, button, uiOnlyHint, langSwitch] {
        const std::string lang = settings_.displayLanguage();
        chips->setSelected(lang);
        const bool uiOnly = PalomirCatalog::isUiOnly(lang);
        button->setState(uiOnly, lang,
                         uiOnly ? QString::fromStdString(PalomirCatalog::flag(lang) + "  " +
                                                         PalomirCatalog::languageName(lang))
                                : settings_.s("settings.moreLanguages"));
        uiOnlyHint->setVisible(uiOnly);
        for (QAction* a : menu_->actions()) {
            const std::string code = a->data().toString().toStdString();
            // The emoji of the item is drawn as its icon.
            QString text = QString::fromStdString(PalomirCatalog::languageName(code));
            // The text is put together from the bare name on each run, so ticks do not pile up and
            // the old language loses its mark.
            if (code == lang) text += QStringLiteral("  \u2713");
            a->setText(text);
        }
        langSwitch->setTexts(settings_.s("settings.langSwitchTitle"), settings_.s("settings.langSwitchHint"));
        langSwitch->setValue(settings_.languageSwitchEnabled());
    });
}

void SettingsView::buildExam(QVBoxLayout* column) {
    QVBoxLayout* b;
    block(column, b);
    heading(b, "settings.mode");
    auto* row = new ToggleRow([this](bool on) { settings_.setExamMode(on); });
    row->setObjectName("examMode");
    b->addWidget(row);
    // The switch is set from settings_ each time, so it follows the stored value and not merely
    // the last click.
    refreshers_.push_back([this, row] {
        row->setTexts(settings_.s("mode.exam"), settings_.s("settings.modeHint"));
        row->setValue(settings_.examMode());
    });
}

void SettingsView::buildClock(QVBoxLayout* column) {
    QVBoxLayout* b;
    block(column, b);
    heading(b, "settings.clock");
    auto* row = new ToggleRow([this](bool on) { settings_.setCockpitClockEnabled(on); });
    row->setObjectName("cockpitClock");
    b->addWidget(row);
    auto* modes = new QWidget;
    modes->setObjectName("clockModes");
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(8);
    // Pairs each chip with its mode so the refresher can label and select it. The vector is copied
    // into the closure; the chips themselves belong to the row.
    std::vector<std::pair<std::string, ChipButton*>> chips;
    for (const char* mode : {"today", "countdown"}) {
        auto* chip = new ChipButton({}, modeChipLook(12, 7, true));
        chip->setObjectName(QStringLiteral("clock.") + QLatin1String(mode));
        connect(chip, &QAbstractButton::clicked, this, [this, m = std::string(mode)] { settings_.setCockpitClockMode(m); });
        modeRow->addWidget(chip);
        chips.emplace_back(mode, chip);
    }
    modeRow->addStretch(1);
    b->addWidget(modes);
    refreshers_.push_back([this, row, modes, chips] {
        row->setTexts(settings_.s("settings.clockTitle"), settings_.s("settings.clockHint"));
        row->setValue(settings_.cockpitClockEnabled());
        // The choice of mode has no meaning while the clock is off, so the whole row of chips
        // disappears with it.
        modes->setVisible(settings_.cockpitClockEnabled());
        for (const auto& [mode, chip] : chips) {
            chip->setLabel(settings_.s(mode == "today" ? "clock.todayMode" : "clock.countdownMode"));
            // Each chip compares its own mode with the stored one. With "countdown" stored, the
            // "today" chip is cleared and the other one set in the same pass.
            chip->setSelected(settings_.cockpitClockMode() == mode);
        }
    });
}

void SettingsView::buildMotion(QVBoxLayout* column) {
    QVBoxLayout* b;
    block(column, b);
    heading(b, "settings.motion");
    hint(b, "settings.motionHint");
    auto* rowW = new QWidget;
    auto* row = new QHBoxLayout(rowW);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    std::vector<std::pair<BackgroundMotion, ChipButton*>> chips;
    for (BackgroundMotion m : kAllBackgroundMotions) {
        auto* chip = new ChipButton({}, modeChipLook(14, 8, false));
        // The length goes along with the pointer, so fromLatin1() does not have to search for a
        // closing zero.
        chip->setObjectName(QStringLiteral("motion.") + QString::fromLatin1(toText(m).data(), int(toText(m).size())));
        connect(chip, &QAbstractButton::clicked, this, [this, m] { settings_.setBackgroundMotion(m); });
        row->addWidget(chip);
        chips.emplace_back(m, chip);
    }
    row->addStretch(1);
    b->addWidget(rowW);
    refreshers_.push_back([this, chips] {
        for (const auto& [m, chip] : chips) {
            // Off and calm are matched by name and anything else reads as lively. A further motion
            // added to kAllBackgroundMotions would get the lively label until it has a branch
            // here.
            const char* key = m == BackgroundMotion::off    ? "settings.motionOff"
                              : m == BackgroundMotion::calm ? "settings.motionCalm"
                                                            : "settings.motionLively";
            chip->setLabel(settings_.s(key));
            chip->setSelected(settings_.backgroundMotion() == m);
        }
    });
}

void SettingsView::buildAccount(QVBoxLayout* column) {
    // The account area holds a sign-in prompt, a guest block and a block for full accounts. They
    // are built once, and the refresher at the end of this method picks the one to show, so a
    // change of account needs no new widgets apart from the identity rows.
    auto* area = new QWidget;
    area->setObjectName("accountArea");
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    column->addWidget(area);

    // Makes a full-width main button. The action is called without a test, so callers pass a
    // lambda that checks its own callback, as the two uses below do.
    auto primary = [this](QVBoxLayout* into, std::string key, std::function<void()> action) {
        into->addSpacing(2);
        auto* pill = new QVAccentPillButton({});
        pill->setObjectName(QString::fromStdString("primary." + key));
        pill->setFullWidth(true);
        refreshers_.push_back([this, pill, key] { pill->setText(settings_.s(key)); });
        connect(pill, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        into->addWidget(pill);
    };
    auto signOutChip = [this](std::function<void()> action) {
        auto* chip = new ChipButton({}, linkChipLook());
        chip->setObjectName("signOut");
        // The guest block and the methods block each get such a chip. Both read signingOut_, so
        // while a sign-out runs they change their text and take no further clicks.
        refreshers_.push_back([this, chip] {
            chip->setLabel(settings_.s(signingOut_ ? "settings.signingOut" : "settings.signOut"));
            chip->setEnabled(!signingOut_);
            chip->setDimmed(signingOut_);
        });
        connect(chip, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        return chip;
    };

    // Sign-in prompt.
    QVBoxLayout* b;
    signInBlock_ = new QWidget;
    signInBlock_->setObjectName("signInSection");
    b = new QVBoxLayout(signInBlock_);
    b->setContentsMargins(16, 0, 16, 0);
    b->setSpacing(8);
    heading(b, "settings.account");
    hint(b, "settings.accountHint");
    primary(b, "login.signIn", [this] {
        if (cb_.onSignIn) cb_.onSignIn();
    });
    areaLayout->addWidget(signInBlock_);

    // Guest block.
    guestBlock_ = new QWidget;
    guestBlock_->setObjectName("guestBlock");
    b = new QVBoxLayout(guestBlock_);
    b->setContentsMargins(16, 0, 16, 0);
    b->setSpacing(8);
    heading(b, "settings.account");
    auto* who = new QHBoxLayout;
    who->setSpacing(8);
    who->addWidget(new PersonSymbol);
    label(who, "account.guest", subheadline(QFont::DemiBold), role::text)->setWordWrap(false);
    who->addStretch(1);
    b->addLayout(who);
    hint(b, "guest.settings.hintIos");
    primary(b, "guest.settings.secureCta", [this] {
        if (cb_.onSecureGuest) cb_.onSecureGuest();
    });
    auto* guestRow = new QHBoxLayout;
    guestRow->setSpacing(8);
    // A guest is asked before signing out, whereas the chip for full accounts further down calls
    // signOut() directly.
    guestRow->addWidget(signOutChip([this] { askGuestSignOut(); }));
    guestRow->addStretch(1);
    b->addLayout(guestRow);
    areaLayout->addWidget(guestBlock_);

    // Sign-in methods.
    methodsBlock_ = new QWidget;
    methodsBlock_->setObjectName("methodsBlock");
    b = new QVBoxLayout(methodsBlock_);
    b->setContentsMargins(16, 0, 16, 0);
    b->setSpacing(8);
    heading(b, "settings.loginMethods");
    hint(b, "settings.loginMethodsHint");
    identityRows_ = new QWidget;
    identityRows_->setObjectName("identityRows");
    auto* rows = new QVBoxLayout(identityRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    b->addWidget(identityRows_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* addEmail = linkChip("settings.addEmail", [this] { openAddEmail(); });
    actions->addWidget(addEmail);
    actions->addWidget(signOutChip([this] { signOut(); }));
    actions->addStretch(1);
    b->addLayout(actions);
    auto* optIn = new ToggleRow([this](bool on) { setEmailOptIn(on); }, 0);
    optIn->setObjectName("emailOptIn");
    optIn->titleLabel()->setFont(caption());
    b->addSpacing(4);
    b->addWidget(optIn);
    areaLayout->addWidget(methodsBlock_);

    refreshers_.push_back([this, addEmail, optIn] {
        // Signed out with a repository shows the prompt, and signed out without one shows nothing,
        // since there is nothing to sign in to. Signed in shows the guest block or the methods
        // block depending on isGuest_. The conditions exclude each other, so at most one block is
        // visible.
        const bool backend = core_.hasAuthRepository && core_.hasAuthRepository();
        signInBlock_->setVisible(!isAuthenticated_ && backend);
        guestBlock_->setVisible(isAuthenticated_ && isGuest_);
        methodsBlock_->setVisible(isAuthenticated_ && !isGuest_);
        bool hasEmail = false;
        // One identity with the provider "email" is enough to hide the button for adding an
        // address.
        for (const auto& id : identities_) hasEmail = hasEmail || id.provider == "email";
        addEmail->setVisible(!hasEmail);
        // An empty value means the answer is not known, which differs from a known "no". The
        // switch stays hidden in the first case and appears switched off in the second.
        optIn->setVisible(emailOptIn_.has_value());
        optIn->setTexts(settings_.s("login.emailOptIn"), {});
        optIn->titleLabel()->setFont(caption());
        optIn->setValue(emailOptIn_.value_or(false));
    });
    rebuildIdentityRows();
}

void SettingsView::rebuildIdentityRows() {
    auto* rows = static_cast<QVBoxLayout*>(identityRows_->layout());
    // takeAt() hands the item over to the caller, so it is deleted here. The widget goes through
    // deleteLater() because the click that led here may come from a button inside that very row,
    // which must live until its handler has returned.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const auto& id : identities_) {
        auto* row = new QWidget;
        row->setObjectName(QString::fromStdString("identity." + id.identityId));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 3, 0, 3);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new ThemedLabel(capitalized(id.provider), subheadline(QFont::Medium), role::text));
        // The second line exists just for identities that carry an identifier; without one the row
        // shows the provider alone.
        if (id.identifier)
            texts->addWidget(new ThemedLabel(QString::fromStdString(*id.identifier), caption(), role::softText));
        h->addLayout(texts, 1);
        // Unlinking is offered from two identities upwards. With two, both rows get the button;
        // after one is removed, the rebuilt single row has none, so the last way to sign in cannot
        // be taken away here.
        if (identities_.size() >= 2) {
            auto* remove = new TextButton(settings_.s("settings.unlink"), caption(QFont::DemiBold),
                                          [](const PalomirThemeColors& t) { return errorInk(t); });
            remove->setObjectName("unlink");
            // The id is copied, since identities_ is replaced by the reload while this slot may
            // still be in use.
            connect(remove, &QAbstractButton::clicked, this, [this, identityId = id.identityId] {
                auto reload = [self = QPointer<SettingsView>(this)] {
                    if (self) self->loadAccount();
                };
                if (core_.hasAuthRepository && core_.hasAuthRepository() && core_.unlinkIdentity) {
                    // The outcome is not looked at: success or failure, the account is loaded
                    // again and the rows show what the core then reports.
                    gui::onGui(this, core_.unlinkIdentity(identityId),
                               [reload](const async::Outcome<SettingsCore::Done>&) { reload(); });
                } else {
                    reload();
                }
            });
            h->addWidget(remove, 0, Qt::AlignVCenter);
        }
        rows->addWidget(row);
    }
}

void SettingsView::buildData(QVBoxLayout* column) {
    QVBoxLayout* b;
    block(column, b);
    heading(b, "settings.data");
    auto* analytics = new ToggleRow(
        [this](bool on) {
            // The switch moves before the core is told. The value is not part of settings_; it
            // lives in analyticsOn_, which loadAccount() reads back from the core.
            analyticsOn_ = on;
            refresh();
            if (core_.setAnalyticsConsent) core_.setAnalyticsConsent(on);
        },
        1);
    analytics->setObjectName("analytics");
    b->addWidget(analytics);
    b->addSpacing(6);
    auto* reset = new DangerButton({});
    reset->setObjectName("resetProgress");
    connect(reset, &QAbstractButton::clicked, this, [this] { askReset(); });
    b->addWidget(reset);
    refreshers_.push_back([this, analytics, reset] {
        analytics->setTexts(settings_.s("settings.analytics"), settings_.s("settings.analyticsHint"));
        analytics->setValue(analyticsOn_);
        reset->setText(settings_.s("settings.resetProgress"));
    });
}

QString SettingsView::appVersionLine() const {
    // Each half falls back on its own, so with neither value given the line reads "? (?)".
    const QString v = core_.shortVersion.empty() ? QStringLiteral("?") : QString::fromStdString(core_.shortVersion);
    const QString b = core_.buildNumber.empty() ? QStringLiteral("?") : QString::fromStdString(core_.buildNumber);
    return v + QStringLiteral(" (") + b + QLatin1Char(')');
}

// Puts together three lines: app and build, question catalogue, number of languages. Two of them
// hold translated words, so the refresher in buildAbout() builds the text again on each run.
QString SettingsView::versionText() const {
    return QStringLiteral("Brevanto · v") + appVersionLine() + QLatin1Char('\n') +
           settings_.s("settings.questionCatalog") + QStringLiteral(": ") +
           QString::fromStdString(settings_.catalogVersion()) + QLatin1Char('\n') +
           QString::number(UiStrings::supportedLanguages().size()) + QLatin1Char(' ') +
           settings_.s("settings.languagesPlural");
}

void SettingsView::buildAbout(QVBoxLayout* column) {
    QVBoxLayout* b;
    block(column, b);
    heading(b, "settings.about");
    QFont mono = QVFont::tracked(QVFont::mono(12, QFont::DemiBold), 0.72);
    auto* version = new ThemedLabel({}, mono, role::softText);
    version->setObjectName("versionText");
    b->addWidget(version);
    b->addSpacing(4);
    auto* links = new FlowRow(8);
    auto* flow = links->flow();
    flow->addWidget(linkChip("paywall.privacy", [this] {
        if (core_.openUrl) core_.openUrl(datenschutzURL());
    }));
    flow->addWidget(linkChip("paywall.terms", [this] {
        if (core_.openUrl) core_.openUrl(nutzungsbedingungenURL());
    }));
    flow->addWidget(linkChip("settings.contact", [this] {
        // No mail handler: the support page instead.
        if (core_.openUrl && !core_.openUrl(kontaktURL())) core_.openUrl(supportURL());
    }));
    b->addWidget(links);
    auto* mail = new ThemedLabel(supportEmail(), caption(), role::softText);
    mail->setObjectName("supportEmail");
    // Lets the user copy the address by hand when no link can be opened.
    mail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    b->addWidget(mail);
    refreshers_.push_back([this, version] { version->setText(versionText()); });
}

void SettingsView::buildDelete(QVBoxLayout* column) {
    QVBoxLayout* b;
    deleteBlock_ = block(column, b);
    deleteBlock_->setObjectName("deleteCard");
    heading(b, "settings.deleteAccount");
    hint(b, "settings.deleteAccountDesc");
    auto* del = new DangerButton({});
    del->setObjectName("deleteAccount");
    connect(del, &QAbstractButton::clicked, this, [this] { askDeleteAccount(); });
    b->addWidget(del);
    refreshers_.push_back([this, del] {
        // Depends on being signed in and not on the kind of account, so guests see this section
        // too.
        deleteBlock_->setVisible(isAuthenticated_);
        del->setText(settings_.s("settings.deleteAccount"));
        // deleteBusy_ locks the button while the request runs; deleteAccount() tests the same flag
        // for calls that come another way.
        del->setDimmed(deleteBusy_);
        del->setEnabled(!deleteBusy_);
    });
}

void SettingsView::refresh() {
    // Runs the closures in the order in which they were added. They run after nearly every state
    // change, so each must give the same result when repeated. None may call label(), linkChip()
    // or anything else that adds a refresher, because growing the vector would break this loop.
    for (auto& r : refreshers_) r();
    update();
}

// ---------------------------------------------------------------- alerts

void SettingsView::showAlert(const QString& title, const QString& message,
                             std::vector<std::pair<QString, QMessageBox::ButtonRole>> buttons,
                             std::function<void(int)> chosen) {
    // There is one alert at a time: a box still open is dropped before the new one takes its
    // place.
    if (alert_) alert_->deleteLater();
    auto* box = new QMessageBox(this);
    box->setObjectName("alert");
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(title);
    box->setText(title);
    box->setTextFormat(Qt::PlainText);
    if (!message.isEmpty()) box->setInformativeText(message);
    // Keeps the box's buttons in the order of the request. The platform may arrange them
    // differently on screen, so this list is what turns a click back into the caller's index.
    std::vector<QAbstractButton*> made;
    for (const auto& [text, role] : buttons) made.push_back(box->addButton(text, role));
    // Unless told otherwise the box makes its first button in layout order
    // the default, which here is the destructive one: Return by habit would
    // wipe the progress or the account. Cancel takes Return then.
    const bool destructive = std::any_of(buttons.begin(), buttons.end(),
                                         [](const auto& b) { return b.second == QMessageBox::DestructiveRole; });
    for (size_t i = 0; destructive && i < buttons.size(); ++i)
        if (buttons[i].second == QMessageBox::RejectRole)
            if (auto* cancel = qobject_cast<QPushButton*>(made[i])) box->setDefaultButton(cancel);
    // chosen gets the position in the caller's list: for {cancel, reset} a click on reset reports
    // 1. The caller's order of buttons and the numbers tested in its callback must therefore be
    // changed together.
    connect(box, &QMessageBox::buttonClicked, this, [made, chosen = std::move(chosen)](QAbstractButton* b) {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == b && chosen) chosen(int(i));
    });
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    alert_ = box;
    // open() shows the box and returns straight away; the answer comes later through the
    // connection above. Code after a showAlert() call runs before the user has chosen.
    box->open();
}

void SettingsView::askReset() {
    showAlert(settings_.s("settings.resetConfirmTitle"), settings_.s("settings.resetConfirmBody"),
              {{settings_.s("common.cancel"), QMessageBox::RejectRole},
               {settings_.s("settings.resetProgress"), QMessageBox::DestructiveRole}},
              [this](int i) {
                  // Index 1 is the reset button of the list above; 0 is cancel and ends here.
                  if (i != 1 || !core_.resetProgress) return;
                  // Success shows in the game-state mirrors; a failure says so.
                  async::Future<void> f;
                  // The call can fail in two ways: by throwing before there is a future, or
                  // through the future's outcome. Both lead to the same notice.
                  try {
                      f = core_.resetProgress();
                  } catch (...) {
                      showNotice("settings.resetFailed");
                      return;
                  }
                  gui::onGui(this, f, [this](const async::Outcome<void>& o) {
                      if (!o.ok()) showNotice("settings.resetFailed");
                  });
              });
}

void SettingsView::askDeleteAccount() {
    showAlert(settings_.s("settings.deleteAccountConfirmTitle"), settings_.s("settings.deleteAccountConfirmBody"),
              {{settings_.s("settings.deleteAccountCancel"), QMessageBox::RejectRole},
               {settings_.s("settings.deleteAccountConfirm"), QMessageBox::DestructiveRole}},
              [this](int i) {
                  // Queued, so the deletion starts once the box has finished handling its click.
                  // deleteAccount() may fail at once and open the next alert, which replaces this
                  // box; called directly, that would happen inside the box's own signal.
                  if (i == 1) QMetaObject::invokeMethod(this, [this] { deleteAccount(); }, Qt::QueuedConnection);
              });
}

void SettingsView::askGuestSignOut() {
    showAlert(settings_.s("guest.signOut.title"), settings_.s("guest.signOut.bodyIos"),
              {{settings_.s("guest.settings.secureCta"), QMessageBox::AcceptRole},
               {settings_.s("guest.signOut.confirm"), QMessageBox::DestructiveRole},
               {settings_.s("common.cancel"), QMessageBox::RejectRole}},
              [this](int i) {
                  // Index 0 leads to securing the guest account, 1 to signing out, and 2, cancel,
                  // matches neither and does nothing.
                  if (i == 0 && cb_.onSecureGuest) cb_.onSecureGuest();
                  if (i == 1) QMetaObject::invokeMethod(this, [this] { signOut(); }, Qt::QueuedConnection);
              });
}

// ---------------------------------------------------------------- account

void SettingsView::loadAccount(std::function<void()> done) {
    // The load runs as a chain: profile, then identities, then the e-mail choice, with a refresh
    // after each answer so the page fills in step by step. Each branch ends in finish(), which
    // lets saveEmail() wait for the whole chain before closing its sheet. done may be empty.
    auto finish = [done] {
        if (done) done();
    };
    // Read before the account checks because the analytics switch works without an account.
    // Without a function to ask, consent counts as not given.
    analyticsOn_ = core_.analyticsConsent ? core_.analyticsConsent() : false;
    refresh();
    if (!(core_.hasAuthRepository && core_.hasAuthRepository()) || !core_.currentProfile) {
        finish();
        return;
    }
    gui::onGui(this, core_.currentProfile(),
               [this, finish](const async::Outcome<std::optional<SettingsCore::UserProfile>>& o) {
                   // A failed request is treated like an answer without a profile: the page shows
                   // as signed out.
                   const std::optional<SettingsCore::UserProfile> profile =
                       o.ok() ? o.value() : std::optional<SettingsCore::UserProfile>{};
                   isAuthenticated_ = profile.has_value();
                   isGuest_ = profile && profile->isAnonymous();
                   if (!isAuthenticated_) {
                       refresh();
                       return finish();
                   }
                   // Guests have no identities and no e-mail choice to show. Both are cleared so
                   // that nothing from an account loaded earlier stays behind, and the chain ends
                   // without asking the core for them.
                   if (isGuest_) {
                       identities_.clear();
                       emailOptIn_.reset();
                       rebuildIdentityRows();
                       refresh();
                       return finish();
                   }
                   // The profile alone decides which block is visible, so it is shown now and the
                   // rows follow when their answer arrives.
                   refresh();
                   auto afterIdentities = [this, finish] {
                       if (!core_.emailOptIn) return finish();
                       gui::onGui(this, core_.emailOptIn(), [this, finish](const async::Outcome<std::optional<bool>>& r) {
                           // The second test asks whether there is an answer at all, not whether
                           // it is yes: a stored false passes it and is taken over. A failure or
                           // an empty answer leaves the earlier value in place.
                           if (r.ok() && r.value()) emailOptIn_ = *r.value();
                           refresh();
                           finish();
                       });
                   };
                   if (!core_.linkedIdentities) {
                       identities_.clear();
                       rebuildIdentityRows();
                       refresh();
                       return afterIdentities();
                   }
                   gui::onGui(this, core_.linkedIdentities(),
                              [this, afterIdentities](
                                  const async::Outcome<std::vector<SettingsCore::LinkedIdentity>>& r) {
                                  // A failed request gives an empty list, so no rows of an earlier
                                  // load remain.
                                  identities_ = r.ok() ? r.value() : std::vector<SettingsCore::LinkedIdentity>{};
                                  rebuildIdentityRows();
                                  // The refresh is needed besides the rebuilt rows, since the
                                  // button for adding an e-mail address depends on the list.
                                  refresh();
                                  afterIdentities();
                              });
               });
}

void SettingsView::signOut() {
    if (signingOut_) return;
    // Tested before the flag is set; otherwise leaving here would keep both sign-out chips locked.
    if (!(core_.hasAuthRepository && core_.hasAuthRepository()) || !core_.signOut) return;
    signingOut_ = true;
    refresh();
    gui::onGui(this, core_.signOut(), [this](const async::Outcome<SettingsCore::Done>&) {
        // Whatever the outcome: a later load shows the account again if the core still holds it.
        isAuthenticated_ = false;
        isGuest_ = false;
        identities_.clear();
        // The rows are not reached by refresh(), so emptying the list has to be followed by a
        // rebuild.
        rebuildIdentityRows();
        signingOut_ = false;
        refresh();
    });
}

void SettingsView::deleteAccount() {
    if (deleteBusy_) return;
    // Set before the check for a repository because every way out from here clears it again:
    // failed() does so on errors and the success branch below does it itself.
    deleteBusy_ = true;
    refresh();
    // Shared by the missing repository and the refused request. The button is released before the
    // alert opens, so after closing it the user can try again.
    auto failed = [this] {
        deleteError_ = settings_.s("settings.deleteAccountError");
        deleteBusy_ = false;
        refresh();
        showAlert(*deleteError_, *deleteError_, {{settings_.s("common.close"), QMessageBox::RejectRole}},
                  [this](int) {
                      deleteError_.reset();
                      refresh();
                  });
    };
    if (!(core_.hasAuthRepository && core_.hasAuthRepository()) || !core_.deleteAccount) {
        failed();
        return;
    }
    gui::onGui(this, core_.deleteAccount(), [this, failed](const async::Outcome<SettingsCore::Done>& o) {
        // Success has two layers. o.ok() says that the call itself completed, and the value inside
        // must also hold Success; a call that completed with a refusal fails the second test.
        const bool ok = o.ok() && std::holds_alternative<palomir::trainer::domain::Success<std::monostate>>(o.value());
        if (!ok) return failed();
        isAuthenticated_ = false;
        isGuest_ = false;
        identities_.clear();
        rebuildIdentityRows();
        // The account fields are cleared and the page refreshed before the alert opens, so the
        // signed-out page is already behind it.
        deleteDone_ = true;
        deleteBusy_ = false;
        refresh();
        showAlert(settings_.s("settings.deleteAccountDone"), {}, {{settings_.s("common.close"), QMessageBox::RejectRole}},
                  [this](int) {
                      deleteDone_ = false;
                      refresh();
                  });
    });
}

void SettingsView::setEmailOptIn(bool next) {
    // The switch moves at once and the old value is kept for going back. With old = false and next
    // = true, an answer of false puts the switch back to off.
    const std::optional<bool> old = emailOptIn_;
    emailOptIn_ = next;
    refresh();
    if (!core_.setEmailOptIn) {
        emailOptIn_ = old;
        refresh();
        return;
    }
    gui::onGui(this, core_.setEmailOptIn(next), [this, old](const async::Outcome<bool>& o) {
        // A completed call holding false counts as a refusal, the same as a failed one. On success
        // nothing is left to do, since the new value is already showing.
        if (!(o.ok() && o.value())) {
            emailOptIn_ = old;
            refresh();
        }
    });
}

// ---------------------------------------------------------------- add e-mail sheet

void SettingsView::openAddEmail() {
    // A second click while the sheet exists does nothing. The sheet deletes itself after
    // finishing, and the test relies on sheet_ becoming empty then, as nothing here resets it.
    if (sheet_) return;
    auto* sheet = new AddEmailSheet(
        settings_, newEmail_, newPassword_, [this] { saveEmail(); },
        [this] {
            if (sheet_) sheet_->close();
        },
        this);
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet_ = sheet;
    sheet->open();
}

bool SettingsView::plausibleEmail(const QString& text) {
    // One "@" with something before it and a dotted domain after it, no
    // spaces: the server decides the rest.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // Zero or less covers both a missing "@" and one at the very start. The second search starts
    // behind the first hit and rejects any further "@".
    if (at <= 0 || text.indexOf(QLatin1Char('@'), at + 1) >= 0) return false;
    const QString domain = text.mid(at + 1);
    const qsizetype dot = domain.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == domain.size() - 1 || domain.startsWith(QLatin1Char('.'))) return false;
    for (QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    return true;
}

void SettingsView::saveEmail() {
    if (!sheet_ || emailBusy_) return;
    // Trimmed first, so spaces picked up at the ends when pasting do not make an address fail the
    // test.
    const QString email = newEmail_.trimmed();
    if (!plausibleEmail(email)) {
        sheet_->showError(settings_.s("settings.emailInvalid"));
        return;
    }
    QPointer<SettingsView> self(this);
    // The sheet closes after the reload has finished, so the new address is already in the list
    // when the page comes back into view. The view and the sheet are both tested again, as either
    // may be gone by then.
    auto reloadAndClose = [self] {
        if (!self) return;
        self->loadAccount([self] {
            if (self && self->sheet_) self->sheet_->close();
        });
    };
    if (!(core_.hasAuthRepository && core_.hasAuthRepository()) || !core_.addEmailIdentity) {
        reloadAndClose();
        return;
    }
    async::Future<SettingsCore::Done> f;
    try {
        f = core_.addEmailIdentity(email.toStdString(), newPassword_.toStdString());
    } catch (...) {
        // Nothing is marked busy yet at this point, so the message is all that is needed and the
        // sheet accepts another try.
        sheet_->showError(settings_.s("settings.addEmailFailed"));
        return;
    }
    // Set once there is a future to wait for. It stops a second save from sending the address
    // twice.
    emailBusy_ = true;
    sheet_->setBusy(true);
    gui::onGuiOrDrop(
        this, f,
        [self, reloadAndClose](const async::Outcome<SettingsCore::Done>& o) {
            self->emailBusy_ = false;
            // Tests the same two layers as the deletion: the call completed, and its result is
            // Success.
            const bool added = o.ok() && std::holds_alternative<palomir::trainer::domain::Success<std::monostate>>(o.value());
            // The sheet is released before the result is acted on, so it can be used again if the
            // address was refused.
            if (self->sheet_) self->sheet_->setBusy(false);
            if (added) {
                reloadAndClose();
                return;
            }
            // The sheet stays open with the address, so it can be corrected.
            if (self->sheet_) self->sheet_->showError(self->settings_.s("settings.addEmailFailed"));
            // The account is loaded again after a failure too, so the rows show what the core
            // reports now. No callback is passed, so the sheet stays open.
            self->loadAccount();
        },
        [] {});
}

}  // namespace brevanto::app
