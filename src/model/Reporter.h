#pragma once
// How library code tells the user things without knowing about windows: each program
// decides whether a message becomes a message box, a line on standard error or an entry
// in a test's list.

#include <string>

namespace corvane {

class Reporter {
  public:
    virtual ~Reporter() = default;
    // A text for the user: a message box in the windowed programs, standard error in the
    // command-line ones.
    virtual void Message(const std::string& text) { (void)text; }
    // A text for the diagnostic channel (developers only).
    virtual void Diagnostic(const std::string& text) { (void)text; }
    // An output file was written completely at path.
    virtual void FileWritten(const std::string& path) { (void)path; }
};

// A reporter that drops everything.
Reporter& SilentReporter();

// Switches the model code reads while it decodes. One value per command, which each program
// fills from its settings or its options.
struct ModelSettings {
    bool convertTildes = true;     // '~' becomes '_' in image file names
    bool placeRigidMeshes = false; // move rigid meshes to their bone's position
    std::string itemListPath = "itemdb.txt";
    Reporter* reporter = nullptr; // null: silent

    Reporter& report() const { return reporter ? *reporter : SilentReporter(); }
};

} // namespace corvane
