// Program entry: builds the window invisible, lets it find the adapter, and
// shows it only when start-up succeeded. Without arguments the program always
// discovers the adapter itself; --port names the one port to try instead, and
// --adapter the one discovered adapter to take when several are plugged in.
// Closed by a signal in the middle of a click, it still puts the port back as
// it found it.
#include "korvan_version.h"
#include "discovery/adapter_selector.h"
#include "panel/qt/picture_pixmaps.h"
#include "link/port_release.h"
#include "panel/qt/tform1.h"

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

// Centred on the screen by its outer size, frame included.
void centreOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const korvan::panel::Rect place = korvan::panel::centredIn({ work.left(), work.top(), work.width(), work.height() },
                                                               frame.width(), frame.height());
    window.move(place.left, place.top);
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

    // An empty --port= names no port; searching instead would not be what was asked.
    if (options.isSet(portOption) && options.value(portOption).isEmpty()) {
        std::fputs("switchdesk: --port needs a DEVICE\n", stderr);
        return 2;
    }
    std::optional<std::string> adapter;
    if (options.isSet(adapterOption)) {
        adapter = options.value(adapterOption).toStdString();
        if (!korvan::discovery::parseAdapterSelector(*adapter) || options.isSet(portOption)) {
            std::fputs(options.isSet(portOption)
                           ? "switchdesk: --adapter and --port both name the adapter; give one\n"
                           : "switchdesk: not an adapter selector; use serial:NUMBER, usb:PLACE or a port\n",
                       stderr);
            return 2;
        }
    }
    korvan::panel::TForm1 Form1(korvan::panel::discoveryStep(options.value(portOption).toStdString(), adapter));
    if (!Form1.FormCreate())
        return 0;
    centreOnScreen(Form1);
    Form1.show();
    if (options.isSet(exitWhenShownOption()))
        QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();
    return 0;
}
