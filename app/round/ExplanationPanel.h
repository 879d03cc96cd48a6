#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/domain/Question.h"

class QDialog;

namespace brevanto::app {

class QVWrapText;
using WrapText = QVWrapText;
class QVButton;

// Feedback after an answer in a learn round: right or wrong, and the way to
// the question's explanation.
class ExplanationPanel : public QWidget {
    Q_OBJECT
public:
    ExplanationPanel(palomir::trainer::domain::Question question, std::optional<int> pickedIndex,
                     QWidget* parent = nullptr);

    bool correct() const;
    QString headline() const;
    bool hasExplanation() const;
    QVButton* explanationButton() const { return explain_; }
    void openExplanation();
    QDialog* sheet() const { return sheet_; }
    bool showSheet() const { return sheet_ != nullptr; }
    QVButton* commentsButton() const { return comments_; }
    void openComments();
    QDialog* commentsSheet() const { return commentsSheet_; }
    bool showComments() const { return commentsSheet_ != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    palomir::trainer::domain::Question question_;
    std::optional<int> picked_;
    WrapText* headline_;
    QVButton* explain_ = nullptr;
    QVButton* comments_ = nullptr;
    QPointer<QDialog> sheet_;
    QPointer<QDialog> commentsSheet_;
};

// The full explanation with its disclaimer, or an empty state.
class ExplanationSheet : public QWidget {
    Q_OBJECT
public:
    ExplanationSheet(std::string explanation, std::function<void()> dismiss, QWidget* parent = nullptr);
    QString shownText() const { return shown_; }
    bool emptyState() const { return shown_.isEmpty(); }
    // The shown text split at its blank lines: each paragraph is drawn on
    // its own with a blank line's height between them.
    static QStringList paragraphs(const QString& shown);
    // The paragraph widgets, top to bottom.
    QList<QWidget*> paragraphWidgets() const { return paragraphWidgets_; }
    QAbstractButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString shown_;
    QAbstractButton* close_;
    QList<QWidget*> paragraphWidgets_;
};

}  // namespace brevanto::app
