#include "app/design/PalomirCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/design/Shadow.h"
#include "app/design/Shapes.h"

namespace brevanto::app {

PalomirCardModifier::ShadowSpec PalomirCardModifier::shadow(const PalomirThemeColors& theme) const {
    if (highlighted) return {withOpacity(Color(theme.tokens.accent), 0.25), 16, QPointF(0, 4)};
    return {Color(theme.tokens.shadow), 12, QPointF(0, 6)};
}

QColor PalomirCardModifier::borderColor(const PalomirThemeColors& theme) const {
    return highlighted ? withOpacity(Color(theme.tokens.accent), 0.6) : Color(theme.tokens.line);
}

void PalomirCardModifier::paint(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) const {
    const ShadowSpec s = shadow(theme);
    ShadowCache::paint(p, rect, ShadowCache::Shape::Continuous, cornerRadius, s.color, s.blur, s.offset);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(rect, cornerRadius), Color(theme.tokens.cardBg));
    // Stroked inside the edge: the 1-pt line lies wholly within the shape.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPen pen(borderColor(theme), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(continuousRoundedRect(inner, std::max<qreal>(0, cornerRadius - 0.5)));
    p.restore();
}

QMargins PalomirCardModifier::shadowMargins() {
    // Covers both states: blur 16 sideways, 16 - 4 above, 12 + 6 (or 16 + 4) below.
    return QMargins(16, 12, 16, 20);
}

PalomirCardFrame::PalomirCardFrame(QWidget* content, qreal cornerRadius, bool highlighted, QWidget* parent)
    : QWidget(parent), card_{cornerRadius, highlighted}, content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PalomirCardModifier::shadowMargins());
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
}

void PalomirCardFrame::setHighlighted(bool highlighted) {
    if (card_.highlighted == highlighted) return;
    card_.highlighted = highlighted;
    update();
}

QRectF PalomirCardFrame::cardRect() const { return QRectF(rect().marginsRemoved(PalomirCardModifier::shadowMargins())); }

void PalomirCardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    card_.paint(p, cardRect(), palomirTheme(this));
}

PalomirCardFrame* palomirCard(QWidget* content, qreal cornerRadius, bool highlighted) {
    return new PalomirCardFrame(content, cornerRadius, highlighted);
}

}  // namespace brevanto::app
