#pragma once
#include <QWidget>

#include <functional>

class QLabel;

namespace brevanto::app {

// Shown in place of a screen whose record cannot be found: a headline, a
// hint and one way back.
class MissingRecordView : public QWidget {
    Q_OBJECT
public:
    MissingRecordView(const QString& title, const QString& hint, std::function<void()> onBack,
                      QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* symbol_;
    QLabel* title_;
    QLabel* hint_;
};

}  // namespace brevanto::app
