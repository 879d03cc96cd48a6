/*
 * Shows one of two question catalogues as a list of tappable areas, each with a question count and
 * a bar. The azf_ flag picks the catalogue: setAzf() and the constructor set it and then run
 * laden(), which puts up a loading text, asks the core for the areas and rebuilds the list when
 * the answer arrives. The list area is therefore in one of three states, loading, nothing to show,
 * or filled, and listStateText() decides which from geladen_ and areas_. Tapping a row hands the
 * licence and an optional area id to the onStart callback; the view itself starts no round.
 */
#include "app/round/RadioView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/QVFont.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/Shapes.h"
#include "app/design/Widgets.h"
#include "app/platform/AppLog.h"
#include "app/round/RoundAsync.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundWidgets.h"
#include "core/i18n/RadioAreaStrings.h"

namespace brevanto::app {

using namespace palomir::trainer;
using Area = domain::RadioAreas::Area;

namespace {

// One of the two catalogue switches. It keeps no exclusivity of its own: laden() sets both pills
// from azf_ on each load, so exactly one of them is filled with the accent colour.
class Pille : public QVButton {
public:
    Pille(QString label, QWidget* parent) : QVButton(parent), label_(std::move(label)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumHeight(44);
        setAccessibleName(label_);
    }
    void setAktiv(bool a) {
        aktiv_ = a;
        update();
    }
    bool aktiv() const { return aktiv_; }
    QSize sizeHint() const override { return QSize(160, 44); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        // The half-pixel inset keeps the 1-wide outline, which is centred on the path, inside the
        // widget instead of cut off at its edge.
        const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        p.fillPath(shape, Color(aktiv_ ? t.accent : t.cardBg));
        p.setPen(QPen(Color(aktiv_ ? t.accent : t.line), 1));
        p.drawPath(shape);
        p.setFont(rstyle::subheadline(QFont::DemiBold));
        p.setPen(Color(aktiv_ ? t.onAccent : t.text));
        // The 16 leaves 8 on either side, so a 160-wide pill gives the label 144 before it is
        // elided. The accessible name still carries the whole label.
        p.drawText(rect, Qt::AlignCenter, QFontMetricsF(p.font()).elidedText(label_, Qt::ElideRight, rect.width() - 16));
    }

private:
    QString label_;
    bool aktiv_ = false;
};

// A tappable row made of name, count, share bar and chevron. The vertical size policy is Fixed, so
// sizeHint() alone sets the height, and its sum has to match the distances used in paintLabel().
class GebietZeile : public QVButton {
public:
    GebietZeile(QString name, int anzahl, double anteil, bool hervorgehoben, QWidget* parent)
        : QVButton(parent), name_(std::move(name)), anzahl_(anzahl), anteil_(anteil), hervor_(hervorgehoben) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(name_ + ", " + QString::number(anzahl_) + " " + roundText("stats.questions"));
    }
    QString name() const { return name_; }
    int anzahl() const { return anzahl_; }
    double anteil() const { return anteil_; }
    QSize sizeHint() const override {
        const QFontMetricsF f(rstyle::headline());
        // Top inset, two name lines, gap, bar and bottom inset, in the order they are painted.
        // With a font height of 20 that is 11 + 40 + 5 + 6 + 11 = 73. Room for two lines is kept
        // even for a short name, so the rows come out equally high.
        return QSize(400, int(std::max(44.0, 11 + f.height() * 2 + 5 + 6 + 11)));
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        p.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), Color(t.line));
        const QRectF in = rect.adjusted(0, 11, 0, -11);
        const qreal chevronW = 12;
        // The body ends 24 short of the right edge: 12 for the chevron and 12 of gap. Count, word
        // and bar all align to this edge.
        const QRectF body = in.adjusted(0, 0, -chevronW - 12, 0);
        const QFont countF = QVFont::mono(15, QFont::DemiBold);
        const QFontMetricsF nf(rstyle::headline()), cf(countF), qf(rstyle::caption());
        const QString count = QString::number(anzahl_);
        const QString word = roundText("stats.questions");
        // The width of count, gap of 8 and word is measured first, because the name gets only what
        // remains. For a body of 376 with a count 24 wide and a word 60 wide, the tail is 92 and
        // the name gets 376 - 92 - 12 = 272.
        const qreal tail = cf.horizontalAdvance(count) + 8 + qf.horizontalAdvance(word);
        const qreal nameW = body.width() - tail - 4 - 8;
        // The name takes up to two lines; count and word stay on the first line's baseline.
        QTextLayout layout(name_, rstyle::headline());
        layout.beginLayout();
        qreal y = 0;
        int lines = 0;
        // Text that does not fit into two lines is never laid out and so does not appear. After
        // the loop, y holds the height of the lines used, which later places the bar.
        while (lines < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // On a very narrow row nameW can drop to zero or below; the floor of 10 keeps the line
            // width positive.
            line.setLineWidth(std::max<qreal>(nameW, 10));
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
        }
        layout.endLayout();
        p.setPen(Color(t.text));
        layout.draw(&p, body.topLeft());
        // The text layout is drawn from its top-left corner, but drawText() with a point expects a
        // baseline. Adding the ascent of the name font puts the smaller count and word on the same
        // line as the name.
        const qreal baseline = body.top() + nf.ascent();
        p.setFont(countF);
        p.drawText(QPointF(body.right() - tail, baseline), count);
        p.setFont(rstyle::caption());
        p.setPen(Color(t.softText));
        p.drawText(QPointF(body.right() - qf.horizontalAdvance(word), baseline), word);
        // The bar sits 5 below the name, directly under a one-line name and lower under a two-line
        // one. The maximum with the font height keeps it clear of the count even if the laid-out
        // lines are shorter than that.
        const QRectF bar(body.left(), body.top() + std::max(y, nf.height()) + 5, body.width(), 6);
        p.fillPath(capsule(bar), Color(t.line));
        // The share is limited to 0 to 1 so the fill cannot leave its track, and at 0 only the
        // track is drawn.
        const double f = std::clamp(anteil_, 0.0, 1.0);
        if (f > 0) p.fillPath(capsule(QRectF(bar.left(), bar.top(), bar.width() * f, 6)), Color(t.accent));
        symbol::chevronRight(p, QRectF(in.right() - chevronW, in.center().y() - 6, chevronW, 12),
                             Color(hervor_ ? t.accentText : t.softText), 2);
    }

private:
    QString name_;
    int anzahl_;
    double anteil_;
    // Affects nothing but the chevron colour.
    bool hervor_;
};

class Hinweis : public QWidget {
public:
    explicit Hinweis(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        // The left margin of 38 clears the antenna symbol, which paintEvent() draws from 12 to 28,
        // and leaves a gap of 10 before the text. Change both places together.
        row->setContentsMargins(12 + 26, 10, 12, 10);
        row->addWidget(new WrapText(roundText("radio.areasNote"), rstyle::footnote(), role::text, this), 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, withOpacity(Color(t.accent), 0.12));
        p.setPen(QPen(Color(t.lineHi), 1));
        p.drawPath(shape);
        symbol::antenna(p, QRectF(12, height() / 2.0 - 8, 16, 16), Color(t.accentText));
    }
};

}  // namespace

QString RadioView::kurzform(const QString& text) {
    // Text without the separator comes back from split() as a single piece, so the whole text is
    // kept. "AZF · Extra" would give "AZF".
    const QString first = text.split(QString::fromUtf8(" \u00B7 ")).first();
    int a = 0, b = int(first.size());
    while (a < b && (first[a] == ' ' || first[a] == '\t')) ++a;
    while (b > a && (first[b - 1] == ' ' || first[b - 1] == '\t')) --b;
    // Only spaces and tabs are trimmed. For a piece made of nothing else, a runs up to b and the
    // result is empty.
    return first.mid(a, b - a);
}

// The result has the same length and order as the input, which rebuildList() relies on when it
// pairs both by index. Counts of 5, 10 and 0 give 0.5, 1.0 and 0.0: the scale is the largest area,
// not the total.
std::vector<double> RadioView::shares(const std::vector<Area>& areas) {
    std::int32_t m = 0;
    for (const auto& a : areas) m = std::max(m, a.count);
    std::vector<double> out;
    // With every area empty there is nothing to compare: empty bars.
    for (const auto& a : areas) out.push_back(m > 0 ? double(a.count) / double(m) : 0.0);
    return out;
}

RadioView::RadioView(RoundCore& core, std::function<void()> onBack,
                     std::function<void(const std::string&, const std::optional<std::string>&)> onStart,
                     QWidget* parent)
    : QWidget(parent), core_(core), onBack_(std::move(onBack)), onStart_(std::move(onStart)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName("radioHeader");
    auto* hr = new QHBoxLayout(header);
    // A little air above and below, so the title neither hugs the window's top edge nor
    // touches the first row.
    hr->setContentsMargins(8, 10, 8 + 48, 8);
    hr->setSpacing(0);
    back_ = new SymbolButton(
        [](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            // The offset of 7 and 9 is half of the 14 by 18 symbol, which centres it in the
            // button.
            symbol::chevronLeft(p, QRectF(r.center() - QPointF(7, 9), QSizeF(14, 18)), Color(t.tokens.text), 2.2);
        },
        QSize(44, 44), header);
    back_->setAccessibleName(roundText("common.back"));
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (onBack_) onBack_();
    });
    hr->addWidget(back_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new QVText(roundText("radio.title"), withSpacing(QVFont::display(22), 0.4), role::text, header));
    auto* eyebrow = new QVText(roundText("settings.radioLicense"), withSpacing(QVFont::mono(11, QFont::DemiBold), 3.85),
                               role::softText, header);
    eyebrow->setUppercase(true);
    titles->addWidget(eyebrow);
    hr->addLayout(titles);
    hr->addStretch(1);
    // The header shares the list's centred column, so both line up on a wide window.
    auto* headerColumn = padWideColumn(header);
    headerColumn->setParent(this);
    headerColumn->setObjectName("radioHeaderColumn");
    headerColumn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(headerColumn);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 8, 20, 28);
    col->setSpacing(0);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    bzf_ = new Pille(kurzform(roundText("license.bzf_i")), body);
    azfPill_ = new Pille(kurzform(roundText("license.azf")), body);
    connect(bzf_, &QAbstractButton::clicked, this, [this] { setAzf(false); });
    connect(azfPill_, &QAbstractButton::clicked, this, [this] { setAzf(true); });
    // Equal stretch factors split the width evenly between both pills, whatever their labels.
    pills->addWidget(bzf_, 1);
    pills->addWidget(azfPill_, 1);
    col->addLayout(pills);
    col->addSpacing(6);
    catalogueName_ = new WrapText(QString(), rstyle::footnote(), role::softText, body);
    col->addWidget(catalogueName_);
    col->addSpacing(12);
    col->addWidget(new Hinweis(body));
    list_ = new QWidget(body);
    listCol_ = new QVBoxLayout(list_);
    listCol_->setContentsMargins(0, 0, 0, 0);
    listCol_->setSpacing(0);
    col->addWidget(list_);
    col->addSpacing(24);
    col->addWidget(new WrapText(roundText("radio.sourceNote"), rstyle::caption(), role::softText, body));
    col->addSpacing(6);
    col->addWidget(new WrapText(roundText("radio.disclaimer"), rstyle::caption2(), role::softText, body));
    col->addStretch(1);
    scroll->setWidget(padWideColumn(body));
    // setWidget() turns the automatic background fill on for the widget it takes, so it has to be
    // switched off afterwards. Otherwise the list would cover the colour painted by paintEvent().
    scroll->widget()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // Opens on the AZF catalogue when that is the student's licence.
    azf_ = core_.currentSettings().selectedLicense == "AZF";
    laden();
}

// The check goes one way only. With AZF in the settings, a view left on BZF_I returns to AZF when
// shown again; with another licence selected, the current choice stays as it is.
void RadioView::showEvent(QShowEvent*) {
    // Shown again: the settings check runs once more.
    if (loads_ > 0 && core_.currentSettings().selectedLicense == "AZF" && !azf_) setAzf(true);
}

void RadioView::setAzf(bool azf) {
    // Tapping the pill that is already active neither reloads nor clears the list.
    if (azf == azf_) return;
    azf_ = azf;
    laden();
}

void RadioView::laden() {
    // Has to be false before the rebuildList() call below, since that is what makes the list show
    // the loading text. areas_ and total_ keep their previous values until the answer arrives.
    geladen_ = false;
    ++loads_;
    // Each load remembers its own number, and an answer counts only while that number is the
    // latest. If load 2 is followed by load 3 before it has answered, the late answer 2 is dropped
    // and cannot put the wrong catalogue under the active pill.
    const int gen = ++generation_;
    static_cast<Pille*>(bzf_)->setAktiv(!azf_);
    static_cast<Pille*>(azfPill_)->setAktiv(azf_);
    catalogueName_->setText(roundText(azf_ ? "license.azf" : "license.bzf_i"));
    rebuildList();
    round_async::onGui(this, core_.radioAreas(license()), [this, gen](const async::Outcome<RadioCatalogue>& o) {
        if (gen != generation_) return;  // a switch since: not ours to show
        if (o.ok()) {
            areas_ = o.value().areas;
            total_ = o.value().total;
        } else {
            logLine("[RadioView] Gebiete konnten nicht geladen werden: " + round_async::errorText(o));
            // An empty list with geladen_ set is how listStateText() recognises a failed load, so
            // old areas must not remain here.
            areas_.clear();
            total_ = 0;
        }
        geladen_ = true;
        rebuildList();
    });
}

QString RadioView::listStateText() const {
    // Tested first, because areas_ may still hold the areas of the previous load.
    if (!geladen_) return roundText("common.loading");
    if (areas_.empty()) return roundText("play.loadError");
    return {};
}

// The box with the loading or error text is a plain widget and fails the cast, so the result is
// empty in those states.
std::vector<QAbstractButton*> RadioView::rows() const {
    std::vector<QAbstractButton*> out;
    for (int i = 0; i < listCol_->count(); ++i)
        if (auto* b = qobject_cast<QAbstractButton*>(listCol_->itemAt(i)->widget())) out.push_back(b);
    return out;
}

void RadioView::rebuildList() {
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here.
    while (auto* item = listCol_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString state = listStateText();
    if (!state.isEmpty()) {
        auto* box = new QWidget(list_);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 24, 0, 24);
        l->addWidget(new WrapText(state, rstyle::subheadline(), role::softText, box));
        listCol_->addWidget(box);
        return;
    }
    // The row handlers capture licence and id by value. They stay tied to the catalogue the row
    // was built from, even after azf_ or areas_ change.
    const std::string lic = license();
    // The row for all areas has a full bar and the total count, and passes no area id to the
    // callback.
    auto* all = new GebietZeile(roundText("topics.all"), total_, 1.0, true, list_);
    connect(all, &QAbstractButton::clicked, this, [this, lic] {
        if (onStart_) onStart_(lic, std::nullopt);
    });
    listCol_->addWidget(all);
    const auto share = shares(areas_);
    const std::string lang = RoundEnvironment::lang();
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        const std::string id = areas_[i].id;
        auto* row = new GebietZeile(QString::fromStdString(i18n::RadioAreaStrings::name(lang, id)), areas_[i].count,
                                    share[i], false, list_);
        connect(row, &QAbstractButton::clicked, this, [this, lic, id] {
            if (onStart_) onStart_(lic, id);
        });
        listCol_->addWidget(row);
    }
}

void RadioView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const auto sky = palomirTheme(this).sky();
    // Only the first colour of the sky is used, as a flat fill. A theme without sky colours gets a
    // transparent fill, which leaves what lies behind unchanged.
    p.fillRect(e->rect(), sky.isEmpty() ? QColor(Qt::transparent) : sky.first());
}

}  // namespace brevanto::app
