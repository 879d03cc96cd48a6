/*
 * Lets the user enter a pilot name, checks its length while typing and has the repository save it.
 * What the sheet shows is derived in sync from the field's text, busy_ and errorText_, so code
 * that changes one of them calls sync afterwards. save starts the request, and its answer comes
 * back on the GUI thread, where it either reports the name and dismisses the sheet or shows an
 * error. presentUsernameSheet puts the sheet into a dialog and ties dismissing to closing it.
 */
#include "app/community/UsernameSetupSheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "app/accounts/AccountWidgets.h"
#include "app/community/CommunityRegeln.h"
#include "app/community/CommunityWidgets.h"
#include "app/design/AccentPill.h"
#include "app/design/QVFont.h"
#include "app/platform/GuiDelivery.h"

namespace brevanto::app {

using namespace community;
namespace cm = palomir::trainer::data::community;

namespace {
// Tabs and Unicode space separators count, the no-break space among them; line breaks do not.
bool horizontalSpace(QChar c) { return c == QChar('\t') || c.category() == QChar::Separator_Space; }
}  // namespace

// Moves both ends inwards and leaves inner spaces alone. For a name of blanks only, the first loop
// runs up to the end and the result is empty.
QString UsernameSetupSheet::trimmed(const QString& name) {
    int from = 0, to = name.size();
    while (from < to && horizontalSpace(name[from])) ++from;
    while (to > from && horizontalSpace(name[to - 1])) --to;
    return name.mid(from, to - from);
}

// Counts what a reader sees as characters, not code units: a letter with a combining mark is one.
// For abc the finder reports 1, 2, 3 and then -1, which gives 3. Empty text is fixed at 0 whatever
// the finder says.
int UsernameSetupSheet::trimmedLength(const QString& name) {
    const QString t = trimmed(name);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return t.isEmpty() ? 0 : n;
}

UsernameSetupSheet::UsernameSetupSheet(CommunityCore core, std::optional<std::string> kontoId,
                                       std::function<void(const std::string&)> onSaved, std::function<void()> dismiss,
                                       QWidget* parent)
    : QWidget(parent), core_(std::move(core)), onSaved_(std::move(onSaved)), dismiss_(std::move(dismiss)) {
    setObjectName("UsernameSetupSheet");
    const std::string lang = core_.lang();
    auto* outer = sheetFrame(this, uiq(lang, "community.username.title"), uiq(lang, "common.close"), [this] {
        if (dismiss_) dismiss_();
    }, &close_);

    auto* editor = new QWidget;
    auto* ed = new QVBoxLayout(editor);
    ed->setContentsMargins(0, 0, 0, 0);
    ed->setSpacing(14);
    auto* label = new QVText(uiq(lang, "community.username.field"), QVFont::mono(11, QFont::DemiBold), role::softText, editor);
    label->setKerning(3.85);
    label->setUppercase(true);
    ed->addWidget(label);
    field_ = new accounts::InputField(QString(), false, editor);
    field_->setObjectName("usernameField");
    field_->edit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // Connected before the error line, the button and its effect exist. So nothing may set the
    // field's text until the constructor calls sync at its end.
    connect(field_->edit(), &QLineEdit::textChanged, this, &UsernameSetupSheet::sync);
    ed->addWidget(field_);
    error_ = new QVWrapText(QString(), QVTextStyle::caption(), [](const PalomirThemeColors& t) { return Color(t.tokens.wrongBg); }, editor);
    error_->setObjectName("errorLine");
    error_->hide();
    ed->addWidget(error_);
    save_ = new QVAccentPillButton(uiq(lang, "community.username.save"), editor);
    save_->setObjectName("saveButton");
    save_->setFullWidth(true);
    connect(save_, &QAbstractButton::clicked, this, &UsernameSetupSheet::save);
    // The button takes ownership of the effect; opacity_ is only a way to reach it.
    opacity_ = new QGraphicsOpacityEffect(save_);
    save_->setGraphicsEffect(opacity_);
    ed->addWidget(save_);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(14);
    // The whole editor is handed to the gate. The rules object is dereferenced here, so the core
    // must come with one.
    gate_ = new CommunityRegelnTor(*core_.regeln, std::move(kontoId), lang, editor, body);
    col->addWidget(gate_);
    col->addStretch(1);
    outer->addWidget(scrollAround(body, this), 1);
    sync();
}

// At least 3 characters after trimming, so two letters between blanks are not enough. No upper
// limit is checked here.
bool UsernameSetupSheet::saveEnabled() const { return !busy_ && trimmedLength(field_->text()) >= 3; }

qreal UsernameSetupSheet::saveOpacity() const { return opacity_->opacity(); }

void UsernameSetupSheet::sync() {
    const bool shortName = trimmedLength(field_->text()) < 3;
    save_->setEnabled(saveEnabled());
    save_->setBusy(busy_);
    // Half transparent only for a short name, not while busy.
    opacity_->setOpacity(shortName ? 0.5 : 1.0);
    // The error follows errorText_ alone. Typing does not clear it; the next save does.
    if (errorText_) {
        error_->setText(*errorText_);
        error_->show();
    } else {
        error_->hide();
    }
    save_->update();
}

void UsernameSetupSheet::save() {
    auto repo = core_.repo();
    // Tests saveEnabled again and not just the button's state, so a second call during a running
    // save does nothing and one request is under way at a time.
    if (!repo || !saveEnabled()) return;
    const QString name = trimmed(field_->text());
    // Set and shown before the request starts, so the button is already off while it runs.
    busy_ = true;
    errorText_.reset();
    sync();
    const std::string lang = core_.lang();
    // The answer may come after the sheet is gone. It therefore works on copies of the callbacks
    // and reaches the sheet only through this pointer, which turns null with it.
    QPointer<UsernameSetupSheet> self(this);
    auto onSaved = onSaved_;
    auto dismiss = dismiss_;
    auto profileSaved = core_.profileSaved;
    // Completes whether or not the sheet is still open: a saved name is
    // reported either way, the sheet's own state only while it exists.
    gui::onGui(QCoreApplication::instance(), repo->setUsername(name.toStdString()),
               [self, onSaved, dismiss, profileSaved, name, lang](
                   const palomir::trainer::async::Outcome<cm::UsernameResult>& o) {
                   if (self) self->busy_ = false;
                   // The error is tested first, because value is only read from an outcome without
                   // one.
                   if (!o.error() && std::holds_alternative<cm::username::Success>(o.value())) {
                       // The profile callback runs first, then the caller's, and dismissing comes
                       // last. self is tested again after them, since either callback may have
                       // closed and destroyed the sheet.
                       if (profileSaved) profileSaved();
                       if (onSaved) onSaved(name.toStdString());
                       if (self && self->dismiss_) self->dismiss_();
                       return;
                   }
                   // A failure matters only to an open sheet; otherwise it is dropped.
                   if (!self) return;
                   if (o.error()) {
                       self->errorText_ = uiq(lang, "community.username.error.network");
                   } else {
                       // Counts on the result being either Success or Failure; std::get would
                       // throw for a further alternative.
                       const auto& f = std::get<cm::username::Failure>(o.value());
                       self->errorText_ = QString::fromStdString(
                           ui(lang, std::string(cm::messageKey(f.error)).c_str()));
                   }
                   self->sync();
               });
}

void UsernameSetupSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSky(p, rect(), palomirTheme(this));
}

QDialog* presentUsernameSheet(QWidget* host, CommunityCore core, std::optional<std::string> kontoId,
                              std::function<void(const std::string&)> onSaved) {
    // The sheet is made before its dialog, so its dismiss callback gets a shared holder that is
    // filled in afterwards. While the holder is empty, and again once the dialog has been
    // destroyed, dismissing does nothing.
    auto holder = std::make_shared<QPointer<QDialog>>();
    auto* sheet = new UsernameSetupSheet(std::move(core), std::move(kontoId), std::move(onSaved), [holder] {
        if (*holder) (*holder)->close();
    });
    QDialog* d = presentSheet(host, sheet, QSize(480, 420), QSize(640, 760));
    *holder = d;
    return d;
}

}  // namespace brevanto::app
