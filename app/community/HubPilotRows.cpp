/*
 * Builds the rows of a player list and reuses them from one refresh to the next. PilotList::show
 * goes through the new items, keeps a row whose fixed parts still fit, builds the others and then
 * writes the changing parts through PilotRow::update. The row's constructor leaves rank, figure
 * and report text empty, so update must follow it before the row is seen. List and rows hold the
 * model by reference, so it has to outlive them.
 */
#include "app/community/HubPilotRows.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "app/community/CommunityAvatar.h"
#include "app/community/HubWidgets.h"
#include "app/design/QVText.h"

namespace brevanto::app::community {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// A player without a name appears as an em dash, in the row and in the menu button's accessible
// name.
QString shownName(const PilotRef& ref) { return ref.name ? q(*ref.name) : QString(QChar(0x2014)); }
}  // namespace

PilotRow::PilotRow(const CommunityHubModel& model, const PilotItem& item, bool board,
                   std::function<void(const PilotRef&)> onReport, std::function<void(const PilotRef&)> onBlock,
                   QWidget* parent)
    : QWidget(parent), model_(model), item_(item), act_(model.kannHandeln(item.ref.id)) {
    const CommunityCore& core = model.core();
    setObjectName(board ? "boardRow" : "searchRow");
    setProperty("userId", q(item.ref.id));
    auto* card = new RowCard(this);
    auto* outer = bareColumn(this);
    outer->addWidget(card);
    auto* h = new QHBoxLayout(card);
    const int pad = CommunityHubModel::zeilenPadding(act_);
    // With a menu the right margin is 0 because the button brings its own: 44 wide with a 16 wide
    // glyph in the middle leaves 14 on the right, the same as the margin of a row without one.
    h->setContentsMargins(14, pad, act_ ? 0 : 14, pad);
    h->setSpacing(12);
    if (board) {
        // Ranks 1 to 3 stand out.
        rank_ = monoText(QString(), 14, QFont::DemiBold, 0.5,
                         [this](const PalomirThemeColors& t) { return item_.rank <= 3 ? role::accentText(t) : role::softText(t); },
                         card);
        rank_->setObjectName("rank");
        rank_->setAlignment(Qt::AlignCenter);
        rank_->setFixedWidth(26);
        h->addWidget(rank_);
    }
    h->addWidget(new CommunityAvatar(item.ref.name, item.avatarUrl, 34, core.backendUrl(), card));
    auto* name = new QVText(shownName(item.ref), QVTextStyle::subheadline(QFont::Medium), role::text, card);
    name->setObjectName("pilotName");
    h->addWidget(name, 1);
    metric_ = board ? monoText(QString(), 13, QFont::DemiBold, 0.5, role::text, card)
                    : monoText(QString(), 12, QFont::Normal, 0.4, role::softText, card);
    metric_->setObjectName("metric");
    h->addWidget(metric_);
    if (act_) {
        menu_ = new QMenu(this);
        const QColor ink = Color(palomirTheme(this).tokens.text);
        report_ = menu_->addAction(symbolIcon(symbols::flag, ink, 16), QString());
        report_->setObjectName("reportAction");
        // The handler sends item_.ref as it is when the action is triggered, and its own copy of
        // the callback, which must not be empty.
        connect(report_, &QAction::triggered, this, [this, onReport] { onReport(item_.ref); });
        QAction* block = menu_->addAction(symbolIcon(symbols::handRaised, Color(palomirTheme(this).tokens.wrongBg), 16),
                                          QString::fromStdString(core.text("community.blockUser")));
        block->setObjectName("blockAction");
        markDestructive(block);
        connect(block, &QAction::triggered, this, [this, onBlock] { onBlock(item_.ref); });
        auto* button = new QVButton(card);
        button->setObjectName("pilotMenu");
        button->setFixedSize(44, 44);
        button->setAccessibleName(QString::fromStdString(core.text("paywall.moreOptions")) + QStringLiteral(" \u00B7 ") +
                                  shownName(item.ref));
        button->setLabelPainter([](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            symbols::ellipsis(p, QRectF(r.center() - QPointF(8, 4), QSizeF(16, 8)), Color(t.tokens.softText));
        });
        QMenu* menu = menu_;
        connect(button, &QAbstractButton::clicked, button, [button, menu] {
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        h->addWidget(button);
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, card, [card, menu](const QPoint& at) {
            menu->popup(card->mapToGlobal(at));
        });
    }
}

// Compares just what the constructor fixes: reference, picture and whether there is a menu. Rank
// and figure are left out because update writes them, so a player moving from rank 5 to 2 keeps
// the row.
bool PilotRow::fits(const PilotItem& item, bool act) const {
    return act == act_ && item.ref == item_.ref && item.avatarUrl == item_.avatarUrl;
}

void PilotRow::update(const PilotItem& item, bool reported) {
    // Stored first, since the rank's colour role and both menu handlers read item_.
    item_ = item;
    if (rank_) rank_->setText(QString::number(item.rank));
    metric_->setText(item.metric);
    // report_ is null in a row without a menu, as rank_ is in a search row. A reported player
    // keeps the entry, but disabled.
    if (report_) {
        report_->setText(QString::fromStdString(model_.core().text(reported ? "community.reported" : "community.reportUser")));
        report_->setEnabled(!reported);
    }
}

PilotList::PilotList(const CommunityHubModel& model, bool board, std::function<void(const PilotRef&)> onReport,
                     std::function<void(const PilotRef&)> onBlock, QWidget* parent)
    : QWidget(parent), model_(model), board_(board), onReport_(std::move(onReport)), onBlock_(std::move(onBlock)),
      col_(bareColumn(this, 8)) {}

void PilotList::show(const std::vector<PilotItem>& items) {
    // Taking the items out of the layout deletes only the layout items. The row widgets stay
    // children of the list and can be added again in the new order.
    std::map<std::string, PilotRow*> keep;
    while (QLayoutItem* it = col_->takeAt(0)) delete it;
    for (const auto& item : items) {
        const bool act = model_.kannHandeln(item.ref.id);
        auto found = rows_.find(item.ref.id);
        PilotRow* row = nullptr;
        if (found != rows_.end() && found->second->fits(item, act)) {
            row = found->second;
            // Taken out of rows_, so that what remains after the loop is what has to go. From A,
            // B, C to C, A, D: C and A move to keep, D is built and B is left over. A row that no
            // longer fits is left over too.
            rows_.erase(found);
        } else {
            row = new PilotRow(model_, item, board_, onReport_, onBlock_, this);
        }
        row->update(item, model_.gemeldet().count(item.ref.id) > 0);
        col_->addWidget(row);
        row->setVisible(true);
        keep[item.ref.id] = row;
    }
    for (auto& [id, row] : rows_) {
        // Hidden at once and deleted later, so a row whose own menu action led to this call is not
        // destroyed while its signal is still running.
        row->hide();
        row->deleteLater();
    }
    rows_ = std::move(keep);
    setVisible(!rows_.empty());
}

// Null for a player who is not listed and also for a listed one whose row has no menu. The menu
// belongs to its row, so a later show can end its life.
QMenu* PilotList::menuFor(const std::string& userId) const {
    auto it = rows_.find(userId);
    return it == rows_.end() ? nullptr : it->second->menu();
}

}  // namespace brevanto::app::community
