// The workbench: the application and its one window.

#include "MainFrame.h"
#include "WineRegistry.h"
#include "desktop/Desktop.h"
#include "desktop/QtSettingsStore.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

// Answers a lone --version, --help or -h and exits with 0 before QApplication is created. With
// other arguments, or more than one, it goes on to open the window, and Qt gets the command line.
int main(int argc, char* argv[]) {
    // Answered before any window: no display is needed to ask.
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0)) {
        // The text is joined by the compiler, so CORVANE_VERSION must be defined as a string
        // literal.
        std::puts("corvane " CORVANE_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: corvane [--help | --version]\n"
                  "The Corvane workbench: choose a working folder (a game's raw folder), pick a model,\n"
                  "see its structure, preview it in 3D, export it (OBJ, Maya ASCII, DirectX .X, tag\n"
                  "report), convert its textures and fetch missing files from the game's archives.\n"
                  "corvane-cli does the same from the command line.");
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Quillfen");
    QApplication::setApplicationName("Corvane");
    QApplication::setApplicationVersion(CORVANE_VERSION);

    // The environment holds pointers to settings and desktop. Both are declared before the frame,
    // so they are destroyed after it and stay valid for its whole life.
    corvane::QtSettingsStore settings("Corvane");
    corvane::Desktop desktop;
    corvane::ViewEnvironment environment;
    environment.settings = &settings;
    environment.desktop = &desktop;
    environment.winePrefix = corvane::DefaultWinePrefix();
    // applicationDirPath needs the QApplication made above; encodeName turns its QString into the
    // bytes used for file names.
    environment.programFolder = QFile::encodeName(QApplication::applicationDirPath()).toStdString();

    corvane::CMainFrame frame(environment);
    frame.show();
    return QApplication::exec();
}
