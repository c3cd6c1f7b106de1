// The workbench: the application and its one window.

#include "MainFrame.h"
#include "WineRegistry.h"
#include "desktop/Desktop.h"
#include "desktop/QtSettingsStore.h"

#include <QApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Quillfen");
    QApplication::setApplicationName("Corvane");
    QApplication::setApplicationVersion(CORVANE_VERSION);

    corvane::QtSettingsStore settings("Corvane");
    corvane::Desktop desktop;
    corvane::ViewEnvironment environment;
    environment.settings = &settings;
    environment.desktop = &desktop;
    environment.winePrefix = corvane::DefaultWinePrefix();
    environment.programFolder = QFile::encodeName(QApplication::applicationDirPath()).toStdString();

    corvane::CMainFrame frame(environment);
    frame.show();
    return QApplication::exec();
}
