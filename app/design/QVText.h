#pragma once

#include <QFont>
#include <QWidget>
#include <functional>

#include "app/design/Theme.h"

namespace brevanto::app {

// One line of plain text in a theme colour. Too long, it shrinks down to `minimumScale` of its
// size, then truncates; it never wraps.
class QVText : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(const PalomirThemeColors&)>;

    QVText(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setKerning(qreal points);
    void setUppercase(bool upper);
    void setMinimumScale(qreal scale);
    void setAlignment(Qt::Alignment alignment);
    QString shownText() const;  // after upper-casing
    QFont textFont() const;     // with kerning

    // The scale the text is drawn at in `width`, and the text shown there (elided when needed).
    qreal fitScale(qreal width) const;
    QString fittedText(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    ColorRole color_;
    qreal kerning_ = 0;
    bool upper_ = false;
    qreal minScale_ = 1;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// Common colour roles.
namespace role {
inline QColor text(const PalomirThemeColors& t) { return Color(t.tokens.text); }
inline QColor softText(const PalomirThemeColors& t) { return Color(t.tokens.softText); }
inline QColor accentText(const PalomirThemeColors& t) { return Color(t.tokens.accentText); }
}  // namespace role

}  // namespace brevanto::app
