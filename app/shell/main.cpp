#include <QApplication>

#include "app/shell/AppMain.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationDomain(QStringLiteral("palomir.trainer"));
    QApplication::setDesktopFileName(QStringLiteral("palomir.trainer.Brevanto"));
    return brevanto::app::runBrevanto(qapp);
}
