// Program entry: builds the window invisible, lets it find the adapter, and
// shows it only when start-up succeeded. Without arguments the program always
// discovers the adapter itself; --port names the one port to try instead.
// Closed by a signal in the middle of a click, it still puts the port back as
// it found it.
#include "device_registry.h"
#include "discovery.h"
#include "picture_pixmaps.h"
#include "port_release.h"
#include "tform1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

using korvan::link::AdapterLink;

korvan::panel::DiscoveryStep discoveryStep(const QString& port)
{
    if (port.isEmpty()) {
        return [](AdapterLink& link) {
            const auto registry = korvan::discovery::makeSystemDeviceRegistry();
            return korvan::discovery::discoverAdapter(*registry, link);
        };
    }
    return [port = port.toStdString()](AdapterLink& link) { return korvan::discovery::discoverAdapterOn(port, link); };
}

// Centred on the screen by its outer size, frame included.
void centreOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace

int main(int argc, char* argv[])
{
    korvan::link::releasePortsOnStopSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvan-switchdesk"));
    QApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvan-switchdesk"));
    QApplication::setWindowIcon(korvan::panel::applicationIcon());

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Connects and disconnects the lines of a KORVAN adapter."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Try only this serial port instead of looking for the adapter."), QStringLiteral("device"));
    options.addOption(portOption);
    QCommandLineOption exitWhenShown(QStringLiteral("exit-when-shown"));
    exitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp); // for start-up measurements
    options.addOption(exitWhenShown);
    options.process(app);

    korvan::panel::TForm1 Form1(discoveryStep(options.value(portOption)));
    if (!Form1.FormCreate())
        return 0;
    centreOnScreen(Form1);
    Form1.show();
    if (options.isSet(exitWhenShown))
        QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();
    return 0;
}
