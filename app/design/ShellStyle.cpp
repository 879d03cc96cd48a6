/*
 * Wraps the application's style and answers two icon requests from PNG resources itself, leaving
 * everything else to the base style.
 */
#include "app/design/ShellStyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

namespace brevanto::app {
namespace {

// The files and sizes the common style names for these icons.
QIcon pngIcon(const char* stem, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                .arg(QLatin1String(stem))
                                .arg(size),
                            "png");
        // A named format that no plugin claims still asks every plugin first.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        // A size that cannot be read is skipped; if none can, the icon stays null and
        // standardIcon() falls back to the base style.
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace

// A fresh style is created by name because QProxyStyle takes ownership of its base, while the
// application still owns its current style. The QApplication must therefore exist already.
ShellStyle::ShellStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void ShellStyle::install() {
    // Without this check a second call would replace the installed style with another one.
    if (dynamic_cast<ShellStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ShellStyle);
}

QIcon ShellStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        // The option's direction wins over the application's, so a single mirrored toolbar gets
        // the matching arrow.
        const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        QIcon out = pngIcon(rtl ? "toolbar-ext-h-rtl" : "toolbar-ext-h", {8, 16, 32});
        if (!out.isNull()) return out;
    } else if (icon == SP_ToolBarVerticalExtensionButton) {
        QIcon out = pngIcon("toolbar-ext-v", {5, 10, 20});
        if (!out.isNull()) return out;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace brevanto::app
