// The Python bridge that platform/spreadsheet.cpp writes into its private directory and runs
// with a Python that has the LibreOffice UNO module (python3-uno).

namespace pyxtar {

extern const char* const kSpreadsheetBridgeScript;
const char* const kSpreadsheetBridgeScript = R"PYXTARBRIDGE(
# Bridge between Pyxtar and one LibreOffice instance, driven over UNO.
#
# Started by platform/spreadsheet.cpp as:
#   python3 spreadsheet_bridge.py SOCKET PIPE OFFICE_PID WORK_DIR
# It connects to Pyxtar's Unix socket SOCKET, then serves one request per line:
#   request: command TAB argument TAB ...      reply: "ok" TAB value ... or "err" TAB message
# Fields escape backslash, tab, line feed and carriage return as \\ \t \n \r. Text is UTF-8.
# Rows, columns and sheet indices count from 1.
#
# OFFICE_PID > 0 means the bridge looks after that office instance: when Pyxtar goes away without
# saying "quit" (it crashed or was killed), the bridge ends the instance and removes WORK_DIR, so
# nothing is left behind. With OFFICE_PID 0 the bridge is only a client of an instance owned by
# someone else.

import os
import select
import signal
import socket
import sys
import time

try:
    import uno
    import unohelper
    from com.sun.star.document import XDocumentEventListener
    UnoBase = unohelper.Base
except ImportError:  # said to Pyxtar at the start (main)
    UnoBase = XDocumentEventListener = object


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def unescape(field):
    out = []
    i = 0
    n = len(field)
    while i < n:
        c = field[i]
        if c == "\\" and i + 1 < n:
            d = field[i + 1]
            out.append({"t": "\t", "n": "\n", "r": "\r"}.get(d, d))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Failure(Exception):
    pass


class Gone(Exception):
    """Pyxtar went away (its end of the socket closed)."""


def message_of(error):
    text = (getattr(error, "Message", None) or str(error) or "").strip()
    name = type(error).__name__
    return name + ": " + text.splitlines()[0] if text else name


def used_size(sheet):
    """Rows and columns of the used area from A1 (0 and 0 for an empty sheet)."""
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    address = cursor.getRangeAddress()
    rows, cols = address.EndRow + 1, address.EndColumn + 1
    if rows == 1 and cols == 1 and sheet.getCellByPosition(0, 0).getType().value == "EMPTY":
        rows = cols = 0
    return rows, cols


class SaveWatch(UnoBase, XDocumentEventListener):
    """Records, at each save of a workbook under the name it had when watched, a property and
    the values of some sheets as the open workbook holds them: full doubles, whatever number of
    digits the file's format keeps."""

    def __init__(self, doc, prop, sheets):
        self.doc = doc
        self.url = doc.getURL()
        self.prop = prop
        self.sheets = sheets
        self.values = None
        self.error = ""

    def documentEventOccured(self, event):
        if event.EventName not in ("OnSaveDone", "OnSaveAsDone"):
            return
        try:
            if self.doc.getURL() != self.url:
                return  # saved under another name: the workbook of the run is not this file
            out = []
            props = self.doc.getDocumentProperties().getUserDefinedProperties()
            if props.getPropertySetInfo().hasPropertyByName(self.prop):
                value = props.getPropertyValue(self.prop)
                out += ["1", value if isinstance(value, str) else str(value)]
            else:
                out += ["0", ""]
            out.append(str(len(self.sheets)))
            sheets = self.doc.getSheets()
            for name, columns in self.sheets:
                if not sheets.hasByName(name):
                    out += [name, "0", "0", "0"]
                    continue
                sheet = sheets.getByName(name)
                rows, cols = used_size(sheet)
                if columns > 0:
                    cols = columns
                if rows == 0:
                    cols = 0
                out += [name, "1", str(rows), str(cols)]
                if rows > 0 and cols > 0:
                    out += block_fields(sheet.getCellRangeByPosition(0, 0, cols - 1, rows - 1), cols)
            self.values = out
            self.error = ""
        except Exception as error:
            self.values = None
            self.error = message_of(error)

    def disposing(self, source):
        pass


class Bridge:
    def __init__(self, pipe, office_pid, work_dir):
        self.pipe = pipe
        self.office_pid = office_pid
        self.work_dir = work_dir
        self.ctx = None
        self.desktop = None
        self.books = {}
        self.next_book = 1
        self.watched = {}  # book handle -> SaveWatch

    # --- connection -----------------------------------------------------------------------
    def connect(self, timeout, gone):
        """Connects to the instance. timeout > 0 bounds the wait (an instance of someone else's);
        0 waits as long as it takes our own instance to start: Pyxtar watches that process and
        goes away when it ends, which `gone` reports."""
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + timeout
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe
        while True:
            try:
                self.ctx = resolver.resolve(url)
                break
            except Exception as error:  # NoConnectException while the office starts
                if timeout > 0 and time.time() > deadline:
                    raise Failure("LibreOffice did not answer within %d seconds (%s)"
                                  % (timeout, message_of(error)))
                if gone():
                    raise Gone()
                time.sleep(0.1)
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self.ctx)
        return []

    def terminate_office(self):
        """Asks the instance to end; whether it agreed (it then ends by itself)."""
        agreed = False
        if self.desktop is not None:
            try:
                agreed = bool(self.desktop.terminate())
            except Exception:
                pass
            self.desktop = None
        return agreed

    # --- helpers --------------------------------------------------------------------------
    @staticmethod
    def prop(name, value):
        from com.sun.star.beans import PropertyValue
        p = PropertyValue()
        p.Name = name
        p.Value = value
        return p

    def book(self, field):
        try:
            doc = self.books[int(field)]
        except (KeyError, ValueError):
            raise Failure("no such workbook: " + field)
        return doc

    def writable(self, book_field):
        doc = self.book(book_field)
        if doc.isReadonly():
            raise Failure("the workbook is open read-only")
        return doc

    def sheet(self, book_field, index_field, write=False):
        sheets = (self.writable(book_field) if write else self.book(book_field)).getSheets()
        index = int(index_field)
        if index < 1 or index > sheets.getCount():
            raise Failure("no sheet %d (the workbook has %d)" % (index, sheets.getCount()))
        return sheets.getByIndex(index - 1)

    def register(self, doc):
        handle = self.next_book
        self.next_book += 1
        self.books[handle] = doc
        return handle

    @staticmethod
    def url_of(path):
        import uno
        return uno.systemPathToFileUrl(os.path.abspath(path))

    @staticmethod
    def filter_for(path):
        ext = os.path.splitext(path)[1].lower()
        filters = {
            ".xlsx": "Calc MS Excel 2007 XML",
            ".xlsm": "Calc MS Excel 2007 VBA XML",
            ".xls": "MS Excel 97",
            ".ods": "calc8",
        }
        if ext not in filters:
            raise Failure("unknown workbook type: " + (ext or "no extension"))
        return filters[ext]

    # --- workbooks ------------------------------------------------------------------------
    def cmd_create(self):
        doc = self.desktop.loadComponentFromURL(
            "private:factory/scalc", "_blank", 0, (self.prop("Hidden", True),))
        if doc is None:
            raise Failure("a new workbook cannot be made")
        return [str(self.register(doc))]

    # The filters of the workbook formats Calc reads and writes as workbooks. A file of any other
    # type (text, HTML, random bytes named .xls) is not a workbook: Calc would take it in through
    # its text import, and a save would write that back over the file.
    WORKBOOK_FILTERS = {
        "calc8", "calc8_template", "StarOffice XML (Calc)",
        "Calc MS Excel 2007 XML", "Calc MS Excel 2007 VBA XML", "Calc MS Excel 2007 XML Template",
        "Calc Office Open XML", "Calc Office Open XML Template",
        "MS Excel 97", "MS Excel 97 Vorlage/Template", "MS Excel 95", "MS Excel 95 Vorlage/Template",
        "MS Excel 5.0/95", "MS Excel 5.0/95 Vorlage/Template", "MS Excel 4.0",
        "MS Excel 4.0 Vorlage/Template", "MS Excel 2003 XML",
    }

    def workbook_filter(self, url):
        """The filter Calc would open the file with, looked at from the file's content; "" when
        the file is no workbook."""
        detection = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.document.TypeDetection", self.ctx)
        found = detection.queryTypeByDescriptor((self.prop("URL", url),), True)
        type_name = found[0] if isinstance(found, tuple) else found
        if not type_name or not detection.hasByName(type_name):
            return ""
        props = {p.Name: p.Value for p in detection.getByName(type_name)}
        name = props.get("PreferredFilter") or ""
        return name if name in self.WORKBOOK_FILTERS else ""

    def cmd_open(self, path, hidden, read_only):
        if not os.path.isfile(path):
            raise Failure("the workbook does not exist: " + path)
        url = self.url_of(path)
        if not self.workbook_filter(url):
            raise Failure("the file is not a workbook (.xlsx, .xlsm, .xls or .ods): " + path)
        args = [self.prop("Hidden", hidden == "1")]
        if read_only == "1":
            args.append(self.prop("ReadOnly", True))
        doc = self.desktop.loadComponentFromURL(url, "_blank", 0, tuple(args))
        if doc is None or not hasattr(doc, "getSheets"):
            if doc is not None:
                try:
                    doc.close(True)
                except Exception:
                    pass
            holder = None if read_only == "1" else self.lock_holder(path)
            if holder is not None:
                # Calc asked the user whether to open a workbook locked for editing elsewhere,
                # and the user declined.
                raise Failure("the workbook is in use%s, and it was not opened for editing: "
                              "close it there first: %s" % (holder, path))
            raise Failure("the file cannot be opened as a workbook: " + path)
        if read_only != "1" and doc.isReadonly():
            # Opened read-only where it was to be edited: locked by someone else, or a file we
            # may not write.
            holder = self.lock_holder(path)
            try:
                doc.close(True)
            except Exception:
                pass
            if holder is not None:
                raise Failure("the workbook is in use%s, and it was not opened for editing: "
                              "close it there first: %s" % (holder, path))
            raise Failure("the workbook can only be opened read-only: " + path)
        return [str(self.register(doc))]

    def lock_holder(self, path):
        """Who has the workbook open for editing elsewhere, as its lock file beside it says
        (" by NAME since DATE"); None when no one else holds it."""
        lock = os.path.join(os.path.dirname(path), ".~lock." + os.path.basename(path) + "#")
        try:
            with open(lock, encoding="utf-8", errors="replace") as f:
                fields = f.read().split(",")
        except OSError:
            return None
        if self.work_dir and os.path.basename(self.work_dir) + "/profile;" in ",".join(fields):
            return None  # our own instance's lock
        name = fields[0].strip() if fields else ""
        if not name and len(fields) > 2:
            name = (fields[1].strip() + "@" + fields[2].strip()).strip("@")
        since = fields[3].strip() if len(fields) > 3 else ""
        return (" by " + name if name else "") + (" since " + since if since else "")

    def cmd_attach(self, path):
        url = self.url_of(path)
        enum = self.desktop.getComponents().createEnumeration()
        while enum.hasMoreElements():
            doc = enum.nextElement()
            if hasattr(doc, "getURL") and doc.getURL() == url and hasattr(doc, "getSheets"):
                return [str(self.register(doc))]
        raise Failure("the workbook is not open: " + path)

    def cmd_isopen(self, book):
        doc = self.books.get(int(book))
        if doc is None:  # closed through this bridge
            return ["0"]
        try:
            doc.getURL()
            doc.getSheets().getCount()
            return ["1"]
        except Exception:
            return ["0"]

    def cmd_documents(self):
        count = 0
        enum = self.desktop.getComponents().createEnumeration()
        while enum.hasMoreElements():
            if hasattr(enum.nextElement(), "getURL"):
                count += 1
        return [str(count)]

    def cmd_save(self, book):
        self.writable(book).store()
        return []

    def cmd_saveas(self, book, path):
        doc = self.book(book)
        doc.storeToURL(self.url_of(path), (self.prop("FilterName", self.filter_for(path)),
                                           self.prop("Overwrite", True)))
        return []

    def cmd_close(self, book):
        doc = self.book(book)
        del self.books[int(book)]
        try:
            doc.close(True)
        except Exception:
            try:
                doc.dispose()
            except Exception:
                pass
        return []

    def cmd_release(self, book):
        self.books.pop(int(book), None)
        return []

    def cmd_setunmodified(self, book):
        self.book(book).setModified(False)
        return []

    def cmd_modified(self, book):
        return ["1" if self.book(book).isModified() else "0"]

    def cmd_terminate(self):
        self.terminate_office()
        return []

    def cmd_recalc(self, book):
        self.book(book).calculateAll()
        return []

    # --- sheets ---------------------------------------------------------------------------
    def cmd_sheetcount(self, book):
        return [str(self.book(book).getSheets().getCount())]

    def cmd_sheetname(self, book, index):
        return [self.sheet(book, index).getName()]

    def cmd_setsheetname(self, book, index, name):
        self.sheet(book, index, True).setName(name)
        return []

    def cmd_addsheet(self, book, name):
        sheets = self.writable(book).getSheets()
        if sheets.hasByName(name):
            raise Failure("a sheet of that name exists: " + name)
        count = sheets.getCount()
        sheets.insertNewByName(name, count)
        return [str(count + 1)]

    def cmd_clear(self, book, index):
        sheet = self.sheet(book, index, True)
        # Everything: values, texts, formulas, formats, notes, styles of the used cells.
        sheet.clearContents(1023)
        return []

    def cmd_clearcontents(self, book, index, row, col, rows, cols):
        cells, rows, cols = self.range(book, index, row, col, rows, cols, True)
        # Values, dates, texts and formulas; formats and notes stay.
        cells.clearContents(1 | 2 | 4 | 16)
        return []

    def cmd_contentranges(self, book, index, row, col, rows, cols):
        cells, rows, cols = self.range(book, index, row, col, rows, cols)
        out = []
        found = cells.queryContentCells(1 | 2 | 4 | 16)
        for a in found.getRangeAddresses():
            out += [str(a.StartRow + 1), str(a.StartColumn + 1),
                    str(a.EndRow - a.StartRow + 1), str(a.EndColumn - a.StartColumn + 1)]
        return out

    def cmd_getproperty(self, book, name):
        props = self.book(book).getDocumentProperties().getUserDefinedProperties()
        if not props.getPropertySetInfo().hasPropertyByName(name):
            return ["0", ""]
        value = props.getPropertyValue(name)
        return ["1", value if isinstance(value, str) else str(value)]

    def cmd_setproperty(self, book, name, value):
        props = self.writable(book).getDocumentProperties().getUserDefinedProperties()
        if props.getPropertySetInfo().hasPropertyByName(name):
            props.setPropertyValue(name, value)
        else:
            props.addProperty(name, 128, value)  # REMOVEABLE: the user may delete it
        return []

    def cmd_usedsize(self, book, index):
        rows, cols = used_size(self.sheet(book, index))
        return [str(rows), str(cols)]

    # --- cells ----------------------------------------------------------------------------
    def range(self, book, index, row, col, rows, cols, write=False):
        row, col, rows, cols = int(row), int(col), int(rows), int(cols)
        if row < 1 or col < 1 or rows < 1 or cols < 1 or row + rows - 1 > 1048576 \
                or col + cols - 1 > 16384:
            raise Failure("cells outside the sheet")
        return self.sheet(book, index, write).getCellRangeByPosition(
            col - 1, row - 1, col + cols - 2, row + rows - 2), rows, cols

    def cmd_getblock(self, book, index, row, col, rows, cols):
        cells, rows, cols = self.range(book, index, row, col, rows, cols)
        return block_fields(cells, cols)

    # --- the values of a workbook as it is saved -------------------------------------------
    def cmd_watch(self, book, prop, *sheets):
        """From now on, each save of the workbook under its present name records the property
        `prop` and the values of the named sheets as the workbook holds them, before any
        format rounds them: sheets come as pairs of name and column count (0: the used
        columns)."""
        doc = self.book(book)
        pairs = [(sheets[i], int(sheets[i + 1])) for i in range(0, len(sheets) - 1, 2)]
        watch = SaveWatch(doc, prop, pairs)
        doc.addDocumentEventListener(watch)
        self.watched[int(book)] = watch
        return []

    def saved(self, book):
        watch = self.watched.get(int(book))
        if watch is None:
            raise Failure("the workbook is not watched: " + book)
        if watch.error:
            raise Failure("the saved workbook cannot be read: " + watch.error)
        if watch.values is None:
            return ["0"]
        return ["1"] + watch.values

    def cmd_setblock(self, book, index, row, col, rows, cols, *fields):
        cells, rows, cols = self.range(book, index, row, col, rows, cols, True)
        if len(fields) != 2 * rows * cols:
            raise Failure("wrong number of values")
        data = []
        formulas = []
        for r in range(rows):
            line = []
            for c in range(cols):
                kind, text = fields[2 * (r * cols + c)], fields[2 * (r * cols + c) + 1]
                if kind == "N":
                    line.append(float(text))
                elif kind == "T":
                    line.append(text)
                elif kind == "F":
                    line.append("")
                    formulas.append((r, c, text))
                else:
                    line.append("")
            data.append(tuple(line))
        cells.setDataArray(tuple(data))
        for r, c, text in formulas:
            cells.getCellByPosition(c, r).setFormula(text)
        return []

    # --- loop -----------------------------------------------------------------------------
    def handle(self, fields, gone):
        command, args = fields[0], fields[1:]
        if command == "connect":
            return self.connect(int(args[0]), gone)
        if command == "saved":  # kept here: also after the instance ended
            return self.saved(*args)
        if self.desktop is None:
            raise Failure("not connected to LibreOffice")
        method = getattr(self, "cmd_" + command, None)
        if method is None:
            raise Failure("unknown request: " + command)
        try:
            return method(*args)
        except TypeError as error:
            raise Failure("bad request %s: %s" % (command, error))


def block_fields(cells, cols):
    """Kind and value of each cell of a range, row by row."""
    data = cells.getDataArray()
    kinds = []
    for line in data:
        for value in line:
            if value is None:
                kinds.append("X")
            elif isinstance(value, float):
                kinds.append("N")
            elif value == "":
                kinds.append("E")
            else:
                kinds.append("T")
    # Formulas whose result is text (also an empty text) or an error.
    for flag, kind in ((2, "T"), (4, "X")):
        found = cells.queryFormulaCells(flag)
        if found.getCount() == 0:
            continue
        base = cells.getRangeAddress()
        for a in found.getRangeAddresses():
            for r in range(a.StartRow, a.EndRow + 1):
                for c in range(a.StartColumn, a.EndColumn + 1):
                    kinds[(r - base.StartRow) * cols + (c - base.StartColumn)] = kind
    out = []
    for i, kind in enumerate(kinds):
        value = data[i // cols][i % cols]
        if kind == "N":
            out += ["N", repr(float(value))]
        elif kind == "T":
            text = value if isinstance(value, str) else ""
            if "\x01" in text:  # the data array shows a tab inside a multi-line text so
                text = cells.getCellByPosition(i % cols, i // cols).getString()
            out += ["T", text]
        elif kind == "X":
            cell = cells.getCellByPosition(i % cols, i // cols)
            out += ["X", cell.getString()]
        else:
            out += ["E", ""]
    return out


def end_office(bridge):
    """Pyxtar went away without asking: end the instance and remove its files."""
    if bridge.office_pid <= 0:
        return
    bridge.terminate_office()
    deadline = time.time() + 5
    while time.time() < deadline:
        try:
            os.killpg(bridge.office_pid, 0)
        except OSError:
            break
        time.sleep(0.1)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(bridge.office_pid, sig)
        except OSError:
            break
        time.sleep(1)
    if bridge.work_dir:
        import shutil
        shutil.rmtree(bridge.work_dir, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        sys.stderr.write("usage: spreadsheet_bridge.py SOCKET PIPE OFFICE_PID WORK_DIR\n")
        return 2
    sock_path, pipe, office_pid, work_dir = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(sock_path)
    reader = sock.makefile("rb")
    writer = sock.makefile("wb")

    def reply(fields):
        writer.write(("\t".join(escape(f) for f in fields) + "\n").encode("utf-8", "surrogateescape"))
        writer.flush()

    def gone():
        # Between requests nothing is unread: a readable socket here is Pyxtar's end closing.
        readable, _, _ = select.select([sock], [], [], 0)
        if not readable:
            return False
        try:
            return sock.recv(1, socket.MSG_PEEK) == b""
        except OSError:
            return True

    try:
        import uno  # noqa: F401  (python3-uno)
        import unohelper  # noqa: F401
    except ImportError as error:
        reply(["err", "the Python UNO module is missing (install python3-uno): %s" % error])
        return 1
    reply(["ok", "ready"])

    bridge = Bridge(pipe, office_pid, work_dir)
    while True:
        line = reader.readline()
        if not line:
            end_office(bridge)
            return 1
        fields = [unescape(f) for f in line.decode("utf-8", "surrogateescape").rstrip("\n").split("\t")]
        if fields[0] == "quit":
            # Whether our instance agreed to end: Pyxtar then waits for it, else it stops it.
            ended = bridge.terminate_office() if office_pid > 0 else False
            reply(["ok", "1" if ended else "0"])
            return 0
        try:
            reply(["ok"] + [str(v) for v in bridge.handle(fields, gone)])
        except Gone:
            end_office(bridge)
            return 1
        except Failure as error:
            reply(["err", str(error)])
        except Exception as error:  # every UNO failure goes back as an error, never ends us
            reply(["err", message_of(error)])


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BrokenPipeError, ConnectionResetError, KeyboardInterrupt):
        sys.exit(1)
)PYXTARBRIDGE";

}  // namespace pyxtar
