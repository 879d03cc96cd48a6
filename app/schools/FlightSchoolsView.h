/*
 * Keeps the state of a school search in one Qt widget: the filter values, the matching schools,
 * how many cards may show, and the widgets that display them. Typed text goes through a timer
 * before it counts as the query, while the chip filters have direct setters. The matches are bare
 * pointers, so they lean on the directory that the view holds by shared ownership. Cards, pins,
 * chips and hit text have separate refresh methods, and the public accessors expose the same state
 * to tests.
 */
#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/schools/FlightSchoolStore.h"
#include "app/schools/LocationProvider.h"
#include "core/data/schools/SchoolMap.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace brevanto::app {

using palomir::trainer::data::MapRegion;

class ParallaxDrifter;
class QVText;
class QVWrapText;
class SchoolFilterChip;
class SchoolGlyph;
class SchoolMapView;
class SchoolSymbolButton;
class QVOutlinePillButton;

// The flight-school directory: search, country, kind, near-me and
// has-contact filters over the shared store, the results as a list of cards
// (30, then 60 more at a time) or as dots on the offline map.
class FlightSchoolsView : public QWidget {
    Q_OBJECT
public:
    // LocationProvider replaces an empty source with the desktop one, so the default argument
    // works as it stands and a test can hand in its own source.
    FlightSchoolsView(std::function<void()> onBack, std::function<void(const FlightSchool&)> onOpenDetail,
                      std::unique_ptr<LocationSource> locationSource = {}, QWidget* parent = nullptr);
    ~FlightSchoolsView() override;

    QAbstractButton* backButton() const;

    // What a person sees and does (tests drive these).
    const std::vector<const FlightSchool*>& results() const { return results_; }
    int limit() const { return limit_; }
    int shownCards() const;
    bool showMap() const { return showMap_; }
    bool nearMe() const { return nearMe_; }
    const std::string& debouncedQuery() const { return debouncedQuery_; }
    QString hitsText() const;
    // The note under the count: "location.slash", "location" or nothing.
    std::optional<std::string> noteSymbol() const;
    QString noteText() const;
    std::vector<std::string> countryChipCodes() const;  // "" for all countries, then the codes in row order
    QLineEdit* searchField() const { return search_; }
    SchoolMapView* map() const { return map_; }
    LocationProvider& location() { return *location_; }
    MapRegion visibleRegion() const { return visibleRegion_; }
    QVOutlinePillButton* moreButton() const { return more_; }
    QAbstractButton* clearButton() const;
    SchoolFilterChip* chip(const std::string& id) const;  // "all", a code, "kind.", "ATO", "DTO", "nearMe", "contact"
    bool loadingPaneShown() const;
    int recomputeCount() const { return recomputes_; }
    void toggleMap();
    void showMoreResults();

    // The country chips: the device's region first, the others in file order.
    static std::vector<palomir::trainer::data::FlightSchoolCountry> landChips(
        const std::vector<palomir::trainer::data::FlightSchoolCountry>& countries, std::optional<std::string> region);

    static constexpr int kDebounceMs = 150;
    static constexpr int kPage = 30;
    // Added to the limit, so 30 becomes 90 and then 150.
    static constexpr int kMore = 60;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void buildFilters();
    void rebuildCountryChips();
    void syncLoaded();
    void scheduleSearch(const QString& text);
    void recompute();
    void rebuildList();
    // Takes a range, so a raised limit can add cards behind the existing ones without building
    // those again.
    void appendCards(int from, int to);
    void refreshChips();
    void refreshHits();
    void refreshPins();
    void focusMap();
    // LocationProvider emits changed() without saying what changed, and also when only its flags
    // moved, so a new position has to be found by comparison.
    void locationChanged();
    void setCountry(const std::string& c);
    void setKind(const std::string& k);
    void setOnlyContact(bool on);
    void setNearMe(bool on);
    // Empty when there is no point to measure from; callers must test it before using the
    // coordinate.
    std::optional<Coordinate> origin() const;

    std::function<void()> onBack_;
    std::function<void(const FlightSchool&)> onOpenDetail_;
    // A reference, so the store must outlive this view and cannot be swapped later.
    FlightSchoolStore& store_;
    std::unique_ptr<LocationProvider> location_;
    // Shared ownership keeps this directory alive even if the store lets go of it.
    std::shared_ptr<const FlightSchoolDirectory> held_;

    std::string debouncedQuery_;
    std::string country_;
    std::string kind_;
    bool onlyContact_ = false;
    bool nearMe_ = false;
    // Owns nothing. Refill it whenever held_ is replaced, or its pointers may outlive the schools
    // they point to.
    std::vector<const FlightSchool*> results_;
    int limit_ = kPage;
    bool showMap_ = false;
    MapRegion visibleRegion_ = MapRegion::defaultRegion();
    std::optional<Coordinate> lastCoordinate_;
    bool lastLoaded_ = false;
    int recomputes_ = 0;
    // Held by value, so it stops with the view and cannot fire afterwards.
    QTimer searchTimer_;
    QString pendingSearch_;

    // Null until built. Qt deletes child widgets in the base destructor, after the members above
    // are already gone.
    ParallaxDrifter* sky_ = nullptr;
    SchoolSymbolButton* back_ = nullptr;
    SchoolSymbolButton* switch_ = nullptr;
    QWidget* loaded_ = nullptr;
    QWidget* loadingPane_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* failure_ = nullptr;
    QLineEdit* search_ = nullptr;
    SchoolSymbolButton* clear_ = nullptr;
    QHBoxLayout* countryRow_ = nullptr;
    // A vector keeps the chips in the order they were added; finding one by id means walking it.
    std::vector<std::pair<std::string, SchoolFilterChip*>> chips_;
    QVText* hits_ = nullptr;
    QWidget* note_ = nullptr;
    SchoolGlyph* noteGlyph_ = nullptr;
    QVWrapText* noteText_ = nullptr;
    QStackedWidget* panes_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    // The class keyword declares CardColumn in the enclosing namespace right here, so it needs no
    // forward declaration above.
    class CardColumn* list_ = nullptr;
    std::vector<QWidget*> cards_;
    QWidget* emptyCard_ = nullptr;
    QVOutlinePillButton* more_ = nullptr;
    QWidget* moreWrap_ = nullptr;
    QVWrapText* sourceNote_ = nullptr;
    SchoolMapView* map_ = nullptr;
};

}  // namespace brevanto::app
