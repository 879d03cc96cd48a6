#pragma once
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "app/design/QVPressStyle.h"
#include "app/design/QVFont.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"

namespace brevanto::app::accounts {

// A one-line input on the field background: corner 12, panel2 fill, 1-pt
// line border inside, 12 pt of inset.
class InputField : public QWidget {
    Q_OBJECT
public:
    InputField(const QString& placeholder, bool secret, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setText(const QString& text) { edit_->setText(text); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QLineEdit* edit_;
    QColor shownInk_;
};

// The outlined pill: bold subheadline in `text` (or a given font), 18 × 12 pt
// of padding, a capsule stroked inside in lineHi, 1 pt wide. Optional
// leading symbol painter; full width on request.
class OutlinePillButton : public QVButton {
    Q_OBJECT
public:
    using SymbolPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    explicit OutlinePillButton(const QString& text, QWidget* parent = nullptr);
    void setLabelFont(const QFont& font);
    void setSymbol(SymbolPainter symbol);
    void setFullWidth(bool fullWidth);
    // Padding around the label and room around the capsule; set to the accent pill's when the
    // two stand side by side, so both capsules share height, baseline and width.
    void setPillMetrics(qreal padH, qreal padV, const QMarginsF& outer);
    QRectF pillRect() const;  // where the capsule is drawn
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QFont font_;
    SymbolPainter symbol_;
    qreal padH_ = 18, padV_ = 12;
    QMarginsF outer_;
};

// A borderless text button.
class TextButton : public QVButton {
    Q_OBJECT
public:
    TextButton(const QString& text, const QFont& font, QVText::ColorRole color, QWidget* parent = nullptr);
    void setPadding(qreal padding);
    QSize sizeHint() const override;
    // The text's colour in `theme`, before any dimming of a disabled button.
    QColor ink(const PalomirThemeColors& theme) const { return color_(theme); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QFont font_;
    QVText::ColorRole color_;
    qreal padding_ = 0;
};

// An indeterminate spinner in accentText; turns only while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer timer_;
    int step_ = 0;
};

// `content` centred in a transparent row at most `width` wide; keeps the
// height-for-width of wrapping text, so a scroll area sizes it right.
QWidget* centredColumn(QWidget* content, int width);

// The few symbols the account screens show, drawn as lines.
namespace symbols {
void xmark(QPainter& p, const QRectF& r, const QColor& c);
void personCircle(QPainter& p, const QRectF& r, const QColor& c);
void lockShield(QPainter& p, const QRectF& r, const QColor& c);
}  // namespace symbols

// A fixed-size widget that paints one symbol in a theme colour.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(OutlinePillButton::SymbolPainter symbol, QVText::ColorRole color, QSize size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    OutlinePillButton::SymbolPainter symbol_;
    QVText::ColorRole color_;
    QSize size_;
};

}  // namespace brevanto::app::accounts
