#pragma once
// Fetching the files a model lacks from its game: copied from the game's raw folder (versions
// 25 and 62), else extracted from the game's archives (ZIP files: "main/iw_*.iwd", version 14
// "main/pak*.pk3"), and IWI textures converted to DDS once retrieved. Nothing is ever written
// outside the working folder.

#include "model/PropertyTree.h"
#include "model/Reporter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

struct RetrievalSettings {
    int modelVersion = 0;
    std::string gameFolder; // the game of the model's generation (holds "main", and "raw" for 25 and 62)
    // The game whose raw folder is looked in first, when not gameFolder: CoD5 models are looked
    // for in CoD4's raw folder and in CoD5's archives.
    std::string rawGameFolder;
    std::string workingFolder; // the model folder's parent
    bool convertTildes = true; // the DDS names of converted textures
    // An outside archiver (the "WinRAR" setting) to start instead of the built-in extraction,
    // with WinRAR's arguments; empty for the built-in one.
    std::string archiverProgram;
    // What one retrieval (both passes of one model) may extract in all; an archive that would
    // make it write more is stopped there.
    uint64_t maxBytes = uint64_t(2) << 30;
    Reporter* reporter = nullptr;

    Reporter& report() const { return reporter ? *reporter : SilentReporter(); }
};

// The working-folder subfolder that holds an item's file: "xmodelsurfs", "xmodelparts",
// "materials" (version 14 skins included) or "images"; empty for items that stand for no file.
std::string ItemSubfolder(const TreeItem& item);

// The files the tree still lacks, each as "subfolder/name", in the order "Retrieve all files"
// walks them (a file named twice stands twice).
std::vector<std::string> MissingFiles(TreeItem& tree);

// Every item of the tree whose text is text shows its file as present.
void MarkPresent(TreeItem& root, const std::string& text);

class Archives;

// Converts an IWI texture of the working folder to DDS beside it: the file name's ".iwi" cut
// in any letter case (never a folder's), '~' turned into '_' in the name with convertTildes.
// Fails with the conversion's text; ddsPath is where it wrote.
Status ConvertIwiBeside(const std::string& iwiPath, bool convertTildes, std::string* ddsPath = nullptr);

// "Retrieve all files": every missing file of the model's tree retrieved (RetrieveItem), the
// tree built again and the same done once more, so that the second pass finds what the files
// of the first name. betweenPasses runs after the first pass. Answers the tree after the
// second pass, or why a tree could not be built.
Result<TreeItem> RetrieveAllFiles(const std::string& modelFolder, const std::string& fileName,
                                  const TreeOptions& options, const RetrievalSettings& settings,
                                  const std::function<void()>& betweenPasses = {});

// One retrieval command: the game's archives are listed once and kept for the whole command.
class Retriever {
  public:
    explicit Retriever(RetrievalSettings settings);
    ~Retriever();
    Retriever(const Retriever&) = delete;
    Retriever& operator=(const Retriever&) = delete;

    // Copies subfolder/name from the game's raw folder (versions 25 and 62); whether it did.
    bool FindInGameRaw(const std::string& name, const std::string& subfolder);

    // Extracts from every archive, in name order, each entry whose file name starts with name
    // (ignoring ASCII case), below the working folder with its archive folders; overwrite
    // replaces files already there. As in the games, letter case does not tell names apart: a
    // folder or file the working folder has under another case is the entry's, and the entry
    // that is subfolder/name is otherwise written under that spelling. Whether subfolder/name
    // is there afterwards.
    bool ExtractFromArchives(const std::string& name, const std::string& subfolder, bool overwrite);

    // One missing item of "Retrieve all files": the raw folder first, then the archives
    // (overwriting); an item retrieved from an archive is marked present in root, and every IWI
    // texture extracted is converted to DDS (the IWI file stays).
    void RetrieveItem(TreeItem& root, const TreeItem& item);

    // "Retrieve file": subfolder/name copied from the raw folder, else extracted from the
    // archives without overwriting; whether it is there now. An IWI texture extracted from an
    // archive is named in extractedIwi (its path), for the caller to convert.
    bool RetrieveFile(const std::string& name, const std::string& subfolder, std::string& extractedIwi);

  private:
    // The outside archiver's run; whether it could be started and ended.
    bool RunArchiver(const std::string& name, bool overwrite);

    RetrievalSettings settings_;
    std::unique_ptr<Archives> archives_;
    uint64_t extractedBytes_ = 0;        // written from archives so far
    std::vector<std::string> extracted_; // the last extraction's files, below the working folder
};

} // namespace corvane
