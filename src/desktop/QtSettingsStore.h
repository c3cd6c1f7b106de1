#pragma once
// The settings kept by QSettings (organisation "Quillfen"), one group per section.

#include "settings/Settings.h"

#include <QSettings>

namespace corvane {

class QtSettingsStore : public SettingsStore {
  public:
    explicit QtSettingsStore(const QString& application);

  protected:
    std::optional<std::string> Read(const std::string& section, const std::string& value) const override;
    void Write(const std::string& section, const std::string& value, const std::string& text) override;

  private:
    mutable QSettings settings_;
};

} // namespace corvane
