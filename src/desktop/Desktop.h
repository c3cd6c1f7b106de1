#pragma once
// What the workbench asks of the desktop: the folder and file choosers, questions and
// messages, beeps, the clipboard, opening documents and folders, starting programs. The
// programs use the real desktop; tests answer through a subclass of their own.

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

namespace corvane {

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Lets the user pick a folder, starting at path; path becomes the choice. False on cancel.
    virtual bool ChooseFolder(QWidget* owner, QString& path, const QString& title);
    // Lets the user pick a program file; empty on cancel.
    virtual QString ChooseProgram(QWidget* owner, const QString& title);
    // A question with Yes and No; whether the answer is Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& caption);
    // A message with an OK button and a warning's icon, as wide as its longest line needs.
    virtual void Message(QWidget* owner, const QString& text, const QString& caption);
    // A line of text asked for, placed beside anchor (screen coordinates, the top left corner of
    // the control that asks): its right edge on the anchor, one pixel below it; empty on cancel.
    virtual QString AskText(QWidget* owner, const QString& caption, const QPoint& anchor);
    virtual void Beep();
    virtual void SetClipboardText(const QString& text);
    // Opens a document with the desktop's default program; whether that could be asked.
    virtual bool OpenDocument(const QString& path);
    // Shows the file in the desktop's file manager, selected; else opens its folder.
    virtual bool ShowInFileManager(const QString& path);
    // Starts program with arguments (no shell) and waits for it to end, keeping the windows
    // painted but taking no input meanwhile. False when it could not be started.
    virtual bool RunAndWait(const QString& program, const QStringList& arguments);
};

// The text with every path in it written plainly: "a/xmodel/../obj/b" becomes "a/obj/b".
QString NormalizedPaths(QString text);

} // namespace corvane
