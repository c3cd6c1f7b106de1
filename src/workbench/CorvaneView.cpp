/*
 * Builds the main form and keeps its controls in step with a WorkbenchSession, which holds the
 * working folder, the model and the property tree. Choosing a folder fills the file list;
 * selecting an entry loads a model, the session's treeRebuilt signal fills the tree, and the
 * tree's selection sets the buttons. One table supplies commands with their texts, rules and
 * handlers. lastListSelection_ keeps a row from loading twice, so a reload first sets it to -1.
 * OnInitialUpdate has to follow construction to restore the saved folders and window, and
 * WriteExitSettings stores them.
 */
#include "CorvaneView.h"
#include "settings/SettingsTable.h"

#include "TreeImages.h"
#include "WineRegistry.h"
#include "desktop/Desktop.h"
#include "desktop/QtText.h"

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
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace corvane {

namespace {

// Read back by FactsOf as the LOD to export or preview.
constexpr int kDataRole = Qt::UserRole;      // the LOD index of mesh-file items
constexpr int kImageRole = Qt::UserRole + 1; // the picture, which is also the item's kind mark

// The error_code overload is used so that a missing or unreadable path answers false instead of
// throwing.
bool FolderExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The names of the files (not folders) of folder, in the list's order: ignoring letter case.
std::vector<QString> FilesOf(const std::string& folder) {
    std::vector<QString> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the walk
    // with the names found so far. Nothing is thrown.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // Has its own error variable, because the loop stops on the other one. An entry whose type
        // cannot be read is listed as a file and the walk goes on.
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        names.push_back(FromPath(it->path().filename().string()));
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case, such as "Box" and "box", are ordered by a second, exact
        // comparison. Without it their order could change from one refresh to the next.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// Sets the icon and the number together. An icon cannot be asked what it shows, so other code
// recognizes the kind of an item by the number; changing one without the other would break that.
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
    // A glyph says nothing to a screen reader, so the first line of the tip becomes the name. The
    // search button's tip has three lines, of which only "Search file list...Ctrl+F" is used.
    button->setAccessibleName(tip.section('\n', 0, 0));
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    button->setFont(font);
    button->setFixedSize(30, 26);
    return button;
}

// Not a real command and without a row in kActions. ShowMenu has to test for it before calling
// RowOf, which aborts on a command it cannot find.
constexpr Command kSeparator = static_cast<Command>(-1); // between groups of a menu

// The context menus, in their order.
constexpr Command kListMenu[] = {Command::ViewFirstSurface, Command::RemoveFromList, kSeparator,
                                 Command::CopyListFileName, Command::OpenListFolder};
// For the tree's root item, where both entries are enabled without a rule. The items below the
// root get kTreeMenu.
constexpr Command kTreeRootMenu[] = {Command::RetrieveAllFiles, Command::CopyTreeFileName};
constexpr Command kTreeMenu[] = {
    Command::PreviewSurface, Command::ExportGlb, kSeparator, Command::ConvertToDds,
    Command::RetrieveFile,   Command::ViewImage, kSeparator, Command::CopyTreeFileName,
    Command::OpenTreeFolder};

} // namespace

// One command: its object name, its text on its button and in the list's menu (an export
// command's is its format's), its text in the tree's menus when another, whether it has a
// button in the command block, the rule for its button and for its entry in the tree item's
// menu (none: always enabled there), and what it runs.
struct CCorvaneView::ActionRow {
    // The key by which RowOf finds the row. It returns the first match, so a command must appear
    // once.
    Command command;
    const char* name;
    // May be null when format is set, since the text then comes from the export format. One of the
    // two has to be there.
    const char* text;
    const char* format; // the export format it writes, by command-line name
    const char* treeMenuText;
    bool hasButton;
    // Points to the flag in CommandStates that enables the button, or is null when UpdateActions
    // is to leave the button alone. A row with a rule also needs hasButton, because UpdateActions
    // looks the button up without checking that it was made.
    bool CommandStates::*buttonRule;
    // Points to a flag of TreeMenuStates, which is worked out separately from the button's. A
    // command may therefore have a rule here and no button, as exportGlb does.
    bool TreeMenuStates::*treeMenuRule;
    void (CCorvaneView::*run)();

    // The exportObj row has no text of its own and shows the action text of the "obj" format, so a
    // button and its format cannot drift apart.
    QString Text() const { return tr(format ? ExportFormatOf(format).actionText : text); }
    // Only viewImage differs at present: its button reads "View image", its entry in the tree's
    // menu "View image file".
    QString TreeMenuText() const { return treeMenuText ? tr(treeMenuText) : Text(); }
};

// clang-format off
const CCorvaneView::ActionRow CCorvaneView::kActions[] = {
    {Command::PreviewSurface, "previewSurface", "Preview surface", nullptr, nullptr, true,
     &CommandStates::preview, &TreeMenuStates::preview, &CCorvaneView::PreviewSurface},
    {Command::ExportObj, "exportObj", nullptr, "obj", nullptr, true,
     &CommandStates::exportObj, nullptr, &CCorvaneView::ExportObj},
    {Command::ExportObjTo, "exportObjTo", "Export .OBJ To ...", nullptr, nullptr, true,
     &CommandStates::exportObjTo, nullptr, &CCorvaneView::ExportObjTo},
    {Command::ExportMa, "exportMa", nullptr, "ma", nullptr, true,
     &CommandStates::exportMa, nullptr, &CCorvaneView::ExportMa},
    {Command::ExportX, "exportX", nullptr, "x", nullptr, true,
     &CommandStates::exportX, nullptr, &CCorvaneView::ExportX},
    {Command::ViewTags, "viewTags", nullptr, "tags", nullptr, true,
     nullptr, nullptr, &CCorvaneView::ViewTags},
    {Command::RetrieveFile, "retrieveFile", "Retrieve file", nullptr, nullptr, true,
     &CommandStates::retrieve, &TreeMenuStates::retrieve, &CCorvaneView::RetrieveFile},
    {Command::ConvertToDds, "convertToDds", "Convert to DDS", nullptr, nullptr, true,
     &CommandStates::convert, &TreeMenuStates::convert, &CCorvaneView::ConvertToDds},
    {Command::ViewImage, "viewImage", "View image", nullptr, "View image file", true,
     &CommandStates::viewImage, &TreeMenuStates::viewImage, &CCorvaneView::ViewImage},
    {Command::ExportGlb, "exportGlb", nullptr, "gltf", nullptr, false,
     nullptr, &TreeMenuStates::preview, &CCorvaneView::ExportGlb},
    {Command::RetrieveAllFiles, "retrieveAllFiles", "Retrieve all files", nullptr, nullptr, false,
     nullptr, nullptr, &CCorvaneView::RetrieveAllFiles},
    {Command::CopyTreeFileName, "copyTreeFileName", "Copy file name to clipboard", nullptr, nullptr, false,
     nullptr, &TreeMenuStates::copyName, &CCorvaneView::CopyTreeFileName},
    {Command::OpenTreeFolder, "openTreeFolder", "Open containing folder", nullptr, nullptr, false,
     nullptr, &TreeMenuStates::openFolder, &CCorvaneView::OpenTreeFolder},
    {Command::ViewFirstSurface, "viewFirstSurface", "View first surface", nullptr, nullptr, false,
     nullptr, nullptr, &CCorvaneView::ViewFirstSurface},
    {Command::RemoveFromList, "removeFromList", "Remove from this list", nullptr, nullptr, false,
     nullptr, nullptr, &CCorvaneView::RemoveFromList},
    {Command::CopyListFileName, "copyListFileName", "Copy file name to clipboard", nullptr, nullptr, false,
     nullptr, nullptr, &CCorvaneView::CopyListFileName},
    {Command::OpenListFolder, "openListFolder", "Open containing folder", nullptr, nullptr, false,
     nullptr, nullptr, &CCorvaneView::OpenListFolder},
    {Command::Settings, "settings", "Settings...", nullptr, nullptr, false,
     nullptr, nullptr, &CCorvaneView::RunSettings},
    {Command::About, "about", "About...", nullptr, nullptr, false,
     nullptr, nullptr, &CCorvaneView::ShowAbout},
};
// clang-format on

const CCorvaneView::ActionRow& CCorvaneView::RowOf(Command command) {
    // A plain search is enough for a table this short. The row returned is part of a static table,
    // so the reference stays valid.
    for (const ActionRow& row : kActions)
        if (row.command == command) return row;
    std::abort(); // every command has its row
}

QString CCorvaneView::CommandText(Command command) {
    return RowOf(command).Text();
}

// Buttons, menu entries and double clicks come through here, so each way of starting a command
// runs the same handler.
void CCorvaneView::RunCommand(Command command) {
    (this->*RowOf(command).run)();
}

CCorvaneView::CCorvaneView(const ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment), desktop_(*environment.desktop),
      session_(new WorkbenchSession(environment, this)) {
    setObjectName("corvaneView");
    // Has to come first: the settings below are shown in boxes that BuildForm creates.
    BuildForm();
    // The conversion library's failures as message boxes of their own.
    TintoraSetReporter(
        [](const char* text, void* desktop) {
            // The library takes a plain function and a context pointer, so the lambda captures
            // nothing and gets the desktop back from that pointer.
            static_cast<Desktop*>(desktop)->Message(nullptr, QString::fromLocal8Bit(text), "tintora");
        },
        &desktop_);

    // View creation.
    session_->ReadStartSettings();
    {
        // Unblocked, checking the first box would run OnCheckboxesChanged, which stores the state
        // of both boxes in the session. The second box is still unchecked at that point, so a
        // saved "convert tildes" would be lost before it was shown.
        const QSignalBlocker quietMaps(showMaterialMaps_), quietTildes(convertTildes_);
        showMaterialMaps_->setChecked(session_->showMaps());
        convertTildes_->setChecked(session_->convertTildes());
    }
    // The form's own treeRebuilt goes out after FillTree, so whoever listens finds the new items
    // in place.
    connect(session_, &WorkbenchSession::treeRebuilt, this, [this] {
        FillTree(session_->tree());
        refreshTree_->setEnabled(true);
        emit treeRebuilt();
    });
}

CCorvaneView::~CCorvaneView() {
    // The library keeps a pointer to the desktop, which may not outlive the view, so the reporter
    // is taken away again.
    TintoraSetReporter(nullptr, nullptr);
}

// Works in a fixed order: the controls are made, then laid out, then connected, and last the event
// filter is put on them. A control added after the filter loop would not react to the search keys.
// The widgets belong to the form or its children, so Qt deletes them with it.
void CCorvaneView::BuildForm() {
    auto* folderLabel = new QLabel(tr("Xmodel folder: "), this);
    folderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    workingFolders_ = new QComboBox(this);
    workingFolders_->setObjectName("workingFolders");
    // The width follows the minimum length set below and not the longest entry, so a deep folder
    // path does not widen the form.
    workingFolders_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    workingFolders_->setMinimumContentsLength(30);
    folderLabel->setBuddy(workingFolders_);
    chooseFolder_ = GlyphButton(this, "chooseFolder", QString(), tr("Specify working folder..."));
    chooseFolder_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    settingsButton_ = GlyphButton(this, "settings", QString::fromUtf8("\u2699"), tr("Settings..."));
    aboutButton_ = GlyphButton(this, "about", "?", tr("About..."));

    refreshTree_ = GlyphButton(this, "refreshTree", QString::fromUtf8("\u21bb"), tr("Refresh property tree"));
    // There is nothing to refresh before the first model; the treeRebuilt handler enables the
    // button.
    refreshTree_->setEnabled(false);
    treeLabel_ = new QLabel(tr("Xmodel properties: "), this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("propertyTree");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    // The rows are all of one height, which lets Qt skip measuring each of them in a large tree.
    tree_->setUniformRowHeights(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setExpandsOnDoubleClick(true);
    tree_->setMinimumSize(300, 120);
    treeLabel_->setBuddy(tree_);

    auto button = [this](const char* name, const QString& text) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(name);
        // Command buttons begin disabled and are enabled by FillTree, UpdateActions and
        // ApplyExportAllRule as a model and a selection allow.
        made->setEnabled(false);
        // Keeps the buttons from acting as a dialog's default button. Enter on a focused button is
        // handled in eventFilter.
        made->setAutoDefault(false);
        return made;
    };
    auto checkbox = [this](const char* name, const QString& text, bool textLeft) {
        auto* made = new QCheckBox(text, this);
        made->setObjectName(name);
        // The reversed direction puts the text to the left of its box, for the boxes aligned to
        // the right edge of the block.
        if (textLeft) made->setLayoutDirection(Qt::RightToLeft);
        return made;
    };
    // Runs before the layout, which fetches the buttons from buttons_ by command and would
    // otherwise find none.
    for (const ActionRow& row : kActions)
        if (row.hasButton) buttons_[row.command] = button(row.name, row.Text());
    exportAll_ = checkbox("exportAll", tr("Export all surfaces"), false);
    showMaterialMaps_ = checkbox("showMaterialMaps", tr("Show material maps in tree"), true);
    showDestructible_ = checkbox("showDestructible", tr("Show destructible parts in preview"), false);
    showDestructible_->setEnabled(false);
    convertTildes_ = checkbox("convertTildes", tr("Convert '~' to '_' in filenames"), true);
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

    // Four columns: the preview button spans them all, the check boxes in pairs take two each, and
    // the other command buttons one each.
    auto* block = new QGridLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(buttons_[Command::PreviewSurface], 0, 0, 1, 4);
    block->addWidget(zAxis_, 1, 0, 1, 4, Qt::AlignHCenter);
    block->addWidget(exportAll_, 2, 0, 1, 2);
    block->addWidget(showMaterialMaps_, 2, 2, 1, 2, Qt::AlignRight);
    block->addWidget(showDestructible_, 3, 0, 1, 2);
    block->addWidget(convertTildes_, 3, 2, 1, 2, Qt::AlignRight);
    block->addWidget(buttons_[Command::ExportObj], 4, 0);
    block->addWidget(buttons_[Command::ExportObjTo], 4, 1);
    block->addWidget(buttons_[Command::ExportMa], 4, 2);
    block->addWidget(buttons_[Command::ExportX], 4, 3);
    block->addWidget(deleteRetrieved_, 5, 0, 1, 4, Qt::AlignHCenter);
    block->addWidget(buttons_[Command::ViewTags], 6, 0);
    block->addWidget(buttons_[Command::RetrieveFile], 6, 1);
    block->addWidget(buttons_[Command::ConvertToDds], 6, 2);
    block->addWidget(buttons_[Command::ViewImage], 6, 3);
    auto* blockWidget = new QWidget(this);
    blockWidget->setLayout(block);
    // The fixed size keeps the block at its natural width under the tree, so that extra space goes
    // to the tree.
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
        // The rows are about to be numbered anew, so the remembered one would mean another file.
        lastListSelection_ = -1;
        // This button has no rule in the table, so UpdateActions does not touch it; it has to be
        // disabled by hand when the tree goes.
        buttons_[Command::ViewTags]->setEnabled(false);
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
    // Selecting by mouse, by keyboard or from code all arrive here, so the buttons need no other
    // trigger for a new selection.
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // Swaps the open and closed branch pictures and leaves the others alone. Otherwise opening an
    // item marked as missing would wipe out the mark that FactsOf and FillTree read.
    auto branchPicture = [](QTreeWidgetItem* item, bool open) {
        const int image = ImageOf(item);
        if (image == kImageBranch || image == kImageBranchOpen)
            SetImage(item, open ? kImageBranchOpen : kImageBranch);
    };
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [branchPicture](QTreeWidgetItem* item) { branchPicture(item, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [branchPicture](QTreeWidgetItem* item) { branchPicture(item, false); });
    // The boxes act on their state, however it changes: a click, the keyboard or assistive
    // technology. The form's own settings at start do not count as a change.
    connect(showMaterialMaps_, &QCheckBox::toggled, this, &CCorvaneView::OnCheckboxesChanged);
    connect(convertTildes_, &QCheckBox::toggled, this, &CCorvaneView::OnCheckboxesChanged);
    connect(exportAll_, &QCheckBox::toggled, this, &CCorvaneView::ApplyExportAllRule);
    connect(zAxis_, &QCheckBox::toggled, this, [this](bool on) { session_->SetZAxisVertical(on); });

    // The command is copied into each handler, as the loop's own variable is gone by the time of a
    // click.
    for (const auto& [command, commandButton] : buttons_)
        connect(commandButton, &QPushButton::clicked, this,
                [this, command = command] { RunCommand(command); });

    // The search keys work wherever the focus is in the form: every control that can take the
    // focus shows its keys to the form first (once: the containers they pass on to are not
    // watched).
    for (QWidget* control : findChildren<QWidget*>())
        if (control->focusPolicy() != Qt::NoFocus) control->installEventFilter(this);
    // A model's picture, where the catalog made one, shows as the tooltip of its entry: looked
    // for when the pointer rests on it, so that filling the list reads nothing more.
    fileList_->viewport()->installEventFilter(this);
}

void CCorvaneView::ConfigureAccessibility() {
    // These four controls have no caption of their own, so assistive technology gets these names.
    workingFolders_->setAccessibleName(tr("Xmodel folder"));
    tree_->setAccessibleName(tr("Xmodel properties"));
    fileList_->setAccessibleName(tr("Xmodel files"));
    recentFiles_->setAccessibleName(tr("Recent files"));
    // The block's buttons and boxes are named by their texts; the tree's and the list's items by
    // theirs.
}

// Form start.
void CCorvaneView::OnInitialUpdate() {
    // Called once the view has its window: the last step moves and resizes that window.
    SettingsStore& settings = session_->settings();
    const int x = settings.Get(setting::kFrameX);
    const int y = settings.Get(setting::kFrameY);
    const int w = settings.Get(setting::kFrameWidth);
    const int h = settings.Get(setting::kFrameHeight);

    session_->SetExportToFolder(settings.Get(setting::kExportToFolder));
    session_->SetKeepCopy(settings.Get(setting::kKeepCopy));
    // Has to come before LoadRecentFolders, which looks for this folder's entry in the list in
    // order to select it.
    session_->SetWorkingFolder(settings.Get(setting::kWorkingFolder), false);
    showDestructible_->setChecked(settings.Get(setting::kShowExploded) != 0);
    {
        // If the saved state is checked, the signal would run ApplyExportAllRule and enable the
        // OBJ button with no model loaded.
        const QSignalBlocker quiet(exportAll_);
        exportAll_->setChecked(settings.Get(setting::kExportAll) != 0);
    }
    // The session gets the value before the box shows it. The box's signal then stores the same
    // value once more, which changes nothing.
    session_->SetZAxisVertical(settings.Get(setting::kTurnZAxis) != 0);
    zAxis_->setChecked(session_->zAxisVertical());

    LoadRecentFolders();

    // A frame on a screen left of or above the first one is not put back there.
    if (x >= 0 && y >= 0 && w != 0 && h != 0) {
        // A width or height of 0 is turned down as well, and the window keeps the place and size
        // it has.
        window()->move(x, y);
        window()->resize(w, h);
    }
}

void CCorvaneView::LoadRecentFolders() {
    workingFolders_->clear();
    for (int i = 0; i < setting::kRecentFolderCount; ++i) {
        const std::string entry =
            session_->settings().GetProfileString(kSectionRecentFolders, std::to_string(i));
        // Empty entries are skipped, so a gap in the numbered settings closes up in the list.
        if (!entry.empty()) workingFolders_->insertItem(workingFolders_->count(), FromPath(entry));
    }
    const int current =
        workingFolders_->findText(FromPath(EntryOfWorkingFolder(workingFolder())), Qt::MatchExactly);
    // The index is -1 when the working folder is not among the entries. SelectWorkingFolder then
    // returns at once and the file list is not filled.
    workingFolders_->setCurrentIndex(current);
    // Called directly because the combo box's activated signal reports a user's choice and not an
    // index set by code.
    SelectWorkingFolder();
}

void CCorvaneView::WriteExitSettings() {
    SettingsStore& settings = session_->settings();
    settings.Set(setting::kShowExploded, showDestructible_->isChecked() ? 1 : 0);
    settings.Set(setting::kExportAll, exportAll_->isChecked() ? 1 : 0);
    // Taken from the session, which OnCheckboxesChanged keeps equal to the box.
    settings.Set(setting::kShowMaterialMaps, session_->showMaps() ? 1 : 0);
    settings.Set(setting::kConvertTildes, session_->convertTildes() ? 1 : 0);
    settings.Set(setting::kTurnZAxis, zAxis_->isChecked() ? 1 : 0);
    settings.Set(setting::kExportToFolder, session_->exportToFolder());

    QWidget* frame = window();
    // A maximized window reports the size of the screen. Skipping it keeps the last normal place
    // and size for the next start.
    if (!frame->isMaximized()) {
        settings.Set(setting::kFrameX, frame->x());
        settings.Set(setting::kFrameY, frame->y());
        settings.Set(setting::kFrameWidth, frame->width());
        settings.Set(setting::kFrameHeight, frame->height());
    }
    // Written under the keys "0", "1" and so on, the same ones RefreshFileList reads the entries
    // from.
    for (int i = 0; i < recentFiles_->count(); ++i)
        settings.WriteProfileString(kSectionRecentFiles, std::to_string(i),
                                    ToPath(recentFiles_->itemText(i)));
    for (int i = 0; i < workingFolders_->count(); ++i)
        settings.WriteProfileString(kSectionRecentFolders, std::to_string(i),
                                    ToPath(workingFolders_->itemText(i)));
}

void CCorvaneView::SelectWorkingFolder() {
    if (workingFolders_->currentIndex() < 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The list shows an entry text derived from the folder, and WorkingFolderOfEntry turns it back
    // into the path. The session must have the new folder before the two steps below, which both
    // ask it for the path.
    session_->SetWorkingFolder(WorkingFolderOfEntry(ToPath(workingFolders_->currentText())));
    (void)EnsureWorkingFolders();
    // Row numbers belong to the old list. If row 3 was loaded before, row 3 of the new folder
    // would otherwise count as loaded and be ignored.
    lastListSelection_ = -1;
    RefreshFileList();
    QApplication::restoreOverrideCursor();
}

// Returns false only when the user declines. The question is asked when the working folder itself
// is not set or does not exist; missing subfolders of an existing one are created without asking.
bool CCorvaneView::EnsureWorkingFolders() {
    if (workingFolder().empty() || !FolderExists(workingFolder())) {
        // The caller has the wait cursor up, so the question gets an arrow over it.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const bool create = desktop_.AskYesNo(
            this, tr("Not all of the required folders exist.\nCreate them now?"), tr("Corvane"));
        QApplication::restoreOverrideCursor();
        if (!create) return false;
        // After a yes, the program's own folder becomes the working folder, and the subfolders are
        // made there and not at the path that was missing.
        session_->SetWorkingFolder(environment_.programFolder);
    }
    for (const char* subfolder : {"obj", "xmodel", "xmodelsurfs", "xmodelparts", "images", "materials"}) {
        const std::string path = workingFolder() + "/" + subfolder;
        std::error_code error;
        // Creates a single level, so the working folder has to exist by now. An error is not
        // reported, and the loop goes on with the next subfolder.
        if (!FolderExists(path)) std::filesystem::create_directory(path, error);
    }
    return true;
}

void CCorvaneView::ChooseWorkingFolder() {
    std::string start = workingFolder();
    // With no working folder yet, the dialog starts in the raw folder below the configured game
    // path.
    if (start.empty()) start = gamePath("CoD4") + "raw";
    QString chosen = FromPath(start);
    if (!desktop_.ChooseFolder(this, chosen, tr("Choose the working folder"))) return;
    session_->SetWorkingFolder(ToPath(chosen));
    // Built from the folder the session now holds, so that it compares equal to the entries made
    // the same way in LoadRecentFolders.
    const QString entry = FromPath(EntryOfWorkingFolder(workingFolder()));
    int index = workingFolders_->findText(entry, Qt::MatchExactly);
    if (index < 0) {
        // The list is sorted: a new entry goes before the first that sorts after it.
        index = 0;
        // With "/a" and "/c" in the list, "/b" passes the first, stops at the second and goes in
        // at index 1. In an empty list it goes in at 0.
        while (index < workingFolders_->count() &&
               workingFolders_->itemText(index).compare(entry, Qt::CaseInsensitive) <= 0)
            ++index;
        workingFolders_->insertItem(index, entry);
    }
    workingFolders_->setCurrentIndex(index);
    // Setting the index from code does not raise activated, so the folder is put to use by this
    // call.
    SelectWorkingFolder();
}

void CCorvaneView::RefreshFileList() {
    // The tree shows a model of the old list, so it goes first.
    tree_->clear();
    {
        // Clearing a list with a selected entry reports a selection change, which would call
        // LoadModelForSelection in the middle of the refill.
        const QSignalBlocker quiet(fileList_);
        fileList_->clear();
        // Without a working folder the list stays empty, and no path is built from an empty
        // string.
        if (!workingFolder().empty())
            for (const QString& name : FilesOf(session_->modelFolder()))
                fileList_->addItem(name);
    }
    recentFiles_->clear();
    for (int i = 0; i < session_->numMru(); ++i) {
        const std::string entry =
            session_->settings().GetProfileString(kSectionRecentFiles, std::to_string(i));
        if (!entry.empty()) recentFiles_->insertItem(recentFiles_->count(), FromPath(entry));
    }
    // A combo box makes its first item current when it is filled. With -1 none is shown as picked,
    // and the box stands for a choice still to be made.
    recentFiles_->setCurrentIndex(-1);
    UpdateActions();
}

// Keeps the order of the list, so an index found by the search is also the row to select.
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
    // Makes the method cheap to call twice, and several callers rely on it. A picked recent file,
    // for example, loads through the selection signal, and the direct call that follows finds the
    // same row and returns. An empty selection keeps the model that is loaded.
    if (selection < 0 || selection == lastListSelection_) return;
    // Set before the model is loaded, so a call for the same row that arrives during the load does
    // nothing.
    lastListSelection_ = selection;
    const std::string name = ToPath(fileList_->item(selection)->text());
    // Covers the load and the filling of the tree, and is taken off before a message box can open.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const WorkbenchSession::Selection loaded = session_->SelectModel(name); // the tree follows
    QApplication::restoreOverrideCursor();
    if (loaded == WorkbenchSession::Selection::NotFound) {
        // The session's answer does not tell a missing file from an unreadable one, so the file is
        // looked for here to choose the wording.
        const std::string path = session_->modelFolder() + "/" + name;
        desktop_.Message(
            this,
            (FileExists(path) ? tr("%1 is empty or damaged.") : tr("%1 was not found.")).arg(FromPath(path)),
            tr("Corvane"));
    }
}

// Forgetting the row makes the next call load the selected model again from its file. With no
// entry selected nothing is loaded and the tree stays as it is. The old tree items are deleted by
// a rebuild, so callers must not use pointers to them afterwards.
void CCorvaneView::RefreshTree() {
    lastListSelection_ = -1;
    LoadModelForSelection();
}

void CCorvaneView::FillTree(const TreeItem& root) {
    tree_->clear();
    // The buttons belong to the previous model. All go off here, and the steps at the end switch
    // on what the new tree allows.
    DisableCommands();
    // A std::function because the lambda calls itself for the children, which a lambda held in an
    // auto variable cannot do by name.
    std::function<void(QTreeWidgetItem*, const TreeItem&)> add = [&](QTreeWidgetItem* parent,
                                                                     const TreeItem& item) {
        // A null parent makes a top-level item, which happens once, for the root.
        auto* made = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        made->setText(0, FromLatin1(item.text));
        SetImage(made, ItemImage(item, false));
        // Every item gets its number, and FactsOf hands it on with the rest.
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
    if (!IsModelVersion(session_->modelVersion())) return;
    // Comes after the version check, so an unknown file stays closed and its buttons stay
    // disabled.
    ExpandTree(TreeRoot());
    // No item is selected in a fresh tree, yet "Export all surfaces" may be checked, and then the
    // OBJ button has to come back on.
    ApplyExportAllRule();
    // The report is withheld when the first entry under the root's first child carries the
    // missing-file picture. A root without children, or a first child without any, does not count
    // as missing.
    const QTreeWidgetItem* tags = TreeRoot()->childCount() > 0 ? TreeRoot()->child(0) : nullptr;
    const bool skeletonMissing = tags && tags->childCount() > 0 && ImageOf(tags->child(0)) == kImageMissing;
    buttons_[Command::ViewTags]->setEnabled(!skeletonMissing);
}

void CCorvaneView::ExpandTree(QTreeWidgetItem* item) {
    if (!item) return;
    const QTreeWidgetItem* parent = item->parent();
    // The "Tags" item itself opens, but its children stay closed and nothing below them is
    // visited.
    if (parent && parent->text(0) == "Tags") return;
    // Left closed together with everything below it, since the return comes before the loop over
    // the children. Both tests compare the texts shown in the tree, so a changed caption has to be
    // changed here too.
    if (item->text(0) == "Physics") return;
    // Only an item with children opens, and only then does its picture change.
    if (item->childCount() > 0) tree_->expandItem(item);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandTree(item->child(i));
}

void CCorvaneView::DisableCommands() {
    for (const auto& [command, commandButton] : buttons_)
        commandButton->setEnabled(false);
}

// Uses the selection and not the current entry, because the two can differ. Null means that
// nothing is selected.
QListWidgetItem* CCorvaneView::SelectedFile() const {
    const QList<QListWidgetItem*> selected = fileList_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Null while no model is shown. The commands use this as their test for a loaded model.
QTreeWidgetItem* CCorvaneView::TreeRoot() const {
    return tree_->topLevelItemCount() > 0 ? tree_->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* CCorvaneView::SelectedTreeItem() const {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Copies what the rules need to know about an item: its text, picture and number, and the texts of
// the two levels above it. The copy holds no pointer to the tree, so it stays usable after a
// rebuild. A null item gives the default facts.
ItemFacts CCorvaneView::FactsOf(const QTreeWidgetItem* item) {
    ItemFacts facts;
    if (!item) return facts;
    facts.text = ToLatin1(item->text(0));
    facts.image = ImageOf(item);
    facts.data = item->data(0, kDataRole).toInt();
    // An item without a parent is the root; its hasParent and the two texts keep their defaults.
    if (const QTreeWidgetItem* parent = item->parent()) {
        facts.hasParent = true;
        facts.parentText = ToLatin1(parent->text(0));
        if (const QTreeWidgetItem* grandparent = parent->parent())
            facts.grandparentText = ToLatin1(grandparent->text(0));
    }
    return facts;
}

void CCorvaneView::UpdateActions() {
    const QTreeWidgetItem* item = SelectedTreeItem();
    // A tree with nothing selected keeps the states that FillTree gave the buttons.
    if (!item) return;
    const ItemFacts facts = FactsOf(item);
    // The version is read from the file for surface items alone; for the others the rules get 0.
    // Moving through the rest of the tree thus costs no file access.
    const int version = IsSurfaceItem(facts) && TreeRoot()
                            ? ReadFirstByte(session_->modelFolder() + "/" + session_->modelName())
                            : 0;
    const CommandStates states = CommandsForSelection(facts, version, session_->viewerFound());
    // Each rule names a flag in the states just worked out. Rows without one, such as viewTags,
    // are passed over, so FillTree's decision for them stands.
    for (const ActionRow& row : kActions)
        if (row.buttonRule) buttons_[row.command]->setEnabled(states.*row.buttonRule);
    showDestructible_->setEnabled(states.showDestructible);
}

void CCorvaneView::ApplyExportAllRule() {
    const QTreeWidgetItem* item = SelectedTreeItem();
    // Exporting every surface does not depend on which item is selected, so the checked box alone
    // enables the button. Otherwise the selected item has to be a surface.
    buttons_[Command::ExportObj]->setEnabled(exportAll_->isChecked() ||
                                             (item && IsSurfaceItem(FactsOf(item))));
}

bool CCorvaneView::PlaceRigidMeshes() const {
    // The box keeps its check mark while it is disabled for an item it does not apply to, so the
    // mark counts only when the box is enabled as well.
    return showDestructible_->isChecked() && showDestructible_->isEnabled();
}

// Serves both boxes and stores both states, whichever one changed. The tree is then loaded again
// so that it shows the new choice.
void CCorvaneView::OnCheckboxesChanged() {
    session_->SetShowMaps(showMaterialMaps_->isChecked());
    session_->SetConvertTildes(convertTildes_->isChecked());
    RefreshTree();
}

void CCorvaneView::AddRecentFile(const std::string& name) {
    std::vector<std::string> recent;
    for (int i = 0; i < recentFiles_->count(); ++i)
        recent.push_back(ToPath(recentFiles_->itemText(i)));
    // Works on a copy of the entries, with the configured number of recent files as its limit; the
    // combo box is then filled again from the result.
    AddRecentName(recent, name, session_->numMru());
    recentFiles_->clear();
    for (const std::string& entry : recent)
        recentFiles_->addItem(FromPath(entry));
    recentFiles_->setCurrentIndex(-1);
}

void CCorvaneView::OnRecentFilePicked(int index) {
    if (index < 0) return;
    const QString text = recentFiles_->itemText(index);
    for (int i = 0; i < fileList_->count(); ++i) {
        // Takes the first name that begins with the entry, ignoring case. With "crate" and
        // "crate_big" both in the folder, the shorter one sorts first and is the one found.
        if (fileList_->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            fileList_->setCurrentRow(i);
            // Needed when the row is already current but not loaded, as a search with F3 can leave
            // it: setCurrentRow then reports no change. If the signal has loaded the model, this
            // call does nothing.
            LoadModelForSelection();
            return;
        }
    }
    // The file is not in the current folder's list, so its entry is dropped and a beep says so.
    recentFiles_->removeItem(index);
    recentFiles_->setCurrentIndex(-1);
    desktop_.Beep();
}

void CCorvaneView::OpenSearch() {
    // The button's corner in screen coordinates, so that the question opens by the button.
    const QPoint buttonTopLeft = searchButton_->mapToGlobal(QPoint(0, 0));
    const QString text = desktop_.AskText(this, tr("Enter search text"), buttonTopLeft);
    // An empty answer, as from an empty field, starts no search and keeps the last one for F2 and
    // F3.
    if (!text.isEmpty()) SearchFirst(text, 0);
}

bool CCorvaneView::SearchFirst(const QString& text, int start) {
    // Also gives search_ the text that Next goes on with, so F2 and F3 need no text of their own.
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
    // With the signals blocked the row moves but no model loads. Holding F3 can then run through
    // many matches quickly, and the one it stops at loads when the key is released, in
    // eventFilter.
    const QSignalBlocker quiet(fileList_);
    fileList_->setCurrentRow(found);
    // The change was made with the list's signals off, so a repaint is asked for explicitly.
    fileList_->viewport()->update();
    return true;
}

// Sees the events of the watched controls before they do; returning true keeps an event from its
// control. The order of the tests matters: Enter and Shift+F10 are settled before the search keys,
// and what nobody takes goes to the control.
bool CCorvaneView::eventFilter(QObject* watched, QEvent* event) {
    // Tooltip events of a scrolling list are sent to its viewport, not to the list.
    if (watched == fileList_->viewport() && event->type() == QEvent::ToolTip) {
        ShowPictureTip(static_cast<QHelpEvent*>(event));
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::ContextMenu && (watched == tree_ || watched == fileList_)) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A menu opened with the mouse goes on to customContextMenuRequested, which gives its
        // position. One opened from the keyboard is placed at the current item instead.
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            if (watched == tree_)
                OnTreeContextMenu(QPoint(), true);
            else
                OnListContextMenu(QPoint(), true);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Enter is the key on the number pad. It comes with the keypad modifier, which the
        // button test below masks out so that both keys work alike.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter presses the focused button, as Space does.
        if (auto* button = qobject_cast<QPushButton*>(watched);
            button && enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A disabled button is not clicked, but the key counts as used all the same.
            if (button->isEnabled()) button->click();
            return true;
        }
        // Shift+F10 opens the context menu, as the Menu key does.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier &&
            (watched == tree_ || watched == fileList_)) {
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
        // Without a current item there is nothing to open, and the key goes on to the tree.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tree_->currentItem()) {
            OnTreeDoubleClick(tree_->currentItem());
            return true;
        }
    }
    if (widget && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) {
            // Auto-repeat sends a press each time, so a held key steps from match to match. The
            // event is not consumed here.
            if (keyEvent->key() == Qt::Key_F3) SearchNext(true);
            if (keyEvent->key() == Qt::Key_F2) SearchNext(false);
            // The press is swallowed so that the control does not act on the letter. The search
            // opens on release, when no key event is left over for the dialog.
            if (keyEvent->key() == Qt::Key_F && (keyEvent->modifiers() & Qt::ControlModifier)) return true;
        } else if (!keyEvent->isAutoRepeat()) {
            // Loads the match that SearchNext stopped at. Releases made by auto-repeat are
            // filtered out above, so the load happens once, when the key really goes up.
            if (keyEvent->key() == Qt::Key_F3 || keyEvent->key() == Qt::Key_F2) LoadModelForSelection();
            if (keyEvent->key() == Qt::Key_F && (keyEvent->modifiers() & Qt::ControlModifier)) {
                OpenSearch();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCorvaneView::ShowPictureTip(QHelpEvent* event) {
    const QListWidgetItem* item = fileList_->itemAt(event->pos());
    const std::string picture = item ? session_->CatalogPicture(ToPath(item->text())) : std::string();
    // Also covers a pointer that rests on no entry, so the item is not null below this point.
    if (picture.empty()) {
        QToolTip::hideText();
        return;
    }
    // A picture that cannot be read (cut short, not a PNG) is no picture: the name alone, never
    // the placeholder of a broken image.
    const bool readable = !QImageReader(FromPath(picture)).read().isNull();
    // File names are escaped, since a name with "<" or "&" would otherwise be read as markup. Both
    // values go in by one arg call, so percent signs in the URL are not taken for markers.
    const QString html = readable
                             ? QString("<img src=\"%1\" width=\"250\" height=\"250\"><br>%2")
                                   .arg(QUrl::fromLocalFile(FromPath(picture)).toString().toHtmlEscaped(),
                                        item->text().toHtmlEscaped())
                             : item->text().toHtmlEscaped();
    // The entry's rectangle makes the tip disappear when the pointer moves on to another entry,
    // whose own picture is then looked up.
    QToolTip::showText(event->globalPos(), html, fileList_->viewport(), fileList_->visualItemRect(item));
}

void CCorvaneView::ShowMenu(QWidget* owner, const char* objectName, std::span<const Command> commands,
                            const std::function<bool(Command)>& enabled, const QPoint& at) {
    // Lives on the stack: exec below does not return until the menu has closed, so the caller's
    // list of commands and its rule may refer to locals.
    QMenu menu(this);
    menu.setObjectName(objectName);
    // The same command can have another text in the tree's menus, so the owner decides which text
    // is taken.
    const bool inTree = owner == tree_;
    for (Command command : commands) {
        if (command == kSeparator) {
            menu.addSeparator();
            continue;
        }
        const ActionRow& row = RowOf(command);
        QAction* action = menu.addAction(inTree ? row.TreeMenuText() : row.Text());
        action->setObjectName(row.name);
        // Asked once for each entry while the menu is built; a change of state while it is open
        // does not show.
        action->setEnabled(enabled(command));
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
    menu.exec(at);
}

void CCorvaneView::OnListContextMenu(const QPoint& position, bool fromKeyboard) {
    QListWidgetItem* item = fromKeyboard ? fileList_->currentItem() : fileList_->itemAt(position);
    if (!item) return;
    // The commands act on the selected entry, so the entry under the pointer has to become that
    // one before the menu opens.
    fileList_->setCurrentItem(item);
    // The test for a surface below reads the tree, so the model must be loaded by now. If the
    // selection signal has done it, this returns at once.
    LoadModelForSelection();
    const QTreeWidgetItem* root = TreeRoot();
    const QTreeWidgetItem* first = root && root->childCount() > 0 ? root->child(0) : nullptr;
    bool surfaceFirst = false;
    // The first entry is offered when the root's first child is "Surfaces" and at least one of its
    // children is a surface item; an empty or missing tree leaves it disabled.
    if (first && first->text(0) == "Surfaces")
        for (int i = 0; i < first->childCount(); ++i)
            surfaceFirst = surfaceFirst || IsSurfaceItem(FactsOf(first->child(i)));
    // A key press has no position, so the menu opens at the middle of the entry. Both positions
    // are relative to the viewport and are turned into screen coordinates below.
    const QPoint at = fromKeyboard ? fileList_->visualItemRect(item).center() : position;
    ShowMenu(
        fileList_, "context_list", kListMenu,
        [surfaceFirst](Command command) { return command != Command::ViewFirstSurface || surfaceFirst; },
        fileList_->viewport()->mapToGlobal(at));
}

void CCorvaneView::OnTreeContextMenu(const QPoint& position, bool fromKeyboard) {
    QTreeWidgetItem* item = fromKeyboard ? tree_->currentItem() : tree_->itemAt(position);
    if (!item) return;
    // Makes the item the selected one, since the commands ask SelectedTreeItem what to act on, and
    // updates the buttons through the selection signal.
    tree_->setCurrentItem(item);
    const QPoint at =
        tree_->viewport()->mapToGlobal(fromKeyboard ? tree_->visualItemRect(item).center() : position);
    // The item without a parent is the model itself, with a menu of its own and no rules.
    if (!item->parent()) {
        ShowMenu(
            tree_, "context_tree_root", kTreeRootMenu, [](Command) { return true; }, at);
        return;
    }
    // Worked out after the item has been selected and used by reference below, which holds because
    // ShowMenu returns only when the menu is closed.
    const TreeMenuStates states = TreeMenuFor(FactsOf(item), session_->viewerFound());
    ShowMenu(
        tree_, "context_tree", kTreeMenu,
        [&states](Command command) {
            const ActionRow& row = RowOf(command);
            // A command without a rule for the tree's menu is enabled for each item.
            return !row.treeMenuRule || states.*row.treeMenuRule;
        },
        at);
}

void CCorvaneView::OnTreeDoubleClick(QTreeWidgetItem* item) {
    if (!item) return;
    // An item with no double-click command gives an empty optional, and the tree merely opens or
    // closes it. A command may rebuild the tree and delete the item, so nothing may use it after
    // this call.
    if (const std::optional<Command> command = DoubleClickFor(FactsOf(item), session_->viewerFound()))
        RunCommand(*command);
}

} // namespace corvane
