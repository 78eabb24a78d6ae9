/*
 * Finds the resources folder and turns panel-style names into existing paths beneath it, then
 * loads pictures and icons from those paths. resolveResource drops the leading "../" and "./"
 * steps, joins the rest to resourceRoot and turns away any cleaned path that leaves that root.
 */
#include "gui/framework/resources.h"

#include "gui/framework/message_output.h"
#include "gui/framework/qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef PYXTAR_SOURCE_RESOURCES
#define PYXTAR_SOURCE_RESOURCES ""
#endif

namespace pyxtar {
namespace {

std::string& explicitRoot() {
  static std::string root;
  return root;
}

bool isDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

void setResourceRoot(std::string root) { explicitRoot() = std::move(root); }

std::string resourceRoot() {
  // A root that was set wins without any check that it exists; otherwise the search below runs
  // again on every call.
  if (!explicitRoot().empty()) return explicitRoot();
  QStringList candidates;
  if (QCoreApplication::instance() != nullptr) {
    QString dir = QCoreApplication::applicationDirPath();
    candidates << dir + "/resources" << dir + "/../resources" << dir + "/../share/pyxtar/resources";
  }
  // The build-time source folder is tried last; when it is the empty default, isDirectory rejects
  // it.
  candidates << QString::fromUtf8(PYXTAR_SOURCE_RESOURCES);
  for (const QString& candidate : candidates)
    if (isDirectory(candidate)) return toStdString(QDir::cleanPath(QFileInfo(candidate).absoluteFilePath()));
  return "";
}

std::string resolveResource(std::string_view name) {
  QString text = toQString(name);
  text.replace('\\', '/');
  if (QDir::isAbsolutePath(text)) return QFileInfo::exists(text) ? toStdString(text) : "";
  // Names relative to a panel directory start with "../"; they are relative to the resources
  // folder once the leading "../" steps are dropped.
  while (text.startsWith("../")) text.remove(0, 3);
  while (text.startsWith("./")) text.remove(0, 2);
  std::string root = resourceRoot();
  if (root.empty() || text.isEmpty()) return "";
  // Example: with root "/r", "../../bitmaps/a.png" loses both "../" steps and becomes
  // "/r/bitmaps/a.png", while "bitmaps/../../x" cleans to "/x" and fails the prefix test below.
  QString path = QDir::cleanPath(toQString(root) + "/" + text);
  // Never leave the resources folder.
  if (!path.startsWith(toQString(root) + "/")) return "";
  return QFileInfo::exists(path) ? toStdString(path) : "";
}

QPixmap loadPicture(std::string_view name) {
  std::string path = resolveResource(name);
  QPixmap picture;
  if (path.empty() || !picture.load(toQString(path)))
    writeMessage(" cannot find the picture " + std::string(name));
  return picture;
}

QIcon loadIcon(std::string_view name) {
  QPixmap picture = loadPicture(name);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

std::string helpDirectory() {
  std::string root = resourceRoot();
  return root.empty() ? "" : root + "/help";
}

}  // namespace pyxtar
