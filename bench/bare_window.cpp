// The least a Qt window of the desk's size costs to start: the yardstick for
// the desk's own start-up. Same application setup as the desk (name, version,
// desktop file name), a 390 x 298 widget shown, then quit on the next turn of
// the event loop, as the desk does with --exit-when-shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvan-bare-window"));
    QApplication::setApplicationVersion(QStringLiteral("0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvan-bare-window"));

    QWidget window;
    window.setFixedSize(390, 298);
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();
    return 0;
}
