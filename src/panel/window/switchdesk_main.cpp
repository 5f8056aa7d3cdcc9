// Program entry: builds the window invisible, lets it find the adapter, and
// shows it only when start-up succeeded. Without arguments the program always
// discovers the adapter itself; --port names the one port to try instead, and
// --adapter the one discovered adapter to take when several are plugged in.
// Closed by a signal in the middle of a click, it still puts the port back as
// it found it.
#include "discovery/device_registry.h"
#include "core/adapter_choice.h"
#include "core/identification.h"
#include "korvan_version.h"
#include "panel/window/picture_pixmaps.h"
#include "link/port_release.h"
#include "panel/window/tform1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

using korvan::link::AdapterLink;

korvan::panel::DiscoveryStep discoveryStep(const QString& port,
                                           const std::optional<korvan::discovery::AdapterSelector>& adapter)
{
    if (adapter) {
        return [selector = *adapter](AdapterLink& link) {
            const auto registry = korvan::discovery::makeSystemDeviceRegistry();
            return korvan::core::identifyBySelector(*registry, selector, link);
        };
    }
    if (port.isEmpty()) {
        return [](AdapterLink& link) {
            const auto registry = korvan::discovery::makeSystemDeviceRegistry();
            return korvan::core::identifyBySearch(*registry, link);
        };
    }
    return [port = port.toStdString()](AdapterLink& link) { return korvan::core::identifyOnPort(port, link); };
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

const QCommandLineOption portOption(QStringLiteral("port"),
                                    QStringLiteral("Try only this serial port instead of looking for the adapter."),
                                    QStringLiteral("device"));
const QCommandLineOption adapterOption(
    QStringLiteral("adapter"),
    QStringLiteral("Take the one adapter found that the selector names: serial:NUMBER, usb:PLACE or its port."),
    QStringLiteral("selector"));

QCommandLineOption exitWhenShownOption()
{
    QCommandLineOption option(QStringLiteral("exit-when-shown"));
    option.setFlags(QCommandLineOption::HiddenFromHelp); // for start-up measurements
    return option;
}

void describeOptions(QCommandLineParser& options)
{
    QCoreApplication::setApplicationName(QStringLiteral("korvan-switchdesk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    options.setApplicationDescription(QStringLiteral("Connects and disconnects the lines of a KORVAN adapter."));
    options.addHelpOption();
    options.addVersionOption();
    options.addOption(portOption);
    options.addOption(adapterOption);
    options.addOption(exitWhenShownOption());
}

// Help and version are text on stdout; they must work where no display is.
bool asksOnlyForText(int argc, char* argv[])
{
    constexpr std::string_view textOptions[] { "-h", "-?", "--help", "--help-all", "-v", "--version" };
    return std::any_of(argv + 1, argv + argc, [&](const char* word) {
        return std::find(std::begin(textOptions), std::end(textOptions), word) != std::end(textOptions);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser options;
        describeOptions(options);
        options.process(app); // prints and ends the program
        return 0;
    }

    korvan::link::releasePortsOnStopSignals();
    QApplication app(argc, argv);
    // The desktop entry's name, which is also the AppStream id; the icon keeps its short name.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.korvan.switchdesk"));
    QApplication::setWindowIcon(korvan::panel::applicationIcon());
    QCommandLineParser options;
    describeOptions(options);
    options.process(app);

    std::optional<korvan::discovery::AdapterSelector> adapter;
    if (options.isSet(adapterOption)) {
        adapter = korvan::discovery::parseAdapterSelector(options.value(adapterOption).toStdString());
        if (!adapter || options.isSet(portOption)) {
            std::fputs(adapter ? "switchdesk: --adapter and --port both name the adapter; give one\n"
                               : "switchdesk: not an adapter selector; use serial:NUMBER, usb:PLACE or a port\n",
                       stderr);
            return 2;
        }
    }
    korvan::panel::TForm1 Form1(discoveryStep(options.value(portOption), adapter));
    if (!Form1.FormCreate())
        return 0;
    centreOnScreen(Form1);
    Form1.show();
    if (options.isSet(exitWhenShownOption()))
        QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();
    return 0;
}
