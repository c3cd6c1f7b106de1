// workbench-screenshot WORKING_FOLDER MODEL OUT.png [ITEM] [--tip]
//
// Opens the workbench on a working folder (with settings of its own, in memory), selects the
// model and, when given, the tree item with that text, and saves a picture of the window. With
// --tip the pointer rests on the model's entry in the file list: the picture is of the screen
// around the window, so that the tooltip (the model's catalog picture) shows with it.

#include "MainFrame.h"
#include "desktop/Desktop.h"
#include "settings/SettingsTable.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: workbench-screenshot WORKING_FOLDER MODEL OUT.png [ITEM]\n");
        return 2;
    }
    const std::string folder = argv[1];
    corvane::MemorySettings settings;
    settings.Set(corvane::setting::kWorkingFolder, folder);
    settings.WriteProfileString(corvane::kSectionRecentFolders, "0", folder + "/xmodel");
    settings.Set(corvane::setting::kFrameWidth, 900);
    settings.Set(corvane::setting::kFrameHeight, 720);
    settings.Set(corvane::setting::kFrameX, 0);
    settings.Set(corvane::setting::kFrameY, 0);
    corvane::Desktop desktop;
    corvane::ViewEnvironment environment;
    environment.settings = &settings;
    environment.desktop = &desktop;
    environment.programFolder = QFile::encodeName(QApplication::applicationDirPath()).toStdString();
    corvane::CMainFrame frame(environment);
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;

    auto* files = frame.findChild<QListWidget*>("fileList");
    const auto models = files->findItems(QString::fromLocal8Bit(argv[2]), Qt::MatchExactly);
    if (models.isEmpty()) {
        std::fprintf(stderr, "workbench-screenshot: %s is not in %s/xmodel\n", argv[2], argv[1]);
        return 1;
    }
    files->setCurrentItem(models.front());
    auto* tree = frame.findChild<QTreeWidget*>("propertyTree");
    const bool tip = argc > 4 && std::string(argv[argc - 1]) == "--tip";
    if (argc > (tip ? 5 : 4)) {
        const auto items =
            tree->findItems(QString::fromLocal8Bit(argv[4]), Qt::MatchExactly | Qt::MatchRecursive);
        if (!items.isEmpty()) {
            tree->setCurrentItem(items.back());
            tree->scrollToItem(items.back());
        }
    }
    QTest::qWait(200);
    QPixmap picture = frame.grab();
    if (tip) {
        const QPoint at = files->visualItemRect(models.front()).center();
        QHelpEvent event(QEvent::ToolTip, at, files->viewport()->mapToGlobal(at));
        QApplication::sendEvent(files->viewport(), &event);
        QTest::qWait(400);
        picture = frame.screen()->grabWindow(0, 0, 0, frame.frameGeometry().width() + 300,
                                             frame.frameGeometry().height());
    }
    if (!picture.save(QString::fromLocal8Bit(argv[3]))) return 1;
    std::printf("%s\n", argv[3]);
    return 0;
}
