#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Brevanto");
    QMainWindow window;
    window.setObjectName("main");
    window.setWindowTitle("Brevanto");
    window.resize(1280, 840);
    window.show();
    return app.exec();
}
