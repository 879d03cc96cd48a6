/*
 * Shows one topic as a scrolling article with a hero picture, text sections, a sample question, a
 * quote and links, or a short message when the store has no topic for the slug. The constructor
 * looks the topic up first, since the header, article and download all depend on it, then builds
 * the widgets and starts the hero download last. The question is driven by one state object: a
 * click on an option or on the reveal button changes it, and refreshQuestion then carries the
 * result over to the rows and adds the explanation. The rows keep no answer state of their own but
 * ask for their look at each paint. The link opener and the download switch are process-wide and
 * shared by all views.
 */
#include "app/topics/TopicDetailView.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/AccentPill.h"
#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "app/design/Shapes.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/topics/HeroLoader.h"
#include "app/topics/TopicChips.h"
#include "app/topics/TopicPictures.h"
#include "app/topics/TopicSymbols.h"
#include "app/topics/TopicsEnvironment.h"
#include "app/topics/TopicsWidgets.h"
#include "core/data/topics/TopicStore.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::data::Topic;
using palomir::trainer::domain::Subject;
using namespace topics_ui;

void openWithDesktop(const QUrl& u) { QDesktopServices::openUrl(u); }
// Hands out a reference to the one shared opener, so that setUrlOpener can replace it in place. It
// is created on first use, with the desktop as its default.
std::function<void(const QUrl&)>& urlOpener() {
    static std::function<void(const QUrl&)> f = openWithDesktop;
    return f;
}
bool& heroDownloads() {
    static bool on = true;
    return on;
}

// The hero frame: the downloaded picture, else the thumbnail or its
// placeholder; 200 high, rounded 18 with a 1-pt line.
class HeroView : public QWidget {
public:
    // Keeps only a pointer to the picture, which the owner must keep alive at the same address.
    // The picture may be null at first and be filled in later, as paintEvent checks it each time.
    HeroView(std::string slug, const QImage* hero) : slug_(std::move(slug)), hero_(hero) {
        setFixedHeight(200);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this);
        const QRectF r(rect());
        const QPainterPath shape = continuousRoundedRect(r, 18);
        p.save();
        p.setClipPath(shape);
        if (!hero_->isNull()) {
            // The cached crop is kept in device pixels, so it stays sharp on dense screens and is
            // rebuilt when the frame size or the pixel ratio changes. Other repaints skip the
            // costly smooth scaling.
            const qreal dpr = paintDevicePixelRatio(p);
            const QSize px = (r.size() * dpr).toSize();
            if (scaled_.size() != px) {
                // Scales until the frame is covered, then cuts the overhang evenly from both
                // sides. For a 400 x 200 frame at ratio 2, px is 800 x 400; a 1600 x 900 picture
                // becomes 800 x 450 and loses 25 pixels at the top and 25 at the bottom.
                const QImage fill = hero_->scaled(px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                scaled_ = fill.copy((fill.width() - px.width()) / 2, (fill.height() - px.height()) / 2, px.width(),
                                    px.height());
            }
            p.drawImage(r, scaled_);
        } else {
            // The callback asks for a repaint and may run after this widget is gone, hence the
            // guarded pointer instead of a bare `this`.
            paintTopicThumb(p, r, slug_, 0, t, [self = QPointer<QWidget>(this)] {
                if (self) self->update();
            });
        }
        p.restore();
        // Drawn after restore(), so the clip no longer trims the line. The half-point inset keeps
        // the whole 1-pt stroke inside the widget.
        p.setPen(QPen(Color(t.tokens.line), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 18));
    }

public:
    // Must be called whenever the picture behind hero_ changes: paintEvent compares sizes only and
    // would go on showing the old crop in a frame of the same size.
    void dropScaled() { scaled_ = QImage(); }

private:
    std::string slug_;
    const QImage* hero_;
    QImage scaled_;
};

// One option of the sample question; wraps its text and grows with it.
class OptionRow : public QVButton {
public:
    // `look` is called at each paint, so update() is enough to show a new state. Whatever it
    // captures must live as long as the row.
    OptionRow(std::int64_t index, QString text, std::function<SampleQuestionState::RowLook()> look)
        : QVButton(nullptr, 0.97), index_(index), text_(std::move(text)), look_(std::move(look)) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setLabelPainter([this](QPainter& p, const QRectF& r, const PalomirThemeColors& t) { paintRow(p, r, t); });
    }
    // Overridden because the size policy set in the constructor does not carry the
    // height-for-width flag; without this the layout would not ask for the wrapped height.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Takes off what paintRow uses across the row: 24 for the side insets, 16 + 10 for the
        // letter and its gap, 10 before the symbol and 18 for the symbol. At a width of 400 that
        // leaves 322. The symbol is counted even while none is shown, so revealing the answer does
        // not change the row's height. These numbers must be kept in step with paintRow.
        const qreal textW = std::max<qreal>(10, w - 24 - 16 - 10 - 10 - 18);
        const QStringList lines = topic_style::wrapLines(text_, QVTextStyle::subheadline(), textW, 0);
        const QFontMetricsF fm(QVTextStyle::subheadline());
        // The 22 is the inset of 11 above and below in paintRow. An empty text still counts as one
        // line, and the result below never falls under 44.
        const qreal h = std::max<qreal>(1, lines.size()) * fm.lineSpacing() + 22;
        return std::max(44, int(std::ceil(h)));
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    QSize minimumSizeHint() const override { return QSize(120, 44); }

private:
    void paintRow(QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        const auto look = look_();
        const QColor bg = look.fill == SampleQuestionState::Fill::correct ? Color(t.tokens.correctBg)
                          : look.fill == SampleQuestionState::Fill::wrong ? Color(t.tokens.wrongBg)
                                                                          : Color(t.tokens.cardBg);
        const QColor fg = look.onState ? Color(t.tokens.onState) : Color(t.tokens.text);
        const QPainterPath shape = continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, bg);
        p.setPen(QPen(Color(t.tokens.line), 1));
        p.drawPath(shape);
        const QRectF in = r.adjusted(12, 11, -12, -11);
        p.setFont(QVFont::mono(12, QFont::DemiBold));
        p.setPen(withOpacity(fg, 0.7));
        p.drawText(QRectF(in.left(), in.top(), 16, in.height()), Qt::AlignLeft | Qt::AlignVCenter, optionLabel(index_));
        // Without a symbol the text gets its space as well: 340 instead of 322 in a row 400 wide.
        // The text may therefore wrap anew on reveal, but it still fits, as heightForWidth
        // measured the narrower case.
        const qreal symbolW = look.symbol ? 18 : 0;
        const QRectF text(in.left() + 26, in.top(), in.width() - 26 - symbolW - 10, in.height());
        const QStringList lines = topic_style::wrapLines(text_, QVTextStyle::subheadline(), text.width(), 0);
        const QFontMetricsF fm(QVTextStyle::subheadline());
        // The height of the wrapped block is needed to centre it, since drawLines starts at the
        // top of the rectangle it is given.
        const qreal h = lines.size() * fm.lineSpacing();
        p.setPen(fg);
        topic_style::drawLines(p, QRectF(text.left(), text.center().y() - h / 2, text.width(), h), lines,
                               QVTextStyle::subheadline());
        if (look.symbol)
            TopicSymbols::paint(p, look.symbol, QRectF(in.right() - 14, in.center().y() - 7, 14, 14), fg);
    }

    std::int64_t index_;
    QString text_;
    std::function<SampleQuestionState::RowLook()> look_;
};

}  // namespace

// ---- sample question states ----

bool SampleQuestionState::pick(std::int64_t index) {
    // The first answer is final: a second pick, or a pick after the solution was revealed, changes
    // nothing and returns false. A successful pick reveals the solution too.
    if (picked || revealed) return false;
    picked = index;
    revealed = true;
    return true;
}

// Leaves `picked` empty, which is how verdictKey later tells giving up from answering.
bool SampleQuestionState::reveal() {
    if (revealed) return false;
    revealed = true;
    return true;
}

// Until the reveal a row is enabled and otherwise keeps the default look. Afterwards all rows are
// disabled and two at most are marked: with option 2 correct and 0 picked, row 0 turns wrong, row
// 2 correct, and 1 and 3 stay plain. The test for the correct row comes first, so a right pick is
// shown as correct.
SampleQuestionState::RowLook SampleQuestionState::look(std::int64_t index, std::int64_t correctIndex) const {
    RowLook l;
    l.enabled = !revealed;
    if (!revealed) return l;
    const bool isPicked = picked && *picked == index;
    const bool correct = index == correctIndex;
    if (correct) l.fill = Fill::correct;
    else if (isPicked) l.fill = Fill::wrong;
    l.onState = correct || isPicked;
    if (correct) l.symbol = "checkmark.circle.fill";
    else if (isPicked) l.symbol = "xmark.circle.fill";
    return l;
}

// Empty before the reveal and also when the solution was revealed without a pick, as there is then
// no answer to judge.
std::optional<std::string> SampleQuestionState::verdictKey(std::int64_t correctIndex) const {
    if (!revealed || !picked) return std::nullopt;
    return *picked == correctIndex ? "play.answerCorrect" : "play.answerWrong";
}

QString optionLabel(std::int64_t index) {
    static const char* labels[] = {"A", "B", "C", "D"};
    // An index outside 0 to 3 is mapped to the last label, so -1 and 5 both give "D" rather than
    // reading past the array.
    return QString::fromLatin1(labels[index >= 0 && index <= 3 ? index : 3]);
}

// ---- screen ----

void TopicDetailView::setUrlOpener(std::function<void(const QUrl&)> opener) {
    // An empty function brings back the desktop opener, so the shared one can be called without a
    // check. Links look it up when clicked, so a change also reaches views that are already built.
    urlOpener() = opener ? std::move(opener) : std::function<void(const QUrl&)>(openWithDesktop);
}
// Read once, in the constructor, so it affects only views created afterwards.
void TopicDetailView::setHeroDownloads(bool on) { heroDownloads() = on; }

TopicDetailView::TopicDetailView(std::string slug, std::function<void()> onBack,
                                 std::function<void(Subject)> onPractice, QWidget* parent)
    : QWidget(parent), slug_(std::move(slug)), onBack_(std::move(onBack)), onPractice_(std::move(onPractice)) {
    setObjectName(QStringLiteral("TopicDetailView"));
    // Has to come before buildHeader, which asks subject() and would otherwise leave out the
    // subject line.
    topic_ = TopicsEnvironment::store().topic(slug_);

    sky_ = screenSky(this);

    auto* column = new QWidget;
    auto* col = screenColumn(column, buildHeader());
    if (topic_) {
        scroll_ = transparentScroll();
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll_->setWidget(buildArticle());
        scroll_->widget()->setAutoFillBackground(false);  // the scroll area turns it on; the sky shows through
        col->addWidget(scroll_, 1);
    } else {
        // Without a topic the header is still there, so the user can go back; the stretches above
        // and below centre the message.
        const std::string lang = TopicsEnvironment::lang();
        auto* msg = new QVWrapText(ui(lang, "topics.endOfFeed"), QVTextStyle::subheadline(), role::softText,
                                   Qt::AlignHCenter);
        msg->setObjectName(QStringLiteral("missingTopic"));
        missing_ = msg;
        col->addStretch(1);
        col->addWidget(msg);
        col->addStretch(1);
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(padColumn(column, 840));

    // Started after the article is built, so the hero frame exists by the time a picture arrives.
    // A null image is ignored and leaves the thumbnail in place; the guarded pointer covers a view
    // closed during the download.
    if (topic_ && heroDownloads()) {
        if (auto url = heroUrl()) {
            QPointer<TopicDetailView> self(this);
            HeroLoader::load(*url, this, [self](QImage img) {
                if (self && !img.isNull()) self->setHeroImage(img);
            });
        }
    }
}

TopicDetailView::~TopicDetailView() = default;

// Empty without a topic. Callers then leave out what depends on a subject: the header line, the
// chip and the practice button.
std::optional<palomir::trainer::domain::Subject> TopicDetailView::subject() const {
    if (!topic_) return std::nullopt;
    return palomir::trainer::domain::subjectFromStorageId(topic_->subjectId);
}

std::optional<QUrl> TopicDetailView::webUrl() const {
    auto u = palomir::trainer::data::topicWebUrl(TopicsEnvironment::siteAddress(), slug_);
    if (!u) return std::nullopt;
    // Strict mode makes a malformed address invalid instead of repairing it. The caller gets an
    // empty result and builds no link.
    QUrl url(QString::fromStdString(*u), QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

// Unlike webUrl, needs a loaded topic and takes the slug from it.
std::optional<QUrl> TopicDetailView::heroUrl() const {
    if (!topic_) return std::nullopt;
    auto u = palomir::trainer::data::topicHeroUrl(TopicsEnvironment::siteAddress(), topic_->slug);
    if (!u) return std::nullopt;
    QUrl url(QString::fromStdString(*u), QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

void TopicDetailView::setHeroImage(const QImage& image) {
    // The frame reads hero_ through its pointer, so the new picture must be stored before the
    // cached crop is dropped and the repaint is requested.
    hero_ = image;
    if (heroView_) {
        static_cast<HeroView*>(heroView_)->dropScaled();
        heroView_->update();
    }
}

void TopicDetailView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The sky is not part of the root layout, so it has to be fitted to the view by hand at each
    // resize.
    sky_->setGeometry(rect());
}

QWidget* TopicDetailView::buildHeader() {
    const std::string lang = TopicsEnvironment::lang();
    const ScreenHeader h = screenHeader(lang, 20, 0, [this] {
        if (onBack_) onBack_();
    });
    back_ = h.back;
    if (auto s = subject()) {
        subjectLine_ = eyebrow(QString::fromStdString(palomir::trainer::i18n::SubjectStrings::name(lang, *s)));
        subjectLine_->setObjectName(QStringLiteral("subjectLine"));
        h.titles->addWidget(subjectLine_);
    }
    h.row->addWidget(new TopicChipRow(std::nullopt, false, [] { return TopicsEnvironment::lang(); }));
    h.widget->setMinimumHeight(56);
    return h.widget;
}

// Call only with topic_ set, as it is dereferenced unchecked. Also fills heroView_, body_,
// practice_ and web_; the last two only if there is a subject or a valid address.
QWidget* TopicDetailView::buildArticle() {
    const std::string lang = TopicsEnvironment::lang();
    const Topic& t = *topic_;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("article"));
    auto* cl = new QVBoxLayout(content);
    // The question card's shadow room is its side margin; the rest get 16.
    const QMargins room = PalomirCardModifier::shadowMargins();
    cl->setContentsMargins(0, 8, 0, 32);
    cl->setSpacing(18);
    auto side = [&room](QWidget* w) {
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(room.left(), 0, room.right(), 0);
        l->addWidget(w);
        return box;
    };

    // Passes the address of the member, not a copy, so a picture that arrives later is seen by the
    // frame without rebuilding it.
    heroView_ = new HeroView(t.slug, &hero_);
    heroView_->setObjectName(QStringLiteral("hero"));
    cl->addWidget(side(heroView_));

    // Title block.
    auto* block = new QWidget;
    auto* bl = new QVBoxLayout(block);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(10);
    auto* chips = new QWidget;
    auto* chl = new QHBoxLayout(chips);
    chl->setContentsMargins(0, 0, 0, 0);
    chl->setSpacing(6);
    if (auto s = subject()) chl->addWidget(new SubjectChipWidget(*s, true));
    auto* reading = new QVText(QString::fromStdString(palomir::trainer::data::topic_format::readingTime(lang, t.readingMinutes())),
                               QVFont::mono(11, QFont::Normal), role::softText);
    reading->setKerning(0.3);
    reading->setObjectName(QStringLiteral("readingTime"));
    chl->addWidget(reading);
    chl->addStretch(1);
    bl->addWidget(chips);
    auto* headline = wrap(QString::fromStdString(t.heroHeadline), topic_style::spaced(QVFont::display(28), 0.3),
                          role::text);
    headline->setObjectName(QStringLiteral("headline"));
    bl->addWidget(headline);
    bl->addWidget(wrap(QString::fromStdString(t.heroSub), QVTextStyle::body(), role::softText));
    cl->addWidget(side(block));

    // Sections.
    auto* sections = new QWidget;
    auto* sl = new QVBoxLayout(sections);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(22);
    for (const auto& sec : t.sections) {
        auto* one = new QWidget;
        auto* ol = new QVBoxLayout(one);
        ol->setContentsMargins(0, 0, 0, 0);
        ol->setSpacing(10);
        auto* h = wrap(QString::fromStdString(sec.heading), QVTextStyle::headline(QFont::Bold), role::text);
        // Collected in reading order, each heading followed by its own paragraphs; bodyTexts
        // relies on this order.
        body_.push_back(h);
        ol->addWidget(h);
        for (const auto& para : sec.paragraphs()) {
            auto* p = wrap(QString::fromStdString(para), QVTextStyle::body(), role::text);
            p->setOpacity(0.88);
            body_.push_back(p);
            ol->addWidget(p);
        }
        sl->addWidget(one);
    }
    cl->addWidget(side(sections));

    // Added without side(), which would put the side margin on top of the card's own shadow room.
    cl->addWidget(buildQuestion());

    // Pull quote: a 3-pt accent bar beside the quote.
    auto* quote = new QWidget;
    quote->setObjectName(QStringLiteral("pullQuote"));
    auto* ql = new QHBoxLayout(quote);
    ql->setContentsMargins(0, 4, 0, 4);
    ql->setSpacing(12);
    auto* bar = new ColorBar([](const PalomirThemeColors& th) { return Color(th.tokens.accent); });
    bar->setFixedWidth(3);
    ql->addWidget(bar);
    QFont italic = QVTextStyle::title3();
    italic.setItalic(true);
    ql->addWidget(wrap(QString::fromStdString(t.funnyQuote), italic, role::text), 1);
    cl->addWidget(side(quote));

    // Calls to action.
    auto* cta = new QWidget;
    auto* al = new QVBoxLayout(cta);
    al->setContentsMargins(0, 4, 0, 0);
    al->setSpacing(12);
    if (auto s = subject()) {
        const QString label = ui(lang, "topics.practiceCta");
        auto* pill = new QVAccentPillButton(label);
        pill->setFullWidth(true);
        pill->setLeadingIcon(symbolIcon("paperplane.fill", Color(palomirTheme(this).tokens.onAccent)));
        practice_ = pill;
        practice_->setObjectName(QStringLiteral("practice"));
        practice_->setCursor(Qt::PointingHandCursor);
        practice_->setAccessibleName(label);
        practice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Copied by value, as the click comes long after `s` has gone out of scope.
        const Subject subj = *s;
        connect(practice_, &QAbstractButton::clicked, this, [this, subj] {
            if (onPractice_) onPractice_(subj);
        });
        al->addWidget(practice_);
    }
    if (auto url = webUrl()) {
        const QString label = ui(lang, "topics.openOnWeb");
        // Captures the address but not the opener, which is fetched at the click.
        web_ = linkButton(label, "arrow.up.right.square", [u = *url] { urlOpener()(u); });
        web_->setObjectName(QStringLiteral("webLink"));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(web_);
        row->addStretch(1);
        al->addLayout(row);
    }
    cl->addWidget(side(cta));
    cl->addStretch(1);
    return content;
}

// Needs topic_ to be set. rows_ is filled in option order, so a row's position is its option
// index, which refreshQuestion depends on.
QWidget* TopicDetailView::buildQuestion() {
    const std::string lang = TopicsEnvironment::lang();
    const auto& q = topic_->sampleQuestion;
    auto* inner = new QWidget;
    questionLayout_ = new QVBoxLayout(inner);
    questionLayout_->setContentsMargins(16, 16, 16, 16);
    questionLayout_->setSpacing(12);
    questionLayout_->addWidget(eyebrow(ui(lang, "topics.sampleQuestion")));
    questionLayout_->addWidget(wrap(QString::fromStdString(q.q), QVTextStyle::headline(), role::text));
    auto* options = new QWidget;
    auto* ol = new QVBoxLayout(options);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->setSpacing(8);
    for (std::size_t i = 0; i < q.options.size(); ++i) {
        const auto index = std::int64_t(i);
        // The row reads state_ and the correct index through the view at each paint, while `index`
        // is captured by value so that every row keeps its own.
        auto* row = new OptionRow(index, QString::fromStdString(q.options[i]),
                                  [this, index] { return state_.look(index, topic_->sampleQuestion.correctIndex); });
        row->setObjectName(QStringLiteral("option%1").arg(i));
        connect(row, &QAbstractButton::clicked, this, [this, index] { onPick(index); });
        rows_.push_back(row);
        ol->addWidget(row);
    }
    questionLayout_->addWidget(options);
    reveal_ = textButton(ui(lang, "topics.sampleReveal"), [this] { onReveal(); });
    reveal_->setObjectName(QStringLiteral("reveal"));
    auto* revealRow = new QHBoxLayout;
    revealRow->addWidget(reveal_);
    revealRow->addStretch(1);
    questionLayout_->addLayout(revealRow);
    // Gives the rows their first enabled state and accessible names. It runs after rows_, reveal_
    // and questionLayout_ are set, as it uses them.
    refreshQuestion();
    return palomirCard(inner, 18, false);
}

void TopicDetailView::onPick(std::int64_t index) {
    // A refused pick changes no state, so there is nothing to refresh.
    if (state_.pick(index)) refreshQuestion();
}

void TopicDetailView::onReveal() {
    if (state_.reveal()) refreshQuestion();
}

// Brings the rows in line with state_, then, once the solution is revealed, swaps the reveal
// button for the explanation. Safe to repeat in the sense that the explanation is built only once.
void TopicDetailView::refreshQuestion() {
    const std::string lang = TopicsEnvironment::lang();
    const auto& q = topic_->sampleQuestion;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto look = state_.look(std::int64_t(i), q.correctIndex);
        rows_[i]->setEnabled(look.enabled);
        // Must precede setChecked, which Qt ignores on a button that is not checkable. A click
        // also toggles such a button by itself, so the checked state is set again from state_.
        rows_[i]->setCheckable(true);
        rows_[i]->setChecked(state_.picked && *state_.picked == std::int64_t(i));
        QString name = optionLabel(std::int64_t(i)) + QStringLiteral(", ") + QString::fromStdString(q.options[i]);
        // Colour and symbol are only painted, so the result is put into the name for screen
        // readers. With option 2 correct and 1 picked, row 1 gets the wrong-answer text and row 2
        // the correct-answer text; the others keep letter and option text.
        if (state_.revealed) {
            if (std::int64_t(i) == q.correctIndex) name += QStringLiteral(", ") + ui(lang, "play.answerCorrect");
            else if (state_.picked && *state_.picked == std::int64_t(i)) name += QStringLiteral(", ") + ui(lang, "play.answerWrong");
        }
        rows_[i]->setAccessibleName(name);
        rows_[i]->update();
    }
    // explanation_ doubles as the mark that the panel exists, which prevents a second one.
    if (!state_.revealed || explanation_) return;
    reveal_->hide();
    auto* box = new PanelBox;
    box->setObjectName(QStringLiteral("explanation"));
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(12, 12, 12, 12);
    bl->setSpacing(6);
    // Skipped when the solution was revealed without a pick; the panel then starts with the
    // explanation title.
    if (auto key = state_.verdictKey(q.correctIndex)) {
        auto* verdict = wrap(ui(lang, key->c_str()), QVTextStyle::subheadline(QFont::Bold), role::text);
        verdict->setObjectName(QStringLiteral("verdict"));
        bl->addWidget(verdict);
    }
    bl->addWidget(eyebrow(ui(lang, "play.explanationTitle")));
    auto* text = wrap(QString::fromStdString(q.explanation), QVTextStyle::subheadline(), role::text);
    text->setOpacity(0.88);
    bl->addWidget(text);
    explanation_ = box;
    // Appended at the end of the card's layout, below the row whose button was just hidden.
    questionLayout_->addWidget(box);
}

// Headings and paragraphs of the sections only, without headline, question or quote; empty when
// the topic is missing, as no article was built.
QStringList TopicDetailView::bodyTexts() const {
    QStringList out;
    for (auto* w : body_) out << w->text();
    return out;
}

}  // namespace brevanto::app
