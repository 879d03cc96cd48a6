/*
 * Turns the model's feed for the signed-in user into a two-column grid of tiles under three tabs.
 * The constructor builds the fixed frame once, and sync then reads the model and fills it, so it
 * has to run after each model change that should show. A tab click only writes the tab index to
 * the model. Within sync, the chosen list becomes plain Tile values, which are matched by key and
 * signature against the widgets of the last run, and makeTile is called just for those without a
 * match.
 */
#include "app/community/HubFeed.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>
#include <vector>

#include "app/community/CommunityWidgets.h"
#include "app/community/HubWidgets.h"
#include "app/design/QVWrapText.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app::community {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The content of one tile before it becomes a widget. With `opens` set the tile is clickable and
// passes that question id on, without it the tile is plain. `key` says which entry it is from one
// sync to the next.
struct HubFeed::Tile {
    std::optional<palomir::trainer::domain::Subject> fach;
    QString titel;
    std::optional<QString> fuss;
    std::optional<std::string> opens;
    std::string key;
    // Joins what the tile shows and opens into one string, so a change in any of these makes sync
    // build a new widget. Absent parts become "-": title T with footer F, but no subject or
    // target, gives "-|T|F|-".
    std::string signature() const {
        return (fach ? std::string(palomir::trainer::domain::storageId(*fach)) : "-") + "|" + titel.toStdString() + "|" +
               (fuss ? fuss->toStdString() : "-") + "|" + opens.value_or("-");
    }
};

HubFeed::HubFeed(CommunityHubModel& model, std::function<void(const std::string&)> open, QWidget* parent)
    : QWidget(parent), model_(model), open_(std::move(open)) {
    setObjectName("feedSection");
    const std::string lang = model_.core().lang();
    auto* col = bareColumn(this, 10);
    col->addWidget(new QVText(uiq(lang, "profile.title"), QVTextStyle::headline(), role::text, this));
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    const char* keys[] = {"community.comments.title", "stats.questions", "profile.tab.topics"};
    // The index is the tab number stored in the model, so the order of `keys` has to match the
    // branches in sync: 0 comments, 1 questions, 2 topics.
    for (int i = 0; i < 3; ++i) {
        auto* b = new CapsuleTab(uiq(lang, keys[i]), QVTextStyle::footnote(QFont::DemiBold), 9, this);
        b->setObjectName(QStringLiteral("feedTab%1").arg(i));
        connect(b, &QAbstractButton::clicked, this, [this, i] { model_.setFeedTab(i); });
        tabs->addWidget(b, 1);
        tabs_[i] = b;
    }
    col->addLayout(tabs);
    empty_ = emptyRow(uiq(lang, "profile.empty"), this);
    col->addWidget(empty_);
    gridHost_ = new QWidget(this);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(12);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    col->addWidget(gridHost_);
}

QWidget* HubFeed::makeTile(const Tile& t) {
    const std::string lang = model_.core().lang();
    QWidget* tile;
    QVBoxLayout* tc;
    if (t.opens) {
        auto* b = new FeedTile(gridHost_);
        // Copied because `t` lives in a local vector of sync, while the click handler lives as
        // long as the button.
        const std::string qid = *t.opens;
        connect(b, &QAbstractButton::clicked, this, [this, qid] { open_(qid); });
        tc = b->column();
        tile = b;
    } else {
        auto* plain = new PlainTile(gridHost_);
        tc = plain->column();
        tile = plain;
    }
    tile->setObjectName(QStringLiteral("feedTile"));
    // Each list prefix is two characters long, so "f:12" becomes "12"; a prefix of another length
    // would break this cut.
    tile->setProperty("tileKey", q(t.key.substr(2)));  // without the list prefix
    if (t.fach) {
        tc->addWidget(new QVText(q(palomir::trainer::i18n::SubjectStrings::shortName(lang, *t.fach)),
                                 QVTextStyle::caption2(QFont::Bold), role::accentText, tile));
    }
    auto* title = new QVWrapText(t.titel, QVTextStyle::caption(), role::text, tile);
    title->setMaxLines(4);
    title->setObjectName("tileTitle");
    tc->addWidget(title);
    // Takes up the spare height, which pushes the footer to the bottom of the tile.
    tc->addStretch(1);
    tc->addSpacing(4);
    if (t.fuss) {
        auto* foot = new QVWrapText(*t.fuss, QVTextStyle::caption2(), role::softText, tile);
        foot->setMaxLines(2);
        foot->setObjectName("tileFooter");
        tc->addWidget(foot);
    }
    // Carries the whole title, also where the visible text is limited to four lines.
    tile->setAccessibleName(t.titel);
    return tile;
}

void HubFeed::sync() {
    // Without a user or profile the whole section hides and the existing tiles stay untouched for
    // a later sync.
    const bool shown = model_.myUserId() && model_.profile();
    setVisible(shown);
    if (!shown) return;
    const std::string lang = model_.core().lang();
    const int tab = model_.feedTab();
    for (int i = 0; i < 3; ++i) tabs_[i]->setSelected(tab == i);

    // Stays empty while the model has no feed, which then shows the empty row just as an empty
    // list does.
    std::vector<Tile> tiles;
    const QString dot = QStringLiteral(" \u00B7 ");
    if (const auto& feed = model_.feed()) {
        if (tab == 0) {
            for (const auto& k : feed->kommentare)
                tiles.push_back({k.fach, q(k.text), k.frageText ? std::optional<QString>(q(*k.frageText)) : std::nullopt,
                                 k.questionId, "k:" + k.id});
        } else if (tab == 1) {
            // A question without text shows its id as the title.
            for (const auto& f : feed->fragen)
                tiles.push_back({f.fach, q(f.text.value_or(f.questionId)),
                                 QString::number(f.meineKommentare) + dot + uiq(lang, "community.comments.title"),
                                 f.questionId, "f:" + f.questionId});
        } else {
            // Topics have no question to open, so they become plain tiles. Their footer holds two
            // lines, which is the limit makeTile sets.
            for (const auto& t : feed->themen)
                tiles.push_back({t.fach, q(palomir::trainer::i18n::SubjectStrings::name(lang, t.fach)),
                                 QString::number(t.kommentare) + dot + uiq(lang, "community.comments.title") + "\n" +
                                     QString::number(t.piloten) + dot + uiq(lang, "profile.pilots"),
                                 std::nullopt, "t:" + std::string(palomir::trainer::domain::storageId(t.fach))});
        }
    }
    empty_->setVisible(tiles.empty());
    gridHost_->setVisible(!tiles.empty());
    while (QLayoutItem* it = grid_->takeAt(0)) delete it;
    // Collects the tiles of this run. A reused tile is taken out of `tiles_`, so what remains
    // there after the loop is out of date.
    std::map<std::string, std::pair<std::string, QWidget*>> keep;
    int i = 0;
    for (const auto& t : tiles) {
        const std::string sig = t.signature();
        QWidget* tile = nullptr;
        auto found = tiles_.find(t.key);
        if (found != tiles_.end() && found->second.first == sig) {
            tile = found->second.second;
            tiles_.erase(found);
        } else {
            tile = makeTile(t);
        }
        // Fills row by row: the fifth tile, i = 4, lands in row 2, column 0.
        grid_->addWidget(tile, i / 2, i % 2);
        // Qt leaves a child hidden when it is added to a parent that is already visible, so new
        // tiles have to be shown explicitly.
        tile->setVisible(true);
        keep[t.key] = {sig, tile};
        ++i;
    }
    for (auto& [key, old] : tiles_) {
        // Hiding takes the tile off the screen at once, while deleteLater leaves the deletion to
        // the event loop, so a tile is not destroyed inside its own click signal.
        old.second->hide();
        old.second->deleteLater();
    }
    tiles_ = std::move(keep);
}

}  // namespace brevanto::app::community
