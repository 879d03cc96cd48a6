#pragma once
#include <QShortcut>

#include <functional>
#include <optional>

#include "app/design/QVPressStyle.h"

namespace brevanto::app {

// One answer option: letter badge, wrapping text and the state colours of
// open, right, wrong, picked (exam) and eliminated. Key "a"…"d" answers it.
class OptionButton : public QVButton {
    Q_OBJECT
public:
    enum class State { eliminated, revealedCorrect, revealedWrongPick, revealedOther, pickedExam, open };

    OptionButton(int index, QString text, std::optional<int> picked, int correctIndex, bool answered, bool reveal,
                 bool eliminated, std::function<void()> onTap, QWidget* parent = nullptr);
    void setValues(std::optional<int> picked, bool answered, bool reveal, bool eliminated);
    void setText(const QString& text);

    State state() const;
    QColor bgColor(const PalomirThemeColors& theme) const;
    QColor fgColor(const PalomirThemeColors& theme) const;
    bool correctMark() const { return reveal_ && answered_ && index_ == correctIndex_; }
    bool wrongMark() const {
        return reveal_ && answered_ && picked_ && *picked_ == index_ && index_ != correctIndex_;
    }
    QString badgeText() const;  // the letter, or empty when a mark is drawn
    QString optionText() const { return text_; }
    int index() const { return index_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    void activate();

    int index_;
    QString text_;
    std::optional<int> picked_;
    int correctIndex_;
    bool answered_, reveal_, eliminated_;
    std::function<void()> onTap_;
    QShortcut* key_;
};

// The wide button that moves on; Return triggers it.
class NextButton : public QVButton {
    Q_OBJECT
public:
    explicit NextButton(std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    std::function<void()> action_;
};

}  // namespace brevanto::app
