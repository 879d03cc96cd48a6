#pragma once
#include <QTextOption>
#include <QWidget>

#include "app/design/QVText.h"

namespace brevanto::app {

// Plain text in a theme colour that wraps to the width it gets and asks for
// the height it needs; optionally cut to a number of lines, the last one
// ending in an ellipsis. Never rich text; lets clicks through.
class QVWrapText : public QWidget {
    Q_OBJECT
public:
    QVWrapText(const QString& text, const QFont& font, QVText::ColorRole color, QWidget* parent = nullptr);
    QVWrapText(const QString& text, const QFont& font, QVText::ColorRole color, Qt::Alignment align,
               QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    void setColorRole(QVText::ColorRole color);
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment a);
    void setOpacity(qreal opacity);
    QColor color() const { return color_(palomirTheme(this)); }
    // How a paragraph is laid out: wrapped, its direction taken from its text.
    static QTextOption paragraphOption(Qt::Alignment align);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QVText::ColorRole color_;
    int maxLines_ = 0;
    Qt::Alignment align_ = Qt::AlignLeft;
    qreal opacity_ = 1;
};

}  // namespace brevanto::app
