/*
 * Draws the sidebar of grouped sections and keeps its highlighted row equal to the navigator's
 * current section. rebuild() fills the list from mac_section, storing a section position and a
 * title key in the data roles of the items; the delegate, the click handler and relabel() read
 * those back. A click goes to the navigator first, then syncSelection() sets the row from whatever
 * section the navigator reports. syncing_ marks row changes made by the code, so they are not
 * taken for clicks. The navigator and the settings are held by reference and must outlive the
 * widget.
 */
#include "app/shell/MacSidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/design/BrandMark.h"
#include "app/design/QVFont.h"
#include "app/design/Theme.h"
#include "app/shell/MacNavigator.h"
#include "app/settings/SettingsObserver.h"
#include "app/shell/ShellWidgets.h"
#include "app/shell/SidebarSymbols.h"

namespace brevanto::app {
namespace {

constexpr int kSectionRole = Qt::UserRole + 1;  // position, or -1 on a header
constexpr int kKeyRole = Qt::UserRole + 2;      // title key

// Tells a header from a section row by the sign of kSectionRole alone. A value of zero or more is
// used as an index into mac_section::allCases(), so it has to come from mac_section::position().
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        bool header = index.data(kSectionRole).toInt() < 0;
        int h = QFontMetrics(option.font).height();
        return QSize(100, header ? h + 14 : h + 14);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget* w = option.widget;
        const ThemeTokens& t = palomirTheme(w).tokens;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The inset keeps the rounded highlight 8 px off the sides and leaves 2 px between
        // neighbouring rows.
        QRectF r = QRectF(option.rect).adjusted(8, 1, -8, -1);
        int pos = index.data(kSectionRole).toInt();
        QString text = index.data(Qt::DisplayRole).toString();
        // Headers have to return before the allCases() lookup below, where -1 turned into a size_t
        // would be a huge index.
        if (pos < 0) {
            QFont f = option.font;
            f.setPointSizeF(f.pointSizeF() * 0.85);
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            p->setPen(Color(t.softText));
            p->drawText(r.adjusted(8, 6, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            p->restore();
            return;
        }
        bool selected = option.state & QStyle::State_Selected;
        bool hover = option.state & QStyle::State_MouseOver;
        QColor fg = selected ? Color(t.onAccent) : Color(t.text);
        if (selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(Color(t.accent));
            p->drawRoundedRect(r, 7, 7);
        } else if (hover) {
            p->setPen(Qt::NoPen);
            p->setBrush(withOpacity(Color(t.text), 0.08));
            p->drawRoundedRect(r, 7, 7);
        }
        auto symbol = mac_section::symbol(mac_section::allCases()[std::size_t(pos)]);
        QRectF icon(r.left() + 8, r.center().y() - 9, 18, 18);
        paintSidebarSymbol(*p, icon, symbol, selected ? fg : Color(t.accentText));
        p->setFont(option.font);
        p->setPen(fg);
        // Text starts 10 px after the icon and ends 4 px before the highlight's edge. For a row
        // 200 px wide at x 0, the highlight spans 8 to 192, the icon 16 to 34 and the text 44 to
        // 188.
        QRectF textRect(icon.right() + 10, r.top(), r.right() - icon.right() - 14, r.height());
        // One line only.
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(option.font).elidedText(text, Qt::ElideRight, int(textRect.width())));
        p->restore();
    }
};

}  // namespace

MacSidebar::MacSidebar(MacNavigator& nav, SettingsObserver& settings, QWidget* parent)
    : QWidget(parent), nav_(nav), settings_(settings) {
    setObjectName("sidebar");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName("sidebarHeader");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 6, 16, 10);
    row->setSpacing(10);
    row->addWidget(new QVLogoMark(28, {}, header), 0, Qt::AlignVCenter);
    auto* name = new QLabel(QStringLiteral("Brevanto"), header);  // the product name is never translated
    name->setObjectName("productName");
    name->setFont(QVFont::display(17));
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addStretch(1);
    outer->addWidget(header);

    list_ = new QListWidget(this);
    list_->setObjectName("sidebarList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate; making the list its parent is what gets it
    // deleted.
    list_->setItemDelegate(new RowDelegate(list_));
    // Without tracking, mouse moves arrive only while a button is held, and the hover tint needs
    // them at other times too.
    list_->setMouseTracking(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the list nor its viewport fills its background, so the panel colour from
    // paintEvent() shows through.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    outer->addWidget(list_, 1);

    // Needs list_ to exist, and runs before the connections so that filling the list cannot
    // navigate.
    rebuild();
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null when the list loses its current row, which is no request to go
        // anywhere.
        if (syncing_ || !item) return;
        int pos = item->data(kSectionRole).toInt();
        if (pos >= 0) nav_.go(mac_section::allCases()[std::size_t(pos)]);
        // go() may leave the section as it was; the clicked row would then stay highlighted
        // without this call.
        syncSelection();
    });
    connect(&nav_, &MacNavigator::changed, this, &MacSidebar::syncSelection);
    // Relabelled the moment a language is picked, not at the next poll.
    connect(&settings_, &SettingsObserver::changed, this, [this](SettingsObserver::Field f) {
        if (f == SettingsObserver::Field::displayLanguage) relabel();
    });
}

// Creates the items with keys but no text; relabel() must follow to give them their titles, and
// syncSelection() to restore the highlight that clear() removed.
void MacSidebar::rebuild() {
    syncing_ = true;
    list_->clear();
    for (const MacSectionGroup& group : mac_section::groups()) {
        if (group.titleKey) {
            auto* h = new QListWidgetItem(list_);
            h->setData(kSectionRole, -1);
            h->setData(kKeyRole, QString::fromUtf8(group.titleKey->data(), int(group.titleKey->size())));
            // With no flags a header can be neither selected nor enabled, so clicks and arrow keys
            // do not land on it.
            h->setFlags(Qt::NoItemFlags);
        }
        for (MacSection s : group.sections) {
            auto* item = new QListWidgetItem(list_);
            item->setData(kSectionRole, int(mac_section::position(s)));
            auto key = mac_section::titleKey(s);
            item->setData(kKeyRole, QString::fromUtf8(key.data(), int(key.size())));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
    syncing_ = false;
    relabel();
    syncSelection();
}

// Looks the stored keys up again in place, so a language change keeps the items and the selection.
void MacSidebar::relabel() {
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        item->setText(settings_.s(item->data(kKeyRole).toString().toStdString()));
    }
}

// If the section has no row, rowOf() gives null and the list is left without a current item.
void MacSidebar::syncSelection() {
    syncing_ = true;
    list_->setCurrentItem(rowOf(nav_.section()));
    syncing_ = false;
}

// Headers hold -1, so they do not match a section's position.
QListWidgetItem* MacSidebar::rowOf(MacSection s) const {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(kSectionRole).toInt() == int(mac_section::position(s))) return list_->item(i);
    return nullptr;
}

// An untitled group counts only in first place: groups untitled, A, B give "", A, B, while an
// untitled group further down adds nothing.
QStringList MacSidebar::headerTexts() const {
    QStringList out;
    bool first = true;
    for (const MacSectionGroup& group : mac_section::groups()) {
        if (!group.titleKey) {
            if (first) out << QString();
        } else {
            out << settings_.s(*group.titleKey);
        }
        first = false;
    }
    return out;
}

void MacSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ThemeTokens& t = palomirTheme(this).tokens;
    p.fillRect(rect(), Color(t.panel2));
    p.fillRect(QRect(width() - 1, 0, 1, height()), Color(t.line));
    // The product name follows the theme's text colour.
    if (auto* name = findChild<QLabel*>("productName")) {
        QPalette pal = name->palette();
        // Setting a palette makes the label repaint, which can bring this paintEvent back; doing
        // it only on a difference stops an endless round of repaints.
        if (pal.color(QPalette::WindowText) != Color(t.text)) {
            pal.setColor(QPalette::WindowText, Color(t.text));
            name->setPalette(pal);
        }
    }
}

}  // namespace brevanto::app
