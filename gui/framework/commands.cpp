#include "gui/framework/commands.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/qt_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QWidget>

#include <atomic>
#include <cstdio>

namespace pyxtar {

namespace {

// The line written when not even the box can be had.
constexpr const char* kNoBoxLine = "Pyxtar: Not enough memory to complete the command\n";

// A box for what left an event handler is waiting to be shown.
std::atomic<bool> boxWaiting{false};

QString shownText(const QObject* gadget) {
  if (const auto* entry = qobject_cast<const QAction*>(gadget)) return entry->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(gadget)) {
    QString text = button->text();
    // A picture button ("..." or nothing on its face) is known by its tooltip.
    if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("...")) text = button->toolTip();
    return text;
  }
  return {};
}

void showBox(QWidget* owner, std::string_view name) {
  if (owner == nullptr) owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  errorBox(owner, commandMemoryText(name), "Error", Placement::Screen);
}

}  // namespace

std::string commandName(const QObject* gadget) {
  QString text = shownText(gadget);
  // "Save configuration &as..." is "Save configuration as"; "&&" is a literal '&'.
  QString name;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      // The letter it marks (or the second '&').
      if (++i < text.size()) name += text[i];
      continue;
    }
    name += text[i] == QLatin1Char('\n') ? QLatin1Char(' ') : text[i];
  }
  name = name.trimmed();
  while (name.endsWith(QLatin1Char('.')) || name.endsWith(QChar(0x2026))) name.chop(1);
  return toStdString(name.trimmed());
}

std::string commandMemoryText(std::string_view name) {
  std::string text = "Not enough memory to complete the command";
  if (!name.empty()) text += " \"" + std::string(name) + "\"";
  return text;
}

void reportCommandOutOfMemory(QWidget* owner, std::string_view name) {
  // The command's memory was given back as the failure unwound it; should the box still not get
  // its own, a line says it.
  if (ranOutOfMemory([&] { showBox(owner, name); })) std::fputs(kNoBoxLine, stderr);
}

void reportOutOfMemoryLater() {
  if (boxWaiting.exchange(true)) return;
  QCoreApplication* application = QCoreApplication::instance();
  const bool queued = application != nullptr && !ranOutOfMemory([application] {
    QMetaObject::invokeMethod(
        application,
        [] {
          boxWaiting = false;
          reportCommandOutOfMemory(nullptr, "");
        },
        Qt::QueuedConnection);
  });
  if (queued) return;
  boxWaiting = false;
  std::fputs(kNoBoxLine, stderr);
}

}  // namespace pyxtar
