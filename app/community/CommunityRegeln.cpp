/*
 * Keeps a per-account yes to the community rules and holds a screen's content back until that yes
 * is given. A gate stacks the rules card and the content, and asks the record which of the two to
 * show. Pressing the card's button records the acceptance; the record then emits changed, and the
 * gate switches on that signal, not on the click itself. Other gates on the same record switch
 * with it. A gate without a uid shows its content at once.
 */
#include "app/community/CommunityRegeln.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSettings>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/design/AccentPill.h"
#include "app/design/QVFont.h"
#include "app/design/QVWrapText.h"
#include "app/design/Shapes.h"
#include "app/community/CommunityWidgets.h"
#include "app/design/AccessibleHeading.h"

namespace brevanto::app {

using community::uiq;

CommunityRegeln::CommunityRegeln(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

// Ids accepted in this run are answered from memory, so a file that could not be written does not
// bring the card back before the next start. Otherwise a fresh QSettings reads the file, and a
// missing key counts as not accepted.
bool CommunityRegeln::akzeptiert(const std::string& uid) const {
    if (frisch_.count(uid)) return true;
    QSettings s(path_, QSettings::IniFormat);
    return s.value(QString::fromStdString(KEY_PREFIX + uid), false).toBool();
}

void CommunityRegeln::akzeptieren(const std::string& uid) {
    // The id goes into the set before changed is emitted, because the gates call akzeptiert from
    // that signal.
    const bool neu = frisch_.insert(uid).second;
    // Written through at once, so a crash right after accepting keeps it.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings s(path_, QSettings::IniFormat);
    const QString key = QString::fromStdString(KEY_PREFIX + uid);
    // A flag that is already true is left alone, which spares a needless write.
    if (!s.value(key, false).toBool()) {
        s.setValue(key, true);
        s.sync();
    }
    // A repeated call for the same id in this run emits nothing.
    if (neu) emit changed();
}

// ---- card ----

CommunityRegelnKarte::CommunityRegelnKarte(std::string lang, std::function<void()> onAkzeptieren, QWidget* parent)
    : QWidget(parent) {
    setObjectName("CommunityRegelnKarte");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    auto* title = new QVWrapText(uiq(lang, "community.rules.title"), QVTextStyle::subheadline(QFont::DemiBold), role::text, this);
    title->setObjectName("rulesTitle");
    markAccessibleHeading(title);
    title->setAccessibleName(title->text());
    title_ = title;
    col->addWidget(title);
    col->addWidget(new QVWrapText(uiq(lang, "community.rules.body"), QVTextStyle::caption(), role::softText, this));
    col->addSpacing(4);
    accept_ = new QVAccentPillButton(uiq(lang, "community.rules.accept"), this);
    accept_->setObjectName("rulesAccept");
    accept_->setFullWidth(true);
    connect(accept_, &QAbstractButton::clicked, this, [f = std::move(onAkzeptieren)] {
        if (f) f();
    });
    col->addWidget(accept_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CommunityRegelnKarte::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Color(palomirTheme(this).tokens.accent);
    // The half pixel inset keeps the 1 px outline whole inside the widget instead of cutting it at
    // the edge.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    p.fillPath(shape, withOpacity(accent, 0.1));
    p.setPen(QPen(withOpacity(accent, 0.4), 1));
    p.drawPath(shape);
}

// ---- gate ----

CommunityRegelnTor::CommunityRegelnTor(CommunityRegeln& regeln, std::optional<std::string> uid, std::string lang,
                                       QWidget* inhalt, QWidget* parent)
    : QWidget(parent), regeln_(regeln), uid_(std::move(uid)), inhalt_(inhalt) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    karte_ = new CommunityRegelnKarte(std::move(lang), [this] {
        // No switch here: the changed signal leads to sync.
        if (uid_) regeln_.akzeptieren(*uid_);
    }, this);
    stack_->addWidget(karte_);
    stack_->addWidget(inhalt_);
    connect(&regeln_, &CommunityRegeln::changed, this, &CommunityRegelnTor::sync);
    sync();
}

bool CommunityRegelnTor::showsContent() const { return stack_->currentWidget() == inhalt_; }

void CommunityRegelnTor::sync() {
    const bool offen = !uid_ || regeln_.akzeptiert(*uid_);
    stack_->setCurrentWidget(offen ? inhalt_ : static_cast<QWidget*>(karte_));
}

}  // namespace brevanto::app
