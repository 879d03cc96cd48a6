#pragma once
#include <QAbstractButton>
#include <QBoxLayout>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "app/accounts/AccountWidgets.h"
#include "app/accounts/AccountsCore.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"

class QAction;
class QDialog;
class QMessageBox;
class QPainter;
class QVBoxLayout;
class QLabel;

namespace brevanto::app::community {

using SymbolPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// UI text of `key` in `lang`.
QString uiq(const std::string& lang, const char* key);
std::string ui(const std::string& lang, const char* key);

// The symbols of the community screens, drawn as lines.
namespace symbols {
void wifiExclamation(QPainter& p, const QRectF& r, const QColor& c);
void personQuestion(QPainter& p, const QRectF& r, const QColor& c);
void personPlus(QPainter& p, const QRectF& r, const QColor& c);
void magnifier(QPainter& p, const QRectF& r, const QColor& c);
void xmarkCircle(QPainter& p, const QRectF& r, const QColor& c);
void ellipsis(QPainter& p, const QRectF& r, const QColor& c);
void paperplane(QPainter& p, const QRectF& r, const QColor& c);
void flag(QPainter& p, const QRectF& r, const QColor& c);
void handRaised(QPainter& p, const QRectF& r, const QColor& c);
void bubbles(QPainter& p, const QRectF& r, const QColor& c);
void building(QPainter& p, const QRectF& r, const QColor& c);
void bookClosed(QPainter& p, const QRectF& r, const QColor& c);
void chevronRight(QPainter& p, const QRectF& r, const QColor& c);
void chevronLeft(QPainter& p, const QRectF& r, const QColor& c);
}  // namespace symbols

// A symbol drawn into an icon of `size` points in `color`.
QIcon symbolIcon(const SymbolPainter& symbol, const QColor& color, int size);

// Accent-tinted banner: 14 pt inset, corner 18, lineHi border.
class Banner : public QWidget {
    Q_OBJECT
public:
    explicit Banner(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return col_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* col_;
};

// Symbol and wrapping text side by side, the first line of a banner.
QWidget* symbolTextRow(SymbolPainter symbol, const QString& text, QWidget* parent);

// A text button in subheadline semibold, accentText.
accounts::TextButton* bannerButton(const QString& text, QWidget* parent);

// Menu entries that destroy something carry the destructive role.
void markDestructive(QAction* action);
bool isDestructive(const QAction* action);

// Asks whether to block a user, window-modal over `host`; `onBlock` runs on
// the confirming button. The box deletes itself when closed.
QMessageBox* askBlockConfirm(QWidget* host, const std::string& lang, std::function<void()> onBlock);

// The hub's empty row: centred subheadline in softText, 22 pt above and below.
QWidget* emptyRow(const QString& text, QWidget* parent = nullptr);
// The note line: caption in softText, wrapping.
QVWrapText* hinweisZeile(const QString& text, QWidget* parent = nullptr);

// A capsule tab: accent fill when selected, else cardBg with a line border.
class CapsuleTab : public QVButton {
    Q_OBJECT
public:
    CapsuleTab(const QString& text, const QFont& font, qreal padV, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QFont font_;
    qreal padV_;
    bool selected_ = false;
};

// An on/off switch tinted with the accent.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A one-point rule in the theme's line colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A widget that paints the theme's sky gradient behind its children.
class SkyBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit SkyBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Fills `rect` with the theme's sky gradient, or its card colour where the
// theme has no sky.
void paintSky(QPainter& p, const QRect& rect, const PalomirThemeColors& theme);

// The title bar of a sheet: title at the leading end, a Close text button.
QWidget* sheetBar(const QString& title, const QString& closeText, std::function<void()> onClose,
                  QAbstractButton** closeOut, QWidget* parent);
// The frame of a sheet: a column with no margins or spacing on `sheet`, the
// sheet bar at its top; the sheet's content goes below.
QVBoxLayout* sheetFrame(QWidget* sheet, const QString& title, const QString& closeText, std::function<void()> onClose,
                        QAbstractButton** closeOut);

// Watches the signed-in state of `accounts` while its screen is shown:
// every `intervalMs` it compares the state with the last one seen and reports
// a change, one at a time (a change that comes while the last is handled
// waits for the next look). `accounts` outlives the watch.
class SessionWatch : public QObject {
public:
    using Changed = std::function<void(bool signedIn, std::function<void()> done)>;
    SessionWatch(int intervalMs, const AccountsCore& accounts, Changed changed, QObject* parent);
    // Takes the state now as seen and starts looking.
    void start();
    void stop();

private:
    void tick();

    QTimer timer_;
    const AccountsCore& accounts_;
    Changed changed_;
    bool last_ = false;
    bool busy_ = false;
};

// A window-modal dialog around `content`, sized from minimum and ideal, in
// the theme of `host`; deleted when closed.
QDialog* presentSheet(QWidget* host, QWidget* content, QSize minimum, QSize ideal);

// Removes and deletes every item of `layout`.
void clearLayout(QLayout* layout);

// A transparent scroll area around `content`, vertical only.
QWidget* scrollAround(QWidget* content, QWidget* parent);

}  // namespace brevanto::app::community
