#pragma once
#include <QBoxLayout>
#include <QWidget>

#include "app/community/CommunityWidgets.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"

class QVBoxLayout;

namespace brevanto::app::community {

// A row of the boards or the search: cardBg, corner 12, line border.
class RowCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The search field's box: panel2, corner 12, line border.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A feed tile's face: cardBg, corner 12, accent border at 0.25.
void paintTileFace(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme);

// A feed tile that opens something, at least 120 high.
class FeedTile : public QVButton {
public:
    explicit FeedTile(QWidget* parent);
    QVBoxLayout* column() const { return col_; }
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QVBoxLayout* col_;
};

// A feed tile that opens nothing, drawn as the others.
class PlainTile : public QWidget {
public:
    explicit PlainTile(QWidget* parent);
    QVBoxLayout* column() const { return col_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* col_;
};

// A destination pill: icon, label, chevron on a cardBg capsule with lineHi.
class DestinationPill : public QVButton {
public:
    DestinationPill(SymbolPainter icon, const QString& label, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    SymbolPainter icon_;
};

// Two pills side by side when they fit, else one above the other.
class DestinationRow : public QWidget {
public:
    DestinationRow(QWidget* a, QWidget* b, QWidget* parent);
    bool sideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* a_;
    QWidget* b_;
    QBoxLayout* box_;
};

// Monospace text with letter spacing.
QVText* monoText(const QString& text, qreal size, QFont::Weight w, qreal kerning, QVText::ColorRole color, QWidget* parent);

// A column on `w` with no margins, `spacing` apart.
QVBoxLayout* bareColumn(QWidget* w, int spacing = 0);

}  // namespace brevanto::app::community
