#pragma once
// Encapsulated PostScript output of any QPainter drawing (a chart, or a whole widget through
// QWidget::render): a paint device whose engine writes paths, fills, dashed strokes, clipping,
// text (as glyph outlines) and images. The device's coordinates are page points measured from
// the page's top-left corner downwards, as on screen; the file converts them to PostScript's
// upward y, so a picture is never mirrored.

#include <QPaintDevice>
#include <QSizeF>
#include <QTransform>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pyxtar {

class EpsPaintEngine;

class EpsDevice : public QPaintDevice {
 public:
  explicit EpsDevice(QSizeF page = QSizeF(595, 842));
  ~EpsDevice() override;
  EpsDevice(const EpsDevice&) = delete;
  EpsDevice& operator=(const EpsDevice&) = delete;

  // Starts a page for the file at `path`; false when no file can be made there (no name, a device
  // or FIFO, a folder that is missing or cannot be written).
  bool open(const std::string& path);
  // Writes the whole file through a safe save and closes it; false when writing failed (the file
  // is then left as it was before open), with the system's reason in error(). A file written that
  // the disk may lose in a power cut leaves the warning to show in warning().
  bool close();
  bool isOpen() const;
  QSizeF page() const { return page_; }
  std::string error() const { return error_; }
  std::string warning() const { return warning_; }

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  friend class EpsPaintEngine;
  QSizeF page_;
  std::unique_ptr<EpsPaintEngine> engine_;
  std::optional<std::string> path_;  // of the open page
  std::string error_;
  std::string warning_;
};

// The page size of the dumps: 595 x 842 points unless the settings "paperWidth" and
// "paperHeight" hold positive numbers.
QSizeF paperSize();
// Sets "paperWidth" or "paperHeight" (other keys are ignored); 0 or less restores the default.
void setPaperSetting(std::string_view key, double value);

// The margin a dump leaves free on every side of its page, where printers cannot print: a quarter
// of an inch.
inline constexpr double kPrintableMargin = 18;
// The landscape placement of a view of size w x h on a page W x H inside the printable margin m:
// the scale s = min((H − 2m)/w, (W − 2m)/h), and the transform taking a view point (x, y) to the
// page point (m + s·y, (H − m) − s·x) measured from the page's top-left corner downwards.
double landscapeScale(QSizeF view, QSizeF page);
QTransform landscapeTransform(QSizeF view, QSizeF page);

}  // namespace pyxtar
