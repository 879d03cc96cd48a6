#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/design/Motion.h"
#include "app/home/HomeCards.h"
#include "app/home/HomeText.h"
#include "core/domain/Subject.h"
#include "core/usecase/RadioAreas.h"

namespace brevanto::app {

// Previous or next arrow over a pager: opacity 1 while the pointer is over
// the pager, 0.45 otherwise, 0 (and disabled) without a page to go to.
class PagerArrow : public QAbstractButton {
    Q_OBJECT
public:
    PagerArrow(bool forward, QWidget* parent);
    void setTargetOpacity(qreal opacity, bool animated);
    qreal targetOpacity() const { return opacity_.target(); }
    void setMotionClock(MotionClock clock) { clock_ = std::move(clock); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    static const std::array<QPixmap, 3>& layers(bool forward, qreal dpr);
    bool forward_;
    MotionClock clock_ = defaultMotionClock();
    AnimatedValue opacity_{AnimatedValue::Kind::EaseOut, 0.15, 0.0};
    QTimer frames_;
};

// A horizontal strip of full-width pages that snaps to one page at a time,
// kept in step with the screen's page both ways. Pages are built only when
// near the visible one. Arrows, the left and right arrow keys, dragging and
// horizontal wheel move it.
class HomePager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 300;
    static constexpr qreal kMaxHeight = 820;

    // The screen's page: read once when the pager is shown, written whenever
    // the strip settles on another card.
    HomePager(std::function<int()> readPage, std::function<void(int)> writePage, LangSource lang,
              QWidget* parent = nullptr);

    virtual int count() const = 0;
    std::optional<int> visibleId() const { return visibleId_; }
    // What the arrows count from: the strip's card, else the screen's page.
    int current() const;
    // Sets the strip's card inside a 0.3 s ease-in-out animation.
    void go(int index);
    // Scroll position in pages (fractional while moving).
    qreal offset() const { return offset_; }
    bool animating() const { return frames_.isActive(); }
    PagerArrow* previousButton() const { return prev_; }
    PagerArrow* nextButton() const { return next_; }
    bool hovering() const { return hovering_; }
    // The cards built now, by index.
    std::vector<int> builtCards() const;
    StageCard* card(int index) const;

    void setMotionClock(MotionClock clock);
    // Moves the animation to the clock's time (the frame timer calls it).
    void tick();

protected:
    virtual StageCard* makeCard(int index) = 0;
    // Starts the item at `index` (Return, Enter or Space on the pager).
    virtual void activate(int index) = 0;
    // The items changed: rebuild the cards, keep the strip's card in range.
    void itemsChanged();
    LangSource lang_;

    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setVisibleId(std::optional<int> id);
    void setOffset(qreal offset);
    void animateTo(int index);
    void step(int delta);
    void refreshArrows(bool animated);
    void placeCards();
    void refreshFocusRing();
    void snap(qreal velocityPages);

    std::function<int()> readPage_;
    std::function<void(int)> writePage_;
    std::optional<int> visibleId_;
    qreal offset_ = 0;
    bool hovering_ = false;
    // The focus came by the keyboard, or a key was pressed here since: the ring shows.
    bool keyboardFocus_ = false;
    MotionClock clock_ = defaultMotionClock();
    double animStart_ = 0;
    qreal animFrom_ = 0, animTo_ = 0;
    QTimer frames_;
    QTimer wheelSettle_;
    std::map<int, QPointer<StageCard>> cards_;
    // The neighbours' labels are drawn once a card has been painted: the
    // first frame shows only the current one, and the workers draw it first.
    bool painted_ = false;
    PagerArrow* prev_;
    PagerArrow* next_;
    // Dragging
    bool pressed_ = false, dragging_ = false;
    QPointF pressPos_;
    qreal pressOffset_ = 0;
    QElapsedTimer dragClock_;
};

class CategoryPager : public HomePager {
    Q_OBJECT
public:
    using Subject = palomir::trainer::domain::Subject;
    CategoryPager(std::function<int()> readPage, std::function<void(int)> writePage, LangSource lang,
                  std::vector<Subject> subjects, std::function<void(Subject)> onSelect, QWidget* parent = nullptr);
    void setSubjects(std::vector<Subject> subjects);
    const std::vector<Subject>& subjects() const { return subjects_; }
    int count() const override { return int(subjects_.size()); }

protected:
    StageCard* makeCard(int index) override;
    void activate(int index) override;

private:
    std::vector<Subject> subjects_;
    std::function<void(Subject)> onSelect_;
};

class RadioPager : public HomePager {
    Q_OBJECT
public:
    using Area = palomir::trainer::domain::RadioAreas::Area;
    RadioPager(std::function<int()> readPage, std::function<void(int)> writePage, LangSource lang,
               std::vector<Area> areas, std::function<void(const std::string&)> onSelect, QWidget* parent = nullptr);
    void setAreas(std::vector<Area> areas);
    const std::vector<Area>& areas() const { return areas_; }
    int count() const override { return int(areas_.size()); }

protected:
    StageCard* makeCard(int index) override;
    void activate(int index) override;

private:
    std::vector<Area> areas_;
    std::function<void(const std::string&)> onSelect_;
};

// One dot per page, the current one a wider capsule; one accessible element
// named by `label` with the value "3 / 9".
class PageDots : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kResponse = 0.3;
    static constexpr qreal kDamping = 0.85;

    explicit PageDots(QWidget* parent = nullptr);
    void set(int count, int index, const QString& label);
    int count() const { return count_; }
    int index() const { return index_; }
    QString label() const { return label_; }
    QString accessibleValue() const;
    // Where each dot is drawn now: its width (6 … 18) and opacity (0.26 … 1).
    qreal dotWidth(int i) const;
    qreal dotOpacity(int i) const;
    bool animating() const { return frames_.isActive(); }
    void setMotionClock(MotionClock clock) { clock_ = std::move(clock); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    qreal activeness(int i) const;
    int count_ = 0;
    int index_ = 0;
    QString label_;
    struct Anim {
        qreal from = 0;
        qreal to = 0;
        double start = 0;
    };
    std::vector<Anim> anims_;
    MotionClock clock_ = defaultMotionClock();
    QTimer frames_;
};

// An under-damped spring without starting speed: 1 at t = 0, settling to 0.
double springEnvelope(double t, double response, double damping);

}  // namespace brevanto::app
