/*
 * Gives marked widgets a heading role through an accessibility factory that looks for a dynamic
 * property.
 */
#include "app/design/AccessibleHeading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace brevanto::app {

namespace {
constexpr const char* kHeading = "accessibleHeading";

QAccessibleInterface* headingFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Null lets Qt go on to its other factories, so unmarked widgets keep their usual interface.
    if (!w || !w->property(kHeading).toBool()) return nullptr;
    return new QAccessibleWidget(w, QAccessible::Heading);
}
}  // namespace

void markAccessibleHeading(QWidget* w) {
    // The static runs the installation once, however many widgets are marked.
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    (void)installed;
    w->setProperty(kHeading, true);
}

}  // namespace brevanto::app
