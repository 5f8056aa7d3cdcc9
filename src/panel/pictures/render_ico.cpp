// Build-time tool: writes the application icon as one Windows .ico file with
// an image for each size given, so that the program's icon resource is the
// icon the program draws itself.
//
//   render-ico <file.ico> <size>...

#include "panel/pictures/app_icon.h"
#include "panel/pictures/ico_writer.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::cerr << "usage: render-ico <file.ico> <size>...\n";
        return 2;
    }
    try {
        std::vector<korvan::pictures::PixelBuffer> images;
        for (int i = 2; i < argc; ++i)
            images.push_back(korvan::pictures::renderAppIcon(std::stoi(argv[i])));
        korvan::pictures::writeIco(argv[1], images);
    } catch (const std::exception& error) {
        std::cerr << "render-ico: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
