#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "Shots.h"
#include "app/design/QVFont.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;

namespace {

// A reset question, a line with a Latin run inside, one that starts with a Latin run, and plain English.
const QString kQuestion = QString::fromUtf8("إعادة ضبط التقدم؟");
const QString kInlineLatin = QString::fromUtf8("الاتصالات اللاسلكية · BZF و AZF");
const QString kLatinFirst = QString::fromUtf8("Brevanto · وقت الدراسة");
const QString kEnglish = QStringLiteral("Reset progress?");
// Ends in an ASCII "!", which takes the paragraph's direction: forced left to right it would
// stand at the far right of the line.
const QString kExclaim = QString::fromUtf8("كن الأول!");

QFont bodyFont() { return QVTextStyle::title3(); }

// The widget's pixels on a transparent image.
QImage pixels(QWidget& w, QSize size) {
    setPalomirTheme(&w, BrandTokens::Themes::Cirrus());
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(size);
    w.show();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// The same line laid out with a fixed paragraph direction, left-aligned as the layout is.
QImage reference(const QString& text, QSize size, Qt::LayoutDirection dir) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QTextLayout layout(text, bodyFont());
    QTextOption o(Qt::AlignLeft);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    o.setTextDirection(dir);
    layout.setTextOption(o);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(size.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Color(BrandTokens::Themes::Cirrus().text));
    layout.draw(&p, QPointF(0, 0));
    return img;
}

struct Case {
    QString text;
    bool rightToLeft;  // first strong character decides
};
const Case kCases[] = {{kQuestion, true},    {kExclaim, true},  {kInlineLatin, true},
                       {kLatinFirst, false}, {kEnglish, false}};

TEST(TextDirection, ParagraphsTakeTheirDirectionFromTheirFirstStrongCharacter) {
    for (const auto& c : kCases) {
        QTextLayout layout(c.text, bodyFont());
        layout.setTextOption(QVWrapText::paragraphOption(Qt::AlignLeft));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(2000);
        layout.endLayout();
        // The logical start sits at the right end of a right-to-left line.
        const qreal start = line.cursorToX(0), end = line.cursorToX(int(c.text.size()));
        EXPECT_EQ(start > end, c.rightToLeft) << c.text.toStdString();
        // The layout is not mirrored: the line still starts at the left edge.
        EXPECT_NEAR(line.naturalTextRect().left(), 0, 0.5) << c.text.toStdString();
    }
}

TEST(TextDirection, WrapTextDrawsArabicRightToLeftAndLatinLeftToRight) {
    const QSize size(420, 30);
    for (const auto& c : kCases) {
        QVWrapText w(c.text, bodyFont(), role::text);
        const QImage shown = pixels(w, size);
        const QImage rtl = reference(c.text, size, Qt::RightToLeft);
        const QImage ltr = reference(c.text, size, Qt::LeftToRight);
        EXPECT_TRUE(shown == (c.rightToLeft ? rtl : ltr)) << c.text.toStdString();
    }
    // Where the two directions differ, the widget is not drawing the forced one.
    for (const QString& text : {kExclaim, kInlineLatin}) {
        QVWrapText w(text, bodyFont(), role::text);
        const QImage shown = pixels(w, size);
        const QImage ltr = reference(text, size, Qt::LeftToRight);
        EXPECT_NE(reference(text, size, Qt::RightToLeft), ltr) << text.toStdString();
        EXPECT_NE(shown, ltr) << text.toStdString();
    }
}

TEST(TextDirection, SingleLineTextPutsTheMarkAtTheLineEndOfItsOwnDirection) {
    // In the Arabic line the exclamation mark closes the sentence on the left of its last word;
    // forced left to right it would stand at the far right.
    const QSize size(420, 30);
    const QString kQuestion = kExclaim;
    QVText w(kQuestion, bodyFont(), role::text);
    const QImage shown = pixels(w, size);
    auto inkColumns = [](const QImage& img) {
        int left = img.width(), right = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0) left = std::min(left, x), right = std::max(right, x);
        return std::pair{left, right};
    };
    const auto [left, right] = inkColumns(shown);
    ASSERT_LT(left, right);
    EXPECT_LT(left, 4);  // still left-aligned
    // The question mark alone, where it lands in each direction.
    QTextLayout layout(kQuestion, bodyFont());
    QTextOption o(Qt::AlignLeft);
    o.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(o);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(size.width());
    layout.endLayout();
    const qreal markX = std::min(line.cursorToX(int(kQuestion.size()) - 1), line.cursorToX(int(kQuestion.size())));
    EXPECT_LT(markX, (right - left) / 4.0);
    // Column by column the widget matches the right-to-left rendering of the same line.
    QImage rtl(size, QImage::Format_ARGB32_Premultiplied);
    rtl.fill(Qt::transparent);
    {
        QPainter p(&rtl);
        p.setFont(w.textFont());
        p.setPen(Color(BrandTokens::Themes::Cirrus().text));
        p.drawText(QRectF(0, 0, size.width(), size.height()),
                   Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceRightToLeft,
                   kQuestion);
    }
    EXPECT_EQ(shown, rtl);
}

// Spaced-out small labels keep their spacing in Latin and Cyrillic display
// languages, but an Arabic label is set solid: spaced out, its joined letters
// fall apart into separate pieces.
TEST(TextDirection, ArabicLabelsAreNotSpacedOut) {
    struct Case {
        const char* lang;
        QString text;
        bool spaced;
    } cases[] = {
        {"DE", QStringLiteral("THEMA DES TAGES"), true},
        {"RU", QString::fromUtf8("ТЕМА ДНЯ"), true},
        {"ZH", QString::fromUtf8("每日主题"), true},
        {"AR", QString::fromUtf8("موضوع اليوم"), false},
    };
    for (const auto& c : cases) {
        const std::string lang = c.lang;
        QVFont::setLanguageSource([lang] { return lang; });
        QVText eyebrow(c.text, QVFont::mono(11, QFont::DemiBold), role::softText);
        eyebrow.setKerning(3.85);
        const QFont f = eyebrow.textFont();
        EXPECT_EQ(f.letterSpacing() > 0, c.spaced) << c.lang;
        QFont solid = f;
        solid.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        const qreal extra =
            QFontMetricsF(f).horizontalAdvance(c.text) - QFontMetricsF(solid).horizontalAdvance(c.text);
        EXPECT_EQ(extra > 1, c.spaced) << c.lang << " extra width " << extra;
    }
    QVFont::setLanguageSource(nullptr);
}

TEST(TextDirection, ShotOfArabicTexts) {
    QWidget page;
    auto* v = new QVBoxLayout(&page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    v->addWidget(new QVText(QString::fromUtf8("الإعدادات"), QVTextStyle::title(QFont::DemiBold), role::text));
    v->addWidget(new QVText(kQuestion, QVTextStyle::title3(QFont::DemiBold), role::text));
    v->addWidget(new QVText(kInlineLatin, QVTextStyle::body(), role::softText));
    v->addWidget(new QVText(kLatinFirst, QVTextStyle::body(), role::softText));
    v->addWidget(new QVWrapText(
        QString::fromUtf8("اختر كتالوج أسئلتك (الرخصة) — سترى بعدها أسئلة الامتحان المطابقة فقط."),
        QVTextStyle::body(), role::text));
    v->addWidget(new QVWrapText(
        QString::fromUtf8("يوجد حساب بهذا البريد الإلكتروني بالفعل. سجّل الدخول بذلك الحساب لاستخدامه. يبقى Avgas "
                          "وتقدّم التعلّم في حساب الضيف الذي يمكنك متابعته من شاشة تسجيل الدخول."),
        QVTextStyle::body(), role::text));
    v->addStretch(1);
    const QImage img = shots::render(page, QSize(460, 330), "arabic-texts", BrandTokens::Themes::Cirrus());
    EXPECT_FALSE(img.isNull());
}

}  // namespace
