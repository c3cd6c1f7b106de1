#pragma once
// The window programs' persistent settings: sections of named values, integers or texts. Every
// value the programs keep stands once in a table (SettingsTable.h) with its section, name,
// default and range; the programs read and write it through typed access. The programs keep
// the values through QSettings; tests use a store in memory so that no test touches the
// user's configuration.

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

inline constexpr const char* kSectionSettings = "Settings";
inline constexpr const char* kSectionPaths = "Paths";
inline constexpr const char* kSectionRecentFiles = "RecentFiles";
inline constexpr const char* kSectionRecentFolders = "RecentFolders";

// An integer value: what an absent or unreadable value reads as, and the range a value read is
// held to.
struct IntSetting {
    const char* section;
    const char* name;
    int fallback;
    int low = INT_MIN;
    int high = INT_MAX;
};

// A text value; absent reads as empty.
struct TextSetting {
    const char* section;
    const char* name;
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    int Get(const IntSetting& setting) const;
    void Set(const IntSetting& setting, int number);
    // A check box's value: any number but 0 is on.
    bool IsOn(const IntSetting& setting) const { return Get(setting) != 0; }
    std::string Get(const TextSetting& setting) const;
    void Set(const TextSetting& setting, const std::string& text);

    // Access by section and name, for the numbered lists (recent files and folders).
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
