#pragma once
// What a user starts from the windows never ends the program when memory runs out.
//
// A command (a gadget's callback, a menu entry, a close box, Escape, F1, a window's timer) runs
// code of the study, of the standard library and of Qt, which throw std::bad_alloc or
// std::length_error when memory cannot be had. The jobs, loads and saves turn that into their own
// failure, with their own box; whatever still runs out leaves the command here: what the command
// built is freed as the failure unwinds it, an error box says "Not enough memory to complete the
// command ..." and the program goes on, so that the study can still be saved.
//
// Panel::runCallback and a panel's close box run what they start through runCommand. What leaves
// any other event handler is caught by GuiApplication (the box then names no command): no failure
// ever unwinds through Qt's event loops, a modal window's nested one included.

#include "platform/out_of_memory.h"

#include <QPointer>

#include <string>
#include <string_view>

class QObject;
class QWidget;

namespace pyxtar {

// The command a gadget starts, as the window shows it: the text of a button (its tooltip when it
// shows a picture only) or of a menu entry, without its keyboard letter and its closing "...";
// "" for any other gadget.
std::string commandName(const QObject* gadget);

// "Not enough memory to complete the command \"Generate\""; without a name, "... the command".
std::string commandMemoryText(std::string_view name);

// The box of a command that ran out of memory, over `owner` (none: the window in front). When even
// the box cannot be had, one line goes to the standard error instead.
void reportCommandOutOfMemory(QWidget* owner, std::string_view name);

// The same box, shown once the event being handled has returned (what ran out left an event
// handler, where a box cannot open safely). Several failures before it shows give one box. From
// any thread.
void reportOutOfMemoryLater();

// Runs `command` started by `gadget` (may be null) of the window `owner`; when memory runs out it
// ends in the box, named after the gadget.
template <typename Command>
void runCommand(QWidget* owner, QObject* gadget, Command&& command) {
  // The window or the gadget may go while the command runs.
  QPointer<QWidget> window;
  QPointer<QObject> source;
  if (!ranOutOfMemory([&] {
        window = owner;
        source = gadget;
        command();
      }))
    return;
  std::string name;
  // Naming the command needs memory too; without it the box names none.
  if (ranOutOfMemory([&] { name = commandName(source.data()); })) name.clear();
  reportCommandOutOfMemory(window.data(), name);
}

}  // namespace pyxtar
