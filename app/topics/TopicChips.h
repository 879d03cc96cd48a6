#pragma once
#include <QFont>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/design/QVPressStyle.h"
#include "app/design/Theme.h"
#include "core/data/topics/TopicRecords.h"
#include "core/domain/Subject.h"

class QPainter;

namespace brevanto::app {

namespace topic_style {
// The overline: mono 11 semibold, letter spacing 3.85, upper case, softText.
QFont eyebrowFont();
void paintEyebrow(QPainter& p, const QRectF& r, const QString& text, const PalomirThemeColors& t,
                  Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter);
qreal eyebrowHeight();
// `font` with absolute letter spacing.
QFont spaced(QFont font, qreal points);
// Wraps `text` into at most `maxLines` lines of `width` (0: no limit), the
// last one cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFont& font, qreal width, int maxLines);
// Draws the lines from the top of `r`; returns the height used.
qreal drawLines(QPainter& p, const QRectF& r, const QStringList& lines, const QFont& font, Qt::Alignment a = Qt::AlignLeft);
}  // namespace topic_style

// The capsule with a subject's short name: the subject's accent behind
// onAccent (filled) or its accent at 18 % behind the theme's text.
struct TopicSubjectChip {
    static QFont font();
    static QSizeF size(palomir::trainer::domain::Subject s, const std::string& lang);
    // Paints at `topLeft`; returns the chip's rectangle.
    static QRectF paint(QPainter& p, QPointF topLeft, palomir::trainer::domain::Subject s, bool filled,
                        const PalomirThemeColors& t, const std::string& lang);
    static QColor textColor(palomir::trainer::domain::Subject s, bool filled, const PalomirThemeColors& t);
    static QColor fillColor(palomir::trainer::domain::Subject s, bool filled);
};

// The "DE" capsule: the articles are written in German.
struct TopicLangChip {
    static QFont font();
    static QSizeF size();
    static QRectF paint(QPainter& p, QPointF topLeft, const PalomirThemeColors& t);
    static QString accessibleName() { return QStringLiteral("Deutsch"); }
};

// Both chips as a widget, for screens built of widgets.
class TopicChipRow : public QWidget {
    Q_OBJECT
public:
    TopicChipRow(std::optional<palomir::trainer::domain::Subject> subject, bool filled, std::function<std::string()> lang,
                 QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    std::optional<palomir::trainer::domain::Subject> subject() const { return subject_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<palomir::trainer::domain::Subject> subject_;
    bool filled_;
    std::function<std::string()> lang_;
};

// The topic of the day on the home screen: thumbnail, eyebrow, title (two
// lines at most), chips and a chevron over a hairline; nothing without an
// entry. The whole row is one button.
class TopicTeaserRow : public QVButton {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 96;
    TopicTeaserRow(std::function<void()> onTap, std::optional<palomir::trainer::data::TopicIndexEntry> entry,
                   std::function<std::string()> lang, QWidget* parent = nullptr);
    void setEntry(std::optional<palomir::trainer::data::TopicIndexEntry> entry);
    const std::optional<palomir::trainer::data::TopicIndexEntry>& entry() const { return entry_; }

    // The row's drawing, shared with the home screen's own teaser button.
    // `whenCut` as for paintTopicThumb.
    static void paintRow(QPainter& p, const QRectF& r, const PalomirThemeColors& t,
                         const palomir::trainer::data::TopicIndexEntry& e, const std::string& lang,
                         std::function<void()> whenCut = {});
    // The lines of the title as drawn in a row of `width`.
    static QStringList titleLines(const QString& title, qreal width);
    // What a screen reader says of the row: eyebrow, title, subject, language.
    static QString accessibleNameFor(const palomir::trainer::data::TopicIndexEntry& e, const std::string& lang);

private:
    std::optional<palomir::trainer::data::TopicIndexEntry> entry_;
    std::function<std::string()> lang_;
};

}  // namespace brevanto::app
