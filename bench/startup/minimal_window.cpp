// The smallest Qt Widgets program that opens one window: links Qt Widgets only.
#include <QApplication>
#include <QMainWindow>

#include "FirstPaint.h"

int main(int argc, char** argv) {
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QApplication qapp(argc, argv);
    FirstPaint watch;
    QMainWindow w;
    w.resize(1280, 840);
    w.installEventFilter(&watch);
    w.show();
    return qapp.exec();
}
