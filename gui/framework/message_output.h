#pragma once
// The message output of the windows: diagnostics such as the default line of a callback that a
// window does not implement. Every line goes to standard error and to every registered sink (the
// message log window, or a test that captures the lines).

#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pyxtar {

// Writes one line (without its line end) to the message output.
void writeMessage(std::string_view line);

using MessageSink = std::function<void(const std::string&)>;
// Registers a sink; returns its id for removeMessageSink.
int addMessageSink(MessageSink sink);
void removeMessageSink(int id);

// Collects the lines written while it lives (for tests).
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  int id_;
  std::vector<std::string> lines_;
};

// A window that shows the message output to the user while it exists.
class MessageLogWindow : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit MessageLogWindow(QWidget* parent = nullptr);
  ~MessageLogWindow() override;

 private:
  int sinkId_;
};

}  // namespace pyxtar
