/*
 * Builds the window-modal sheet with two input fields, an initially hidden error line, and Save
 * and Cancel buttons. Every text change is written straight into the caller's two strings, which
 * therefore must outlive the sheet. The buttons only run the callbacks passed in; closing the
 * sheet, reporting a failure through showError and locking Save through setBusy are up to the
 * calling code.
 */
#include "app/settings/AddEmailSheet.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "app/design/AccentPill.h"
#include "app/design/Shapes.h"
#include "app/settings/SettingsWidgets.h"

namespace brevanto::app {

using namespace settingsui;

namespace {

// The field look: panel2 rounded rectangle with a 1-pt line border.
class SheetField : public QLineEdit {
public:
    explicit SheetField(QWidget* parent = nullptr) : QLineEdit(parent) {
        // The native frame is switched off because paintEvent draws its own border; the text
        // margins keep the text clear of it.
        setFrame(false);
        setTextMargins(12, 12, 12, 12);
        setFont(headline(QFont::Normal));
        setAttribute(Qt::WA_MacShowFocusRect, false);
    }

protected:
    // Paints the rounded background first and then lets QLineEdit draw text and cursor over it.
    void paintEvent(QPaintEvent* e) override {
        const auto& t = palomirTheme(this).tokens;
        {
            // The inner scope ends this painter before QLineEdit::paintEvent opens its own; two
            // painters must not be active on one widget.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
            p.fillPath(shape, Color(t.panel2));
            p.setPen(QPen(Color(t.line), 1));
            p.drawPath(shape);
        }
        QPalette pal = palette();
        // setPalette triggers another repaint, so it is called only when the text colour differs
        // from the theme; otherwise each paint would cause the next.
        if (pal.color(QPalette::Text) != Color(t.text)) {
            pal.setColor(QPalette::Text, Color(t.text));
            // A transparent base stops QLineEdit from covering the rounded shape painted above.
            pal.setColor(QPalette::Base, Qt::transparent);
            pal.setColor(QPalette::PlaceholderText, Color(t.softText));
            setPalette(pal);
        }
        QLineEdit::paintEvent(e);
    }
};

}  // namespace

AddEmailSheet::AddEmailSheet(SettingsObserver& settings, QString& email, QString& password, std::function<void()> onSave,
                             std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent) {
    setObjectName("addEmailSheet");
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(640, 760);
    setWindowTitle(settings.s("settings.addEmail"));
    setAutoFillBackground(false);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    auto* title = new ThemedLabel(settings.s("settings.addEmail"), headline(QFont::DemiBold), role::text);
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);

    email_ = new SheetField;
    email_->setObjectName("email");
    email_->setPlaceholderText(settings.s("login.email"));
    // Filled before the connection is made, so restoring the saved text does not write back to the
    // caller.
    email_->setText(email);
    // The capture refers to the caller's string itself, not to the constructor parameter, so it
    // stays valid after the constructor returns.
    connect(email_, &QLineEdit::textChanged, this, [&email](const QString& t) { email = t; });
    col->addWidget(email_);

    password_ = new SheetField;
    password_->setObjectName("password");
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(settings.s("login.password"));
    password_->setText(password);
    connect(password_, &QLineEdit::textChanged, this, [&password](const QString& t) { password = t; });
    col->addWidget(password_);

    auto* error = new ThemedLabel({}, caption(QFont::DemiBold), role::accentText);
    error->setObjectName("error");
    error->setWordWrap(true);
    // Plain text shows characters such as "<" in a message literally instead of reading them as
    // markup.
    error->setTextFormat(Qt::PlainText);
    error->hide();
    error_ = error;
    col->addWidget(error);
    // Typing again clears the old reason.
    connect(email_, &QLineEdit::textEdited, error, &QWidget::hide);

    auto* save = new QVAccentPillButton(settings.s("common.save"));
    save->setObjectName("save");
    save->setFullWidth(true);
    // An empty callback is allowed; the click then does nothing.
    connect(save, &QAbstractButton::clicked, this, [onSave = std::move(onSave)] {
        if (onSave) onSave();
    });
    save_ = save;
    col->addWidget(save);

    auto* cancel = new TextButton(settings.s("common.cancel"), subheadline(QFont::Medium), role::softText);
    cancel->setObjectName("cancel");
    connect(cancel, &QAbstractButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    cancel_ = cancel;
    col->addWidget(cancel, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the fields and buttons stay together at the top.
    col->addStretch(1);
}

void AddEmailSheet::showError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

// isVisibleTo(this) ignores whether the sheet itself is on screen, so the text can be read before
// the sheet is shown; a hidden line gives an empty string.
QString AddEmailSheet::errorText() const { return error_->isVisibleTo(this) ? error_->text() : QString(); }

// Only Save is locked; Cancel and both fields stay usable.
void AddEmailSheet::setBusy(bool busy) { save_->setEnabled(!busy); }

void AddEmailSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto sky = palomirTheme(this).sky();
    QLinearGradient g(0, 0, 0, height());
    // Spreads the sky colours evenly from top to bottom: three land at 0, 0.5 and 1. A single
    // colour goes to 0, which avoids dividing by zero, and an empty list falls back to the window
    // brush.
    for (int i = 0; i < sky.size(); ++i) g.setColorAt(sky.size() == 1 ? 0 : qreal(i) / (sky.size() - 1), sky[i]);
    p.fillRect(rect(), sky.isEmpty() ? QBrush(palette().window()) : QBrush(g));
}

void AddEmailSheet::keyPressEvent(QKeyEvent* e) {
    // Return submits nothing: only the Save button does.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    // Other keys keep the usual dialog handling, such as Escape rejecting the sheet.
    QDialog::keyPressEvent(e);
}

}  // namespace brevanto::app
