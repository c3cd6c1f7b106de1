/*
 * Carries out each request with Qt's dialogs, QDesktopServices, D-Bus or QProcess, so a running
 * QApplication is needed first. The methods keep nothing between calls and need no order among
 * themselves. The dialogs run modally, so a call returns once the user has answered, and a
 * cancelled one comes back as false or an empty string. NormalizedPaths stands apart: it edits
 * text alone and never looks at the disk.
 */
#include "Desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

bool Desktop::ChooseFolder(QWidget* owner, QString& path, const QString& title) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, path);
    // Cancelling gives an empty string; leaving before the assignment keeps the caller's path as
    // it was.
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
}

QString Desktop::ChooseProgram(QWidget* owner, const QString& title) {
    return QFileDialog::getOpenFileName(owner, title, QString(),
                                        QObject::tr("Program Files (*.exe);;All files (*)"), nullptr,
                                        QFileDialog::ReadOnly);
}

bool Desktop::AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
    // Closing the box or pressing Escape counts as No, the box's only rejecting button.
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void Desktop::Message(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    box.setObjectName("messageBox");
    // Wide enough for its longest line (a path) not to break inside a name, within the screen.
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, box.fontMetrics().horizontalAdvance(line));
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // At most three quarters of the usable width: with 1920 pixels, a line of 1500 gets 1440 and
    // one of 600 gets 608. Without a known screen the limit is 1000.
    const int room = screen ? screen->availableGeometry().width() * 3 / 4 : 1000;
    // QMessageBox fixes its own size from its contents, so the width is set on its inner text
    // label, which Qt names qt_msgbox_label.
    box.setStyleSheet(QString("QLabel#qt_msgbox_label { min-width: %1px; }").arg(std::min(widest + 8, room)));
    box.exec();
}

QString Desktop::AskText(QWidget* owner, const QString& caption, const QPoint& anchor) {
    QDialog dialog(owner);
    dialog.setWindowTitle(caption);
    // The dialog on the stack owns the field, the buttons and the layout, and deletes them when it
    // goes.
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("searchText");
    field->setAccessibleName(caption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    layout->addWidget(buttons);
    // Its right edge on the anchor's left edge, one pixel below the anchor's top: placed once
    // shown, when its frame's size is known.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // An anchor at 800, 300 and a frame 250 wide put the dialog at 550, 301.
    dialog.move(anchor.x() - dialog.frameGeometry().width(), anchor.y() + 1);
    // Accepting an empty field and cancelling both give an empty string, so callers cannot tell
    // them apart.
    return dialog.exec() == QDialog::Accepted ? field->text() : QString();
}

void Desktop::Beep() {
    QApplication::beep();
}

void Desktop::SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

bool Desktop::OpenDocument(const QString& path) {
    // Building the URL from a local path keeps characters such as '#' and '?' part of the file
    // name.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool Desktop::ShowInFileManager(const QString& path) {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the calling thread for three seconds at most; a missing service or a timeout comes
    // back as an error message, which leads to the fallback below.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (answer.type() == QDBusMessage::ReplyMessage) return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool Desktop::RunAndWait(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) return false;
    // The windows keep painting while the program runs, but take no input until it ends.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // If the program has already ended here, no further finished signal will come, and the loop
    // would never quit.
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The exit code is not looked at: true means started, not succeeded.
    return true;
}

QString NormalizedPaths(QString text) {
    // "/xmodel/../obj/" is "/obj/": a folder followed by ".." goes with it.
    static const QRegularExpression up("/(?!\\.\\.(/|$))[^/\\s]+/\\.\\.(?=/)");
    // One pass cannot remove nested steps: "/a/b/../../c" becomes "/a/../c", then "/c". Each pass
    // shortens the text, so the loop ends. A ".." at the very end of the text stays, as the
    // pattern wants a slash after it.
    while (text.contains(up))
        text.replace(up, QString());
    return text;
}

} // namespace corvane
