#pragma once
// The settings dialog: the archiver program and the six game folders, with the games' own
// registry entries proposed for empty ones, and the export options.

#include "settings/Settings.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

namespace corvane {

class Desktop;

class CSetupDlg : public QDialog {
    Q_OBJECT

  public:
    // Reads the stored values, and the other products' registry entries for empty paths.
    CSetupDlg(SettingsStore& settings, Desktop& desktop, const std::string& winePrefix,
              QWidget* parent = nullptr);

    int keepCopy() const { return keepCopy_; }
    int numMru() const { return numMru_; }

    void accept() override;

  private:
    enum Path { kWinRar, kCoDBO, kCoD5, kCoD4, kCoD2, kCoDUO, kCoD, kPathCount };

    void ShowMembers();
    void BrowseGame(Path path, const QString& title);
    void BrowseWinRar();
    void StepNumMru(int step);

    SettingsStore& settings_;
    Desktop& desktop_;
    std::string paths_[kPathCount];
    int exportHitboxes_ = 0, scale_ = 0, keepCopy_ = 0, numMru_ = 5, labelJoints_ = 0;

    QLineEdit* pathFields_[kPathCount] = {};
    QCheckBox* keepCopyBox_ = nullptr;
    QCheckBox* hitboxesBox_ = nullptr;
    QCheckBox* scaleBox_ = nullptr;
    QCheckBox* labelJointsBox_ = nullptr;
    QLineEdit* numMruField_ = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace corvane
