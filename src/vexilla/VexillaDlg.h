#pragma once
// The viewer's main dialog: IWI files dropped on it are listed with their header fields; a
// selected file shows its details and level offsets; a double click converts it and shows
// the DDS file in the image window.

#include "settings/Settings.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexilla {

class ImageViewer;

class CVexillaDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CVexillaDlg(corvane::SettingsStore& settings, QWidget* parent = nullptr);
    ~CVexillaDlg() override;

    // The files of a drop, in drop order.
    void DropFiles(const QStringList& paths);
    // Converts the row's file and shows it.
    void OpenRow(QTreeWidgetItem* row);
    void SortByColumn(int column);
    // The image window, once made.
    ImageViewer* imageWindow() const { return imageWindow_; }
    const QString& dropFolder() const { return dropFolder_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    void ShowDetails(QTreeWidgetItem* row);
    void ClearDetails();
    void ShowDetailToAssistiveTechnology(size_t field);
    void Place();
    void WriteSettings();

    corvane::SettingsStore& settings_;
    QTreeWidget* files_;
    QTreeWidget* levels_;
    std::array<QLabel*, 7> details_{};
    QLabel* workingFolder_;
    QCheckBox* keepOnTop_;
    QCheckBox* convertDropped_;
    QCheckBox* convertTildes_;
    QString dropFolder_;
    QPointer<ImageViewer> imageWindow_;
    bool settingsWritten_ = false;
};

} // namespace vexilla
