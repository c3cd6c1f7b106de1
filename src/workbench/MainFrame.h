#pragma once
// The workbench's window: no menu bar, no tool bar, no status bar; the form fills it.

#include "CorvaneView.h"

#include <QMainWindow>

namespace corvane {

class CMainFrame : public QMainWindow {
    Q_OBJECT

  public:
    explicit CMainFrame(const ViewEnvironment& environment, QWidget* parent = nullptr);
    CCorvaneView* view() const { return view_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    CCorvaneView* view_;
    bool settingsWritten_ = false;
};

} // namespace corvane
