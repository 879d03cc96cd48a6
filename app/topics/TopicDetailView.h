#pragma once
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/topics/TopicRecords.h"
#include "core/domain/Subject.h"

class QScrollArea;
class QVBoxLayout;

namespace brevanto::app {

class ParallaxDrifter;
class QVButton;
class QVText;
class QVWrapText;

// The sample question's one-way states: open, answered (a pick, revealed),
// revealed without an answer. Nothing goes back while the screen is open.
struct SampleQuestionState {
    std::optional<std::int64_t> picked;
    bool revealed = false;

    enum class Fill { card, correct, wrong };
    struct RowLook {
        Fill fill = Fill::card;
        bool onState = false;  // foreground onState instead of text
        const char* symbol = nullptr;  // "checkmark.circle.fill", "xmark.circle.fill" or none
        bool enabled = true;
    };

    // A click on option `index`: only while nothing is picked or revealed.
    bool pick(std::int64_t index);
    bool reveal();
    RowLook look(std::int64_t index, std::int64_t correctIndex) const;
    // The verdict key once revealed with a pick, else none.
    std::optional<std::string> verdictKey(std::int64_t correctIndex) const;
};

// "A" … "D"; later options are "D" as well.
QString optionLabel(std::int64_t index);

// The reading screen of one article: hero picture, title block, sections,
// the sample question, the quote and the two calls to action, under a fixed
// header. A slug no topic has shows a short message instead.
class TopicDetailView : public QWidget {
    Q_OBJECT
public:
    using Subject = palomir::trainer::domain::Subject;
    TopicDetailView(std::string slug, std::function<void()> onBack, std::function<void(Subject)> onPractice,
                    QWidget* parent = nullptr);
    ~TopicDetailView() override;

    const std::string& slug() const { return slug_; }
    const palomir::trainer::data::Topic* topic() const { return topic_; }
    const SampleQuestionState& questionState() const { return state_; }
    std::optional<Subject> subject() const;
    std::optional<QUrl> webUrl() const;
    std::optional<QUrl> heroUrl() const;
    bool heroLoaded() const { return !hero_.isNull(); }

    QVButton* backButton() const { return back_; }
    QVButton* revealButton() const { return reveal_; }
    QVButton* practiceButton() const { return practice_; }
    QVButton* webLink() const { return web_; }
    const std::vector<QVButton*>& optionRows() const { return rows_; }
    QWidget* explanationBox() const { return explanation_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QVText* subjectLine() const { return subjectLine_; }
    QWidget* missingMessage() const { return missing_; }
    // Texts shown in the article body, in order (headings and paragraphs).
    QStringList bodyTexts() const;

    // Where links go; the desktop's opener unless tests set another.
    static void setUrlOpener(std::function<void(const QUrl&)> opener);
    // Whether new screens start the hero download (tests turn it off).
    static void setHeroDownloads(bool on);
    // Shows a downloaded hero picture (the loader's completion).
    void setHeroImage(const QImage& image);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* buildHeader();
    QWidget* buildArticle();
    QWidget* buildQuestion();
    void onPick(std::int64_t index);
    void onReveal();
    void refreshQuestion();

    std::string slug_;
    std::function<void()> onBack_;
    std::function<void(Subject)> onPractice_;
    const palomir::trainer::data::Topic* topic_ = nullptr;
    SampleQuestionState state_;
    QImage hero_;

    ParallaxDrifter* sky_ = nullptr;
    QVButton* back_ = nullptr;
    QVText* subjectLine_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* missing_ = nullptr;
    QWidget* heroView_ = nullptr;
    std::vector<QVButton*> rows_;
    QVButton* reveal_ = nullptr;
    QWidget* explanation_ = nullptr;
    QVBoxLayout* questionLayout_ = nullptr;
    QVButton* practice_ = nullptr;
    QVButton* web_ = nullptr;
    std::vector<QVWrapText*> body_;
};

}  // namespace brevanto::app
