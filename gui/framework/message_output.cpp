/*
 * Sends each message line to standard error and then to every sink in one static map, in ascending
 * id order. MessageCapture and MessageLogWindow each add a sink that captures `this` when
 * constructed and remove it in their destructor, so no sink outlives its object.
 */
#include "gui/framework/message_output.h"

#include "gui/framework/qt_text.h"

#include <cstdio>
#include <map>

namespace pyxtar {
namespace {

struct Sinks {
  int nextId = 1;
  std::map<int, MessageSink> byId;
};

Sinks& sinks() {
  static Sinks instance;
  return instance;
}

}  // namespace

void writeMessage(std::string_view line) {
  std::string text(line);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // A sink may remove itself while it runs: iterate over a copy.
  auto copy = sinks().byId;
  for (auto& [id, sink] : copy) sink(text);
}

int addMessageSink(MessageSink sink) {
  // Ids count up from 1 and are never reused, so removing a stale id cannot drop a newer sink;
  // removing an unknown id does nothing.
  int id = sinks().nextId++;
  sinks().byId[id] = std::move(sink);
  return id;
}

void removeMessageSink(int id) { sinks().byId.erase(id); }

MessageCapture::MessageCapture()
    : id_(addMessageSink([this](const std::string& line) { lines_.push_back(line); })) {}

MessageCapture::~MessageCapture() { removeMessageSink(id_); }

MessageLogWindow::MessageLogWindow(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setWindowTitle("Messages");
  sinkId_ = addMessageSink([this](const std::string& line) { appendPlainText(toQString(line)); });
}

MessageLogWindow::~MessageLogWindow() { removeMessageSink(sinkId_); }

}  // namespace pyxtar
