#pragma once
#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/design/Motion.h"
#include "core/domain/Question.h"

class QVBoxLayout;

namespace brevanto::app {

class OptionButton;
class QVWrapText;
using WrapText = QVWrapText;

// Loads question pictures. Only addresses in the backend's picture storage
// are fetched (https, or http to a loopback stand-in); the reply goes
// to `done` on the GUI thread unless `context` is gone (a null image on
// failure). Tests replace the fetcher.
struct QuestionImageLoader {
    using Done = std::function<void(const QImage&)>;
    using Fetcher = std::function<void(const QUrl&, QObject* context, Done done)>;
    static void load(const QUrl& url, QObject* context, Done done);
    static void setFetcherForTesting(Fetcher fetcher);
};

// The picture address of a question: the backend's public picture storage
// only, over https or, for a loopback stand-in, http.
std::optional<QUrl> questionPictureUrl(const palomir::trainer::domain::Question& question);

// The zoomable picture of the sheet: up to 5×, panned within bounds.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    ZoomableImageView(QUrl url, QString closeLabel, std::function<void()> onClose, QWidget* parent = nullptr);

    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    // What is drawn now: the scale and offset on their way to the values
    // above (springs after a gesture ends; at once under reduced motion).
    double shownScale() const;
    QPointF shownOffset() const;
    bool settling() const { return frames_.isActive(); }
    void setClock(MotionClock clock) { clock_ = std::move(clock); }
    QSizeF flaeche() const;
    // The offset limited to the bounds of the current scale.
    QPointF inGrenzen(QPointF offset) const;
    // Gesture steps (the mouse and wheel handlers call these).
    void pinchChanged(double magnification);
    void pinchEnded();
    void dragChanged(QPointF translation);
    void dragEnded();
    void doubleClicked();
    void setImage(const QImage& image);
    QAbstractButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRectF pictureRect() const;
    void applyPinch(double magnification);
    // Springs the drawn values to the model's (response in seconds).
    void settle(double response);
    void followScale();
    void followOffset();

    QUrl url_;
    QImage image_;
    bool failed_ = false;
    double scale_ = 1, lastScale_ = 1;
    QPointF offset_, lastOffset_;
    QPointF pressAt_;
    bool dragging_ = false;
    QAbstractButton* close_;
    MotionClock clock_;
    AnimatedValue shownScale_, shownX_, shownY_;
    QTimer frames_;
};

// The card of the open question: optional double-time marker, picture,
// text and up to four options.
class QuestionCard : public QWidget {
    Q_OBJECT
public:
    QuestionCard(palomir::trainer::domain::Question question, std::string lang, std::optional<int> picked,
                 bool answered, bool reveal, std::set<int> eliminated, bool doubleXpArmed,
                 std::function<void(int)> onAnswer, QWidget* parent = nullptr);
    void setValues(std::string lang, std::optional<int> picked, bool answered, bool reveal, std::set<int> eliminated,
                   bool doubleXpArmed);

    const palomir::trainer::domain::Question& question() const { return question_; }
    const std::vector<OptionButton*>& options() const { return options_; }
    QString questionText() const;
    bool markerShown() const;
    bool pictureShown() const { return picture_ != nullptr; }
    QWidget* picture() const { return picture_; }
    // Opens the zoom sheet as a click on the picture does.
    void openZoom();
    QDialog* zoomSheet() const { return zoom_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyTexts();

    palomir::trainer::domain::Question question_;
    std::string lang_;
    std::function<void(int)> onAnswer_;
    QWidget* marker_;
    QWidget* picture_ = nullptr;
    WrapText* text_;
    std::vector<OptionButton*> options_;
    QVBoxLayout* layout_;
    std::optional<QUrl> url_;
    QPointer<QDialog> zoom_;
};

// A window-modal sheet over `parent`'s window holding `content`, at least
// minW × minH; deletes itself when closed.
QDialog* presentRoundSheet(QWidget* parent, QWidget* content, int minW, int minH);

}  // namespace brevanto::app
