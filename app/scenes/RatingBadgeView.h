/*
 * Declares the badge widget for a pilot rating together with the two value types behind it: one
 * says which parts a rank has, the other which shades they are painted in. The static canvas()
 * needs no widget, so the same badge can be drawn elsewhere.
 */
#pragma once

#include <QPixmap>
#include <QWidget>
#include <optional>
#include <string>

#include "app/scenes/VbCanvas.h"
#include "core/design/Argb.h"

namespace brevanto::app {

enum class BadgeCrown { none, bar, scroll };

// The defaults describe the plainest badge; forId() changes them for the ranks it knows.
struct RankSpec {
    std::string colorHex;
    int leaves = 4;
    int rings = 0;
    // Takes effect only with two rings, as the beads sit on the outer one.
    bool beaded = false;
    bool ghostStar = false;
    double starR = 11;
    BadgeCrown crown = BadgeCrown::none;
    static RankSpec forId(const std::string& ratingId);
};

// Leaves alternate light and base; deep outlines filled shapes, and dark draws the stem and the
// inner ring.
struct RankMetal {
    QColor base, light, dark, deep;
    static palomir::trainer::design::Argb parse(const std::string& hex);  // grey when malformed
    static RankMetal fromHex(const std::string& hex);
    static RankMetal fromTint(QColor tint);
};

// The insignia of a pilot rating: laurel, rings, star and crown piece by rank; static.
class RatingBadgeView : public QWidget {
    Q_OBJECT
public:
    explicit RatingBadgeView(QWidget* parent = nullptr);

    void setRatingId(std::string ratingId);
    void setBadgeSize(double size);
    void setTint(std::optional<QColor> tint);

    static VbCanvas canvas(const std::string& ratingId, double size, std::optional<QColor> tint);
    static void drawBranch(Vb& v, const RankMetal& metal, int count, bool mirror);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string ratingId_ = "student";
    double size_ = 64;
    std::optional<QColor> tint_;
    // Null means that the badge must be rendered again at the next paint.
    QPixmap cache_;
};

}  // namespace brevanto::app
