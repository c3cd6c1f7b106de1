// preview-screenshot WORKING_FOLDER MODEL LOD OUT.png [--floor] [--materials] [--uv] [--bone-names]
//                    [--anim NAME [--at SECONDS]]
//
// Opens the preview of one LOD of a model, lets it draw a few frames and saves a picture of
// the view (with its labels). With --anim, the working folder's animations are offered and NAME
// plays for SECONDS (1 when not given) before the picture.

#include "preview/PreviewWindow.h"

#include "model/ModelFactory.h"

#include <QApplication>
#include <QOpenGLWidget>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: preview-screenshot WORKING_FOLDER MODEL LOD OUT.png [--floor] [--materials] "
                     "[--uv] [--bone-names] [--anim NAME [--at SECONDS]]\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/xmodel";
    const std::string name = argv[2];
    corvane::ModelSettings settings;
    std::unique_ptr<corvane::CXmodel> model =
        corvane::CreateModel(corvane::ReadVersionByte(folder + "/" + name), false, settings);
    if (!model || !model->Open(folder, name)) {
        std::fprintf(stderr, "preview-screenshot: %s/%s is no model\n", folder.c_str(), name.c_str());
        return 1;
    }
    corvane::CPreviewDlg2 preview(*model, std::atoi(argv[3]), QString::fromLocal8Bit(argv[2]), false);
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview)) return 1;
    QTest::qWait(300);
    if (!preview.loaded()) {
        std::fprintf(stderr, "preview-screenshot: LOD %s does not load\n", argv[3]);
        return 1;
    }
    corvane::PreviewRenderer& renderer = preview.view()->renderer();
    QString anim;
    double seconds = 1;
    for (int i = 5; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--anim") && i + 1 < argc) anim = QString::fromLocal8Bit(argv[++i]);
        if (!std::strcmp(argv[i], "--at") && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (!std::strcmp(argv[i], "--floor")) renderer.showFloor = true;
        if (!std::strcmp(argv[i], "--materials")) renderer.showMaterials = true;
        if (!std::strcmp(argv[i], "--uv")) renderer.showUv = true;
        if (!std::strcmp(argv[i], "--bone-names")) renderer.showBoneNames = true;
    }
    if (!anim.isEmpty()) {
        preview.OfferAnimations(std::string(argv[1]) + "/xanim");
        if (!preview.PlayAnimation(anim)) return 1;
        QTest::qWait(static_cast<int>(seconds * 1000));
    }
    QTest::qWait(300);
    // The window with the view's own picture in its place (the GL view draws offscreen).
    QPixmap picture = preview.grab();
    QPainter painter(&picture);
    painter.drawImage(preview.view()->geometry().topLeft(), preview.view()->grabFramebuffer());
    QWidget* help = preview.findChild<QWidget*>("previewHelp");
    painter.drawPixmap(help->geometry().topLeft(), help->grab());
    if (QWidget* bar = preview.findChild<QWidget*>("animationBar"))
        painter.drawPixmap(bar->geometry().topLeft(), bar->grab());
    painter.end();
    if (!picture.save(QString::fromLocal8Bit(argv[4]))) return 1;
    std::printf("%s\n", argv[4]);
    return 0;
}
