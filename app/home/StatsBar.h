#pragma once
#include <QColor>
#include <QWidget>

#include <optional>

#include "app/design/Theme.h"
#include "app/home/HomeText.h"
#include "core/domain/GameState.h"

namespace brevanto::app {

// The progress strip at the top of the home screen: flight time and rank,
// the progress to the next rank, and today's goal, day streak and Avgas.
// Drawn in the stage ink whatever the theme.
class StatsBar : public QWidget {
    Q_OBJECT
public:
    using GameState = palomir::trainer::domain::GameState;

    StatsBar(GameState state, LangSource lang, QWidget* parent = nullptr);
    void setState(GameState state);

    // Today's share of the goal, 0 … 100, truncated.
    static int goalPercent(const GameState& s);
    // Progress to the next rank, 0 … 1; none at the top rank.
    static std::optional<double> rankProgress(const GameState& s);
    static QString toGoText(const GameState& s, const std::string& lang);
    // "#A89878" or "A89878"; none for anything else.
    static std::optional<QColor> colorFromHex(const QString& text);
    // Whether the headline keeps its flight-time label in `width`.
    bool headlineWithLabel(qreal width) const;

    static qreal heightFor(const GameState& s);
    // Where the label of value column `column` (0 goal, 1 streak, 2 Avgas)
    // is drawn in a bar painted into `rect`: the text's own width, centred.
    static QRectF valueLabelRect(const QRectF& rect, const GameState& s, const std::string& lang, int column);
    static void paint(QPainter& p, const QRectF& rect, const GameState& s, const std::string& lang,
                      const PalomirThemeColors& theme);
    // The same, from a picture kept while state, language, theme, size and
    // density stay: the bar lies over the animated stage and is repainted
    // with every frame of it.
    static void paintCached(QPainter& p, const QRectF& rect, const GameState& s, const std::string& lang,
                            const PalomirThemeColors& theme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GameState state_;
    LangSource lang_;
};

}  // namespace brevanto::app
