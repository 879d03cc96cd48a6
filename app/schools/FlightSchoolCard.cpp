/*
 * Builds the list card of a flight school and the button that wraps it. The card is laid out once
 * in its constructor from the school's data: a picture, then a column with name, kind and place,
 * and known facts, then a chevron. Missing facts are left out instead of shown empty. The button
 * holds the framed card and takes the mouse input for it, since both card and frame let mouse
 * events through.
 */
#include "app/schools/FlightSchoolCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "app/schools/SchoolWidgets.h"
#include "app/schools/SchoolsEnvironment.h"
#include "core/data/schools/SchoolText.h"

namespace brevanto::app {

namespace dt = palomir::trainer::data;

namespace {
QFont kerned(QFont f, qreal k) { return QVFont::tracked(f, k); }
}  // namespace

// Joins only the parts that exist, so the dot appears between two of them and not beside a lone
// one: "Lyon · France", but "France" without a city.
QString FlightSchoolCard::placeLine(const FlightSchool& s, const std::string& lang) {
    QStringList parts;
    if (!s.city.empty()) parts << QString::fromStdString(s.city);
    const std::string country = dt::qvcountry::name(s.countryCode, lang);
    if (!country.empty()) parts << QString::fromStdString(country);
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

// Without an origin or school coordinates there is no distance; the test must come before lat and
// lon are dereferenced.
std::optional<QString> FlightSchoolCard::distanceText(const FlightSchool& s, std::optional<Coordinate> origin) {
    if (!origin || !s.hasCoordinates()) return std::nullopt;
    return QString::fromStdString(dt::qvFormatKm(dt::qvHaversineKm(*origin, {*s.lat, *s.lon})));
}

FlightSchoolCard::FlightSchoolCard(const FlightSchool& s, std::optional<Coordinate> origin, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const std::string lang = SchoolsEnvironment::lang();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);
    row->addWidget(new SchoolArtThumb(s, 62, this), 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    auto* name = new QVWrapText(QString::fromStdString(s.name), QVTextStyle::subheadline(QFont::Bold), role::text, this);
    name->setObjectName("name");
    // Long names are limited to two lines, which bounds the height of the card.
    name->setMaxLines(2);
    col->addWidget(name);

    auto* kindLine = new QHBoxLayout;
    kindLine->setSpacing(8);
    kindLine->addWidget(new SchoolKindChip(s.kind, this));
    // Kept in a member as well as shown, with the flag in front of the place line.
    place_ = QString::fromStdString(dt::qvcountry::flag(s.countryCode)) + " " + placeLine(s, lang);
    auto* place = new QVText(place_, QVTextStyle::caption(), role::softText, this);
    place->setObjectName("place");
    // The stretch gives the place all the width that the kind chip leaves.
    kindLine->addWidget(place, 1);
    col->addLayout(kindLine);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(10);
    if (!s.registration.empty()) {
        auto* reg = new QVText(QString::fromStdString(s.registration), kerned(QVFont::mono(11, QFont::Normal), 0.4),
                               role::softText, this);
        reg->setObjectName("registration");
        facts->addWidget(reg);
    }
    auto* glyphRow = new QHBoxLayout;
    glyphRow->setSpacing(6);
    // Pairs pointers to the contact fields with their symbols, which avoids copying the strings.
    // An empty field adds neither a glyph nor an entry to glyphs_, so the two stay in step, in the
    // order website, email, phone.
    for (auto [field, symbol] : {std::pair{&s.website, "globe"}, {&s.email, "envelope"}, {&s.phone, "phone"}}) {
        if (field->empty()) continue;
        glyphs_ << symbol;
        glyphRow->addWidget(new SchoolGlyph(symbol, 11, role::softText, this));
    }
    facts->addLayout(glyphRow);
    // The stretch takes up the free space and pushes the distance to the right edge.
    facts->addStretch(1);
    distance_ = distanceText(s, origin);
    if (distance_) {
        auto* d = new QVText(*distance_, kerned(QVFont::mono(11, QFont::DemiBold), 0.4), role::accentText, this);
        d->setObjectName("distance");
        facts->addWidget(d);
    }
    col->addLayout(facts);
    row->addLayout(col, 1);
    auto* chevron = new SchoolGlyph("chevron.right", 10, role::softText, this);
    row->addWidget(chevron, 0, Qt::AlignTop);
    chevron->setContentsMargins(0, 4, 0, 0);
}

FlightSchoolCardButton::FlightSchoolCardButton(const FlightSchool& s, std::optional<Coordinate> origin, QWidget* parent)
    : QAbstractButton(parent), id_(s.id) {
    setObjectName("card");
    // The button has no text of its own, so screen readers get the school's name from here.
    setAccessibleName(QString::fromStdString(s.name));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card_ = new FlightSchoolCard(s, origin);
    frame_ = palomirCard(card_, 18, false);
    // The frame becomes a child of the button, which then owns it and deletes it.
    frame_->setParent(this);
    // Without this the frame would lie over the button and receive the clicks first.
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(frame_);
}


}  // namespace brevanto::app
