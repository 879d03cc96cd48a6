/*
 * Lays out the page of one school once, in the constructor, from the page's own copy of the
 * record; nothing is rebuilt afterwards. The static functions turn the record into links and
 * address text, and the constructor places the results and leaves out what the record does not
 * have. Small widgets ahead of it paint panels, pills and selectable text, reading the theme
 * colours at paint time, so a repaint is enough to pick up another theme. A click on a pill hands
 * its URL to SchoolsEnvironment, and the back button runs the callback given by the owner.
 */
#include "app/schools/FlightSchoolDetailView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "app/design/Shapes.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/schools/FlowRow.h"
#include "app/design/CardColumn.h"
#include "app/schools/SchoolMapView.h"
#include "app/schools/SchoolSymbols.h"
#include "app/schools/SchoolWidgets.h"
#include "app/schools/SchoolsEnvironment.h"
#include "core/data/schools/QVSchoolLink.h"
#include "core/data/schools/SchoolText.h"

namespace brevanto::app {

namespace dt = palomir::trainer::data;

namespace {
// The close span a street map would open at; the outline map widens it.
constexpr double kMiniMapSpan = 0.08;

QFont kerned(QFont f, qreal k) { return QVFont::tracked(f, k); }

// A link that is absent, or that QUrl rejects under strict parsing, gives nullopt. Callers then
// leave the action out, so no pill is built around a broken URL.
std::optional<QUrl> asUrl(const std::optional<std::string>& link) {
    if (!link) return std::nullopt;
    QUrl u(QString::fromStdString(*link), QUrl::StrictMode);
    if (!u.isValid()) return std::nullopt;
    return u;
}

// A rounded background box for whatever layout is put into it; it paints itself and the children
// draw on top.
class Panel : public QWidget {
public:
    explicit Panel(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        // The outline is inset by half the pen width. A stroke 1 wide is centred on its path, so a
        // path at 0.5 covers 0 to 1, while a path at 0 would lose its outer half at the widget's
        // edge.
        const QPainterPath s = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(s, Color(t.panel2));
        p.setPen(QPen(Color(t.line), 1));
        p.drawPath(s);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Color(palomirTheme(this).tokens.line));
    }
};

// Plain text the student can select and copy, in a theme colour.
class SelectableText : public QLabel {
public:
    SelectableText(const QString& text, const QFont& font, bool wrap, QWidget* parent) : QLabel(parent) {
        // Set before the text: the strings come from the record, and QLabel would otherwise look
        // for markup in them and could render something like "<b>" as formatting instead of
        // showing it.
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(font);
        setWordWrap(wrap);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setCursor(Qt::IBeamCursor);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        const QColor c = Color(palomirTheme(this).tokens.text);
        // Setting a palette asks for another repaint, so it is done just when the colour differs.
        // Without the comparison every paint would cause the next one.
        if (palette().color(QPalette::WindowText) != c) {
            QPalette pal = palette();
            pal.setColor(QPalette::WindowText, c);
            pal.setColor(QPalette::Text, c);
            setPalette(pal);
        }
        QLabel::paintEvent(e);
    }
};

// A capsule button with an icon and a label. Its size is fixed to the size hint, so the row that
// holds the pills wraps them and does not stretch them.
class ActionPill : public QVButton {
public:
    ActionPill(QString label, std::string icon, bool primary, QWidget* parent)
        : QVButton(parent), label_(std::move(label)), icon_(std::move(icon)), primary_(primary) {
        // The label is painted by hand, so a screen reader would find no text on the button
        // without this. pillLabels() reads the same name back.
        setAccessibleName(label_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString label() const { return label_; }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // Must match the offsets in paintLabel: 16 of room on both sides, a 12 wide icon and a gap
        // of 7. A label 60 wide gives 32 + 12 + 7 + 60 = 111; it is drawn from 35 to 95 and leaves
        // 16 on the right. The height leaves 11 above and below the line of text.
        return QSize(int(std::ceil(32 + 12 + 7 + fm.horizontalAdvance(label_))), int(std::ceil(fm.height() + 22)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Hides QWidget::font() inside this class, so that sizeHint() measures with the font
    // paintLabel() draws with. If the two differed, long labels would run out of the capsule.
    QFont font() const {
        QFont f = QVTextStyle::subheadline(QFont::DemiBold);
        return f;
    }
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath s = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        // The primary pill uses the accent for fill and outline alike, so its border does not
        // show; the others get a card-coloured fill with a visible line.
        p.fillPath(s, Color(primary_ ? t.accent : t.cardBg));
        p.setPen(QPen(Color(primary_ ? t.accent : t.lineHi), 1));
        p.drawPath(s);
        const QColor ink = Color(primary_ ? t.onAccent : t.text);
        const qreal cy = rect.center().y();
        schools::paintSymbol(p, icon_, QRectF(rect.left() + 16, cy - 6, 12, 12), ink, 1.8);
        p.setFont(font());
        p.setPen(ink);
        const QFontMetricsF fm(font());
        // The point given to drawText is the baseline, not the top of the text. With an ascent of
        // 12 and a descent of 4 the baseline lies 4 below the middle, and the text spans 8 above
        // to 8 below it.
        p.drawText(QPointF(rect.left() + 16 + 12 + 7, cy + (fm.ascent() - fm.descent()) / 2), label_);
    }

private:
    QString label_;
    std::string icon_;
    bool primary_;
};

// Puts a symbol in front of a value widget. The row becomes the value's parent, which is why
// callers may create the value without one.
QWidget* glyphRow(const std::string& symbol, QWidget* value, QWidget* parent, qreal glyph = 12) {
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    auto* g = new SchoolGlyph(symbol, glyph, role::softText, row);
    auto* gw = new QWidget(row);
    auto* gl = new QVBoxLayout(gw);
    // Two units of top margin bring the symbol down towards the first line of text, and the
    // stretch below keeps it there when the value wraps to several lines.
    gl->setContentsMargins(0, 2, 0, 0);
    gl->addWidget(g);
    gl->addStretch(1);
    // A fixed column width, whatever the symbol's size, makes the values of all rows start at the
    // same x.
    gw->setFixedWidth(18);
    l->addWidget(gw, 0, Qt::AlignTop);
    value->setParent(row);
    l->addWidget(value, 1, Qt::AlignTop);
    return row;
}

}  // namespace

// Builds the pills' data in display order. Calling is the one primary action, so a school without
// a usable phone link gets no primary pill at all.
std::vector<FlightSchoolDetailView::ActionItem> FlightSchoolDetailView::actionItems(const FlightSchool& s) {
    std::vector<ActionItem> items;
    if (auto u = asUrl(dt::link::tel(s.phone))) items.push_back({"schools.call", "phone.fill", *u, true});
    if (auto u = asUrl(dt::link::mail(s.email))) items.push_back({"schools.mail", "envelope.fill", *u, false});
    if (auto u = asUrl(dt::link::web(s.website))) items.push_back({"schools.website", "safari", *u, false});
    // A city or country alone is not enough for directions: either a position or a stored address
    // must be there.
    if (s.hasCoordinates() || !s.address.empty())
        if (auto u = asUrl(dt::link::directions(s, SchoolsEnvironment::mapsBaseUrl())))
            items.push_back({"schools.directions", "arrow.triangle.turn.up.right.circle.fill", *u, false});
    // Tested after the four others, so it sees whether one of them was really added. A website
    // text that gives no valid URL therefore still lets the directory entry appear.
    if (items.empty())
        if (auto u = asUrl(dt::link::web(s.directoryUrl))) items.push_back({"schools.profile", "link", *u, false});
    return items;
}

// A stored address is returned unchanged, without city or country added. Otherwise the separator
// appears just between two parts: a missing city leaves the country alone, and if both are missing
// the result is empty.
QString FlightSchoolDetailView::fullAddress(const FlightSchool& s, const std::string& lang) {
    if (!s.address.empty()) return QString::fromStdString(s.address);
    QStringList parts;
    if (!s.city.empty()) parts << QString::fromStdString(s.city);
    const std::string country = dt::qvcountry::name(s.countryCode, lang);
    if (!country.empty()) parts << QString::fromStdString(country);
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

QStringList FlightSchoolDetailView::pillLabels() const {
    QStringList out;
    // pills_ holds plain QAbstractButton pointers, which have no label(), so the label is taken
    // from the accessible name set by ActionPill.
    for (auto* p : pills_) out << p->accessibleName();
    return out;
}

FlightSchoolDetailView::FlightSchoolDetailView(FlightSchool school, std::function<void()> onBack, QWidget* parent,
                                               bool fromSample)
    : QWidget(parent), school_(std::move(school)), onBack_(std::move(onBack)) {
    setObjectName("FlightSchoolDetailView");
    const std::string lang = SchoolsEnvironment::lang();
    // Refers to the member, because the parameter has already been moved from.
    const FlightSchool& s = school_;
    sky_ = new ParallaxDrifter(this);
    sky_->setBackgroundMotion(backgroundMotionFromText(SchoolsEnvironment::backgroundMotion()));
    // The backdrop is a sibling of the page content and not part of a layout: it is put at the
    // bottom of the stack here and sized in resizeEvent().
    sky_->lower();

    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(column);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 0, 8 + 48, 0);
    auto* back = new SchoolSymbolButton("chevron.left", 17, role::text, header);
    back->setObjectName("back");
    back->setAccessibleName(schoolsText("common.back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (onBack_) onBack_();
    });
    back_ = back;
    hl->addWidget(back);
    auto* title = new QVText(schoolsText("schools.navCta"), kerned(QVFont::display(20), 0.4), role::text, header);
    title->setMinimumScale(0.7);
    hl->addWidget(title);
    hl->addStretch(1);
    col->addWidget(header);

    auto* scroll = new QScrollArea(column);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the body must not fill their background, or they would cover the backdrop
    // behind the page.
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    // The card's shadow room reaches past the column's edge; everything else
    // is inset by the same room, so all edges line up.
    const QMargins shadow = PalomirCardModifier::shadowMargins();
    auto* content = new CardColumn(body, 16);
    // With a shadow room of 12 on the left the margin is 4: the card widget starts at 4 and its
    // visible shape at 4 + 12 = 16. Widgets wrapped by inset() get the same 12 added and start at
    // 16 too.
    content->setContentsMargins(16 - shadow.left(), 10, 16 - shadow.right(), 28);
    auto inset = [&](QWidget* w) {
        auto* wrap = new QWidget(body);
        auto* l = new QVBoxLayout(wrap);
        l->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
        l->addWidget(w);
        return wrap;
    };

    // Identity card.
    auto* idInner = new QWidget;
    auto* id = new QVBoxLayout(idInner);
    id->setContentsMargins(16, 16, 16, 16);
    id->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new SchoolArtThumb(s, 78, idInner), 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(8);
    auto* name = new QVWrapText(QString::fromStdString(s.name), QVTextStyle::title3(QFont::Bold), role::text, idInner);
    name->setObjectName("name");
    who->addWidget(name);
    // A made-up school has no approval of any kind: no chip that names one.
    if (!fromSample) {
        auto* kindRow = new QHBoxLayout;
        kindRow->setSpacing(8);
        kindRow->addWidget(new SchoolKindChip(s.kind, idInner), 0, Qt::AlignVCenter);
        // The long text has two forms: a kind other than "ATO" gets the DTO wording, while the
        // chip beside it is given the kind as stored.
        auto* kindText = new QVWrapText(schoolsText(s.kind == "ATO" ? "schools.atoLong" : "schools.dtoLong"),
                                        QVTextStyle::caption2(), role::softText, idInner);
        kindText->setObjectName("kindText");
        kindText->setMaxLines(2);
        kindRow->addWidget(kindText, 1);
        who->addLayout(kindRow);
    }
    top->addLayout(who, 1);
    id->addLayout(top);
    id->addWidget(new Divider(idInner));
    // Kept in a member so that addressText() returns exactly the string shown, flag included.
    addressText_ = QString::fromStdString(dt::qvcountry::flag(s.countryCode)) + " " + fullAddress(s, lang);
    auto* address = new QVWrapText(addressText_, QVTextStyle::subheadline(), role::text);
    address->setObjectName("address");
    id->addWidget(glyphRow("mappin.and.ellipse", address, idInner));
    if (!s.registration.empty()) {
        auto* reg = new SelectableText(QString::fromStdString(s.registration),
                                       kerned(QVFont::mono(14, QFont::DemiBold), 0.6), false, nullptr);
        reg->setObjectName("registration");
        id->addWidget(glyphRow("number", reg, idInner));
    }
    content->addWidget(palomirCard(idInner, 18, false));

    // Mini map: a still picture of the spot, centred on the school. The
    // offline map has outlines and no streets, so it opens out from the close
    // span until a coast or border shows where in the country the school is.
    if (s.hasCoordinates()) {
        auto* map = new SchoolMapView(body);
        map->setObjectName("miniMap");
        map->setFixedHeight(170);
        map->setInteractive(false);
        map->setDot(15, 2.5);
        // lat and lon are optional and may be dereferenced here because hasCoordinates() was
        // tested above.
        map->setRegion(SchoolMapView::regionWithOutline(*s.lat, *s.lon, kMiniMapSpan));
        // The pin is a pointer to the member record, not to a local copy that would end with the
        // constructor.
        map->setPins({&school_});
        map->setAccessibleName(QString());
        miniMap_ = map;
        content->addWidget(inset(map));
    }

    // Actions.
    const auto items = actionItems(s);
    if (!items.empty()) {
        auto* row = new QWidget(body);
        auto* flow = new FlowRow(8, row);
        for (const auto& item : items) {
            auto* pill = new ActionPill(schoolsText(item.labelKey.c_str()), item.icon, item.primary, row);
            // The name is made from the label key, for example "pill.schools.call", so a pill can
            // be found whatever the language.
            pill->setObjectName(QString::fromStdString("pill." + item.labelKey));
            // Copied for the lambda: the item belongs to a local vector that is gone by the time
            // of the click.
            const QUrl url = item.url;
            connect(pill, &QAbstractButton::clicked, this, [url] { SchoolsEnvironment::openUrl(url); });
            flow->addWidget(pill);
            pills_.push_back(pill);
        }
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        content->addWidget(inset(row));
    } else {
        // Reached when there is no contact link, no directions and no directory link either.
        auto* none = new QVWrapText(schoolsText("schools.noContact"), QVTextStyle::footnote(), role::softText, body);
        none->setObjectName("noContact");
        content->addWidget(inset(none));
    }

    // Contact data as listed; not links.
    if (!s.website.empty() || !s.email.empty() || !s.phone.empty()) {
        // Depends on the raw strings and not on the links, so a phone number that gave no pill is
        // still listed here for copying.
        auto* list = new Panel(body);
        list->setObjectName("contactList");
        auto* cl = new QVBoxLayout(list);
        cl->setContentsMargins(14, 14, 14, 14);
        cl->setSpacing(10);
        // The explicit std::pair in the first entry fixes the element type that the other two
        // brace lists convert to. Pointers avoid copying the strings.
        for (auto [value, symbol] : {std::pair{&s.phone, "phone"}, {&s.email, "envelope"}, {&s.website, "globe"}}) {
            if (value->empty()) continue;
            contactRows_ << QString::fromStdString(*value);
            auto* v = new SelectableText(QString::fromStdString(*value), QVTextStyle::footnote(), true, nullptr);
            cl->addWidget(glyphRow(symbol, v, list, 11));
        }
        contactList_ = list;
        content->addWidget(inset(list));
    }

    auto* source = fromSample ? new QVWrapText(schoolsText("schools.sampleEntry"), QVTextStyle::footnote(),
                                               role::text, body)
                              : new QVWrapText(QString::fromStdString(s.source),
                                               kerned(QVFont::mono(10, QFont::Normal), 0.4), role::softText, body);
    source->setObjectName("source");
    // Keeps the height of one line of the small mono font, even if the record's source is empty.
    source->setMinimumHeight(int(std::ceil(QFontMetricsF(QVFont::mono(10, QFont::Normal)).height())));
    content->addWidget(inset(source));

    auto* disclaimer = new Panel(body);
    auto* dl = new QVBoxLayout(disclaimer);
    dl->setContentsMargins(14, 14, 14, 14);
    dl->addWidget(new QVWrapText(schoolsText("schools.disclaimer"), QVTextStyle::caption2(), role::softText, disclaimer));
    content->addWidget(inset(disclaimer));
    // Called once the body has its layout and content, since a scroll area expects the layout to
    // be in place when it takes the widget.
    scroll->setWidget(body);
    makeScrollTransparent(scroll);
    col->addWidget(scroll, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(padColumn(column, 840));
}

// No layout manages the backdrop, so it has to follow the page's size here.
void FlightSchoolDetailView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    sky_->setGeometry(rect());
}

}  // namespace brevanto::app
