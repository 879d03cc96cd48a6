#pragma once

#include <QPainterPath>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/design/PalomirCard.h"
#include "app/design/QVText.h"

class QHBoxLayout;

namespace brevanto::app {

// A titled card (corner 18, 16-pt inner margin): optional eyebrow above the title, optional
// accessory at the end of the header, then the content.
class QVWidgetCard : public PalomirCardFrame {
    Q_OBJECT
public:
    QVWidgetCard(const QString& title, std::optional<QString> eyebrow, QWidget* content, QWidget* accessory,
                 QWidget* parent = nullptr);
    // Without an accessory: the header ends with the spacer.
    QVWidgetCard(const QString& title, std::optional<QString> eyebrow, QWidget* content);

    QVText* titleText() const { return title_; }
    QVText* eyebrowText() const { return eyebrow_; }  // nullptr without an eyebrow
    QWidget* body() const { return body_; }
    QWidget* accessory() const { return accessory_; }

private:
    // Set while the base class is built (no default initializers, which would run after it).
    QVText* title_;
    QVText* eyebrow_;
    QWidget* body_ = nullptr;
    QWidget* accessory_ = nullptr;
};

// A figure with an optional trend arrow (only the sign shows) above an upper-case caption.
class QVStatTile : public QWidget {
    Q_OBJECT
public:
    QVStatTile(const QString& value, const QString& label, std::optional<double> trend, QWidget* parent = nullptr);

    // "▲" for a rise, "▼" for a fall, empty when there is no trend or it is 0.
    QString arrow() const;
    QColor arrowColor(const PalomirThemeColors& theme) const;
    // The caption's scale and text in `width` (shrinks to 0.6, then truncates).
    qreal labelScale(qreal width) const;
    QString labelText(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont labelFont() const;
    QString value_, label_;
    std::optional<double> trend_;
};

// Tiles side by side, no spacing; each tile takes an equal share of the width it stretches to.
class QVStatRow : public QWidget {
    Q_OBJECT
public:
    explicit QVStatRow(const QList<QWidget*>& tiles = {}, QWidget* parent = nullptr);
    void addTile(QWidget* tile);

private:
    QHBoxLayout* layout_;
};

// A capsule progress bar: track in `line`, fill in `accent`, progress clamped to 0…1.
class QVMeter : public QWidget {
    Q_OBJECT
public:
    QVMeter(double progress, qreal height, QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }
    qreal fillWidth(qreal width) const;
    QSize sizeHint() const override { return QSize(200, int(std::ceil(height_))); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_;
    qreal height_;
};

// A line through the values, scaled so the largest touches the top.
class QVSparkline : public QWidget {
    Q_OBJECT
public:
    QVSparkline(std::vector<double> values, qreal height, QWidget* parent = nullptr);
    QPainterPath path(qreal width, qreal height) const;
    QSize sizeHint() const override { return QSize(200, int(std::ceil(height_))); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<double> values_;
    qreal height_;
};

// Fills the band between the top of the window and the top of `view` with `color`, above the
// window's other children and transparent to the mouse. Follows the view as it moves; goes away
// with it. Returns the overlay.
QWidget* statusBarScrim(QWidget* view, const QColor& color);

}  // namespace brevanto::app
