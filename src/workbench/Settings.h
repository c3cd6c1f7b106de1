#pragma once
// The workbench's persistent settings: sections of named values, as integers or texts, each
// with its default where it is read. The programs keep them through QSettings; tests use a
// store in memory so that no test touches the user's configuration.

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

inline constexpr const char* kSectionSettings = "Settings";
inline constexpr const char* kSectionPaths = "Paths";
inline constexpr const char* kSectionRecentFiles = "RecentFiles";
inline constexpr const char* kSectionRecentFolders = "RecentFolders";

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    int GetProfileInt(const std::string& section, const std::string& value, int fallback) const;
    void WriteProfileInt(const std::string& section, const std::string& value, int number);
    std::string GetProfileString(const std::string& section, const std::string& value,
                                 const std::string& fallback = "") const;
    void WriteProfileString(const std::string& section, const std::string& value, const std::string& text);

    // A game folder of "Paths" ("CoD", "CoD4", ...): the stored text ending with a separator,
    // empty when not set.
    std::string ReadGamePath(const std::string& value) const;

  protected:
    virtual std::optional<std::string> Read(const std::string& section, const std::string& value) const = 0;
    virtual void Write(const std::string& section, const std::string& value, const std::string& text) = 0;
};

// A game folder as the programs use it: empty, or ending with a separator.
std::string GameFolderPath(const std::string& stored);

class MemorySettings : public SettingsStore {
  public:
    std::map<std::pair<std::string, std::string>, std::string> values;

  protected:
    std::optional<std::string> Read(const std::string& section, const std::string& value) const override;
    void Write(const std::string& section, const std::string& value, const std::string& text) override;
};

} // namespace corvane
