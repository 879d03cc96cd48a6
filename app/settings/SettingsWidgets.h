#pragma once
// Small building blocks of the settings screens: themed text, chips,
// switches, the wrapping row and the equal-column grid.
#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/Theme.h"

namespace brevanto::app::settingsui {

// The platform's text styles at their desktop sizes.
QFont title3(QFont::Weight w = QFont::DemiBold);            // 15
QFont headline(QFont::Weight w = QFont::DemiBold);          // 13
QFont callout(QFont::Weight w = QFont::Normal);             // 12
QFont subheadline(QFont::Weight w = QFont::Normal);         // 11
QFont caption(QFont::Weight w = QFont::Normal);             // 10
QFont caption2(QFont::Weight w = QFont::Normal);            // 10, lighter use

using ColorRole = std::function<QColor(const PalomirThemeColors&)>;

// Plain text in a theme colour, wrapping to as many lines as it needs.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);
    QColor shownColor() const { return color_(palomirTheme(this)); }
    // Sets the text on a card-coloured panel: accent words are only readable on cards.
    void setBoxed(bool boxed);
    bool boxed() const { return boxed_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ColorRole color_;
    bool boxed_ = false;
};

// The one capsule chip behind the option chips, the clock and motion chips,
// the goal chips and the link chips.
class ChipButton : public QVButton {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QFont selectedFont;
        qreal padH = 12, padV = 9;
        qreal minContentHeight = 0;
        int lineLimit = 1;
        qreal minScale = 1;           // shrink before cutting
        bool fillWhenUnselected = false;  // cardBg behind unselected chips
        bool borderWhenUnselected = true;
        bool fillWidth = false;
        qreal minHeight = 0;
        // Border of unselected chips: lineHi, or line.
        bool borderLine = false;
    };

    ChipButton(const QString& label, Look look, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return text(); }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // A drawn flag in place of the label's leading emoji (up to the two spaces).
    void setFlagCode(const std::string& code);
    // Drawn at 0.6 (a running action).
    void setDimmed(bool dimmed);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return look_.lineLimit > 1; }
    int heightForWidth(int w) const override;

    // Font scale and lines the label is drawn with in a chip `width` wide.
    qreal labelScale(qreal width) const;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QFont fontNow() const { return selected_ ? look_.selectedFont : look_.font; }
    int linesFor(qreal textWidth, const QFont& f) const;
    QString shownText() const;
    qreal flagRoom() const;
    Look look_;
    bool selected_ = false;
    bool dimmed_ = false;
    std::string flagCode_;
};

ChipButton::Look optionChipLook(int lineLimit);  // FlowChips
ChipButton::Look modeChipLook(qreal padH, qreal padV, bool shrink);  // clock and motion chips
ChipButton::Look linkChipLook();

// A switch tinted with the accent. It shows its value; a click only reports
// the wanted value, whoever owns the setting decides what it shows.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    void setValue(bool on);
    bool value() const { return on_; }
    // The track and, around it, room for the keyboard's ring.
    QSize sizeHint() const override { return {44, 28}; }

signals:
    void wanted(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    bool on_ = false;
    bool keyboardFocus_ = false;
};

// Title and hint on the left, switch on the right.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(std::function<void(bool)> onChange, int gap = 2, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& hint);
    void setValue(bool on) { switch_->setValue(on); }
    ToggleSwitch* toggle() const { return switch_; }
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* hintLabel() const { return hint_; }

private:
    ThemedLabel* title_;
    ThemedLabel* hint_;
    ToggleSwitch* switch_;
};

// Children at their own size from left to right; a child that would cross the
// right edge starts a new row. One spacing between children and rows.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < items_.size() ? items_[i] : nullptr; }
    QLayoutItem* takeAt(int i) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
    void setGeometry(const QRect& r) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int arrange(const QRect& r, bool apply) const;
    QList<QLayoutItem*> items_;
    qreal spacing_;
};

// A widget of one FlowLayout that keeps the height its rows need.
class FlowRow : public QWidget {
    Q_OBJECT
public:
    explicit FlowRow(qreal spacing, QWidget* parent = nullptr);
    FlowLayout* flow() const { return flow_; }
    void addWidget(QWidget* w) { flow_->addWidget(w); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    FlowLayout* flow_;
};

// As many equal columns of at least `minColumn` as fit; rows as tall as their
// tallest child. Children fill their cell's width or sit centred in it.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(qreal minColumn, qreal columnSpacing, qreal rowSpacing, bool fillCells, QWidget* parent = nullptr);
    void addCell(QWidget* w);
    const std::vector<QWidget*>& cells() const { return cells_; }
    static int columnsFor(qreal width, qreal minColumn, qreal spacing);
    int columns() const { return columnsFor(width(), minColumn_, colSpacing_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layoutCells(w, false); }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    int layoutCells(int width, bool apply) const;
    std::vector<QWidget*> cells_;
    qreal minColumn_, colSpacing_, rowSpacing_;
    bool fill_;
};

// The single-choice chip group: one capsule per (key, label) in equal columns.
class FlowChips : public AdaptiveGrid {
    Q_OBJECT
public:
    using Items = std::vector<std::pair<std::string, QString>>;
    FlowChips(Items items, std::string selected, qreal minWidth, int lineLimit,
              std::function<void(const std::string&)> onSelect, QWidget* parent = nullptr);
    // Chips whose labels start with a flag emoji: draw the key's flag instead.
    void setDrawnFlags();

    void setItems(const Items& labels);  // same keys, new labels
    void setSelected(const std::string& key);
    const std::string& selected() const { return selected_; }
    ChipButton* chip(const std::string& key) const;
    std::vector<std::string> keys() const;

private:
    Items items_;
    std::string selected_;
    std::vector<ChipButton*> chips_;
};

// A rounded panel in panel2 behind its children (the permission box).
class PanelBox : public QWidget {
    Q_OBJECT
public:
    explicit PanelBox(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override;
};

// A full-width capsule in wrongBg with a bold onState label (reset, delete).
class DangerButton : public QVButton {
    Q_OBJECT
public:
    explicit DangerButton(const QString& text, QWidget* parent = nullptr);
    void setDimmed(bool dimmed);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    bool dimmed_ = false;
};

// A plain text button (the sheet's cancel, the small accent links).
class TextButton : public QVButton {
    Q_OBJECT
public:
    TextButton(const QString& text, QFont font, ColorRole color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QFont font_;
    ColorRole color_;
};

// A thin line in the theme's `line` colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

QColor lineHi(const PalomirThemeColors& t);

}  // namespace brevanto::app::settingsui
