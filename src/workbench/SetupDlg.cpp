/*
 * Edits the paths and export options kept in the settings store. The constructor loads them into
 * the members, fills empty paths from the Wine registry files, builds the widgets and ends with
 * ShowMembers, which copies members to widgets. The browse buttons change a member and show it
 * again, while the recent-files count is stepped in its field alone. Only accept reads the widgets
 * back, checks the count and writes to the store, so Cancel leaves the store as it was. Both
 * tables and the path arrays are indexed by Path and have to keep its order.
 */
#include "SetupDlg.h"
#include "settings/SettingsTable.h"

#include "WineRegistry.h"
#include "desktop/Desktop.h"
#include "desktop/QtText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

struct PathField {
    // Used both for reading at opening and for writing on OK; a changed name loses touch with what
    // users have stored.
    const char* value; // in "Paths"
    // Ends with a colon, which the constructor cuts off for the accessible name.
    const char* label;
    const char* name; // the field's object name
    const char* browseTitle;
};

// In the dialog's order, which is the order of the Path enumeration.
const PathField kPathFields[] = {
    {"WinRAR", "WinRAR:", "winRar", "Browse to WinRAR"},
    {"CoDBO", "CoD BO:", "codBo", "Choose the CoD BO folder"},
    {"CoD5", "CoD5:", "cod5", "Choose the CoD5 folder"},
    {"CoD4", "CoD4:", "cod4", "Choose the CoD4 folder"},
    {"CoD2", "CoD2:", "cod2", "Choose the CoD2 folder"},
    {"CoDUO", "CoDUO:", "codUo", "Choose the CoD:United Objective folder"},
    {"CoD", "CoD:", "cod", "Choose the CoD folder"},
};

// Where the games and the archiver record themselves: root, key and value (empty: the
// key's default value). CoD:UO records nothing known.
struct OutsideKey {
    // A LocalMachine key is also looked up in its Wow6432Node counterpart, so either spelling
    // serves 32-bit and 64-bit prefixes; a CurrentUser key is looked up just as given.
    RegistryRoot root;
    const char* key;
    const char* value;
};
// One entry for each Path value. A null key means there is nothing to look up, and the entry stays
// so that the later ones keep their index.
const OutsideKey kOutsideKeys[] = {
    {RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WinRAR.exe", ""},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Wow6432Node\\Activision\\Call of Duty Black Ops", "InstallPath"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Activision\\Call of Duty WAW", "InstallPath"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Activision\\Call of Duty 4", "InstallPath"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Activision\\Call of Duty 2", "InstallPath"},
    {RegistryRoot::LocalMachine, nullptr, nullptr},
    {RegistryRoot::CurrentUser, "SOFTWARE\\Activision\\Call of Duty 2", "InstallPath"},
};

} // namespace

CSetupDlg::CSetupDlg(SettingsStore& settings, Desktop& desktop, const std::string& winePrefix,
                     QWidget* parent)
    : QDialog(parent), settings_(settings), desktop_(desktop) {
    setObjectName("settingsDialog");
    setWindowTitle(tr("Settings"));

    for (int i = 0; i < kPathCount; ++i) {
        // The archiver is a program file, so its text is taken as stored; the others are folders
        // and come with a closing separator.
        paths_[i] = i == kWinRar ? settings_.GetProfileString(kSectionPaths, kPathFields[i].value)
                                 : settings_.ReadGamePath(kPathFields[i].value);
        const OutsideKey& outside = kOutsideKeys[i];
        // A stored path wins over the registry. The null check has to come before the call, which
        // would otherwise build a std::string from a null pointer.
        if (paths_[i].empty() && outside.key) {
            std::string found;
            // With "C:\\Games\\CoD4" in the registry, the prefix's "dosdevices/c:" link is
            // resolved and "/Games/CoD4" appended. The result is a proposal in the field and
            // reaches the store only on OK.
            if (ReadRegistryString(found, outside.root, outside.key, outside.value, winePrefix))
                paths_[i] = WindowsPathToFilePath(found, winePrefix);
        }
    }
    keepCopy_ = settings_.Get(setting::kKeepCopy);
    numMru_ = settings_.Get(setting::kNumMru);
    exportHitboxes_ = settings_.Get(setting::kExportHitboxes);
    scale_ = settings_.Get(setting::kScale);
    labelJoints_ = settings_.Get(setting::kLabelJoints);

    auto* group = new QGroupBox(tr(" External Paths "), this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < kPathCount; ++i) {
        auto* label = new QLabel(tr(kPathFields[i].label), group);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* field = new QLineEdit(group);
        field->setObjectName(kPathFields[i].name);
        field->setMinimumWidth(330);
        field->setAccessibleName(QString(kPathFields[i].label).chopped(1));
        label->setBuddy(field);
        auto* browse = new QPushButton("...", group);
        browse->setObjectName(QString(kPathFields[i].name) + "Browse");
        browse->setAccessibleName(tr(kPathFields[i].browseTitle));
        browse->setToolTip(tr(kPathFields[i].browseTitle));
        // Push buttons in a dialog are auto-default, so Enter could open a browse window instead
        // of confirming the dialog.
        browse->setAutoDefault(false);
        browse->setFixedWidth(30);
        // The lambda below needs its own copy, since the loop counter is gone by the time of a
        // click.
        const Path path = static_cast<Path>(i);
        if (path == kWinRar)
            connect(browse, &QPushButton::clicked, this, &CSetupDlg::BrowseWinRar);
        else
            connect(browse, &QPushButton::clicked, this,
                    [this, path, title = tr(kPathFields[i].browseTitle)] { BrowseGame(path, title); });
        pathFields_[i] = field;
        // The archiver stands apart from the games.
        const int row = i == kWinRar ? 0 : i + 1;
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(browse, row, 2);
    }
    // Row 0 holds the archiver and rows 2 to 7 the games; the empty row 1 makes the gap.
    grid->setRowMinimumHeight(1, 8);

    auto checkbox = [this](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(name);
        return box;
    };
    keepCopyBox_ = checkbox("keepCopy", tr("Keep copy in \"obj\" folder when using \"Export To...\" "));
    hitboxesBox_ = checkbox("exportHitboxes", tr("Export hitboxes with model"));
    scaleBox_ = checkbox("scale", tr("Scale models by 2.54 (cm to inch)"));
    labelJointsBox_ = checkbox("labelJoints", tr("Label joints in Maya"));

    auto* numMruLabel = new QLabel(tr("Number of \"Recent Files\" displayed: "), this);
    numMruField_ = new QLineEdit(this);
    numMruField_->setObjectName("numMru");
    numMruField_->setAccessibleName(tr("Number of \"Recent Files\" displayed"));
    numMruField_->setAlignment(Qt::AlignRight);
    numMruField_->setFixedWidth(50);
    // Lets eventFilter see the arrow keys before the field does.
    numMruField_->installEventFilter(this);
    numMruLabel->setBuddy(numMruField_);
    auto* up = new QToolButton(this);
    up->setObjectName("numMruUp");
    up->setArrowType(Qt::UpArrow);
    up->setAccessibleName(tr("More recent files"));
    auto* down = new QToolButton(this);
    down->setObjectName("numMruDown");
    down->setArrowType(Qt::DownArrow);
    down->setAccessibleName(tr("Fewer recent files"));
    connect(up, &QToolButton::clicked, this, [this] { StepNumMru(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepNumMru(-1); });
    auto* numMruLine = new QHBoxLayout;
    numMruLine->addWidget(numMruLabel);
    numMruLine->addWidget(numMruField_);
    numMruLine->addWidget(up);
    numMruLine->addWidget(down);
    numMruLine->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSetupDlg::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(group);
    left->addWidget(keepCopyBox_);
    left->addWidget(hitboxesBox_);
    left->addWidget(scaleBox_);
    left->addWidget(labelJointsBox_);
    left->addLayout(numMruLine);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addWidget(buttons, 0, Qt::AlignTop);

    // Has to come last, as it uses every field and checkbox made above.
    ShowMembers();
}

// Any nonzero option shows as ticked, so a stored 2 would go back to the store as 1 after OK.
void CSetupDlg::ShowMembers() {
    for (int i = 0; i < kPathCount; ++i)
        pathFields_[i]->setText(FromPath(paths_[i]));
    keepCopyBox_->setChecked(keepCopy_ != 0);
    hitboxesBox_->setChecked(exportHitboxes_ != 0);
    scaleBox_->setChecked(scale_ != 0);
    labelJointsBox_->setChecked(labelJoints_ != 0);
    numMruField_->setText(QString::number(numMru_));
}

void CSetupDlg::BrowseGame(Path path, const QString& title) {
    // Goes in as the present path and is read again as the chosen one; a cancelled choice leaves
    // the member alone.
    QString folder = FromPath(paths_[path]);
    if (!desktop_.ChooseFolder(this, folder, title)) return;
    paths_[path] = ToPath(folder) + "/";
    ShowMembers();
}

// A program is an ".exe" file (run through the system's Windows layer) or a program of this one.
void CSetupDlg::BrowseWinRar() {
    const QString chosen = desktop_.ChooseProgram(this, tr("Browse to WinRAR"));
    if (chosen.isEmpty()) return;
    const QFileInfo file(chosen);
    // The suffix counts in any letter case and needs no execute permission. Folders usually carry
    // that permission too, hence the isFile test. Any other choice is dropped without a message.
    if (file.suffix().toLower() != "exe" && !(file.isFile() && file.isExecutable())) return;
    paths_[kWinRar] = ToPath(file.absoluteFilePath());
    ShowMembers();
}

// Steps from what the field shows, or from numMru_ when that is no integer: "abc" with numMru_ at
// 5 and a step of 1 gives 6. The range 0 to 50 is the one accept checks, so "50" stays at 50 on a
// step up. The member itself changes only in accept.
void CSetupDlg::StepNumMru(int step) {
    bool number = false;
    const int now = numMruField_->text().toInt(&number);
    numMruField_->setText(QString::number(std::clamp((number ? now : numMru_) + step, 0, 50)));
}

bool CSetupDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == numMruField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepNumMru(key == Qt::Key_Up ? 1 : -1);
            // Handled here, so the key goes no further.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CSetupDlg::accept() {
    bool number = false;
    const int recent = numMruField_->text().trimmed().toInt(&number);
    // An empty text is no number and is refused; 0 is allowed, and " 12 " passes as 12. Returning
    // before QDialog::accept keeps the dialog open with nothing stored, so this check has to
    // precede the changes below.
    if (!number || recent < 0 || recent > 50) {
        desktop_.Message(this, tr("Enter an integer between %1 and %2.").arg(0).arg(50), tr("Corvane"));
        numMruField_->setFocus();
        numMruField_->selectAll();
        return;
    }
    for (int i = 0; i < kPathCount; ++i)
        paths_[i] = ToPath(pathFields_[i]->text());
    numMru_ = recent;
    keepCopy_ = keepCopyBox_->isChecked();
    exportHitboxes_ = hitboxesBox_->isChecked();
    scale_ = scaleBox_->isChecked();
    labelJoints_ = labelJointsBox_->isChecked();
    // Closes the dialog and emits its finished and accepted signals before the store is written. A
    // directly connected slot therefore finds the new values in keepCopy() and numMru(), but not
    // yet in the store; after exec() returns both agree.
    QDialog::accept();

    // Game folders are written as typed, with or without a closing separator, because ReadGamePath
    // supplies it on reading. The enumerators pick the entries, so this order is free to differ
    // from the table's.
    for (const Path path : {kWinRar, kCoD, kCoDUO, kCoD2, kCoD4, kCoD5, kCoDBO})
        settings_.WriteProfileString(kSectionPaths, kPathFields[path].value, paths_[path]);
    settings_.Set(setting::kKeepCopy, keepCopy_);
    settings_.Set(setting::kNumMru, numMru_);
    settings_.Set(setting::kExportHitboxes, exportHitboxes_);
    settings_.Set(setting::kScale, scale_);
    settings_.Set(setting::kLabelJoints, labelJoints_);
}

} // namespace corvane
