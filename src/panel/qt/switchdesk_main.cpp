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
#include "panel/model/window_options.h"
#include "panel/qt/tform1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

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

using korvan::panel::WindowOptions;

WindowOptions parsedOptions(int argc, char* argv[])
{
    return korvan::panel::parseWindowOptions(std::vector<std::string>(argv + 1, argv + argc),
                                             { "switchdesk", "/dev/ttyUSB0" });
}

} // namespace

int main(int argc, char* argv[])
{
    // Help and version are text on stdout; they must work where no display is,
    // so they are answered before Qt starts (and takes its own options away).
    if (const WindowOptions early = parsedOptions(argc, argv); early.action == WindowOptions::Action::Help) {
        std::fputs(early.help.c_str(), stdout);
        return 0;
    } else if (early.action == WindowOptions::Action::Version) {
        std::puts("korvan-switchdesk " KORVAN_VERSION);
        return 0;
    }

    korvan::link::releasePortsOnStopSignals();
    QApplication app(argc, argv);
    // The desktop entry's name, which is also the AppStream id; the icon keeps its short name.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.korvan.switchdesk"));
    QApplication::setWindowIcon(korvan::panel::applicationIcon());
    const WindowOptions options = parsedOptions(argc, argv);
    if (options.action == WindowOptions::Action::Error) {
        std::fprintf(stderr, "switchdesk: %s\n", options.error.c_str());
        return 2;
    }
    std::optional<std::string> adapter;
    if (!options.adapter.empty()) {
        adapter = options.adapter;
        if (!korvan::discovery::parseAdapterSelector(*adapter)) {
            std::fputs("switchdesk: not an adapter selector; use serial:NUMBER, usb:PLACE or a port\n", stderr);
            return 2;
        }
    }
    korvan::panel::TForm1 Form1(korvan::panel::discoveryStep(options.port, adapter));
    if (!Form1.FormCreate())
        return 0;
    centreOnScreen(Form1);
    Form1.show();
    if (options.exitWhenShown)
        QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();
    return 0;
}
