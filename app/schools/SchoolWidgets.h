#pragma once
#include <QAbstractButton>
#include <QScrollArea>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/design/ChipRow.h"
#include "app/design/QVPressStyle.h"
#include "app/design/Theme.h"
#include "core/data/schools/FlightSchool.h"
#include "core/data/schools/SchoolMap.h"

namespace brevanto::app {

using palomir::trainer::data::FlightSchool;

// A school's decorative airfield scene on a tinted rounded tile (accent for
// ATO, softText otherwise); always a still frame; hidden from accessibility.
class SchoolArtThumb : public QWidget {
    Q_OBJECT
public:
    SchoolArtThumb(const FlightSchool& school, qreal size, QWidget* parent = nullptr);
    palomir::trainer::data::SchoolArt art() const { return art_; }
    QColor tint() const;
    qreal fillOpacity() const;
    // The scene alone, drawn once per scene and size.
    static QPixmap scene(palomir::trainer::data::SchoolArt art, qreal size, qreal dpr);
    QSize sizeHint() const override { return QSize(int(size_), int(size_)); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string kind_;
    palomir::trainer::data::SchoolArt art_;
    qreal size_;
};

// The kind code in a small capsule: accent colouring for exactly "ATO",
// the quiet one for everything else; its accessible name is the long form.
class SchoolKindChip : public QWidget {
    Q_OBJECT
public:
    explicit SchoolKindChip(const std::string& kind, QWidget* parent = nullptr);
    bool isAto() const { return kind_ == "ATO"; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string kind_;
};

// Secondary button: bold subheadline text in `text` inside a 1-pt lineHi capsule
// outline, 18 pt sideways and 12 pt vertical room, no fill.
class QVOutlinePillButton : public QVButton {
    Q_OBJECT
public:
    explicit QVOutlinePillButton(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString label() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QString text_;
};

// A filter chip of the directory: optional icon, label, optional detail;
// filled accent when selected, card colour otherwise.
class SchoolFilterChip : public QVButton {
    Q_OBJECT
public:
    SchoolFilterChip(QString label, std::optional<QString> detail, std::optional<std::string> icon,
                     QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setIcon(std::optional<std::string> icon);
    std::optional<std::string> iconName() const { return icon_; }
    void setLabel(QString label);
    QString label() const { return label_; }
    std::optional<QString> detail() const { return detail_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QString label_;
    std::optional<QString> detail_;
    std::optional<std::string> icon_;
    bool selected_ = false;
};

// A round button of one drawn symbol in a frame of at least 44 × 44.
class SchoolSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(const PalomirThemeColors&)>;
    SchoolSymbolButton(std::string symbol, qreal symbolSize, ColorRole color, QWidget* parent = nullptr);
    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    QSize sizeHint() const override { return QSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    qreal symbolSize_;
    ColorRole color_;
};

// A small symbol drawn in a theme colour (glyphs of the card and note rows).
class SchoolGlyph : public QWidget {
    Q_OBJECT
public:
    SchoolGlyph(std::string symbol, qreal size, std::function<QColor(const PalomirThemeColors&)> color,
                QWidget* parent = nullptr);
    const std::string& symbol() const { return symbol_; }
    void setSymbol(std::string symbol);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    qreal size_;
    std::function<QColor(const PalomirThemeColors&)> color_;
};

// The map dot of a school: brand accent for ATO, brand gold otherwise.
QColor schoolDotColor(const std::string& kind);

}  // namespace brevanto::app
