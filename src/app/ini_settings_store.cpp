/*
 * Backs the settings store with a QSettings INI file. Each setting is the key "section/name", and
 * values go in and out as UTF-8 text. Every write is synced at once, so its status tells whether
 * it reached the file.
 */
#include "app/ini_settings_store.h"

#include <QSettings>
#include <QString>
#include <cstdlib>

namespace markwise {

namespace {

QString Key(std::string_view section, std::string_view name) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + '/' +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::unique_ptr<QSettings> OpenDefault() {
  // A set, non-empty MARKWISE_SETTINGS names the INI file; otherwise QSettings picks the
  // user-scope file named after kProductName.
  if (const char* path = std::getenv("MARKWISE_SETTINGS"); path != nullptr && *path != '\0') {
    return std::make_unique<QSettings>(QString::fromLocal8Bit(path), QSettings::IniFormat);
  }
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QString::fromUtf8(kProductName));
}

}  // namespace

IniSettingsStore::IniSettingsStore() : settings_(OpenDefault()) {}

IniSettingsStore::IniSettingsStore(const std::string& iniPath)
    : settings_(
          std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat)) {}

IniSettingsStore::~IniSettingsStore() = default;

std::string IniSettingsStore::ReadSetting(std::string_view section, std::string_view name) {
  const QVariant value = settings_->value(Key(section, name));
  // An absent key reads as an empty string, the same as an empty value.
  if (!value.isValid()) return {};
  // A value with a comma comes back as a list from a hand-edited file.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',').toStdString();
  return value.toString().toStdString();
}

bool IniSettingsStore::WriteSetting(std::string_view section, std::string_view name,
                                    std::string_view text) {
  // False without writing when the file is read-only, or when the sync reports an access or format
  // error.
  if (!settings_->isWritable()) return false;
  settings_->setValue(Key(section, name),
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

std::string IniSettingsStore::FilePath() const {
  return settings_->fileName().toStdString();
}

}  // namespace markwise
