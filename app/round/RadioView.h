#pragma once
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/design/QVWrapText.h"
#include "app/round/RoundCore.h"

class QVBoxLayout;

namespace brevanto::app {

// Root of the radio section: the areas of the BZF I or AZF catalogue with
// their question counts; a row starts a round over that area.
class RadioView : public QWidget {
    Q_OBJECT
public:
    RadioView(RoundCore& core, std::function<void()> onBack,
              std::function<void(const std::string& license, const std::optional<std::string>& areaId)> onStart,
              QWidget* parent = nullptr);

    bool azf() const { return azf_; }
    void setAzf(bool azf);
    std::string license() const { return azf_ ? "AZF" : "BZF_I"; }
    bool geladen() const { return geladen_; }
    const std::vector<palomir::trainer::domain::RadioAreas::Area>& areas() const { return areas_; }
    std::int32_t total() const { return total_; }
    int loads() const { return loads_; }

    // First piece before " · ", trimmed.
    static QString kurzform(const QString& text);
    // Bar share of each area against the largest (0 when all are empty).
    static std::vector<double> shares(const std::vector<palomir::trainer::domain::RadioAreas::Area>& areas);

    QAbstractButton* bzfPill() const { return bzf_; }
    QAbstractButton* azfPill() const { return azfPill_; }
    QAbstractButton* backButton() const { return back_; }
    // The list rows, the all-areas row first.
    std::vector<QAbstractButton*> rows() const;
    QString listStateText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void laden();
    void rebuildList();

    RoundCore& core_;
    std::function<void()> onBack_;
    std::function<void(const std::string&, const std::optional<std::string>&)> onStart_;
    bool azf_ = false;
    std::vector<palomir::trainer::domain::RadioAreas::Area> areas_;
    std::int32_t total_ = 0;
    bool geladen_ = false;
    int generation_ = 0;
    int loads_ = 0;
    QAbstractButton* back_;
    QAbstractButton* bzf_;
    QAbstractButton* azfPill_;
    QVWrapText* catalogueName_;
    QWidget* list_;
    QVBoxLayout* listCol_;
};

}  // namespace brevanto::app
