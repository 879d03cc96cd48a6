#pragma once
// The application's style: the platform's own, except that the toolbar and
// menu-bar extension icons are read as the PNGs they are. The stock style
// hands their file names to QIcon, whose format probe loads and asks every
// image-format plugin (a dozen libraries) as the menu bar is built; the
// same files and sizes read here need none of them.
#include <QProxyStyle>

namespace brevanto::app {

class ShellStyle : public QProxyStyle {
public:
    ShellStyle();
    // Installs it as the application's style once; later calls do nothing.
    static void install();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace brevanto::app
