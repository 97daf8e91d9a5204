/*
 * Saves and restores the main window's geometry and its splitter's pane positions as Base64 text
 * in the settings store's "Window" section. RestoreWindowLayout restores the geometry first. When
 * nothing is stored or Qt refuses the bytes, the window is instead shrunk to fit 85 per cent of
 * its screen's free area. Pane state is restored only when stored bytes are present.
 * SaveWindowLayout writes both values back and does not check Store's result.
 */
#include "gui/window_layout.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <string>

#include "gui/markwise_window.h"

namespace markwise {
namespace {

constexpr const char* kGeometry = "Geometry";
constexpr const char* kPanes = "Panes";
constexpr double kFirstShare = 0.85;  // of the screen's free area, at a first start

// An empty setting decodes to empty bytes, which both callers take as nothing stored.
QByteArray Stored(SettingsStore& store, const char* name) {
  const std::string text = store.ReadSetting(kWindowSection, name);
  return QByteArray::fromBase64(QByteArray::fromStdString(text));
}

bool Store(SettingsStore& store, const char* name, const QByteArray& value) {
  return store.WriteSetting(kWindowSection, name, value.toBase64().toStdString());
}

void TakeFirstSize(MarkwiseWindow& window) {
  const QScreen* screen = window.QWidget::screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QSize free = screen->availableGeometry().size();
  // boundedTo only shrinks. A 2000 x 1200 window on a 1920 x 1040 free area becomes 1632 x 884,
  // while a smaller window keeps its size.
  const QSize wanted = window.size().boundedTo(free * kFirstShare);
  window.resize(wanted);
}

}  // namespace

void RestoreWindowLayout(MarkwiseWindow& window, SettingsStore& store) {
  const QByteArray geometry = Stored(store, kGeometry);
  // Bytes that restoreGeometry rejects fall back to the first-start size, just as missing ones do.
  if (geometry.isEmpty() || !window.restoreGeometry(geometry)) TakeFirstSize(window);
  const QByteArray panes = Stored(store, kPanes);
  if (!panes.isEmpty()) window.Panes().restoreState(panes);
}

void SaveWindowLayout(MarkwiseWindow& window, SettingsStore& store) {
  Store(store, kGeometry, window.saveGeometry());
  Store(store, kPanes, window.Panes().saveState());
}

}  // namespace markwise
