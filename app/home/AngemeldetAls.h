#pragma once
#include <QTimer>

#include <functional>

#include "app/design/QVPressStyle.h"
#include "app/home/HomeCore.h"
#include "app/home/HomeText.h"

namespace brevanto::app {

// "Signed in as …" over the stage; hidden (taking no space) while nobody is
// signed in. Polls local account state twice a second; never a request.
class AngemeldetAls : public QVButton {
    Q_OBJECT
public:
    AngemeldetAls(std::function<HomeSignedIn()> source, LangSource lang, LangSource hintLang,
                  std::function<void()> onProfil, QWidget* parent = nullptr);
    const HomeSignedIn& signedIn() const { return current_; }
    QString caption() const;
    // Reads the source now; shows or hides on a change.
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    std::function<HomeSignedIn()> source_;
    LangSource lang_, hintLang_;
    HomeSignedIn current_;
    QTimer poll_;
};

}  // namespace brevanto::app
