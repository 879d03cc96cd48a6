#pragma once
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/data/schools/FlightSchool.h"

class QAbstractButton;

namespace brevanto::app {

using palomir::trainer::data::FlightSchool;

class ParallaxDrifter;

// The page of one school: identity card, mini map, contact actions, the raw
// contact data, its source and the disclaimer. Reads only the record given.
class FlightSchoolDetailView : public QWidget {
    Q_OBJECT
public:
    struct ActionItem {
        std::string labelKey;
        std::string icon;
        QUrl url;
        bool primary = false;
    };

    // `fromSample`: the record comes from the built-in made-up directory, and
    // the page says so in the student's language instead of the record's note.
    FlightSchoolDetailView(FlightSchool school, std::function<void()> onBack, QWidget* parent = nullptr,
                           bool fromSample = false);

    QAbstractButton* backButton() const { return back_; }
    const FlightSchool& school() const { return school_; }

    // Call, mail, website, directions, in this order, each only with a link;
    // the directory entry only when none of them is left.
    static std::vector<ActionItem> actionItems(const FlightSchool& school);
    // The address as stored, else city and country joined by " · ".
    static QString fullAddress(const FlightSchool& school, const std::string& lang);

    bool hasMiniMap() const { return miniMap_ != nullptr; }
    QWidget* miniMap() const { return miniMap_; }
    bool hasContactList() const { return contactList_ != nullptr; }
    QStringList pillLabels() const;
    QStringList contactRows() const { return contactRows_; }
    QString addressText() const { return addressText_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    FlightSchool school_;
    std::function<void()> onBack_;
    ParallaxDrifter* sky_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QWidget* miniMap_ = nullptr;
    QWidget* contactList_ = nullptr;
    std::vector<QAbstractButton*> pills_;
    QStringList contactRows_;
    QString addressText_;
};

}  // namespace brevanto::app
