/*
 * Builds and runs one comment row. The constructor lays out avatar, name, date and body, and adds
 * report and block buttons with a notice line under another person's comment. report() and block()
 * each set an in-flight flag, send a request through the repository and record the outcome in the
 * members; sync() then brings buttons and notice in line with those members. Blocking takes a
 * confirmation first, and on success the host's onBlocked_ callback decides when the row is
 * released again.
 */
#include "app/community/CommentRowView.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/accounts/AccountWidgets.h"
#include "app/community/CommunityAvatar.h"
#include "app/community/CommunityWidgets.h"
#include "app/design/QVFont.h"
#include "app/design/QVWrapText.h"
#include "app/design/Shapes.h"
#include "app/platform/GuiDelivery.h"

namespace brevanto::app {

using namespace community;
using palomir::trainer::async::Outcome;

namespace {

// The small upper-case "translated" capsule.
class TranslatedBadge : public QWidget {
public:
    TranslatedBadge(const QString& text, QWidget* parent) : QWidget(parent), text_(text.toUpper()) {
        font_ = QVFont::mono(9, QFont::DemiBold);
        font_ = QVFont::tracked(font_, 3.15);
        QFontMetricsF fm(font_);
        // Measured with the same font and upper-case text that paintEvent draws. Rounding up keeps
        // the edge from being cut: an advance of 61.2 plus 14 gives 75.2 and so a width of 76.
        setFixedSize(int(std::ceil(fm.horizontalAdvance(text_) + 14)), int(std::ceil(fm.height() + 6)));
        setObjectName("translatedBadge");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        // The inset of half a pixel keeps the one-pixel outline, which is centred on the path,
        // inside the widget.
        const QPainterPath shape = capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.fillPath(shape, Color(t.panel2));
        p.setPen(QPen(Color(t.line), 1));
        p.drawPath(shape);
        p.setFont(font_);
        p.setPen(Color(t.softText));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QFont font_;
};

QFont actionFont() {
    QFont f = QVFont::tracked(QVFont::mono(10, QFont::DemiBold), 3.5);
    f.setCapitalization(QFont::AllUppercase);
    return f;
}

}  // namespace

// date_ is computed from comment_, not from the moved-from parameter. This works because the
// header declares comment_ before date_, and members are initialised in declaration order.
CommentRowView::CommentRowView(CommunityCore core, Row comment, bool isOwn, AsyncAction onBlocked, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), comment_(std::move(comment)), isOwn_(isOwn), onBlocked_(std::move(onBlocked)),
      date_(communityShortDate(comment_.createdAt)) {
    setObjectName("CommentRowView");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const std::string lang = core_.lang();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new CommunityAvatar(comment_.username, comment_.avatarUrl, 32, core_.backendUrl(), this), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    row->addLayout(col, 1);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* name = new QVText(shownName(), QVTextStyle::subheadline(QFont::DemiBold), role::text, this);
    name->setObjectName("pilotName");
    header->addWidget(name);
    if (comment_.translated) header->addWidget(new TranslatedBadge(uiq(lang, "community.translated"), this));
    header->addStretch(1);
    if (!date_.isEmpty()) {
        QFont f = QVFont::mono(10, QFont::Normal);
        auto* date = new QVText(date_, f, role::softText, this);
        date->setKerning(0.4);
        date->setObjectName("shortDate");
        header->addWidget(date);
    }
    col->addLayout(header);
    // Another person's text: plain, wrapped, never cut.
    auto* body = new QVWrapText(QString::fromStdString(comment_.displayBody), QVTextStyle::body(), role::text, this);
    body->setObjectName("commentBody");
    col->addWidget(body);

    // For the user's own comment the two buttons and the notice stay null, so code that touches
    // them must check isOwn_ first.
    if (!isOwn_) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(16);
        // A report that went through reads in softText.
        report_ = new accounts::TextButton(uiq(lang, "community.report"), actionFont(),
                                           [this](const PalomirThemeColors& t) {
                                               return reported_ ? role::softText(t) : role::accentText(t);
                                           },
                                           this);
        report_->setObjectName("reportButton");
        connect(report_, &QAbstractButton::clicked, this, &CommentRowView::report);
        actions->addWidget(report_);
        block_ = new accounts::TextButton(uiq(lang, "community.block"), actionFont(), role::accentText, this);
        block_->setObjectName("blockButton");
        connect(block_, &QAbstractButton::clicked, this, &CommentRowView::askBlock);
        actions->addWidget(block_);
        actions->addStretch(1);
        col->addLayout(actions);
        noticeText_ = new QVWrapText(QString(), QVTextStyle::caption(), role::softText, this);
        noticeText_->setObjectName("notice");
        noticeText_->hide();
        col->addWidget(noticeText_);
    }
    sync();
}

// A comment without a username shows a dash; an empty but present name is shown as it is.
QString CommentRowView::shownName() const {
    return comment_.username ? QString::fromStdString(*comment_.username) : QString(QChar(0x2014));
}

void CommentRowView::sync() {
    if (isOwn_) return;
    const std::string lang = core_.lang();
    report_->setText(uiq(lang, reported_ ? "community.reported" : "community.report"));
    // A successful report disables the button for the life of the row, while a failed one enables
    // it again for another try.
    report_->setEnabled(!reported_ && !reporting_);
    block_->setEnabled(!blocking_);
    if (notice_) {
        noticeText_->setText(*notice_);
        noticeText_->show();
    } else {
        noticeText_->hide();
    }
    report_->updateGeometry();
    update();
}

// Public, so it repeats the checks the disabled button already makes; a second call during a
// request does nothing.
void CommentRowView::report() {
    auto repo = core_.repo();
    if (!repo || isOwn_ || reported_ || reporting_) return;
    reporting_ = true;
    notice_.reset();
    sync();
    gui::onGui(this, repo->reportComment(comment_.id), [this](const Outcome<bool>& o) {
        // Success needs both no error and a true answer. The error is tested first, so value() is
        // not read from a failed outcome.
        reported_ = !o.error() && o.value();
        if (!reported_) notice_ = uiq(core_.lang(), "community.username.error.network");
        reporting_ = false;
        sync();
    });
}

void CommentRowView::askBlock() {
    // confirm_ is a QPointer and turns null once the box is destroyed, so a second click while it
    // exists opens no second box.
    if (isOwn_ || blocking_ || confirm_) return;
    const std::string lang = core_.lang();
    confirm_ = askBlockConfirm(this, lang, [this] { block(); });
}

void CommentRowView::block() {
    auto repo = core_.repo();
    if (!repo || isOwn_ || blocking_) return;
    blocking_ = true;
    notice_.reset();
    sync();
    gui::onGui(this, repo->blockUser(comment_.userId), [this](const Outcome<bool>& o) {
        if (!o.error() && o.value()) {
            // The host may reload the list before it calls finish, and the reload can delete this
            // row. The guarded pointer turns that late call into a no-op.
            QPointer<CommentRowView> self(this);
            auto finish = [self] {
                if (!self) return;
                self->blocking_ = false;
                self->sync();
            };
            // blocking_ stays true until the host reports back, so the block button remains
            // disabled during the reload. Without a callback the row is released at once.
            if (onBlocked_) onBlocked_(finish);
            else finish();
            return;
        }
        notice_ = uiq(core_.lang(), "community.username.error.network");
        blocking_ = false;
        sync();
    });
}

void CommentRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, Color(t.cardBg));
    p.setPen(QPen(Color(t.line), 1));
    p.drawPath(shape);
}

}  // namespace brevanto::app
