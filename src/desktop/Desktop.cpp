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
#include <QUrl>
#include <QVBoxLayout>

namespace corvane {

bool Desktop::ChooseFolder(QWidget* owner, QString& path, const QString& title) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, path);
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
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void Desktop::Message(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

QString Desktop::AskText(QWidget* owner, const QString& caption, const QPoint& topLeft) {
    QDialog dialog(owner);
    dialog.setWindowTitle(caption);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("searchText");
    field->setAccessibleName(caption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    layout->addWidget(buttons);
    dialog.adjustSize();
    dialog.move(topLeft);
    return dialog.exec() == QDialog::Accepted ? field->text() : QString();
}

void Desktop::Beep() {
    QApplication::beep();
}

void Desktop::SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

bool Desktop::OpenDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool Desktop::ShowInFileManager(const QString& path) {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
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
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return true;
}

} // namespace corvane
