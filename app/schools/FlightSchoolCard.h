#pragma once
#include <QAbstractButton>
#include <QWidget>

#include <optional>

#include "core/data/schools/FlightSchool.h"
#include "core/data/schools/SchoolText.h"

namespace brevanto::app {

using palomir::trainer::data::Coordinate;
using palomir::trainer::data::FlightSchool;

// One entry of the directory list: art tile, name, kind chip with flag and
// place, a fact line (registration, contact glyphs, distance) and a chevron.
// The card has no action of its own; FlightSchoolCardButton gives it one.
class FlightSchoolCard : public QWidget {
    Q_OBJECT
public:
    FlightSchoolCard(const FlightSchool& school, std::optional<Coordinate> origin, QWidget* parent = nullptr);

    // City and country name joined by " · ", empty parts left out.
    static QString placeLine(const FlightSchool& school, const std::string& lang);
    // The distance text, when there is an origin and the school has a position.
    static std::optional<QString> distanceText(const FlightSchool& school, std::optional<Coordinate> origin);
    QString placeText() const { return place_; }
    QStringList glyphs() const { return glyphs_; }
    std::optional<QString> distance() const { return distance_; }

private:
    QString place_;
    QStringList glyphs_;
    std::optional<QString> distance_;
};

// A card in the list: the whole card clicks.
class FlightSchoolCardButton : public QAbstractButton {
    Q_OBJECT
public:
    FlightSchoolCardButton(const FlightSchool& school, std::optional<Coordinate> origin, QWidget* parent = nullptr);
    FlightSchoolCard* card() const { return card_; }
    const std::string& schoolId() const { return id_; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    FlightSchoolCard* card_;
    QWidget* frame_;
    std::string id_;
};

}  // namespace brevanto::app
