/*
 * Turns typed settings into stored text and back. Access by setting goes through access by section
 * and name, which ends in the virtual Read and Write, so a store handles only text. Defaults are
 * applied here when Read answers nullopt; a store needs to know none.
 */
#include "Settings.h"

#include <algorithm>
#include <charconv>

namespace corvane {

int SettingsStore::GetProfileInt(const std::string& section, const std::string& value, int fallback) const {
    const std::optional<std::string> text = Read(section, value);
    if (!text) return fallback;
    int number = 0;
    const char* end = text->data() + text->size();
    // The whole text must be one decimal number that fits an int: "12" reads as 12, while "12px",
    // " 12", "+12" and an empty text give the fallback.
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    return error == std::errc() && stop == end ? number : fallback;
}

void SettingsStore::WriteProfileInt(const std::string& section, const std::string& value, int number) {
    Write(section, value, std::to_string(number));
}

std::string SettingsStore::GetProfileString(const std::string& section, const std::string& value,
                                            const std::string& fallback) const {
    return Read(section, value).value_or(fallback);
}

void SettingsStore::WriteProfileString(const std::string& section, const std::string& value,
                                       const std::string& text) {
    Write(section, value, text);
}

int SettingsStore::Get(const IntSetting& setting) const {
    // The fallback is clamped too, so a default outside low..high is never returned; low must not
    // exceed high.
    return std::clamp(GetProfileInt(setting.section, setting.name, setting.fallback), setting.low,
                      setting.high);
}

void SettingsStore::Set(const IntSetting& setting, int number) {
    // Stored unclamped; the range applies on reading.
    WriteProfileInt(setting.section, setting.name, number);
}

std::string SettingsStore::Get(const TextSetting& setting) const {
    return GetProfileString(setting.section, setting.name);
}

void SettingsStore::Set(const TextSetting& setting, const std::string& text) {
    WriteProfileString(setting.section, setting.name, text);
}

std::string GameFolderPath(const std::string& stored) {
    // Empty stays empty, since adding the separator would turn "not set" into the root folder "/".
    if (stored.empty() || stored.back() == '/') return stored;
    return stored + '/';
}

std::string SettingsStore::ReadGamePath(const std::string& value) const {
    return GameFolderPath(GetProfileString(kSectionPaths, value));
}

std::optional<std::string> MemorySettings::Read(const std::string& section, const std::string& value) const {
    // A lookup with find adds no entry, and a stored empty text stays distinct from an absent
    // value.
    const auto it = values.find({section, value});
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void MemorySettings::Write(const std::string& section, const std::string& value, const std::string& text) {
    values[{section, value}] = text;
}

} // namespace corvane
