/*
 * Fills the main dialog's two lists and its detail labels from IWI headers and passes files on to
 * the converter. A drop rebuilds the file list and sets dropFolder_; from then on a row is tied to
 * its file only by that folder plus the name in column 4. Selecting a row, which a drop also does
 * for the first one, reads the header again for the details and levels. Double-clicking converts
 * the file and hands the resulting DDS path to one image window that is reused while open. The
 * constructor restores the check boxes and the window's place from the settings, and done() stores
 * them.
 */
#include "VexillaDlg.h"
#include "settings/SettingsTable.h"

#include "ImageViewer.h"
#include "IwiInfo.h"
#include "desktop/QtText.h"
#include "tintora.h"
#include "tintora/DdsPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vexilla {

using corvane::FromPath;
using corvane::ToPath;

namespace {

// The order is relied on by number elsewhere: column 3 sorts by the stored size and column 4
// supplies the file name from which paths are rebuilt. A change here must also reach DropFiles,
// SortByColumn and the array in Descending().
const char* const kColumns[] = {"Version", "Format ", "Flag   ", "Size", "FileName"};
// Same order and number as the texts from DetailTexts, since captions and values are paired by
// index. Each ends in a colon, which chopped(1) removes for the accessible names.
const char* const kDetailLabels[] = {
    "Cookie:", "Version:", "Format:", "Flags:", "Dims:", "Vol Depth:", "MipMaps:"};
constexpr int kSizeRole = Qt::UserRole; // the file size as a 64-bit number

// One sort direction per column, for the whole run: the first click sorts ascending.
std::array<bool, 5>& Descending() {
    static std::array<bool, 5> directions{};
    return directions;
}

} // namespace

CVexillaDlg::CVexillaDlg(corvane::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("vexilla");
    setWindowTitle(tr("Vexilla"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    setMinimumSize(527, 427);

    files_ = new QTreeWidget(this);
    files_->setObjectName("fileList");
    files_->setAccessibleName(tr("Files"));
    files_->setRootIsDecorated(false);
    files_->setColumnCount(5);
    QStringList headers;
    for (const char* header : kColumns)
        headers << QString::fromLatin1(header);
    files_->setHeaderLabels(headers);
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    files_->setAllColumnsShowFocus(true);
    files_->header()->setSectionsClickable(true);
    files_->header()->setSortIndicatorShown(false);
    // The list is still empty, so these widths come from the header texts alone.
    for (int column = 0; column < 5; ++column)
        files_->resizeColumnToContents(column);
    files_->setColumnWidth(3, files_->columnWidth(3) * 2);

    levels_ = new QTreeWidget(this);
    levels_->setObjectName("levelList");
    levels_->setAccessibleName(tr("Indexed MipMaps"));
    levels_->setRootIsDecorated(false);
    levels_->setHeaderLabels({"#", "Address", "Size"});
    levels_->setMinimumWidth(240);
    levels_->header()->setStretchLastSection(false);
    levels_->resizeColumnToContents(0);
    // Shares what column 0 leaves of the minimum width equally between Address and Size, less 4
    // pixels. With a first column of 40 pixels each gets (240 - 40 - 4) / 2 = 98.
    const int rest = (levels_->minimumWidth() - levels_->columnWidth(0) - 4) / 2;
    levels_->setColumnWidth(1, rest);
    levels_->setColumnWidth(2, rest);

    auto* details = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(tr(kDetailLabels[i]), this);
        details_[i] = new QLabel(this);
        details_[i]->setObjectName(QString("detail%1").arg(i));
        details_[i]->setAccessibleName(QString(kDetailLabels[i]).chopped(1));
        details_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setBuddy(details_[i]);
        details->addWidget(label, i, 0);
        details->addWidget(details_[i], i, 1);
    }
    auto* levelsLabel = new QLabel(tr("Indexed MipMaps:"), this);
    levelsLabel->setBuddy(levels_);

    workingFolder_ = new QLabel(tr("Working Folder:"), this);
    workingFolder_->setObjectName("workingFolder");
    keepOnTop_ = new QCheckBox(tr("Keep on top"), this);
    keepOnTop_->setObjectName("keepOnTop");
    convertDropped_ = new QCheckBox(tr("Convert dropped files"), this);
    convertDropped_->setObjectName("convertDropped");
    convertTildes_ = new QCheckBox(tr("Convert to Maya compatible filenames."), this);
    convertTildes_->setObjectName("convertTildes");
    auto* about = new QPushButton("?", this);
    about->setObjectName("about");
    about->setAccessibleName(tr("About..."));
    about->setToolTip(tr("About..."));
    // A push button inside a dialog is auto-default unless told otherwise, and Enter would then
    // press it while it has the focus.
    about->setAutoDefault(false);
    about->setFixedWidth(30);

    auto* top = new QHBoxLayout;
    top->addWidget(workingFolder_, 1);
    top->addWidget(about);
    auto* right = new QVBoxLayout;
    right->addLayout(details);
    right->addWidget(levelsLabel);
    right->addWidget(levels_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(files_, 1);
    body->addLayout(right);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(convertDropped_);
    boxes->addWidget(convertTildes_);
    boxes->addStretch(1);
    boxes->addWidget(keepOnTop_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body, 1);
    all->addLayout(boxes);

    // Any change of the selection, however it is made (assistive technology selects without
    // moving the current row).
    connect(files_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Clearing the list can leave nothing selected; the details are then left to ClearDetails.
        const QList<QTreeWidgetItem*> selected = files_->selectedItems();
        if (!selected.isEmpty()) ShowDetails(selected.front());
    });
    connect(files_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { OpenRow(row); });
    connect(files_->header(), &QHeaderView::sectionClicked, this, &CVexillaDlg::SortByColumn);
    connect(keepOnTop_, &QCheckBox::toggled, this, [this](bool on) {
        // A shown window changes its stacking in place: setting the widget's flag would hide
        // it, which ends a dialog's run.
        if (QWindow* window = windowHandle(); window && isVisible()) {
            window->setFlag(Qt::WindowStaysOnTopHint, on);
            // Keeps the widget's own record of its flags in step with the native window, without
            // making that window anew as setWindowFlags would.
            overrideWindowFlags(on ? windowFlags() | Qt::WindowStaysOnTopHint
                                   : windowFlags() & ~Qt::WindowStaysOnTopHint);
        } else {
            // Taken when the constructor restores a ticked box: the window is not visible yet, so
            // the plain flag change does no harm. The connection has to be made before that
            // setChecked, or the restored tick would have no effect on the window.
            setWindowFlag(Qt::WindowStaysOnTopHint, on);
        }
    });
    connect(about, &QPushButton::clicked, this, [this] {
        QMessageBox::about(
            this, tr("About Vexilla"),
            tr("<b>Vexilla</b> version %1<br><br>Lists IWI textures, converts them to DDS and shows "
               "them.<br><br><a href=\"https://github.com/quillfen/corvane\">"
               "https://github.com/quillfen/corvane</a>")
                .arg(QApplication::applicationVersion()));
    });

    // The settings and the place of the last run.
    keepOnTop_->setChecked(settings_.Get(corvane::setting::viewer::kKeepOnTop) != 0);
    convertDropped_->setChecked(settings_.Get(corvane::setting::viewer::kConvertAll) != 0);
    convertTildes_->setChecked(settings_.Get(corvane::setting::viewer::kConvertTildes) != 0);
    Place();
}

CVexillaDlg::~CVexillaDlg() {
    // The image window is also a child of this dialog, but deleting it here makes it go while
    // imageWindow_, which the closed handler uses, still exists. After a close the pointer is null
    // and the delete does nothing.
    delete imageWindow_;
}

// Works out position and size from the settings. Coordinates below 1 become 0, and a window that
// would reach the right or bottom edge of the primary screen goes back to 0 on that axis alone: on
// a screen 1920 wide, x = 1300 gives 1300 + 677 = 1977, so x becomes 0 and y stays.
void CVexillaDlg::Place() {
    int x = settings_.Get(corvane::setting::viewer::kPosX),
        y = settings_.Get(corvane::setting::viewer::kPosY);
    if (x < 1) x = 0;
    if (y < 1) y = 0;
    const int width = std::max(minimumWidth(), 677);
    const int stored = settings_.Get(corvane::setting::viewer::kHeight);
    // A stored -1 stands for no height of its own. With the minimum of 427 set in the constructor,
    // that case gives max(427, 387) = 427, and a smaller stored height is raised to 427 as well.
    const int height = stored == -1 ? std::max(minimumHeight(), 387) : std::max(stored, minimumHeight());
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        if (x + width >= desktop.width()) x = 0;
        if (y + height >= desktop.height()) y = 0;
    }
    move(x, y);
    resize(width, height);
}

void CVexillaDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Any URLs are let in at this point, since a drag that is not accepted brings no drop event;
    // the choice of files is made in dropEvent and DropFiles.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CVexillaDlg::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    // DropFiles takes the folder from the first path and so must not be given an empty list, as
    // when only web addresses were dropped.
    if (!paths.isEmpty()) DropFiles(paths);
    event->acceptProposedAction();
}

// Replaces the whole list by the given files; paths must not be empty. Rows keep just the file
// name, so the paths are expected to share the folder of the first one. The wait cursor and the
// halted repainting are both undone at the end, so an early return added in between would have to
// undo them too.
void CVexillaDlg::DropFiles(const QStringList& paths) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    files_->setUpdatesEnabled(false);
    files_->clear();
    // Names keep their letters as on disk: the file system tells capitals apart.
    dropFolder_ = QFileInfo(paths.front()).absolutePath() + "/";
    workingFolder_->setText(tr("Working Folder: ") + dropFolder_);
    for (const QString& path : paths) {
        // Lower case serves this test only, so "A.IWI" passes while path itself stays unchanged.
        // The text may stand anywhere in the path, not just at its end.
        if (!path.toLower().contains(".iwi")) {
            Notify().beep(1);
            continue;
        }
        const std::string file = ToPath(path);
        if (const std::optional<IwiInfo> info = ReadIwiInfo(file)) {
            const FileRowTexts texts = RowTexts(*info);
            // Rows stand in descending order of their first text when they come, which is the
            // format name: a named format goes before every row already there.
            const QString key = QString::fromStdString(texts.format);
            int at = 0;
            // With a row of version "08" in the list and the key "DXT1", "08" >= "DXT1" is false
            // at once, at stays 0 and the new row goes on top.
            while (at < files_->topLevelItemCount() && files_->topLevelItem(at)->text(0) >= key)
                ++at;
            auto* row = new QTreeWidgetItem;
            row->setText(0, QString::fromStdString(texts.version));
            row->setText(1, key);
            row->setText(2, QString::fromStdString(texts.flags));
            row->setText(3, QString::fromStdString(texts.size));
            row->setText(4, QFileInfo(path).fileName());
            // The exact number is kept for sorting, because the hexadecimal text misleads:
            // "0x1000" comes before "0xFF" as text though it is the larger size.
            row->setData(3, kSizeRole, QVariant::fromValue<qulonglong>(info->fileSize));
            files_->insertTopLevelItem(at, row);
        }
        // Stands outside the header check, so a file that gave no row is still passed to the
        // converter. The result is not looked at, and the loop goes on to the next file.
        if (convertDropped_->isChecked()) Iwi2Dds(file.c_str(), convertTildes_->isChecked() ? 1 : 0);
    }
    files_->setUpdatesEnabled(true);
    // Must come before the first row is selected: that selection runs ShowDetails, whose texts
    // would otherwise be wiped again.
    ClearDetails();
    if (files_->topLevelItemCount() > 0) files_->setCurrentItem(files_->topLevelItem(0));
    QApplication::restoreOverrideCursor();
}

void CVexillaDlg::ClearDetails() {
    for (size_t i = 0; i < std::size(details_); ++i) {
        details_[i]->clear();
        ShowDetailToAssistiveTechnology(i);
    }
}

// A value field is known by its caption and its value ("Width: 256"), since assistive
// technology reads a label's name in place of its text.
void CVexillaDlg::ShowDetailToAssistiveTechnology(size_t field) {
    const QString caption = QString(kDetailLabels[field]).chopped(1);
    const QString value = details_[field]->text();
    details_[field]->setAccessibleName(value.isEmpty() ? caption : caption + ": " + value);
    details_[field]->setAccessibleDescription(value);
}

// Reads the header from disk on each call instead of keeping it with the row. When the file can no
// longer be read, labels and levels stay as they were.
void CVexillaDlg::ShowDetails(QTreeWidgetItem* row) {
    if (!row) return;
    const std::optional<IwiInfo> info = ReadIwiInfo(ToPath(dropFolder_ + row->text(4)));
    if (!info) return;
    // The mip map count is worked out from width and height, not from the level offsets, so it can
    // differ from the number of rows in the level list.
    const std::vector<std::string> texts = DetailTexts(*info, GetNumMips(info->width, info->height));
    for (size_t i = 0; i < texts.size() && i < std::size(details_); ++i) {
        details_[i]->setText(QString::fromStdString(texts[i]));
        ShowDetailToAssistiveTechnology(i);
    }
    levels_->clear();
    for (const LevelRow& level : LevelRows(*info)) {
        auto* item = new QTreeWidgetItem(levels_);
        item->setText(0, QString::number(level.number));
        item->setText(1, QString::asprintf("0x%08X", level.offset));
        item->setText(2, QString::asprintf("0x%08X", level.size));
    }
}

void CVexillaDlg::OpenRow(QTreeWidgetItem* row) {
    if (!row) return;
    const std::string path = ToPath(dropFolder_ + row->text(4));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool converted = Iwi2Dds(path.c_str(), convertTildes_->isChecked() ? 1 : 0) != 0;
    // Restored before the result is tested, so that the failing path does not leave the wait
    // cursor behind.
    QApplication::restoreOverrideCursor();
    if (!converted) {
        Notify().beep(0x30);
        return;
    }
    // The same check box decides the name here and in the Iwi2Dds call above; both need the same
    // choice for this path to be that of the file just written.
    const QString dds = FromPath(tintora::DdsPathFor(path, convertTildes_->isChecked()));
    if (!imageWindow_) {
        imageWindow_ = new ImageViewer(this);
        connect(imageWindow_, &ImageViewer::closed, this, [this] {
            // The window is still sending its signal at this point, so it is deleted later, from
            // the event loop. Setting the pointer to null at once lets the next double click make
            // a new window.
            imageWindow_->deleteLater();
            imageWindow_ = nullptr;
        });
    }
    imageWindow_->show();
    imageWindow_->LoadImage(dds);
}

// Sorts by the clicked column and turns that column's direction round for the next click; the
// other columns keep theirs. Numbers outside the five columns are ignored, as they would index
// past the array.
void CVexillaDlg::SortByColumn(int column) {
    if (column < 0 || column > 4) return;
    const bool descending = Descending()[column];
    Descending()[column] = !descending;
    QList<QTreeWidgetItem*> rows;
    // Taking the items out passes their ownership to rows, until addTopLevelItems gives them back
    // to the tree.
    while (files_->topLevelItemCount() > 0)
        rows << files_->takeTopLevelItem(0);
    // Stable, so equal rows keep their order in both directions: sorting by name and then by
    // format leaves the names in order within each format. The comparison must stay strict (> or
    // <, never >=), as the sort requires.
    std::stable_sort(rows.begin(), rows.end(), [column, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        if (column == 3) {
            const qulonglong x = a->data(3, kSizeRole).toULongLong(), y = b->data(3, kSizeRole).toULongLong();
            return descending ? x > y : x < y;
        }
        const int order = a->text(column).compare(b->text(column), Qt::CaseSensitive);
        return descending ? order > 0 : order < 0;
    });
    files_->addTopLevelItems(rows);
}

// Enter and Escape never close the dialog.
void CVexillaDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Going on to QDialog would reject the dialog on Escape and press a default button on
        // Enter.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CVexillaDlg::WriteSettings() {
    // Just the first call for a dialog object stores anything; later ones leave the settings
    // alone.
    if (settingsWritten_) return;
    settingsWritten_ = true;
    settings_.Set(corvane::setting::viewer::kKeepOnTop, keepOnTop_->isChecked());
    settings_.Set(corvane::setting::viewer::kConvertAll, convertDropped_->isChecked());
    settings_.Set(corvane::setting::viewer::kConvertTildes, convertTildes_->isChecked());
    // x() and y() include the window frame, as move() expects, and height() leaves it out, as
    // resize() does, so Place() can put the values back unchanged.
    settings_.Set(corvane::setting::viewer::kPosX, x());
    settings_.Set(corvane::setting::viewer::kPosY, y());
    settings_.Set(corvane::setting::viewer::kHeight, height());
}

void CVexillaDlg::done(int result) {
    // QDialog's accept and reject both end here, and so does closing the window. The settings are
    // taken first, while the window is still in its place on the screen.
    WriteSettings();
    QDialog::done(result);
}

} // namespace vexilla
