// The Python bridge that platform/spreadsheet.cpp writes into its private directory and runs
// with a Python that has the LibreOffice UNO module (python3-uno).

namespace pyxtar {

// Holds the whole Python bridge program as one C string constant; namespace-scope const objects
// have internal linkage in C++, so this extern declaration ahead of the definition is what lets
// other translation units link to it. The program answers each tab-separated request line on the
// socket. It handles connect, saved and turn first, then calls the Bridge method named cmd_ plus
// the command, and replies ok or err; UNO errors come back as err and do not end it.
// Document-event listeners record each save of a watched workbook. If its peer closes without
// quit, it ends an owned office and deletes WORK_DIR.
extern const char* const kSpreadsheetBridgeScript;
// The raw literal keeps the script byte for byte. C++ leaves backslashes alone, so Python itself
// reads "\\t" in escape() and unescape() and does not get a tab that C++ already made. For
// example, a field holding a tab and then a backslash is sent as backslash-t backslash-backslash,
// and unescape maps each pair back. The script must never contain a closing parenthesis followed
// by PYXTARBRIDGE and a double quote, because that sequence ends the literal early. The text
// starts with the line break after the opening parenthesis, so the script begins with an empty
// line.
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
    from com.sun.star.frame import XTerminateListener
    from com.sun.star.lang import DisposedException
    UnoBase = unohelper.Base
except ImportError:  # said to Pyxtar at the start (main)
    UnoBase = XDocumentEventListener = XTerminateListener = object

    class DisposedException(Exception):
        pass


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
    """Records what each save of a workbook's file writes, whichever document of the instance
    saves it: the one watched, or the one File > Reload or File > Open made of the file later.
    It listens to every document of the instance and takes the saves of a document whose URL is
    the file's (a document saved under another name writes another file). It records, as the
    saved document holds them (full doubles, whatever number of digits the file's format keeps):
    a property, the sheets asked for (see record_sheet), and the file's stamp right after the
    save, so that a later write of the file that is no such save (a copy saved over it, another
    program) can be told."""

    def __init__(self, doc, prop, asked):
        self.url = doc.getURL()
        self.path = uno.fileUrlToSystemPath(self.url) if self.url else ""
        self.prop = prop
        self.asked = asked
        self.expected = {}  # sheet name -> data array of a "block" sheet when watched
        sheets = doc.getSheets()
        for name, kind, rows, cols in asked:
            if kind == "block" and rows > 0 and cols > 0 and sheets.hasByName(name):
                self.expected[name] = sheets.getByName(name).getCellRangeByPosition(
                    0, 0, cols - 1, rows - 1).getDataArray()
        self.values = None
        self.error = ""

    def documentEventOccured(self, event):
        if event.EventName not in ("OnSave", "OnSaveAs", "OnSaveDone", "OnSaveAsDone"):
            return
        try:
            doc = event.Source
            if not self.url or not hasattr(doc, "getURL") or doc.getURL() != self.url \
                    or not hasattr(doc, "getSheets"):
                return
            if event.EventName in ("OnSave", "OnSaveAs"):
                # With automatic calculation off, cells the person changed after the sample was
                # written leave the formulas that read them uncomputed: the workbook is
                # recalculated before it is written, so the file and what is recorded hold what
                # its formulas give for what it holds.
                if not doc.isAutomaticCalculationEnabled():
                    doc.calculateAll()
                return
            out = [file_stamp(self.path)]
            props = doc.getDocumentProperties().getUserDefinedProperties()
            if props.getPropertySetInfo().hasPropertyByName(self.prop):
                value = props.getPropertyValue(self.prop)
                out += ["1", value if isinstance(value, str) else str(value)]
            else:
                out += ["0", ""]
            out.append(str(len(self.asked)))
            sheets = doc.getSheets()
            for name, kind, rows, cols in self.asked:
                if not sheets.hasByName(name):
                    out += [name, "0", "0", "0", "0", "1", "0", "0", "E", "", "0", "0"]
                    continue
                out += [name, "1"] + self.record_sheet(sheets.getByName(name), name, kind, rows, cols)
            self.values = out
            self.error = ""
        except Exception as error:
            self.values = None
            self.error = message_of(error)

    def record_sheet(self, sheet, name, kind, rows, cols):
        """What a save records of a sheet: rows, columns, the count of cells recorded and the
        cells; whether a block
        holds what it held when watched, else its first cell (by row, then column) that differs
        with what it holds; the first cell with a content below the rows recorded, in their
        columns ("0 0": none).
        A "block" records no cells: only whether the block of rows x cols from A1 is unchanged.
        A "table" records its names row (the texts of row 1 from A1 on) and, in those columns, at
        least `rows` rows below it, then further rows while each holds a number or an error
        value: what a reading of the table's runs looks at."""
        if kind == "block":
            same, changed = True, ["0", "0", "E", ""]
            expected = self.expected.get(name)
            if rows > 0 and cols > 0:
                cells = sheet.getCellRangeByPosition(0, 0, cols - 1, rows - 1)
                held = cells.getDataArray()
                if expected is None or held != expected:
                    same = False
                    changed = first_difference(cells, held, expected, cols)
            below = first_content(sheet, rows, cols)
            return [str(rows), str(cols), "0", "1" if same else "0"] + changed + below
        used_rows, used_cols = used_size(sheet)
        names = 0
        if used_rows > 0:
            for value in sheet.getCellRangeByPosition(0, 0, used_cols - 1, 0).getDataArray()[0]:
                if not isinstance(value, str) or value == "":
                    break
                names += 1
        if names == 0:
            return ["0", "0", "0", "1", "0", "0", "E", "", "0", "0"]
        recorded = min(used_rows, rows + 1)
        last = sheet.getCellRangeByPosition(0, recorded - 1, names - 1, recorded - 1).getDataArray()[0]
        while recorded < used_rows and holds_value(last):
            end = min(used_rows, recorded + 4096)
            for line in sheet.getCellRangeByPosition(0, recorded, names - 1, end - 1).getDataArray():
                recorded += 1
                last = line
                if not holds_value(line):
                    break
        fields = block_fields(sheet.getCellRangeByPosition(0, 0, names - 1, recorded - 1), names)
        return [str(recorded), str(names), str(recorded * names)] + fields + \
            ["1", "0", "0", "E", "", "0", "0"]

    def disposing(self, source):
        pass


class EndWatch(UnoBase, XTerminateListener):
    """How our instance announced its end: "" while it has announced none, "restart" when it ends
    to restart itself (Tools > Options > "Restart Now", an extension installed: its launcher then
    starts a new instance in its place), "end" when it ends for good (the person closed Calc, or
    it was asked to end). An instance that crashes or is killed announces nothing."""

    def __init__(self, ctx):
        self.ending = ""
        try:
            self.restarts = ctx.getValueByName("/singletons/com.sun.star.task.OfficeRestartManager")
        except Exception:
            self.restarts = None

    def queryTermination(self, event):
        pass

    def notifyTermination(self, event):
        restart = False
        try:
            restart = self.restarts is not None and bool(self.restarts.isRestartRequested(True))
        except Exception:
            pass
        self.ending = "restart" if restart else "end"

    def disposing(self, source):
        pass


def file_stamp(path):
    """Modification time (ns), size and inode of a file; "" when it cannot be looked at."""
    try:
        st = os.stat(path)
    except OSError:
        return ""
    return "%d:%d:%d" % (st.st_mtime_ns, st.st_size, st.st_ino)


def holds_value(line):
    """Whether a row of a data array holds a number or an error value."""
    return any(value is None or isinstance(value, float) for value in line)


def first_difference(cells, held, expected, cols):
    """Row, column, kind and value of the first cell of a range whose data differ from
    `expected` (None: the first cell)."""
    for r, line in enumerate(held):
        for c, value in enumerate(line):
            if expected is None or r >= len(expected) or c >= len(expected[r]) \
                    or type(value) is not type(expected[r][c]) or value != expected[r][c]:
                one = cells.getCellRangeByPosition(c, r, c, r)
                return [str(r + 1), str(c + 1)] + block_fields(one, 1)
    return ["1", "1"] + block_fields(cells.getCellRangeByPosition(0, 0, 0, 0), 1)


def first_content(sheet, rows, cols):
    """The first cell (by row, then column) with a content below row `rows` in columns 1..cols."""
    if cols < 1 or rows >= 1048576:
        return ["0", "0"]
    found = sheet.getCellRangeByPosition(0, rows, cols - 1, 1048575).queryContentCells(1 | 2 | 4 | 16)
    best = None
    for a in found.getRangeAddresses():
        at = (a.StartRow + 1, a.StartColumn + 1)
        if best is None or at < best:
            best = at
    return ["0", "0"] if best is None else [str(best[0]), str(best[1])]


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
        self.end_watch = None  # EndWatch of our own instance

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
        if self.office_pid > 0:
            self.end_watch = EndWatch(self.ctx)
            self.desktop.addTerminateListener(self.end_watch)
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

    def turn(self, book):
        """How the person's turn with a workbook stands, asked while Pyxtar waits for it (also
        once the instance is gone): "live", whether the workbook is open, the number of documents
        of the instance and its announced end (EndWatch); or "gone" and the announced end, when
        the instance no longer answers (it ended or is ending, or restarted: a restarted instance
        is a new one, which shows none of the documents of the old)."""
        ending = self.end_watch.ending if self.end_watch is not None else ""
        if self.desktop is None:  # asked to end
            return ["gone", ending]
        try:
            count = self.cmd_documents()[0]
        except DisposedException:
            return ["gone", self.end_watch.ending if self.end_watch is not None else ""]
        return ["live", self.cmd_isopen(book)[0], count, ending]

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

    def cmd_restart(self):
        """Calc restarts itself, as Tools > Options does with "Restart Now": the instance ends and
        its launcher starts a new one."""
        self.ctx.getValueByName("/singletons/com.sun.star.task.OfficeRestartManager").requestRestart(None)
        return []

    def cmd_recalc(self, book):
        self.book(book).calculateAll()
        return []

    def cmd_autocalc(self, book):
        return ["1" if self.book(book).isAutomaticCalculationEnabled() else "0"]

    def cmd_setautocalc(self, book, on):
        self.writable(book).enableAutomaticCalculation(on == "1")
        return []

    def cmd_reload(self, book):
        """File > Reload in the workbook's window: Calc replaces the document by a new one read
        from the file; the new one takes the handle."""
        doc = self.book(book)
        frame = doc.getCurrentController().getFrame()
        helper = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.DispatchHelper", self.ctx)
        helper.executeDispatch(frame, ".uno:Reload", "", 0, ())
        deadline = time.time() + 60
        while True:
            controller = frame.getController()
            model = controller.getModel() if controller is not None else None
            if model is not None and model != doc and hasattr(model, "getSheets"):
                break
            if time.time() > deadline:
                raise Failure("the workbook was not reloaded")
            time.sleep(0.05)
        self.books[int(book)] = model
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
        """From now on, each save of the workbook's file records the property `prop` and, of the
        named sheets, what SaveWatch.record_sheet says, as the saved document holds it, before
        any format rounds it: sheets come as groups of name, kind ("block" or "table"), rows and
        columns."""
        doc = self.book(book)
        asked = [(sheets[i], sheets[i + 1], int(sheets[i + 2]), int(sheets[i + 3]))
                 for i in range(0, len(sheets) - 3, 4)]
        if any(kind not in ("block", "table") for _, kind, _, _ in asked):
            raise Failure("bad request watch: unknown kind of sheet")
        watch = SaveWatch(doc, prop, asked)
        events = self.ctx.getValueByName("/singletons/com.sun.star.frame.theGlobalEventBroadcaster")
        old = self.watched.pop(int(book), None)
        if old is not None:
            events.removeDocumentEventListener(old)
        events.addDocumentEventListener(watch)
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
        if command == "turn":  # the same
            return self.turn(*args)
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
    try:
        return serve(bridge, reader, reply, gone)
    except (BrokenPipeError, ConnectionResetError):
        # Pyxtar went away while we answered it.
        end_office(bridge)
        return 1


def serve(bridge, reader, reply, gone):
    """Answers Pyxtar's requests until it says "quit" (0) or goes away (1)."""
    office_pid = bridge.office_pid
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
