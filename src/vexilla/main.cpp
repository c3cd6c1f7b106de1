// vexilla [texture]: the texture viewer. With a DDS file it shows it; with an IWI file it
// converts it and shows the result (" /s": converts only); else its main dialog opens.

#include "ImageViewer.h"
#include "IwiInfo.h"
#include "VexillaDlg.h"
#include "desktop/QtSettingsStore.h"
#include "settings/SettingsTable.h"
#include "tintora.h"
#include "tintora/DdsPath.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    // Answered before any window: no display is needed to ask.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("vexilla " VEXILLA_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: vexilla [TEXTURE [/s]]\n"
                  "The texture viewer: without a texture its window lists IWI files dropped on it and\n"
                  "converts them to DDS; with a DDS file it shows it; with an IWI file it converts it\n"
                  "and shows the result (\" /s\": converts only).");
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Quillfen");
    QApplication::setApplicationName("Vexilla");
    QApplication::setApplicationVersion(VEXILLA_VERSION);

    // The conversion library's failures as message boxes of their own.
    TintoraSetReporter(
        [](const char* text, void*) {
            // Said on standard error at once too, for the scripts that run the viewer.
            std::fputs(text, stderr);
            if (*text && text[std::strlen(text) - 1] != '\n') std::fputc('\n', stderr);
            std::fflush(stderr);
            QMessageBox box(QMessageBox::NoIcon, "tintora", QString::fromLocal8Bit(text), QMessageBox::Ok);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.exec();
        },
        nullptr);

    // The arguments make one path: a path with blanks may come as one argument or as several.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const vexilla::CommandLine command =
        vexilla::ParseCommandLine(QFile::encodeName(arguments.join(' ')).toStdString());

    corvane::QtSettingsStore settings("Vexilla");
    settings.Set(corvane::setting::viewer::kSilent, 1);
    auto show = [](const std::string& path) {
        vexilla::ImageViewer viewer;
        viewer.LoadImage(QFile::decodeName(QByteArray::fromStdString(path)));
        return viewer.exec() == QDialog::Accepted ? 0 : 0;
    };
    switch (command.action) {
    case vexilla::CommandLine::Action::ShowDds:
        return show(command.path);
    case vexilla::CommandLine::Action::ConvertIwi:
        if (!Iwi2Dds(command.path.c_str(), 0)) {
            QMessageBox box(QMessageBox::NoIcon, "Vexilla", "Conversion failed", QMessageBox::Ok);
            box.exec();
            return 1;
        }
        if (command.silent) return 0;
        return show(tintora::DdsPathFor(command.path, false));
    case vexilla::CommandLine::Action::Dialog:
        break;
    }
    vexilla::CVexillaDlg dialog(settings);
    dialog.exec();
    return 0;
}
