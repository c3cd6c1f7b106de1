/*
 * Hosts the one view as the central widget, starts it once the window is set up, and has it write
 * its settings on closing.
 */
#include "MainFrame.h"

#include <QCloseEvent>

namespace corvane {

CMainFrame::CMainFrame(const ViewEnvironment& environment, QWidget* parent)
    : QMainWindow(parent), view_(new CCorvaneView(environment, this)) {
    setObjectName("mainFrame");
    setWindowTitle(tr("Corvane (Call of Duty Series) "));
    setCentralWidget(view_);
    // The form is never smaller than its controls need.
    setMinimumSize(minimumSizeHint());
    view_->OnInitialUpdate();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A window that is closed, shown and closed again writes them once.
    if (!settingsWritten_) {
        view_->WriteExitSettings();
        settingsWritten_ = true;
    }
    event->accept();
}

} // namespace corvane
