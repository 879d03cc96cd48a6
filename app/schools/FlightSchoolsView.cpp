/*
 * Shows the directory as a list and as a map, narrowed by search text, country, kind, contact data
 * and nearness. A filter setter stores its value and calls recompute(), which queries the store,
 * goes back to the first page and refreshes the list, the hits line and the pins. Two signals feed
 * in from outside: the store's changed() leads to syncLoaded(), and the location provider's
 * changed() to locationChanged(). results_ holds raw pointers into the directory, which held_
 * keeps alive. The map works on the same results but draws pins just while it is the pane shown.
 */
#include "app/schools/FlightSchoolsView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QHideEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "app/design/Shapes.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/schools/FlightSchoolCard.h"
#include "app/design/CardColumn.h"
#include "app/schools/SchoolMapView.h"
#include "app/schools/SchoolWidgets.h"
#include "app/schools/SchoolsEnvironment.h"
#include "core/data/schools/SchoolText.h"

namespace brevanto::app {

namespace dt = palomir::trainer::data;

namespace {

QFont kerned(QFont f, qreal k) { return QVFont::tracked(f, k); }

QVText* eyebrow(const QString& text, QWidget* parent) {
    auto* t = new QVText(text, kerned(QVFont::mono(11, QFont::DemiBold), 3.85), role::softText, parent);
    t->setUppercase(true);
    return t;
}

// A rounded panel in panel2 with a 1-pt line border behind its children.
class Panel : public QWidget {
public:
    Panel(qreal radius, QWidget* parent = nullptr) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        const QPainterPath s = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_);
        p.fillPath(s, Color(t.panel2));
        p.setPen(QPen(Color(t.line), 1));
        p.drawPath(s);
    }

private:
    qreal radius_;
};

// The platform's progress indicator: a turning arc, only while shown.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(28, 28);
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // 24 steps of 15 degrees make a full turn; at 50 ms a step that takes 1.2 seconds.
            step_ = (step_ + 1) % 24;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Color(palomirTheme(this).tokens.accentText), 3, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, and negative angles run clockwise. Step 6
        // starts the arc at -90 degrees, and its length stays at three quarters of a circle.
        p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -step_ * 15 * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int step_ = 0;
};

// The search text in the theme's text colour, its placeholder in softText.
class SearchField : public QLineEdit {
public:
    explicit SearchField(QWidget* parent) : QLineEdit(parent) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        const auto& t = palomirTheme(this).tokens;
        const QColor text = Color(t.text), soft = Color(t.softText);
        // Compared first because setPalette() asks for a repaint; setting it on every paint would
        // never come to rest. The base colour is made transparent along with it so that the panel
        // behind the field shows through.
        if (palette().color(QPalette::Text) != text || palette().color(QPalette::PlaceholderText) != soft) {
            QPalette pal = palette();
            pal.setColor(QPalette::Text, text);
            pal.setColor(QPalette::PlaceholderText, soft);
            pal.setColor(QPalette::Base, Qt::transparent);
            setPalette(pal);
        }
        QLineEdit::paintEvent(e);
    }
};

QScrollArea* chipScroller(QWidget* content, QWidget* parent) {
    auto* s = new ChipRow(content, parent);
    s->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    makeScrollTransparent(s);
    s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Chips come later (the countries with the directory): size the row for one.
    s->setFixedHeight(SchoolFilterChip("A", QString("1"), std::string("at")).sizeHint().height() + 2);
    return s;
}

}  // namespace

// Moves the country of the given region to the front and keeps the order of the rest: AT, CH, DE
// with region DE becomes DE, AT, CH. A region that is not in the list changes nothing, so no chip
// appears for a country without schools.
std::vector<dt::FlightSchoolCountry> FlightSchoolsView::landChips(const std::vector<dt::FlightSchoolCountry>& countries,
                                                                  std::optional<std::string> region) {
    if (!region) return countries;
    auto it = std::find_if(countries.begin(), countries.end(), [&](const auto& c) { return c.code == *region; });
    if (it == countries.end()) return countries;
    std::vector<dt::FlightSchoolCountry> out{*it};
    for (const auto& c : countries)
        if (c.code != *region) out.push_back(c);
    return out;
}

FlightSchoolsView::FlightSchoolsView(std::function<void()> onBack, std::function<void(const FlightSchool&)> onOpenDetail,
                                     std::unique_ptr<LocationSource> locationSource, QWidget* parent)
    : QWidget(parent),
      onBack_(std::move(onBack)),
      onOpenDetail_(std::move(onOpenDetail)),
      store_(FlightSchoolStore::shared()),
      location_(std::make_unique<LocationProvider>(std::move(locationSource))) {
    setObjectName("FlightSchoolsView");
    sky_ = new ParallaxDrifter(this);
    sky_->setBackgroundMotion(backgroundMotionFromText(SchoolsEnvironment::backgroundMotion()));
    // The backdrop stays below the content and outside the layouts; resizeEvent() gives it its
    // size.
    sky_->lower();

    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Header.
    auto* header = new QWidget(column);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 0, 8 + 48, 0);
    back_ = new SchoolSymbolButton("chevron.left", 17, role::text, header);
    back_->setObjectName("back");
    back_->setAccessibleName(schoolsText("common.back"));
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (onBack_) onBack_();
    });
    hl->addWidget(back_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QVText(schoolsText("schools.navCta"), kerned(QVFont::display(22), 0.4), role::text, header);
    title->setObjectName("title");
    titles->addWidget(title);
    titles->addWidget(eyebrow(schoolsText("schools.eyebrow"), header));
    hl->addLayout(titles);
    hl->addStretch(1);
    switch_ = new SchoolSymbolButton("map", 17, role::accentText, header);
    switch_->setObjectName("mapSwitch");
    switch_->setAccessibleName(schoolsText("schools.viewMap"));
    connect(switch_, &QAbstractButton::clicked, this, &FlightSchoolsView::toggleMap);
    hl->addWidget(switch_);
    col->addWidget(header);

    // Everything that needs the loaded directory.
    loaded_ = new QWidget(column);
    auto* ll = new QVBoxLayout(loaded_);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    auto* filters = new QWidget(loaded_);
    auto* fl = new QVBoxLayout(filters);
    fl->setContentsMargins(16, 10, 16, 0);
    fl->setSpacing(10);

    auto* field = new Panel(12, filters);
    auto* sl = new QHBoxLayout(field);
    sl->setContentsMargins(12, 2, 2, 2);
    sl->setSpacing(10);
    sl->addWidget(new SchoolGlyph("magnifyingglass", 14, role::softText, field));
    search_ = new SearchField(field);
    search_->setObjectName("search");
    search_->setFrame(false);
    search_->setPlaceholderText(schoolsText("schools.searchPlaceholder"));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    search_->setMinimumHeight(40);
    sl->addWidget(search_, 1);
    clear_ = new SchoolSymbolButton("xmark.circle.fill", 15, role::softText, field);
    clear_->setObjectName("clear");
    clear_->setAccessibleName(schoolsText("common.close"));
    clear_->hide();
    sl->addWidget(clear_);
    // Runs for every change of the text, typed or set by code, which is why the clear button below
    // blocks the signal.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        clear_->setVisible(!t.isEmpty());
        scheduleSearch(t);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // Stopped first, or a search still waiting would fire after the field was cleared and
        // bring the old text back.
        searchTimer_.stop();
        // Noted before the query is emptied: if no search had been applied yet, the results are
        // already right and the list keeps its place.
        const bool changed = !debouncedQuery_.empty();
        debouncedQuery_.clear();
        {
            // With the signal blocked, the textChanged handler does not run, so the clear button
            // has to be hidden by hand afterwards.
            QSignalBlocker b(search_);
            search_->clear();
        }
        clear_->hide();
        if (changed) recompute();
    });
    fl->addWidget(field);

    auto* countries = new QWidget;
    countryRow_ = new QHBoxLayout(countries);
    countryRow_->setContentsMargins(1, 0, 1, 0);
    countryRow_->setSpacing(8);
    auto* countryScroll = chipScroller(countries, filters);
    countryScroll->setObjectName("countryRow");
    fl->addWidget(countryScroll);

    auto* kinds = new QWidget;
    auto* kl = new QHBoxLayout(kinds);
    kl->setContentsMargins(1, 0, 1, 0);
    kl->setSpacing(8);
    // Makes a chip and files it in chips_ under its id. refreshChips() decides by this id what the
    // chip stands for, so a new chip needs a branch there as well.
    auto addChip = [&](const std::string& id, const QString& label, std::optional<std::string> icon,
                       std::function<void()> action) {
        auto* c = new SchoolFilterChip(label, std::nullopt, std::move(icon), kinds);
        c->setObjectName(QString::fromStdString("chip." + id));
        connect(c, &QAbstractButton::clicked, this, action);
        kl->addWidget(c);
        chips_.emplace_back(id, c);
    };
    // The id ends in a dot to keep it apart from the kinds. "ATO" and "DTO" must equal the values
    // of kind_, because refreshChips() compares them directly.
    addChip("kind.", schoolsText("schools.typeAll"), std::nullopt, [this] { setKind(""); });
    // A second click on the active kind takes the filter off again.
    addChip("ATO", schoolsText("schools.typeAto"), std::nullopt, [this] { setKind(kind_ == "ATO" ? "" : "ATO"); });
    addChip("DTO", schoolsText("schools.typeDto"), std::nullopt, [this] { setKind(kind_ == "DTO" ? "" : "DTO"); });
    addChip("nearMe", schoolsText("schools.nearMe"), std::string("location"), [this] {
        if (nearMe_) {
            setNearMe(false);
        } else {
            // Requested before the switch, so that the icon and the note refreshed by setNearMe()
            // already reflect the provider's state after the request. Turning the filter off asks
            // for nothing.
            location_->requestOnce();
            setNearMe(true);
        }
    });
    addChip("contact", schoolsText("schools.onlyContact"), std::string("at"), [this] { setOnlyContact(!onlyContact_); });
    kl->addStretch(1);
    fl->addWidget(chipScroller(kinds, filters));
    ll->addWidget(filters);

    // Hits line.
    auto* hitsBox = new QWidget(loaded_);
    auto* hb = new QVBoxLayout(hitsBox);
    hb->setContentsMargins(16, 12, 16, 0);
    hb->setSpacing(6);
    hits_ = eyebrow(QString(), hitsBox);
    hits_->setObjectName("hits");
    hb->addWidget(hits_);
    note_ = new QWidget(hitsBox);
    auto* nl = new QHBoxLayout(note_);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(8);
    noteGlyph_ = new SchoolGlyph("location", 11, role::accentText, note_);
    nl->addWidget(noteGlyph_);
    noteText_ = new QVWrapText(QString(), QVTextStyle::caption(), role::softText, note_);
    nl->addWidget(noteText_, 1);
    note_->hide();
    hb->addWidget(note_);
    ll->addWidget(hitsBox);

    // Panes.
    panes_ = new QStackedWidget(loaded_);
    listScroll_ = new QScrollArea(panes_);
    listScroll_->setObjectName("list");
    listScroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows
    listScroll_->setWidgetResizable(true);
    listScroll_->setFrameShape(QFrame::NoFrame);
    listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll_->viewport()->setAutoFillBackground(false);
    auto* listBody = new QWidget;
    listBody->setAutoFillBackground(false);
    // Cards 10 apart and 16 in from the column; their shadow room fills the rest.
    const QMargins shadow = PalomirCardModifier::shadowMargins();
    // The spacing may be negative. With 8 of shadow room above and 14 below it is 10 - 22 = -12:
    // neighbouring card widgets overlap by 12, and their visible shapes end up 14 - 12 + 8 = 10
    // apart.
    list_ = new CardColumn(listBody, 10 - shadow.top() - shadow.bottom());
    list_->setContentsMargins(16 - shadow.left(), 10 - shadow.top(), 16 - shadow.right(), 24);

    auto* emptyInner = new QWidget;
    auto* el = new QVBoxLayout(emptyInner);
    el->setContentsMargins(24, 24, 24, 24);
    el->setSpacing(8);
    auto* emptyTitle = new QVWrapText(schoolsText("schools.emptyTitle"), QVTextStyle::subheadline(QFont::DemiBold),
                                      role::text, Qt::AlignHCenter, emptyInner);
    auto* emptyHint = new QVWrapText(schoolsText("schools.emptyHint"), QVTextStyle::caption(), role::softText,
                                     Qt::AlignHCenter, emptyInner);
    el->addWidget(emptyTitle);
    el->addWidget(emptyHint);
    emptyCard_ = palomirCard(emptyInner, 18, false);
    emptyCard_->setObjectName("emptyCard");
    // The empty card, the "more" button and the footer stay in the column for good, in this order.
    // Result cards are inserted ahead of them, so nothing else may be placed in front of the empty
    // card.
    list_->addWidget(emptyCard_);

    moreWrap_ = new QWidget;
    auto* ml = new QHBoxLayout(moreWrap_);
    ml->setContentsMargins(0, 6 + shadow.bottom(), 0, 0);
    more_ = new QVOutlinePillButton(QString(), moreWrap_);
    more_->setObjectName("more");
    connect(more_, &QAbstractButton::clicked, this, &FlightSchoolsView::showMoreResults);
    ml->addStretch(1);
    ml->addWidget(more_);
    ml->addStretch(1);
    list_->addWidget(moreWrap_);

    auto* footerWrap = new QWidget;
    auto* fwl = new QVBoxLayout(footerWrap);
    // 16 above the footer, counted from the card shape.
    fwl->setContentsMargins(shadow.left(), 16 - 10 + shadow.bottom(), shadow.right(), 0);
    auto* footer = new Panel(12, footerWrap);
    fwl->addWidget(footer);
    footer->setObjectName("footer");
    auto* fo = new QVBoxLayout(footer);
    fo->setContentsMargins(14, 14, 14, 14);
    fo->setSpacing(8);
    sourceNote_ = new QVWrapText(QString(), QVTextStyle::caption2(), role::softText, footer);
    sourceNote_->setObjectName("sourceNote");
    fo->addWidget(sourceNote_);
    fo->addWidget(new QVWrapText(schoolsText("schools.disclaimer"), QVTextStyle::caption2(), role::softText, footer));
    list_->addWidget(footerWrap);
    listScroll_->setWidget(listBody);
    makeScrollTransparent(listScroll_);
    panes_->addWidget(listScroll_);

    auto* mapBox = new QWidget(panes_);
    auto* mb = new QVBoxLayout(mapBox);
    mb->setContentsMargins(16, 10, 16, 16);
    map_ = new SchoolMapView(mapBox);
    map_->setObjectName("map");
    map_->onOpen = [this](const FlightSchool& s) {
        if (onOpenDetail_) onOpenDetail_(s);
    };
    // Panning or zooming changes which schools are in view, so the pins are chosen again for the
    // new region.
    map_->onRegionChanged = [this](const MapRegion& r) {
        visibleRegion_ = r;
        refreshPins();
    };
    mb->addWidget(map_);
    panes_->addWidget(mapBox);
    ll->addWidget(panes_, 1);
    col->addWidget(loaded_, 1);

    // Loading and failure.
    loadingPane_ = new QWidget(column);
    auto* lp = new QVBoxLayout(loadingPane_);
    lp->setSpacing(14);
    lp->addStretch(1);
    spinner_ = new Spinner(loadingPane_);
    lp->addWidget(spinner_, 0, Qt::AlignHCenter);
    failure_ = new QWidget(loadingPane_);
    auto* fw = new QVBoxLayout(failure_);
    fw->setSpacing(14);
    fw->addWidget(new SchoolGlyph("exclamationmark.triangle", 30, role::softText, failure_), 0, Qt::AlignHCenter);
    fw->addWidget(new QVText(schoolsText("schools.emptyTitle"), QVTextStyle::subheadline(), role::softText, failure_), 0,
                  Qt::AlignHCenter);
    lp->addWidget(failure_, 0, Qt::AlignHCenter);
    lp->addStretch(1);
    col->addWidget(loadingPane_, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(padWideColumn(column));

    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(kDebounceMs);
    connect(&searchTimer_, &QTimer::timeout, this, [this] {
        const std::string next = pendingSearch_.toStdString();
        // Typing a letter and deleting it within the wait ends at the query already applied.
        // Skipping it keeps the scroll position and the cards loaded so far.
        if (next == debouncedQuery_) return;
        debouncedQuery_ = next;
        recompute();
    });
    connect(&store_, &FlightSchoolStore::changed, this, &FlightSchoolsView::syncLoaded);
    connect(location_.get(), &LocationProvider::changed, this, &FlightSchoolsView::locationChanged);
    // The starting value for locationChanged(): a position the provider already has is not taken
    // for a new one at its first signal.
    lastCoordinate_ = location_->coordinate();
    // Comes last because it touches widgets from all parts above. If another screen has loaded the
    // directory already, the list is filled right here; if not, the two calls below give the chips
    // and the hits line their first state.
    syncLoaded();
    refreshChips();
    refreshHits();
}

FlightSchoolsView::~FlightSchoolsView() = default;

QAbstractButton* FlightSchoolsView::backButton() const { return back_; }
QAbstractButton* FlightSchoolsView::clearButton() const { return clear_; }

// Gives null for an unknown id, which includes the country chips as long as the directory has not
// been loaded.
SchoolFilterChip* FlightSchoolsView::chip(const std::string& id) const {
    for (const auto& [k, c] : chips_)
        if (k == id) return c;
    return nullptr;
}

std::vector<std::string> FlightSchoolsView::countryChipCodes() const {
    std::vector<std::string> out;
    for (const auto& [k, c] : chips_)
        if (k.rfind("country.", 0) == 0) out.push_back(k.substr(8));
    return out;
}

// Asks for the widget's own hidden flag, so the answer is right even before the page itself is on
// screen.
bool FlightSchoolsView::loadingPaneShown() const { return !loadingPane_->isHidden(); }

int FlightSchoolsView::shownCards() const { return int(cards_.size()); }

void FlightSchoolsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    sky_->setGeometry(rect());
}

// Each appearance loads if needed and shows fresh results, back at 30.
void FlightSchoolsView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A spontaneous event comes from the window system, for instance when a minimised window
    // returns. The page was not opened anew then, so its list and scroll position are kept.
    if (e->spontaneous()) return;
    if (store_.isLoaded()) recompute();
    else store_.loadIfNeeded();
}

void FlightSchoolsView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous()) searchTimer_.stop();
}

// Also reached when another screen's load finishes: this one then shows the
// results instead of staying at "0 results".
void FlightSchoolsView::syncLoaded() {
    const bool loaded = store_.isLoaded();
    loaded_->setVisible(loaded);
    loadingPane_->setVisible(!loaded);
    // While nothing is loaded, a failed load swaps the spinner for the failure message; a new
    // attempt clears the flag and brings the spinner back.
    spinner_->setVisible(!loaded && !store_.didFail());
    failure_->setVisible(!loaded && store_.didFail());
    // Runs once in the life of the view. Later signals with the directory still loaded would
    // otherwise rebuild the chips and throw the reader back to the top of the list.
    if (loaded && !lastLoaded_) {
        lastLoaded_ = true;
        rebuildCountryChips();
        // The made-up built-in set must not claim the registers as its source.
        sourceNote_->setText(fillPlaceholder(schoolsText(store_.db().sample ? "schools.sampleNote" : "schools.sourceNote"), "date",
                                             QString::fromStdString(store_.db().generated)));
        if (auto* c = chip("contact"))
            c->setLabel(fillPlaceholder(schoolsText("schools.onlyContact"), "n", QString::number(store_.db().withContact)));
        recompute();
    }
}

void FlightSchoolsView::rebuildCountryChips() {
    // Deletes a chip and its entry together, so that chips_ never keeps a pointer to a deleted
    // chip. The loop after it clears what is left in the row, such as the stretch from an earlier
    // build.
    for (auto it = chips_.begin(); it != chips_.end();) {
        if (it->first.rfind("country.", 0) == 0) {
            delete it->second;
            it = chips_.erase(it);
        } else {
            ++it;
        }
    }
    while (QLayoutItem* i = countryRow_->takeAt(0)) delete i;
    auto* parent = countryRow_->parentWidget();
    auto add = [&](const std::string& code, const QString& label, std::optional<QString> detail) {
        auto* c = new SchoolFilterChip(label, std::move(detail), std::nullopt, parent);
        c->setObjectName(QString::fromStdString("chip.country." + code));
        // The code is captured by value, since the parameter is gone when the chip is clicked.
        // Clicking the selected country again returns to all countries.
        connect(c, &QAbstractButton::clicked, this, [this, code] {
            if (code.empty()) setCountry("");
            else setCountry(country_ == code ? "" : code);
        });
        countryRow_->addWidget(c);
        chips_.emplace_back("country." + code, c);
    };
    // The chip for all countries has an empty code and so the id "country."; an empty country_
    // selects it in refreshChips().
    add("", schoolsText("schools.allCountries"), std::nullopt);
    const std::string lang = SchoolsEnvironment::lang();
    for (const auto& c : landChips(store_.db().countries, SchoolsEnvironment::deviceRegion()))
        add(c.code,
            QString::fromStdString(dt::qvcountry::flag(c.code) + " " + dt::qvcountry::name(c.code, lang)),
            QString::number(c.n));
    countryRow_->addStretch(1);
    // The chips are new and have not yet been told which country is selected.
    refreshChips();
}

// A burst of keystrokes gives one update 150 ms after the last; an emptied
// field applies at once.
void FlightSchoolsView::scheduleSearch(const QString& text) {
    // Each keystroke cancels the wait of the one before, so the timer runs out after a pause in
    // typing.
    searchTimer_.stop();
    // a is the first character kept and b the end after the last one. For " ab " they stop at 1
    // and 3, and mid(1, 2) gives "ab". For blanks alone a runs up to b and the text counts as
    // empty.
    int a = 0, b = int(text.size());
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    const QString t = text.mid(a, b - a);
    if (t.isEmpty()) {
        if (!debouncedQuery_.empty()) {
            debouncedQuery_.clear();
            recompute();
        }
        return;
    }
    pendingSearch_ = t;
    searchTimer_.start();
}

// Used for both the query and the cards. Without "near me" it gives nothing even when a position
// is known, so the list gets neither an origin to query by nor distances.
std::optional<Coordinate> FlightSchoolsView::origin() const {
    return nearMe_ ? location_->coordinate() : std::nullopt;
}

// Every filter change ends up here. The order matters: the list is built from results_ and limit_,
// and the hits line and the pins read results_ too.
void FlightSchoolsView::recompute() {
    ++recomputes_;
    // results_ consists of raw pointers into the directory. Sharing its ownership keeps them valid
    // even if the store lets go of it.
    held_ = store_.directory();
    results_ = store_.query(debouncedQuery_, country_, kind_, onlyContact_, origin());
    limit_ = kPage;
    rebuildList();
    refreshHits();
    refreshPins();
}

void FlightSchoolsView::rebuildList() {
    // Deleted later, not now, because the click handler of one of these cards may still be
    // running. That is also why the cards are taken out of the column by hand: they still exist
    // for a while.
    for (QWidget* w : cards_) w->deleteLater();
    for (QWidget* w : cards_) list_->removeWidget(w);
    cards_.clear();
    appendCards(0, std::min<int>(limit_, int(results_.size())));
    emptyCard_->setVisible(results_.empty());
    listScroll_->verticalScrollBar()->setValue(0);
}

// Adds cards for the results from `from` up to but not including `to`, then updates the "more"
// button. limit_ must already have its new value, since the number left is counted from it.
void FlightSchoolsView::appendCards(int from, int to) {
    const std::optional<Coordinate> o = origin();
    for (int i = from; i < to; ++i) {
        const FlightSchool* s = results_[std::size_t(i)];
        auto* card = new FlightSchoolCardButton(*s, o);
        const std::string id = s->id;
        // The pointer stays usable because held_ keeps the directory it points into.
        connect(card, &QAbstractButton::clicked, this, [this, s] {
            if (onOpenDetail_) onOpenDetail_(*s);
        });
        // The result's index is also its place in the column, as the cards stand ahead of the
        // fixed widgets.
        list_->insertWidget(i, card);
        cards_.push_back(card);
    }
    // Negative when the results do not fill the page: 12 results at a limit of 30 give -18 and
    // hide the button. With 75 results 45 are left, and the button names that number or kMore,
    // whichever is smaller.
    const int rest = int(results_.size()) - limit_;
    moreWrap_->setVisible(rest > 0);
    if (rest > 0) more_->setText(fillPlaceholder(schoolsText("schools.more"), "n", QString::number(std::min(kMore, rest))));
}

void FlightSchoolsView::showMoreResults() {
    // Continues after the cards already there, so these and the scroll position stay untouched.
    const int from = int(cards_.size());
    limit_ += kMore;
    appendCards(from, std::min<int>(limit_, int(results_.size())));
}

// Asks whether the note would show within this page, so the answer does not depend on the page
// being on screen.
QString FlightSchoolsView::noteText() const { return note_->isVisibleTo(this) ? noteText_->text() : QString(); }

QString FlightSchoolsView::hitsText() const {
    // One hit has a wording of its own; zero uses the general text with its number.
    if (results_.size() == 1) return schoolsText("schools.hitsOne");
    return fillPlaceholder(schoolsText("schools.hits"), "n", QString::number(results_.size()));
}

std::optional<std::string> FlightSchoolsView::noteSymbol() const {
    if (!nearMe_) return std::nullopt;
    // A refusal comes first and shows even if a position is still known. After that a known
    // position means there is nothing to tell, and the note goes away.
    if (location_->isDenied()) return std::string("location.slash");
    if (!location_->coordinate()) return std::string(location_->failed() ? "location.slash" : "location");
    return std::nullopt;
}

void FlightSchoolsView::refreshHits() {
    hits_->setText(hitsText());
    const auto sym = noteSymbol();
    note_->setVisible(sym.has_value());
    if (sym) {
        noteGlyph_->setSymbol(*sym);
        // Refused, asked and not found, or being asked.
        const char* key = location_->isDenied() ? "schools.locationDenied"
                          : location_->failed() ? "schools.locationUnavailable"
                                                : "schools.locationHint";
        noteText_->setText(schoolsText(key));
    }
}

// Brings all chips in line with the filter state. The setters call it themselves, as recompute()
// does not.
void FlightSchoolsView::refreshChips() {
    for (const auto& [id, c] : chips_) {
        if (id.rfind("country.", 0) == 0) c->setSelected(country_ == id.substr(8));
        else if (id == "kind.") c->setSelected(kind_.empty());
        else if (id == "ATO" || id == "DTO") c->setSelected(kind_ == id);
        else if (id == "nearMe") {
            c->setSelected(nearMe_);
            // The icon changes while a position is being looked up, whether or not the filter is
            // on.
            c->setIcon(std::string(location_->isResolving() ? "location.circle" : "location"));
        } else if (id == "contact") c->setSelected(onlyContact_);
    }
}

void FlightSchoolsView::refreshPins() {
    // Nothing is spent on pins while the list is shown; toggleMap() catches up through focusMap().
    if (!showMap_) return;
    map_->setPins(dt::mapPins(results_, visibleRegion_));
    // The user's position depends on the permission and not on the "near me" filter, so it can
    // show on the map with the filter off.
    map_->setUserPosition(location_->isAuthorized() ? location_->coordinate() : std::nullopt);
}

// The map answers with the region it drew (onRegionChanged), which takes
// over from the requested one and sets the pins.
void FlightSchoolsView::focusMap() {
    // Works from results_, so callers that changed a filter must run recompute() first.
    visibleRegion_ = dt::focusRegion(results_, nearMe_, location_->coordinate());
    map_->setRegion(visibleRegion_);
    visibleRegion_ = map_->visibleRegion();
    refreshPins();
}

void FlightSchoolsView::toggleMap() {
    showMap_ = !showMap_;
    panes_->setCurrentIndex(showMap_ ? 1 : 0);
    // The new pane fades in over 0.2 s (ease in and out); the effect goes
    // away afterwards so the map paints directly again.
    if (isVisible()) {
        // The pane stack owns the effect and the effect owns the animation, so removing or
        // replacing the effect cleans up both.
        auto* fade = new QGraphicsOpacityEffect(panes_);
        panes_->setGraphicsEffect(fade);
        auto* anim = new QPropertyAnimation(fade, "opacity", fade);
        anim->setDuration(200);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        // The page may be gone when the delayed call runs. A quick second toggle also puts a new
        // effect in place; the comparison below then keeps the first fade's call from removing it.
        QPointer<QStackedWidget> panes(panes_);
        // Removing the effect deletes the animation too: not from its own signal.
        connect(anim, &QPropertyAnimation::finished, this, [panes, fade] {
            QTimer::singleShot(0, panes, [panes, fade] {
                if (panes && panes->graphicsEffect() == fade) panes->setGraphicsEffect(nullptr);
            });
        }, Qt::QueuedConnection);
        anim->start();
    }
    // The button shows where the next click leads, not the pane in view.
    switch_->setSymbol(showMap_ ? "list.bullet" : "map");
    switch_->setAccessibleName(schoolsText(showMap_ ? "schools.viewList" : "schools.viewMap"));
    // Comes after showMap_ has changed, since refreshPins() returns at once while that flag is
    // off.
    if (showMap_) focusMap();
}

void FlightSchoolsView::setCountry(const std::string& c) {
    if (c == country_) {
        refreshChips();
        return;
    }
    country_ = c;
    refreshChips();
    recompute();
    // A new country moves the map to its schools. setKind() and setOnlyContact() leave the region
    // alone, so there the pins change within the view the user chose.
    if (showMap_) focusMap();
}

void FlightSchoolsView::setKind(const std::string& k) {
    if (k == kind_) return;
    kind_ = k;
    refreshChips();
    recompute();
}

void FlightSchoolsView::setOnlyContact(bool on) {
    if (on == onlyContact_) return;
    onlyContact_ = on;
    refreshChips();
    recompute();
}

void FlightSchoolsView::setNearMe(bool on) {
    if (on == nearMe_) return;
    nearMe_ = on;
    refreshChips();
    // Done before the map is focused, because the region is worked out from the new results.
    recompute();
    if (showMap_) focusMap();
}

// The whole coordinate is watched (a fix that moves only east counts too).
void FlightSchoolsView::locationChanged() {
    // Needed even when the position is the same: the look-up may have started or ended, which
    // changes the icon on the chip.
    refreshChips();
    const auto now = location_->coordinate();
    // Both sides are optional, so getting a first position or losing the last one counts as a
    // change too.
    if (now != lastCoordinate_) {
        lastCoordinate_ = now;
        // Without a directory there is nothing to query. The new position is remembered all the
        // same, and the first recompute() after loading uses it if "near me" is on.
        if (store_.isLoaded()) {
            recompute();
            if (showMap_) focusMap();
            // recompute() has refreshed the hits line and the pins already.
            return;
        }
    }
    // Reached when just the state changed, for instance after a refusal or a failed look-up: the
    // note has to change although the results do not.
    refreshHits();
    refreshPins();
}

}  // namespace brevanto::app
