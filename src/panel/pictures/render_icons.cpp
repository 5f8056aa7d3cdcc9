// Build-time tool: writes the application icon into an icon theme folder laid out
// as <theme>/<N>x<N>/apps/<name>.png, one file per size given, so that the
// installed icons are the ones the program draws itself.
//
//   render-icons <theme-folder> <icon-name> <size>...

#include "panel/pictures/app_icon.h"
#include "panel/pictures/png_writer.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::cerr << "usage: render-icons <theme-folder> <icon-name> <size>...\n";
        return 2;
    }
    const std::filesystem::path theme = argv[1];
    const std::string name = argv[2];
    try {
        for (int i = 3; i < argc; ++i) {
            const int size = std::stoi(argv[i]);
            const std::string extent = std::to_string(size) + "x" + std::to_string(size);
            korvan::pictures::writePng(theme / extent / "apps" / (name + ".png"),
                                       korvan::pictures::renderAppIcon(size));
        }
    } catch (const std::exception& error) {
        std::cerr << "render-icons: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
