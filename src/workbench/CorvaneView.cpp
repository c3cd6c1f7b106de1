#include "CorvaneView.h"
#include "settings/SettingsTable.h"

#include "desktop/Desktop.h"
#include "desktop/QtText.h"
#include "TreeImages.h"
#include "WineRegistry.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/PropertyTree.h"
#include "tintora.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace corvane {

namespace {

constexpr int kDataRole = Qt::UserRole;      // the LOD index of mesh-file items
constexpr int kImageRole = Qt::UserRole + 1; // the picture, which is also the item's kind mark

bool FolderExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The names of the files (not folders) of folder, in the list's order: ignoring letter case.
std::vector<QString> FilesOf(const std::string& folder) {
    std::vector<QString> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        names.push_back(FromPath(it->path().filename().string()));
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

void SetImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, TreeImage(image));
}

int ImageOf(const QTreeWidgetItem* item) {
    return item->data(0, kImageRole).toInt();
}

QPushButton* GlyphButton(QWidget* parent, const char* name, const QString& glyph, const QString& tip) {
    auto* button = new QPushButton(glyph, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip.section('\n', 0, 0));
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    button->setFont(font);
    button->setFixedSize(30, 26);
    return button;
}

} // namespace

CCorvaneView::CCorvaneView(const ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment), settings_(*environment.settings),
      desktop_(*environment.desktop) {
    setObjectName("corvaneView");
    BuildForm();
    // The conversion library's failures as message boxes of their own.
    TintoraSetReporter(
        [](const char* text, void* desktop) {
            static_cast<Desktop*>(desktop)->Message(nullptr, QString::fromLocal8Bit(text), "tintora");
        },
        &desktop_);

    // View creation.
    showMaterialMaps_->setChecked(settings_.Get(setting::kShowMaterialMaps) == 1);
    convertTildes_->setChecked(settings_.Get(setting::kConvertTildes) == 1);
    convertTildesSwitch_ = convertTildes_->isChecked();
    showMaps_ = showMaterialMaps_->isChecked();

    viewerFound_ =
        ReadRegistryString(viewerCommand_, RegistryRoot::CurrentUser, "Software\\Quillfen\\Vexilla\\Settings",
                           "InstallPath", environment_.winePrefix) ||
        ReadRegistryString(viewerCommand_, RegistryRoot::LocalMachine,
                           "Software\\Quillfen\\Vexilla\\Settings", "InstallPath", environment_.winePrefix);
    if (!viewerFound_) {
        // The viewer installed with the workbench.
        const std::string beside = environment_.programFolder + "/vexilla";
        if (FileExists(beside)) {
            viewerCommand_ = beside;
            viewerFound_ = true;
        }
    } else {
        viewerCommand_ = WindowsPathToFilePath(viewerCommand_, environment_.winePrefix);
    }
    // The archives are opened by the workbench itself; an archiver program is only an option.
    winRarFound_ = true;
    if (std::string found;
        ReadRegistryString(found, RegistryRoot::LocalMachine,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WinRAR.exe", "",
                           environment_.winePrefix))
        winRarPath_ = found;

    for (const std::string& key : GameFolderKeys())
        gamePaths_[key] = settings_.ReadGamePath(key);
    numMru_ = settings_.Get(setting::kNumMru);
}

CCorvaneView::~CCorvaneView() {
    TintoraSetReporter(nullptr, nullptr);
}

void CCorvaneView::BuildForm() {
    auto* folderLabel = new QLabel(tr("Xmodel folder: "), this);
    folderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    workingFolders_ = new QComboBox(this);
    workingFolders_->setObjectName("workingFolders");
    workingFolders_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    workingFolders_->setMinimumContentsLength(30);
    folderLabel->setBuddy(workingFolders_);
    chooseFolder_ = GlyphButton(this, "chooseFolder", QString(), tr("Specify working folder..."));
    chooseFolder_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    settingsButton_ = GlyphButton(this, "settings", QString::fromUtf8("\u2699"), tr("Settings..."));
    aboutButton_ = GlyphButton(this, "about", "?", tr("About..."));

    refreshTree_ = GlyphButton(this, "refreshTree", QString::fromUtf8("\u21bb"), tr("Refresh property tree"));
    refreshTree_->setEnabled(false);
    treeLabel_ = new QLabel(tr("Xmodel properties: "), this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("propertyTree");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setExpandsOnDoubleClick(true);
    tree_->setMinimumSize(300, 120);
    treeLabel_->setBuddy(tree_);

    auto button = [this](const char* name, const QString& text) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(name);
        made->setEnabled(false);
        made->setAutoDefault(false);
        return made;
    };
    auto checkbox = [this](const char* name, const QString& text, bool textLeft) {
        auto* made = new QCheckBox(text, this);
        made->setObjectName(name);
        if (textLeft) made->setLayoutDirection(Qt::RightToLeft);
        return made;
    };
    previewSurface_ = button("previewSurface", tr("Preview surface"));
    exportAll_ = checkbox("exportAll", tr("Export all surfaces"), false);
    showMaterialMaps_ = checkbox("showMaterialMaps", tr("Show material maps in tree"), true);
    showDestructible_ = checkbox("showDestructible", tr("Show destructible parts in preview"), false);
    showDestructible_->setEnabled(false);
    convertTildes_ = checkbox("convertTildes", tr("Convert '~' to '_' in filenames"), true);
    exportObj_ = button("exportObj", tr("Export .OBJ"));
    exportObjTo_ = button("exportObjTo", tr("Export .OBJ To ..."));
    exportMa_ = button("exportMa", tr("Export .MA"));
    exportX_ = button("exportX", tr("Export .X"));
    viewTags_ = button("viewTags", tr("View tags"));
    retrieveFile_ = button("retrieveFile", tr("Retrieve file"));
    convertToDds_ = button("convertToDds", tr("Convert to DDS"));
    viewImage_ = button("viewImage", tr("View image"));
    deleteRetrieved_ = checkbox("deleteRetrievedIwi", tr("delete retrieved iwi file"), false);
    deleteRetrieved_->setEnabled(false);
    deleteRetrieved_->setVisible(false);
    zAxis_ = checkbox("zAxisVertical", tr("make Z Axis Vertical"), false);
    zAxis_->setToolTip(
        tr("Z-axis defaults to pointing out of the screen.\nCheck the box to make the Z-Axis vertical"));

    refreshFileList_ =
        GlyphButton(this, "refreshFileList", QString::fromUtf8("\u21bb"), tr("Refresh file list"));
    fileListLabel_ = new QLabel(tr("Xmodel files:"), this);
    searchButton_ = GlyphButton(this, "search", QString::fromUtf8("\u2315"),
                                tr("Search file list...Ctrl+F\nPress F3 to search again downwards\n"
                                   "Press F2 to search again upwards"));
    fileList_ = new QListWidget(this);
    fileList_->setObjectName("fileList");
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    fileList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fileListLabel_->setBuddy(fileList_);
    recentLabel_ = new QLabel(tr("Recent files:"), this);
    recentFiles_ = new QComboBox(this);
    recentFiles_->setObjectName("recentFiles");
    recentLabel_->setBuddy(recentFiles_);

    // The arrangement: the folder line on top; the tree with the command block centred under
    // it on the left, taking all the growth in width; the file list on the right.
    auto* top = new QHBoxLayout;
    top->addWidget(folderLabel);
    top->addWidget(workingFolders_, 1);
    top->addWidget(chooseFolder_);
    top->addSpacing(90);
    top->addWidget(settingsButton_);
    top->addWidget(aboutButton_);

    auto* block = new QGridLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(previewSurface_, 0, 0, 1, 4);
    block->addWidget(zAxis_, 1, 0, 1, 4, Qt::AlignHCenter);
    block->addWidget(exportAll_, 2, 0, 1, 2);
    block->addWidget(showMaterialMaps_, 2, 2, 1, 2, Qt::AlignRight);
    block->addWidget(showDestructible_, 3, 0, 1, 2);
    block->addWidget(convertTildes_, 3, 2, 1, 2, Qt::AlignRight);
    block->addWidget(exportObj_, 4, 0);
    block->addWidget(exportObjTo_, 4, 1);
    block->addWidget(exportMa_, 4, 2);
    block->addWidget(exportX_, 4, 3);
    block->addWidget(deleteRetrieved_, 5, 0, 1, 4, Qt::AlignHCenter);
    block->addWidget(viewTags_, 6, 0);
    block->addWidget(retrieveFile_, 6, 1);
    block->addWidget(convertToDds_, 6, 2);
    block->addWidget(viewImage_, 6, 3);
    auto* blockWidget = new QWidget(this);
    blockWidget->setLayout(block);
    blockWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* treeHeading = new QHBoxLayout;
    treeHeading->addWidget(refreshTree_);
    treeHeading->addWidget(treeLabel_);
    treeHeading->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(treeHeading);
    left->addWidget(tree_, 1);
    left->addWidget(blockWidget, 0, Qt::AlignHCenter);

    auto* listHeading = new QHBoxLayout;
    listHeading->addWidget(refreshFileList_);
    listHeading->addWidget(fileListLabel_);
    listHeading->addStretch(1);
    listHeading->addWidget(searchButton_);
    auto* right = new QVBoxLayout;
    right->addLayout(listHeading);
    right->addWidget(fileList_, 1);
    right->addWidget(recentLabel_);
    right->addWidget(recentFiles_);
    auto* rightWidget = new QWidget(this);
    rightWidget->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);
    rightWidget->setFixedWidth(300);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(rightWidget);
    auto* form = new QVBoxLayout(this);
    form->addLayout(top);
    form->addLayout(body, 1);

    ConfigureAccessibility();

    // What the controls do.
    connect(workingFolders_, &QComboBox::activated, this, [this] { SelectWorkingFolder(); });
    connect(chooseFolder_, &QPushButton::clicked, this, &CCorvaneView::ChooseWorkingFolder);
    connect(settingsButton_, &QPushButton::clicked, this, [this] { RunCommand(Command::Settings); });
    connect(aboutButton_, &QPushButton::clicked, this, [this] { RunCommand(Command::About); });
    connect(refreshTree_, &QPushButton::clicked, this, &CCorvaneView::RefreshTree);
    connect(refreshFileList_, &QPushButton::clicked, this, [this] {
        lastListSelection_ = -1;
        viewTags_->setEnabled(false);
        RefreshFileList();
    });
    connect(searchButton_, &QPushButton::clicked, this, &CCorvaneView::OpenSearch);
    connect(fileList_, &QListWidget::itemSelectionChanged, this, &CCorvaneView::LoadModelForSelection);
    connect(fileList_, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { OnListContextMenu(position, false); });
    connect(recentFiles_, &QComboBox::activated, this, &CCorvaneView::OnRecentFilePicked);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { OnTreeContextMenu(position, false); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnTreeDoubleClick(item); });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    auto branchPicture = [](QTreeWidgetItem* item, bool open) {
        const int image = ImageOf(item);
        if (image == kImageBranch || image == kImageBranchOpen)
            SetImage(item, open ? kImageBranchOpen : kImageBranch);
    };
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [branchPicture](QTreeWidgetItem* item) { branchPicture(item, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [branchPicture](QTreeWidgetItem* item) { branchPicture(item, false); });
    connect(showMaterialMaps_, &QCheckBox::clicked, this, &CCorvaneView::OnCheckboxesChanged);
    connect(convertTildes_, &QCheckBox::clicked, this, &CCorvaneView::OnCheckboxesChanged);
    connect(exportAll_, &QCheckBox::clicked, this, &CCorvaneView::ApplyExportAllRule);
    connect(zAxis_, &QCheckBox::toggled, this, [this](bool on) { zAxisVertical_ = on; });

    const std::pair<QPushButton*, Command> commandButtons[] = {
        {exportObj_, Command::ExportObj},       {exportObjTo_, Command::ExportObjTo},
        {exportMa_, Command::ExportMa},         {exportX_, Command::ExportX},
        {viewTags_, Command::ViewTags},         {previewSurface_, Command::PreviewSurface},
        {retrieveFile_, Command::RetrieveFile}, {convertToDds_, Command::ConvertToDds},
        {viewImage_, Command::ViewImage},
    };
    for (const auto& [commandButton, command] : commandButtons)
        connect(commandButton, &QPushButton::clicked, this,
                [this, command = command] { RunCommand(command); });

    // The search keys work wherever the focus is in the form: every control that can take the
    // focus shows its keys to the form first (once: the containers they pass on to are not
    // watched).
    for (QWidget* control : findChildren<QWidget*>())
        if (control->focusPolicy() != Qt::NoFocus) control->installEventFilter(this);
}

void CCorvaneView::ConfigureAccessibility() {
    workingFolders_->setAccessibleName(tr("Xmodel folder"));
    tree_->setAccessibleName(tr("Xmodel properties"));
    fileList_->setAccessibleName(tr("Xmodel files"));
    recentFiles_->setAccessibleName(tr("Recent files"));
    // The block's buttons and boxes are named by their texts; the tree's and the list's items by
    // theirs.
}

// Form start.
void CCorvaneView::OnInitialUpdate() {
    const int x = settings_.Get(setting::kFrameX);
    const int y = settings_.Get(setting::kFrameY);
    const int w = settings_.Get(setting::kFrameWidth);
    const int h = settings_.Get(setting::kFrameHeight);

    exportToFolder_ = settings_.Get(setting::kExportToFolder);
    keepCopy_ = settings_.Get(setting::kKeepCopy);
    workingFolder_ = settings_.Get(setting::kWorkingFolder);
    showDestructible_->setChecked(settings_.Get(setting::kShowExploded) != 0);
    exportAll_->setChecked(settings_.Get(setting::kExportAll) != 0);
    zAxisVertical_ = settings_.Get(setting::kTurnZAxis) != 0;
    zAxis_->setChecked(zAxisVertical_);

    LoadRecentFolders();

    // A frame on a screen left of or above the first one is not put back there.
    if (x >= 0 && y >= 0 && w != 0 && h != 0) {
        window()->move(x, y);
        window()->resize(w, h);
    }
}

void CCorvaneView::LoadRecentFolders() {
    workingFolders_->clear();
    for (int i = 0; i < 10; ++i) {
        const std::string entry = settings_.GetProfileString(kSectionRecentFolders, std::to_string(i));
        if (!entry.empty()) workingFolders_->insertItem(workingFolders_->count(), FromPath(entry));
    }
    const int current =
        workingFolders_->findText(FromPath(EntryOfWorkingFolder(workingFolder_)), Qt::MatchExactly);
    workingFolders_->setCurrentIndex(current);
    SelectWorkingFolder();
}

void CCorvaneView::WriteExitSettings() {
    settings_.Set(setting::kShowExploded, showDestructible_->isChecked() ? 1 : 0);
    settings_.Set(setting::kExportAll, exportAll_->isChecked() ? 1 : 0);
    settings_.Set(setting::kShowMaterialMaps, showMaps_ ? 1 : 0);
    settings_.Set(setting::kConvertTildes, convertTildesSwitch_ ? 1 : 0);
    settings_.Set(setting::kTurnZAxis, zAxis_->isChecked() ? 1 : 0);
    settings_.Set(setting::kExportToFolder, exportToFolder_);

    QWidget* frame = window();
    if (!frame->isMaximized()) {
        settings_.Set(setting::kFrameX, frame->x());
        settings_.Set(setting::kFrameY, frame->y());
        settings_.Set(setting::kFrameWidth, frame->width());
        settings_.Set(setting::kFrameHeight, frame->height());
    }
    for (int i = 0; i < recentFiles_->count(); ++i)
        settings_.WriteProfileString(kSectionRecentFiles, std::to_string(i),
                                     ToPath(recentFiles_->itemText(i)));
    for (int i = 0; i < workingFolders_->count(); ++i)
        settings_.WriteProfileString(kSectionRecentFolders, std::to_string(i),
                                     ToPath(workingFolders_->itemText(i)));
}

void CCorvaneView::SelectWorkingFolder() {
    if (workingFolders_->currentIndex() < 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    workingFolder_ = WorkingFolderOfEntry(ToPath(workingFolders_->currentText()));
    settings_.Set(setting::kWorkingFolder, workingFolder_);
    isCoD5_ = IsCoD5Folder(gamePath("CoD5"), workingFolder_);
    (void)EnsureWorkingFolders();
    lastListSelection_ = -1;
    RefreshFileList();
    QApplication::restoreOverrideCursor();
}

bool CCorvaneView::EnsureWorkingFolders() {
    if (workingFolder_.empty() || !FolderExists(workingFolder_)) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const bool create = desktop_.AskYesNo(
            this, tr("Not all of the required folders exist.\nCreate them now?"), tr("Corvane"));
        QApplication::restoreOverrideCursor();
        if (!create) return false;
        workingFolder_ = environment_.programFolder;
        settings_.Set(setting::kWorkingFolder, workingFolder_);
    }
    for (const char* subfolder : {"obj", "xmodel", "xmodelsurfs", "xmodelparts", "images", "materials"}) {
        const std::string path = workingFolder_ + "/" + subfolder;
        std::error_code error;
        if (!FolderExists(path)) std::filesystem::create_directory(path, error);
    }
    return true;
}

void CCorvaneView::ChooseWorkingFolder() {
    std::string start = workingFolder_;
    if (start.empty()) start = gamePath("CoD4") + "raw";
    QString chosen = FromPath(start);
    if (!desktop_.ChooseFolder(this, chosen, tr("Choose the working folder"))) return;
    workingFolder_ = ToPath(chosen);
    settings_.Set(setting::kWorkingFolder, workingFolder_);
    const QString entry = FromPath(EntryOfWorkingFolder(workingFolder_));
    int index = workingFolders_->findText(entry, Qt::MatchExactly);
    if (index < 0) {
        // The list is sorted: a new entry goes before the first that sorts after it.
        index = 0;
        while (index < workingFolders_->count() &&
               workingFolders_->itemText(index).compare(entry, Qt::CaseInsensitive) <= 0)
            ++index;
        workingFolders_->insertItem(index, entry);
    }
    workingFolders_->setCurrentIndex(index);
    SelectWorkingFolder();
}

void CCorvaneView::RefreshFileList() {
    tree_->clear();
    {
        const QSignalBlocker quiet(fileList_);
        fileList_->clear();
        if (!workingFolder_.empty())
            for (const QString& name : FilesOf(workingFolder_ + "/xmodel"))
                fileList_->addItem(name);
    }
    recentFiles_->clear();
    for (int i = 0; i < numMru_; ++i) {
        const std::string entry = settings_.GetProfileString(kSectionRecentFiles, std::to_string(i));
        if (!entry.empty()) recentFiles_->insertItem(recentFiles_->count(), FromPath(entry));
    }
    recentFiles_->setCurrentIndex(-1);
    UpdateCommands();
}

std::string CCorvaneView::ModelFolder() const {
    return workingFolder_ + "/xmodel";
}

std::vector<std::string> CCorvaneView::FileListEntries() const {
    std::vector<std::string> entries;
    for (int i = 0; i < fileList_->count(); ++i)
        entries.push_back(ToPath(fileList_->item(i)->text()));
    return entries;
}

void CCorvaneView::LoadModelForSelection() {
    // The selected entry, however it was selected (assistive technology selects without
    // moving the current entry).
    const QListWidgetItem* selected = SelectedFile();
    const int selection = selected ? fileList_->row(selected) : -1;
    if (selection < 0 || selection == lastListSelection_) return;
    lastListSelection_ = selection;
    const std::string name = ToPath(fileList_->item(selection)->text());
    const std::string path = ModelFolder() + "/" + name;
    const int version = ReadFirstByte(path);
    if (version < 0) {
        desktop_.Message(this, tr("%1 was not found.").arg(FromPath(path)), tr("Corvane"));
        return;
    }
    modelVersion_ = version;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    TreeOptions options;
    options.showMaps = showMaps_;
    options.isCoD5 = isCoD5_;
    options.settings.convertTildes = convertTildesSwitch_;
    Result<TreeItem> built = BuildPropertyTree(ModelFolder(), name, options);
    FillTree(built ? *built : BareTree(name));
    QApplication::restoreOverrideCursor();
    refreshTree_->setEnabled(true);
    emit treeRebuilt();
}

void CCorvaneView::RefreshTree() {
    lastListSelection_ = -1;
    LoadModelForSelection();
}

void CCorvaneView::FillTree(const TreeItem& root) {
    tree_->clear();
    DisableCommands();
    std::function<void(QTreeWidgetItem*, const TreeItem&)> add = [&](QTreeWidgetItem* parent,
                                                                     const TreeItem& item) {
        auto* made = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        made->setText(0, FromLatin1(item.text));
        SetImage(made, ItemImage(item, false));
        made->setData(0, kDataRole, item.data);
        if (ItemBold(item)) {
            QFont bold = made->font(0);
            bold.setBold(true);
            made->setFont(0, bold);
        }
        for (const TreeItem& child : item.children)
            add(made, child);
    };
    add(nullptr, root);
    // A file of no model version shows the bare tree, closed, and offers no command.
    if (!IsModelVersion(modelVersion_)) return;
    ExpandTree(TreeRoot());
    ApplyExportAllRule();
    const QTreeWidgetItem* tags = TreeRoot()->childCount() > 0 ? TreeRoot()->child(0) : nullptr;
    const bool skeletonMissing = tags && tags->childCount() > 0 && ImageOf(tags->child(0)) == kImageMissing;
    viewTags_->setEnabled(!skeletonMissing);
}

void CCorvaneView::ExpandTree(QTreeWidgetItem* item) {
    if (!item) return;
    const QTreeWidgetItem* parent = item->parent();
    if (parent && parent->text(0) == "Tags") return;
    if (item->text(0) == "Physics") return;
    // Only an item with children opens, and only then does its picture change.
    if (item->childCount() > 0) tree_->expandItem(item);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandTree(item->child(i));
}

void CCorvaneView::DisableCommands() {
    for (QPushButton* command : {viewTags_, previewSurface_, exportObj_, exportX_, exportMa_, exportObjTo_,
                                 retrieveFile_, convertToDds_, viewImage_})
        command->setEnabled(false);
}

QListWidgetItem* CCorvaneView::SelectedFile() const {
    const QList<QListWidgetItem*> selected = fileList_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

QTreeWidgetItem* CCorvaneView::TreeRoot() const {
    return tree_->topLevelItemCount() > 0 ? tree_->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* CCorvaneView::SelectedTreeItem() const {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

ItemFacts CCorvaneView::FactsOf(const QTreeWidgetItem* item) {
    ItemFacts facts;
    if (!item) return facts;
    facts.text = ToLatin1(item->text(0));
    facts.image = ImageOf(item);
    facts.data = item->data(0, kDataRole).toInt();
    if (const QTreeWidgetItem* parent = item->parent()) {
        facts.hasParent = true;
        facts.parentText = ToLatin1(parent->text(0));
        if (const QTreeWidgetItem* grandparent = parent->parent())
            facts.grandparentText = ToLatin1(grandparent->text(0));
    }
    return facts;
}

void CCorvaneView::UpdateCommands() {
    const QTreeWidgetItem* item = SelectedTreeItem();
    if (!item) return;
    const ItemFacts facts = FactsOf(item);
    const QTreeWidgetItem* root = TreeRoot();
    const int version =
        IsSurfaceItem(facts) && root ? ReadFirstByte(ModelFolder() + "/" + ToPath(root->text(0))) : 0;
    const CommandStates states = CommandsForSelection(facts, version, viewerFound_);
    previewSurface_->setEnabled(states.preview);
    exportObj_->setEnabled(states.exportObj);
    exportObjTo_->setEnabled(states.exportObjTo);
    exportMa_->setEnabled(states.exportMa);
    exportX_->setEnabled(states.exportX);
    convertToDds_->setEnabled(states.convert);
    retrieveFile_->setEnabled(states.retrieve);
    showDestructible_->setEnabled(states.showDestructible);
    viewImage_->setEnabled(states.viewImage);
}

void CCorvaneView::ApplyExportAllRule() {
    const QTreeWidgetItem* item = SelectedTreeItem();
    exportObj_->setEnabled(exportAll_->isChecked() || (item && IsSurfaceItem(FactsOf(item))));
}

bool CCorvaneView::PlaceRigidMeshes() const {
    return showDestructible_->isChecked() && showDestructible_->isEnabled();
}

void CCorvaneView::OnCheckboxesChanged() {
    showMaps_ = showMaterialMaps_->isChecked();
    convertTildesSwitch_ = convertTildes_->isChecked();
    RefreshTree();
}

void CCorvaneView::AddRecentFile(const std::string& name) {
    std::vector<std::string> recent;
    for (int i = 0; i < recentFiles_->count(); ++i)
        recent.push_back(ToPath(recentFiles_->itemText(i)));
    AddRecentName(recent, name, numMru_);
    recentFiles_->clear();
    for (const std::string& entry : recent)
        recentFiles_->addItem(FromPath(entry));
    recentFiles_->setCurrentIndex(-1);
}

void CCorvaneView::OnRecentFilePicked(int index) {
    if (index < 0) return;
    const QString text = recentFiles_->itemText(index);
    for (int i = 0; i < fileList_->count(); ++i) {
        if (fileList_->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            fileList_->setCurrentRow(i);
            LoadModelForSelection();
            return;
        }
    }
    recentFiles_->removeItem(index);
    recentFiles_->setCurrentIndex(-1);
    desktop_.Beep();
}

void CCorvaneView::OpenSearch() {
    const QPoint buttonTopLeft = searchButton_->mapToGlobal(QPoint(0, 0));
    const QString text = desktop_.AskText(this, tr("Enter search text"), buttonTopLeft);
    if (!text.isEmpty()) SearchFirst(text, 0);
}

bool CCorvaneView::SearchFirst(const QString& text, int start) {
    const int found = search_.First(FileListEntries(), ToPath(text), start);
    if (found < 0) {
        desktop_.Beep();
        return false;
    }
    fileList_->setCurrentRow(found); // notifies: the model loads
    fileList_->setFocus();
    return true;
}

bool CCorvaneView::SearchNext(bool downwards) {
    const int found = search_.Next(FileListEntries(), downwards);
    if (found < 0) return false;
    const QSignalBlocker quiet(fileList_);
    fileList_->setCurrentRow(found);
    fileList_->viewport()->update();
    return true;
}

bool CCorvaneView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::ContextMenu && (watched == tree_ || watched == fileList_)) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            if (watched == tree_)
                OnTreeContextMenu(QPoint(), true);
            else
                OnListContextMenu(QPoint(), true);
            return true;
        }
    }
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        // Enter does what a double click does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tree_->currentItem()) {
            OnTreeDoubleClick(tree_->currentItem());
            return true;
        }
    }
    if (widget && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) {
            if (keyEvent->key() == Qt::Key_F3) SearchNext(true);
            if (keyEvent->key() == Qt::Key_F2) SearchNext(false);
            if (keyEvent->key() == Qt::Key_F && (keyEvent->modifiers() & Qt::ControlModifier)) return true;
        } else if (!keyEvent->isAutoRepeat()) {
            if (keyEvent->key() == Qt::Key_F3 || keyEvent->key() == Qt::Key_F2) LoadModelForSelection();
            if (keyEvent->key() == Qt::Key_F && (keyEvent->modifiers() & Qt::ControlModifier)) {
                OpenSearch();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCorvaneView::OnListContextMenu(const QPoint& position, bool fromKeyboard) {
    QListWidgetItem* item = fromKeyboard ? fileList_->currentItem() : fileList_->itemAt(position);
    if (!item) return;
    fileList_->setCurrentItem(item);
    LoadModelForSelection();
    QMenu menu(this);
    menu.setObjectName("context_list");
    QAction* viewFirst = menu.addAction(tr("View first surface"));
    const QTreeWidgetItem* root = TreeRoot();
    const QTreeWidgetItem* first = root && root->childCount() > 0 ? root->child(0) : nullptr;
    bool surfaceFirst = false;
    if (first && first->text(0) == "Surfaces")
        for (int i = 0; i < first->childCount(); ++i)
            surfaceFirst = surfaceFirst || IsSurfaceItem(FactsOf(first->child(i)));
    viewFirst->setEnabled(surfaceFirst);
    connect(viewFirst, &QAction::triggered, this, [this] { RunCommand(Command::ViewFirstSurface); });
    connect(menu.addAction(tr("Remove from this list")), &QAction::triggered, this,
            [this] { RunCommand(Command::RemoveFromList); });
    menu.addSeparator();
    connect(menu.addAction(tr("Copy file name to clipboard")), &QAction::triggered, this,
            [this] { RunCommand(Command::CopyListFileName); });
    connect(menu.addAction(tr("Open containing folder")), &QAction::triggered, this,
            [this] { RunCommand(Command::OpenListFolder); });
    const QPoint at = fromKeyboard ? fileList_->visualItemRect(item).center() : position;
    menu.exec(fileList_->viewport()->mapToGlobal(at));
}

void CCorvaneView::OnTreeContextMenu(const QPoint& position, bool fromKeyboard) {
    QTreeWidgetItem* item = fromKeyboard ? tree_->currentItem() : tree_->itemAt(position);
    if (!item) return;
    tree_->setCurrentItem(item);
    QMenu menu(this);
    auto add = [&](const QString& text, Command command, bool enabled = true) {
        QAction* action = menu.addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    };
    if (!item->parent()) {
        menu.setObjectName("context_tree_root");
        add(tr("Retrieve all files"), Command::RetrieveAllFiles);
        add(tr("Copy file name to clipboard"), Command::CopyTreeFileName);
    } else {
        menu.setObjectName("context_tree");
        const TreeMenuStates states = TreeMenuFor(FactsOf(item), winRarFound_, viewerFound_);
        add(tr("Preview surface"), Command::PreviewSurface, states.preview);
        add(tr("Export .GLB"), Command::ExportGlb, states.preview);
        menu.addSeparator();
        add(tr("Convert to DDS"), Command::ConvertToDds, states.convert);
        add(tr("Retrieve file"), Command::RetrieveFile, states.retrieve);
        add(tr("View image file"), Command::ViewImage, states.viewImage);
        menu.addSeparator();
        add(tr("Copy file name to clipboard"), Command::CopyTreeFileName, states.copyName);
        add(tr("Open containing folder"), Command::OpenTreeFolder, states.openFolder);
    }
    const QPoint at = fromKeyboard ? tree_->visualItemRect(item).center() : position;
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

void CCorvaneView::OnTreeDoubleClick(QTreeWidgetItem* item) {
    if (!item) return;
    switch (DoubleClickFor(FactsOf(item), winRarFound_, viewerFound_)) {
    case DoubleClickCommand::ViewImage:
        RunCommand(Command::ViewImage);
        break;
    case DoubleClickCommand::Retrieve:
        RunCommand(Command::RetrieveFile);
        break;
    case DoubleClickCommand::Convert:
        RunCommand(Command::ConvertToDds);
        break;
    case DoubleClickCommand::None:
        break;
    }
}

} // namespace corvane
