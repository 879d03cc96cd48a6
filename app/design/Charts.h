#pragma once

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/design/Theme.h"

namespace brevanto::app {

// The statistics charts. The caller computes every number; the charts only lay them out and
// draw in the widget's theme. None keeps state or animates.

// One bar per day (answers given) with an optional line of fractions 0…1 over the bars.
class QVBarLineChart : public QWidget {
    Q_OBJECT
public:
    // `points`: any records with an `answered` member (DayPoint), oldest first.
    template <typename Points>
    QVBarLineChart(const Points& points, std::vector<std::optional<float>> line, qreal height,
                   QWidget* parent = nullptr)
        : QVBarLineChart(answeredOf(points), std::move(line), height, parent) {}
    QVBarLineChart(std::vector<int> answered, std::vector<std::optional<float>> line, qreal height,
                   QWidget* parent = nullptr);

    int maxValue() const;
    qreal slotWidth(qreal width) const;
    QRectF barRect(int index, qreal width, qreal height) const;
    qreal barOpacity(int index) const;
    QPainterPath linePath(qreal width, qreal height) const;

    QSize sizeHint() const override { return QSize(300, int(height_)); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    template <typename Points>
    static std::vector<int> answeredOf(const Points& points) {
        std::vector<int> out;
        for (const auto& p : points) out.push_back(int(p.answered));
        return out;
    }
    std::vector<int> answered_;
    std::vector<std::optional<float>> line_;
    qreal height_;
};

// A ring of segments starting at 12 o'clock, clockwise, each as long as its share.
class QVDonut : public QWidget {
    Q_OBJECT
public:
    struct Slice {
        double value = 0;
        QColor color;
        QString label;  // for the caller's legend; not drawn
    };
    struct Segment {
        double start, end;
        QColor color;
    };

    QVDonut(std::vector<Slice> slices, qreal size, qreal lineWidth, QWidget* parent = nullptr);

    std::vector<Segment> cumulative() const;
    // The size × size frame of the ring. The widget is lineWidth larger so the outer half of the
    // stroke, which lies outside that frame, is not cut off.
    QRectF ringFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Slice> slices_;
    qreal size_, lineWidth_;
};

// One labelled accuracy bar per row, with an optional comparison mark.
class QVPairedBars : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        float own = 0;
        std::optional<float> cohort;
    };

    explicit QVPairedBars(std::vector<Row> rows, QWidget* parent = nullptr);

    // "72 %": own × 100 cut toward zero; a value that is not finite shows "– %".
    static QString percentText(float own);
    qreal rowHeight() const;
    QRectF barArea(int row, qreal width) const;  // the 14-pt band of a row's bar

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal headerHeight() const;
    std::vector<Row> rows_;
};

// Weekday by hour heat map: seven rows of 24 cells, then the hour labels 0, 6, 12, 18.
class QVRhythmGrid : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        int dow = 0, hour = 0, answered = 0;
    };

    // `cells`: any records with dow, hour and answered members (RhythmCell).
    template <typename Cells>
    QVRhythmGrid(const Cells& cells, int peak, QStringList dayLabels, QWidget* parent = nullptr)
        : QVRhythmGrid(cellsOf(cells), peak, std::move(dayLabels), parent) {}
    QVRhythmGrid(std::vector<Cell> cells, int peak, QStringList dayLabels, QWidget* parent = nullptr);

    int value(int dow, int hour) const;  // first matching cell, else 0
    double cellOpacity(int dow, int hour) const;  // of the accent; 0 means the cell is drawn in `line`
    QRectF cellRect(int dow, int hour, qreal width) const;
    QString dayLabel(int row) const;
    static QString hourLabel(int hour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    template <typename Cells>
    static std::vector<Cell> cellsOf(const Cells& cells) {
        std::vector<Cell> out;
        for (const auto& c : cells) out.push_back({int(c.dow), int(c.hour), int(c.answered)});
        return out;
    }
    qreal hourRowHeight() const;
    std::vector<Cell> cells_;
    int peak_;
    QStringList dayLabels_;
};

// Progress between two rank names.
class QVRankProgress : public QWidget {
    Q_OBJECT
public:
    QVRankProgress(float progress, QString current, std::optional<QString> next, QWidget* parent = nullptr);

    QRectF fillRect(qreal width) const;
    QString nextCaption() const;  // "→ " + next, or empty at the top rank

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float progress_;
    QString current_;
    std::optional<QString> next_;
};

}  // namespace brevanto::app
