/*
 * Keeps each setting as text in QSettings under a key made of section and value.
 */
#include "QtSettingsStore.h"

namespace corvane {

namespace {

QString Key(const std::string& section, const std::string& value) {
    return QString::fromStdString(section) + "/" + QString::fromStdString(value);
}

} // namespace

QtSettingsStore::QtSettingsStore(const QString& application) : settings_("Quillfen", application) {}

std::optional<std::string> QtSettingsStore::Read(const std::string& section, const std::string& value) const {
    const QVariant stored = settings_.value(Key(section, value));
    // Only an absent key gives an invalid QVariant, so callers can fall back to their own default.
    if (!stored.isValid()) return std::nullopt;
    return stored.toString().toStdString();
}

void QtSettingsStore::Write(const std::string& section, const std::string& value, const std::string& text) {
    settings_.setValue(Key(section, value), QString::fromStdString(text));
    // Stores the change now instead of at a later turn of the event loop.
    settings_.sync();
}

} // namespace corvane
