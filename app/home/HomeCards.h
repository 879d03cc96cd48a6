#pragma once
#include <QPixmap>

#include <functional>

#include "app/design/QVPressStyle.h"
#include "app/home/HomeText.h"
#include "core/design/SubjectPalette.h"
#include "core/domain/Subject.h"
#include "core/usecase/RadioAreas.h"

namespace brevanto::app {

// One page of a home pager: white lettering with a soft shadow at the bottom
// left (chip, title, subtitle, start pill), no background of its own. The
// whole page is the button.
class StageCard : public QVButton {
    Q_OBJECT
public:
    struct Texts {
        QString chip, title, subtitle, start;
        bool operator==(const Texts&) const = default;
    };
    struct Layout {
        qreal scale = 1;
        qreal spacing = 7;
        QRectF chip, title, subtitle, start;
        QFont titleFont;
        QStringList titleLines;
        QFont subtitleFont;
        QString subtitleText;
    };

    StageCard(LangSource lang, QWidget* parent = nullptr);

    // (available − 96) / 224, at least 0.42, at most 1.
    static qreal scaleFor(qreal available);
    static qreal titleSize(qreal available) { return std::max<qreal>(26, 36 * scaleFor(available)); }

    // The faces a label is laid out and drawn in, made on the GUI thread.
    struct Fonts {
        QFont chip, start, subtitle, title;  // title: the display face at the full title size
    };
    static Fonts fontsFor(const QSizeF& size);

    virtual Texts texts() const = 0;
    virtual palomir::trainer::design::SubjectPalette palette() const = 0;
    Layout layoutFor(const QSizeF& size) const { return layoutOf(texts(), size, fontsFor(size)); }
    // The same on any thread.
    static Layout layoutOf(const Texts& texts, const QSizeF& size, const Fonts& fonts);
    // Where the tallest content of any card of `size` begins (its chip over a
    // two-line title): everything above it is free picture.
    static qreal tallestContentTop(const QSizeF& size);
    QString accessibleText() const;
    // A ring around the start pill: the pager has the keyboard focus and this
    // is the card that Return would start.
    void setFocusRing(bool on);
    bool focusRing() const { return focusRing_; }
    // Draws the label for the card's size and density on a worker, unless
    // it is drawn already; the card repaints when it is done.
    void prepareLabel();

    QSize sizeHint() const override { return QSize(600, 320); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;
    LangSource lang_;

private:
    void paintCachedLabel(QPainter& p, const QRectF& rect);
    QPixmap cached_;
    QRect cachedRows_;  // the part of the card the label has anything on
    int cachedTop_ = 0; // device rows of the card above the label's pixels
    bool focusRing_ = false;
    Texts cachedTexts_;
    QSize cachedSize_;
    qreal cachedDpr_ = 0;
    palomir::trainer::design::SubjectPalette cachedPalette_;
    QSize preparedSize_;
    qreal preparedDpr_ = 0;
};

class SubjectCard : public StageCard {
    Q_OBJECT
public:
    SubjectCard(palomir::trainer::domain::Subject subject, palomir::trainer::design::SubjectPalette palette,
                LangSource lang, std::function<void()> onTap, QWidget* parent = nullptr);
    palomir::trainer::domain::Subject subject() const { return subject_; }
    Texts texts() const override;
    palomir::trainer::design::SubjectPalette palette() const override { return palette_; }

private:
    palomir::trainer::domain::Subject subject_;
    palomir::trainer::design::SubjectPalette palette_;
};

class RadioAreaCard : public StageCard {
    Q_OBJECT
public:
    RadioAreaCard(palomir::trainer::domain::RadioAreas::Area area, LangSource lang, std::function<void()> onTap,
                  QWidget* parent = nullptr);
    const palomir::trainer::domain::RadioAreas::Area& area() const { return area_; }
    Texts texts() const override;
    // The communication palette, fetched anew each time.
    palomir::trainer::design::SubjectPalette palette() const override;

private:
    palomir::trainer::domain::RadioAreas::Area area_;
};

}  // namespace brevanto::app
