#pragma once
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/design/QVPressStyle.h"
#include "core/data/topics/TopicRecords.h"

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace brevanto::app {

class ParallaxDrifter;
class CardRender;

// One article as a large feed card: thumbnail, chips and reading time, title,
// sub line and "read more"; at least 330 high.
class TopicFeedCard : public QVButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 330;
    // Where the card's lines go in a label rectangle `label` (widget coordinates).
    struct Layout {
        qreal chipY = 0, chipH = 0;
        QStringList title, sub;
        qreal titleY = 0, subY = 0, subBottom = 0;
        QRectF readMore;
    };
    static Layout layoutFor(const palomir::trainer::data::Topic& topic, const QRectF& label, const std::string& lang);
    // The widget's height at `width`: the card at least 330 high, and as high
    // as its wrapped title and sub line need above "read more".
    static int heightFor(const palomir::trainer::data::Topic& topic, int width, const std::string& lang);
    TopicFeedCard(const palomir::trainer::data::Topic& topic, std::function<void()> onTap, QWidget* parent = nullptr);
    ~TopicFeedCard() override;
    const palomir::trainer::data::Topic& topic() const { return topic_; }
    // Whether the finished label is kept; letting it go hands its memory to
    // the next card that needs one, and the next paint draws it again.
    bool holdsRender() const;
    void releaseRender();
    // Has the thumbnail cut for `dpr` ahead of its first paint; `whenCut` as
    // for prepareTopicThumb.
    void prepareThumb(qreal dpr, std::function<void()> whenCut = {});
    CardRender& labelRender() const { return *render_; }
    // Whether the label at the card's size and `dpr` is drawn and current.
    bool labelReady(qreal dpr) const;
    static constexpr qreal kThumbCorner = 12;
    static QRectF thumbRect(const QRectF& label);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    const palomir::trainer::data::Topic& topic_;
    std::shared_ptr<CardRender> render_;
};

// One article as a square grid tile with its subject chip and a three-line title.
class TopicGridTile : public QVButton {
    Q_OBJECT
public:
    TopicGridTile(const palomir::trainer::data::Topic& topic, std::function<void()> onTap, QWidget* parent = nullptr);
    const palomir::trainer::data::Topic& topic() const { return topic_; }
    // Height of a tile `width` wide: the square picture, chip and three lines.
    static int heightFor(int width);
    ~TopicGridTile() override;
    void prepareThumb(qreal dpr, std::function<void()> whenCut = {});
    CardRender& labelRender() const { return *render_; }
    // Whether the label at the card's size and `dpr` is drawn and current.
    bool labelReady(qreal dpr) const;
    static constexpr qreal kThumbCorner = 10;
    static QRectF thumbRect(const QRectF& label);

private:
    const palomir::trainer::data::Topic& topic_;
    std::shared_ptr<CardRender> render_;
};

// All articles as a feed revealed twelve at a time or as a grid of tiles,
// narrowed by a strip of subject chips. The mode survives a restart (user
// default "topics.viewMode.grid"); filter and revealed count live with the screen.
class TopicsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 12;
    static constexpr int kLookAhead = 4;
    static constexpr int kMinColumn = 150;
    static constexpr int kGridSpacing = 12;

    TopicsView(std::function<void()> onBack, std::function<void(const std::string& slug)> onOpenTopic,
               QWidget* parent = nullptr);
    ~TopicsView() override;

    bool gridMode() const { return gridMode_; }
    const std::optional<std::string>& filter() const { return filter_; }
    int visibleCount() const { return visible_; }
    // The articles under the filter, in file order.
    std::vector<const palomir::trainer::data::Topic*> filtered() const;
    // A feed card at `index` came into view.
    void pageIn(int index);

    // Actions of the controls (the buttons call them).
    void setGridMode(bool grid);
    void selectSubject(std::optional<std::string> storageId);

    // Grid columns for a content width.
    static int gridColumns(int width);

    QVButton* backButton() const { return back_; }
    QVButton* feedButton() const { return feedButton_; }
    QVButton* gridButton() const { return gridButton_; }
    const std::vector<QVButton*>& chips() const { return chips_; }  // "all" first
    std::vector<TopicFeedCard*> feedCards() const;
    std::vector<TopicGridTile*> gridTiles() const;
    QWidget* endCard() const { return endCard_; }
    QWidget* emptyState() const { return empty_; }
    QWidget* languageNote() const { return note_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildHeader();
    QWidget* buildLanguageNote();
    QWidget* buildChips();
    void rebuildList();
    void growFeed();
    bool cardsPlaced() const;
    void checkInView();
    void tendCards();
    void viewMoved();
    void scheduleAhead();
    std::function<void()> aheadHook();
    void drawAhead();

    std::function<void()> onBack_;
    std::function<void(const std::string&)> onOpenTopic_;
    bool gridMode_ = false;
    std::optional<std::string> filter_;
    int visible_ = kPageSize;

    ParallaxDrifter* sky_ = nullptr;
    QVButton* back_ = nullptr;
    QVButton* feedButton_ = nullptr;
    QVButton* gridButton_ = nullptr;
    QWidget* note_ = nullptr;
    std::vector<QVButton*> chips_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* listSlot_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* feedLayout_ = nullptr;
    std::vector<TopicFeedCard*> cards_;
    std::vector<TopicGridTile*> tiles_;
    QWidget* endCard_ = nullptr;
    QWidget* empty_ = nullptr;
    bool checking_ = false;
    bool aheadQueued_ = false;
};

}  // namespace brevanto::app
