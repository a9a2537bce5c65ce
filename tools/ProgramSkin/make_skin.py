#!/usr/bin/env python3
"""Writes the program's skin and string tables from the tree described below.

The skin ("Skins.xml") and the application's string tables ("StringTables.xml") name the same
controls: every control's texts live in the string table "<parent's class key>|<name>" (the
application name for a top-level control), so both files are made from one description here and
committed. Run it after changing the description; a test runs it with --check.

Usage: make_skin.py [RESOURCE_FOLDER]           write Skins.xml and StringTables.xml there
       make_skin.py --check [RESOURCE_FOLDER]   exit 1 (naming them) when a file is stale
The folder defaults to Panel/Main/Resources beside this tool.
"""

import json
import os
import sys
from xml.sax.saxutils import escape, quoteattr

APPLICATION = "QZFactoryTest"
SCREEN_W, SCREEN_H = 1280, 800
FONT_NAME, FONT_SIZE = "Sans", 18

# ---------------------------------------------------------------- looks
# Plain solid fills (the renderer draws solid colorizers only), an optional frame, an optional text.

COLOURS = {
    "background": 0xFF1E2228, "page": 0xFF262B33, "holder": 0xFF1A1D22, "group": 0xFF2E343D,
    "text": 0xFFECECEC, "dimText": 0xFF9AA0A8, "dark": 0xFF101214, "white": 0xFFFFFFFF,
    "button": 0xFF35598C, "buttonHover": 0xFF4168A0, "buttonPressed": 0xFF24406A, "buttonOn": 0xFF5A7FB8,
    "disabled": 0xFF3A3D42, "focus": 0xFFFFFFFF, "pass": 0xFF1E8C3A, "fail": 0xFFB02828,
    "untested": 0xFF5A5F66, "failed": 0xFFB02828, "passed": 0xFF1E8C3A, "testing": 0xFFC89A10,
    "inconclusive": 0xFF2C6CB0, "running": 0xFF2C6CB0, "lit": 0xFFF0F0F0, "input": 0xFF101418,
    "listRow": 0xFF1A1E24, "listRowHover": 0xFF2A3038, "listRowSelected": 0xFF35598C, "error": 0xFFFF8080,
    "marker": 0xFFE0C020, "target": 0xFF30A0E0, "ledRed": 0xFFD02020, "ledGreen": 0xFF20C040,
    "ledBlue": 0xFF2050E0, "overlay": 0xFF30A040, "node": 0xFF3A3F48, "nodeOn": 0xFF1E8C3A,
}
for _level in range(1, 11):
    # From dark green through yellow to red, as a level meter's segments run.
    _red = min(255, 40 + _level * 40)
    _green = 200 if _level < 8 else 200 - (_level - 7) * 50
    COLOURS["meter%d" % _level] = 0xFF000000 | (_red << 16) | (_green << 8) | 0x20


class Look:
    def __init__(self, fill=None, frame=None, text=None, align=0.5, frame_width=3, picture=None, header=False,
                 valign=0.5, mark=None):
        self.fill, self.frame, self.text, self.align, self.valign = fill, frame, text, align, valign
        self.frame_width, self.picture, self.header = frame_width, picture, header
        # A result mark ("untested", "failed", ...): its picture docked at the right, so that the
        # result does not depend on telling the colours apart.
        self.mark = mark

    def key(self):
        return (self.fill, self.frame, self.text, self.align, self.frame_width, self.picture, self.header, self.valign,
                self.mark)


# The result marks (tools/ResourcePictures draws them): a ring, a cross, a tick, three dots and a
# question mark, each a light sign on a dark square that reads on every fill and in grey.
MARK_SIZE, MARK_INSET = 16, 4
RESULT_MARKS = ("untested", "failed", "passed", "testing", "inconclusive")


def status_looks(text="text"):
    """untested, failed, passed, testing/inconclusive (the generic result label's four looks)."""
    return [Look("untested", text=text, align=0.0, mark="untested"), Look("failed", text=text, align=0.0, mark="failed"),
            Look("passed", text=text, align=0.0, mark="passed"), Look("testing", text="dark", align=0.0, mark="testing")]


def button_looks(fill="button", text="text"):
    # normal, hover, pressed; the same three with the focus frame; disabled; then the "on" row.
    row = []
    for on in (False, True):
        base = "buttonOn" if on else fill
        row += [Look(base, text=text), Look("buttonHover", text=text), Look("buttonPressed", text=text),
                Look(base, "focus", text), Look("buttonHover", "focus", text), Look("buttonPressed", "focus", text),
                Look("disabled", text="dimText")]
    return row


def tab_button_looks():
    # A multi-state button of nine states (untested, failed, passed, testing, inconclusive, and the
    # selected tab for the first four), each with the seven looks of a button. State 4 is both the
    # selected untested tab and an unselected inconclusive one: it keeps the untested page's ring,
    # which the tab shown first carries.
    states = ["untested", "failed", "passed", "testing", "inconclusive",
              "failed", "passed", "testing", "inconclusive"]
    marks = ["untested", "failed", "passed", "testing", "untested", "failed", "passed", "testing", "inconclusive"]
    looks = []
    for index, state in enumerate(states):
        text = "dark" if state == "testing" else "text"
        selected = index >= 4
        frame = "white" if selected else None
        for look in range(7):
            if look == 6:
                looks.append(Look("disabled", text="dimText"))
            elif look >= 3:
                looks.append(Look(state, "focus", text, frame_width=4, mark=marks[index]))
            else:
                looks.append(Look(state, frame, text, mark=marks[index]))
    return looks


LOOK_LISTS = {
    "background": [Look("background")],
    "page": [Look("page")],
    "holder": [Look("holder")],
    # A group of controls with its title in its top row.
    "group": [Look("group", text="dimText", align=0.0, header=True)],
    "toolTip": [Look("dark", "group", "text", 0.0, 1)],
    "clear": [Look()],
    "label": [Look(text="text", align=0.0)],
    # Text of many lines, from the top.
    "textBlock": [Look(text="text", align=0.0, valign=0.0)],
    "title": [Look(text="text", align=0.0)],
    "centredLabel": [Look(text="text")],
    "errorLabel": [Look(text="error", align=0.0)],
    "statusLabel": status_looks(),
    "hardwareLabel": [Look("untested", text="text", mark="untested"), Look("failed", text="text", mark="failed"),
                      Look("passed", text="text", mark="passed"), Look("testing", text="dark", mark="testing"),
                      Look("running", text="text"), Look("lit", text="dark")],
    "arrow": [Look("inconclusive", text="text"), Look("testing", text="dark")],
    "button": button_looks(),
    "passButton": button_looks("pass"),
    "failButton": button_looks("fail"),
    "tabButton": tab_button_looks(),
    # A list: its own text, the hint of what will appear in it, shows at its top while it is empty
    # (the blank rows below the last item are clear).
    "listBox": [Look("input", "group", "dimText", 0.0, 1, valign=0.0)] * 7,
    # A list's scroll bar: the channel (normal, the pressed part) and its thumb (a button's looks).
    "scrollChannel": [Look("holder"), Look("listRowHover")],
    "scrollThumb": [Look("buttonOn"), Look("buttonHover"), Look("buttonPressed"), Look("buttonOn"), Look("buttonHover"),
                    Look("buttonPressed"), Look("disabled")] * 2,
    # A list row: normal, hover, pressed, the three highlighted, disabled; the selected versions of
    # the first six; then look 13, a disabled selected row and the blank rows below the last item,
    # clear so that an empty list shows its own text.
    "listRow": [Look("listRow", text="text", align=0.0), Look("listRowHover", text="text", align=0.0),
                Look("listRowSelected", text="text", align=0.0), Look("listRowHover", text="text", align=0.0),
                Look("listRowHover", text="text", align=0.0), Look("listRowSelected", text="text", align=0.0),
                Look("listRow", text="dimText", align=0.0)] +
               [Look("listRowSelected", text="text", align=0.0)] * 6 + [Look(text="dimText", align=0.0)],
    "comboBox": [Look("input", "group", "text", 0.0, 2), Look("input", "buttonHover", "text", 0.0, 2),
                 Look("input", "focus", "text", 0.0, 2), Look("disabled", text="dimText", align=0.0)] * 2,
    "textBox": [Look("input", "group", "text", 0.0, 2)] * 3 + [Look("input", "focus", "text", 0.0, 2)] * 3 +
               [Look("disabled", text="dimText", align=0.0)],
    "progressBar": [Look("input", "group", frame_width=2)],
    # The super-capacitor's life bar: look 0 while the power supply is disconnected, 1 connected.
    "progressOverlay": [Look("testing"), Look("overlay")],
    # An LED of the control surface: off, on (white), then the colours it cycles through (red,
    # green, blue; a two-colour LED shows its first and second colour as 2 and 3).
    "ledLooks": [Look("dark", "group", "dimText", frame_width=2), Look("lit", text="dark"), Look("ledRed", text="text"),
                 Look("ledGreen", text="dark"), Look("ledBlue", text="text")],
    # A level meter: off, full, then ten levels rising from a fifth to full.
    "meterLooks": [Look("dark", "group", "dimText", frame_width=2), Look("meter10", text="dark")] +
                  [Look("meter%d" % level, text="dark" if level > 4 else "text") for level in range(1, 11)],
    # The RGB calibration's LEDs: not selected, selected for adjustment.
    "rgbSelectLooks": [Look("group", text="text"), Look("buttonOn", "focus", "text")],
    "verdictPanel": [Look("group")],
    "routingNode": [Look("node", text="text")] * 7 + [Look("nodeOn", text="text")] * 7,
    "markerLooks": [Look("untested", text="text"), Look("marker", text="dark")],
    "targetLooks": [Look("target", text="dark"), Look("passed", text="text")],
    "controlsLooks": [Look("group", text="text")] * 10,
    "shutdown": [Look(picture=("shutdown.png", SCREEN_W, SCREEN_H))],
    "displayPictures": [Look(picture=("display-test-%d.png" % i, SCREEN_W, SCREEN_H)) for i in range(1, 5)],
}

# ---------------------------------------------------------------- controls

PLACEMENT_DEFAULTS = [
    ("ClipToParent", "True"), ("Z_Order", "0"), ("TabStop", "0"), ("LayoutOrder", "0"), ("IsVisible", "True"),
    ("XPlacementAnchor", "0"), ("YPlacementAnchor", "0"), ("XIsDocked", "False"), ("YIsDocked", "False"),
    ("XPositionToControl", "Client"), ("YPositionToControl", "Client"), ("XPositionRel", "0"),
    ("YPositionRel", "0"), ("XPositionAbs", "0"), ("YPositionAbs", "0"), ("XSizeToControl", "Self"),
    ("YSizeToControl", "Self"), ("XSizeRel", "0"), ("YSizeRel", "0"), ("XSizeAbs", "0"), ("YSizeAbs", "0"),
    ("XMinSizeToControl", "Self"), ("YMinSizeToControl", "Self"), ("XMinSizeRel", "0"), ("YMinSizeRel", "0"),
    ("XMinSizeAbs", "0"), ("YMinSizeAbs", "0"), ("XMaxSizeToControl", "Self"), ("YMaxSizeToControl", "Self"),
    ("XMaxSizeRel", "0"), ("YMaxSizeRel", "0"), ("XMaxSizeAbs", "0"), ("YMaxSizeAbs", "0"), ("TextDecoration", ""),
]


class C:
    """One SubControl: class key, name, place and size in its parent's client area, its look list,
    texts (its string table), creation parameters and children."""

    def __init__(self, cls, name, x, y, w, h, looks=None, texts=None, params=None, children=None, **placement):
        self.cls, self.name, self.x, self.y, self.w, self.h = cls, name, x, y, w, h
        self.looks = looks
        self.texts = dict(texts or {})
        self.params = dict(params or {})
        self.children = list(children or [])
        self.placement = placement

    def add(self, *children):
        self.children.extend(children)
        return self


def label(name, x, y, w, text=None, h=28, looks="label", **texts):
    if text is not None:
        texts["LABEL"] = text
    return C("Framework.Label", name, x, y, w, h, looks, texts)


def button(name, x, y, w, text, h=48, looks="button"):
    return C("Framework.Button", name, x, y, w, h, looks, {"LABEL": text}, TabStop="1")


def status_label(name, x, y, w, text, h=36):
    return C("TestApp.MultiStateLabel.TestLabel", name, x, y, w, h, "statusLabel", {"LABEL": text})


SCROLL_BAR = 16
# A look's text keeps this far from its left and right edges (a marked look: from its mark).
TEXT_MARGIN = 8
# A list row's text margins, left and right together.
LIST_ROW_TEXT_MARGINS = 2 * TEXT_MARGIN


def scroll_bar(name, vertical):
    """A list's bar at its right (vertical) or bottom edge, left where it stands when the list scrolls.
    It is a channel with its thumb; the arrow buttons the bar needs take no room (the channel is
    dragged or tapped on a touch panel), but lie at the bar's two ends, which tells the bar its
    direction."""
    along, across = ("Y", "X") if vertical else ("X", "Y")
    dec = C("Framework.Button", "dec", 0, 0, 0, 0, "scrollThumb", {"LABEL": ""})
    inc = C("Framework.Button", "inc", 0, 0, 0, 0, "scrollThumb", {"LABEL": ""},
            **{along + "PositionToControl": "Parent", along + "PositionRel": "1"})
    channel = C("Framework.ScrollChannel", "channel", 0, 0, 0, 0, "scrollChannel",
                children=[C("Framework.Button", "thumb", 0, 0, SCROLL_BAR, SCROLL_BAR, "scrollThumb", {"LABEL": ""})],
                XSizeToControl="Parent", XSizeRel="1", YSizeToControl="Parent", YSizeRel="1")
    placement = {"XIsDocked": "True", "YIsDocked": "True",
                 across + "PositionToControl": "Parent", across + "PositionRel": "1", across + "PlacementAnchor": "1",
                 along + "SizeToControl": "Parent", along + "SizeRel": "1", along + "SizeAbs": str(-SCROLL_BAR)}
    return C("Framework.ScrollBar", name, 0, 0, SCROLL_BAR, SCROLL_BAR, "clear", children=[dec, inc, channel],
             **placement)


def list_box(name, x, y, w, h, hint=None, **texts):
    """A list whose rows start at its left edge; a line wider than the list, or more lines than it
    shows, bring up a bar. The hint is its own text, shown while it is empty."""
    if hint is not None:
        texts["LABEL"] = hint
    # The template row's width is what a row needs beside its text (the list measures each line as
    # its text plus that width): the row look's text margins, so that the horizontal bar shows only
    # for a line that is cut and scrolls no further than its end. Rows themselves are as wide as the
    # list or its widest line.
    return C("Framework.ListBox", name, x, y, w, h, "listBox", texts,
             children=[C("Framework.ListBoxItem", "templateItem", 0, 0, LIST_ROW_TEXT_MARGINS, 26, "listRow"),
                       scroll_bar("vBar", True), scroll_bar("hBar", False)])


def combo_box(name, x, y, w, list_height=240):
    # The open list lies below the combo box, outside it: it must not be clipped to its parent, or
    # its rows could not be touched.
    lst = list_box("listBox", 0, 44, w, list_height)
    lst.placement["ClipToParent"] = "False"
    return C("Framework.ComboBox", name, x, y, w, 44, "comboBox", children=[lst], TabStop="1")


def verdict_panel(x, y, question, topic, name="manualVerificationTest", cls="TestApp.ManualVerificationTest"):
    # Texts are found by the parent's class and the control's name: every page's question label has
    # a name of its own, or all panels would show the first page's question.
    return C(cls, name, x, y, 520, 120, "verdictPanel", children=[
        label(topic + "QuestionLabel", 16, 8, 488, question),
        button("passButton", 16, 56, 200, "PASS", looks="passButton"),
        button("failButton", 304, 56, 200, "FAIL", looks="failButton")])


RESULT_TEXTS = {"TEST_UNTESTED_LABEL": "UNTESTED", "TEST_FAILED_LABEL": "FAILED", "TEST_PASSED_LABEL": "PASSED",
                "TEST_TESTING_LABEL": "TESTING", "TEST_INCONCLUSIVE_LABEL": "INCONCLUSIVE"}

# A test page fills the page holder of its group.
STATUS_H = 48
DEVICE_H = SCREEN_H - STATUS_H
GROUP_H = DEVICE_H - 56
PAGE_W, PAGE_H = SCREEN_W, GROUP_H - 56


def tab_view(cls, name, w, h, pages, titles, holder_prefix=None, tab_width=None):
    """A tab-control test view: its "tabControl" with a row of status tab buttons and the pages."""
    prefix = holder_prefix or cls + ".TabControl"
    count = max(1, len(pages))
    tab_w = tab_width or min(240, (w - 8) // count - 4)
    buttons = C(prefix + ".ButtonHolder", "buttonHolder", 0, 0, w, 56, "holder")
    holder = C(prefix + ".PageHolder", "pageHolder", 0, 56, w, h - 56, "page")
    for index, page in enumerate(pages):
        buttons.add(C("TestApp.MultiStateButton.TestAppStatusButton", page.name, 4 + index * (tab_w + 4), 4, tab_w, 48,
                      "tabButton", {"LABEL": titles[index]}, {"NUMBER_OF_STATES": "9"}, TabStop="1"))
        holder.add(page)
    control = C(cls + ".TabControl", "tabControl", 0, 0, w, h, "clear", children=[buttons, holder])
    return C(cls, name, 0, 0, w, h, "clear", children=[control])


# ---------------------------------------------------------------- the pages

# What an empty log list says will appear in it.
LOG_HINT = "The test's log appears here"


def sequence_page(cls, name, title, rows, log_texts=None):
    """A test-sequence page: a result row per test, the start button and the log list."""
    page = C(cls, name, 0, 0, PAGE_W, PAGE_H, "page", dict(RESULT_TEXTS))
    page.add(label("titleLabel", 24, 16, 600, title, h=36, looks="title"))
    y = 68
    for row_name, text in rows:
        page.add(status_label(row_name, 24, y, 560, text))
        y += 48
    page.add(button("startTestButton", 24, y + 16, 240, "START"))
    page.add(list_box("logListBox", 620, 68, 636, PAGE_H - 92, LOG_HINT,
                      SHOW_TEST_LOG_INSTRUCTIONS_LABEL="Tap a result to see its test log"))
    return page


def io_page():
    return sequence_page("TestApp.Device.IOTestView", "ioTest", "Network and radios",
                         [("ethernetTestStatusLabel", "Ethernet: %s"), ("bluetoothTestStatusLabel", "Bluetooth: %s"),
                          ("wifiTestStatusLabel", "WiFi: %s")])


def media_page():
    return sequence_page("TestApp.Device.MediaTestView", "mediaTest", "Storage ports",
                         [("topUSBPort1TestStatusLabel", "Top USB port 1: %s"),
                          ("backUSBPort2TestStatusLabel", "Back USB port 2: %s"),
                          ("backUSBPort3TestStatusLabel", "Back USB port 3: %s"),
                          ("sataDriveTestStatusLabel", "SATA drive: %s"),
                          ("externalSDDriveTestStatusLabel", "SD card slot: %s")])


def memory_page():
    # Each row names the size it found and the result.
    return sequence_page("TestApp.System.MemoryTest", "memoryTest", "Memory",
                         [("ramMultiTestLabel", "RAM %s: %s"), ("eMMCMultiTestLabel", "eMMC %s: %s")])


def fan_page():
    return sequence_page("TestApp.System.FanTestView", "fanTest", "Fan",
                         [("fanFullSpeedTestStatusLabel", "Fan at full speed: %s"),
                          ("fanLowSpeedTestStatusLabel", "Fan at low speed: %s")])


def usbb_page():
    page = C("TestApp.Device.USBBTestView", "usbbTest", 0, 0, PAGE_W, PAGE_H, "page", dict(RESULT_TEXTS))
    return page.add(
        label("instructionsLabel", 24, 16, 1200, None, h=36,
              LABEL_TEST_STAGE_1="Connect the USB-B cable to the computer and press START.",
              LABEL_TEST_STAGE_2="Does the computer show the unit's drive?"),
        status_label("usbbTestStatusLabel", 24, 68, 560, "USB-B: %s"),
        button("startTestButton", 24, 124, 240, "START"),
        list_box("logListBox", 620, 68, 636, PAGE_H - 92, LOG_HINT),
        verdict_panel(24, 200, "Does the computer show the drive?", "usbb"))


def rtc_page():
    def combos(panel_name, names, x):
        panel = C("TestApp.System.RTCTestView.%s" % ("SetDatePanel" if panel_name == "setDatePanel" else "SetTimePanel"),
                  panel_name, x, 120, 520, 48, "clear")
        for index, combo in enumerate(names):
            panel.add(combo_box(combo, index * 172, 0, 160))
        return panel
    page = C("TestApp.System.RTCTestView", "rtcTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("titleLabel", 24, 16, 600, "Real-time clock", h=36, looks="title"),
        label("dateLabel", 24, 68, 560, "Date (month/day/year): %s"),
        label("timeLabel", 620, 68, 560, "Time: %s"),
        combos("setDatePanel", ["month", "day", "year"], 24),
        combos("setTimePanel", ["hour", "minute", "second"], 620),
        button("setDateTimeButton", 24, 200, 320, "SET DATE AND TIME"),
        verdict_panel(24, 440, "Does the clock keep the time it was set to?", "clock"))


def supercap_page():
    overlay = C("Framework.ProgressBar.ActiveOverlay", "activeOverlay", 0, 0, 600, 40, "progressOverlay")
    page = C("TestApp.System.SupercapTestView", "supercapTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("titleLabel", 24, 16, 600, "Super-capacitor", h=36, looks="title"),
        C("TestApp.MultiStateLabel.TestLabel", "testStatusLabel", 24, 68, 560, 36, "statusLabel",
          {"LABEL": "%s", "LABEL_UNTESTED": "Super-capacitor: UNTESTED", "LABEL_FAILED": "Super-capacitor: FAILED",
           "LABEL_PASSED": "Super-capacitor: PASSED", "LABEL_TESTING": "Super-capacitor: TESTING"}),
        label("instructionsLabel", 24, 120, 1200, None, h=36,
              LABEL_DISCONNECT_POWER_SUPPLY="Disconnect the power supply now.",
              LABEL_CONNECT_POWER_SUPPLY="Connect the power supply again."),
        label("externalPowerStateLabel", 24, 172, 600, None,
              LABEL_EXTERNAL_POWER_UNKNOWN="External power: unknown",
              LABEL_EXTERNAL_POWER_CONNECTED="External power: connected",
              LABEL_EXTERNAL_POWER_DISCONNECTED="External power: disconnected"),
        C("Framework.ProgressBar", "supercapLifeProgressBar", 24, 224, 600, 40, "progressBar", children=[overlay]))


VERSION_ROWS = [
    ("socVariantLabel", "Processor: %s"), ("wifiBluetoothModuleLabel", "WiFi and Bluetooth module: %s"),
    ("displayPartNumberLabel", "Display: %s"), ("touchPanelFirmwareVersionLabel", "Touch panel firmware: %s"),
    ("linuxKernelVersionLabel", "Linux kernel: %s"), ("vk20BoardHardwareRevisionLabel", "Board revision: %s"),
    ("controlSurfaceHardwareRevisionLabel", "Control surface revision: %s"),
    ("controlSurfaceFirmwareVersionLabel", "Control surface firmware: %s"),
    ("leftWheelDisplayFirmwareVersionLabel", "Left jog-wheel display firmware: %s"),
    ("rightWheelDisplayFirmwareVersionLabel", "Right jog-wheel display firmware: %s"),
    ("deviceSoftwareVersionLabel", "Unit software: %s"), ("testAppVersionLabel", "Test application: %s"),
]


def version_page():
    page = C("TestApp.System.VersionTestView", "versionTest", 0, 0, PAGE_W, PAGE_H, "page")
    page.add(label("titleLabel", 24, 16, 600, "Versions", h=36, looks="title"))
    for index, (name, text) in enumerate(VERSION_ROWS):
        page.add(label(name, 24, 60 + index * 36, 760, text))
    return page.add(verdict_panel(736, 480, "Are these the versions to ship?", "versions"))


def mac_page():
    page = C("TestApp.System.MACTestView", "macTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("instructionsLabel", 24, 16, 1200, "Scan or type the Ethernet MAC address and press Return.", h=36),
        C("Framework.TextBox", "ethernetMACInputTextBox", 24, 68, 480, 48, "textBox", TabStop="1"),
        status_label("ethernetCurrentMACLabel", 24, 140, 760, "Address in use: %s"),
        status_label("ethernetPermanentMACLabel", 24, 192, 760, "Address stored: %s"))


def mux_page():
    page = C("TestApp.Diagnostic.USBMuxControlView", "usbMuxControl", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("titleLabel", 24, 16, 600, "USB multiplexer", h=36, looks="title"),
        button("toggleUSBMuxButton", 24, 68, 320, "SWITCH USB PORT"),
        label("usbMuxStateLabel", 24, 140, 760, "USB multiplexer: %s"))


def rgb_calibration_page():
    controls = ["button13HotCue", "button14Loop", "button15Roll", "button16Slicer",
                "pad01", "pad02", "pad03", "pad04", "pad05", "pad06", "pad07", "pad08"]

    def group(name, title, y):
        # The group's title in its top row, the LEDs below it.
        panel = C("TestApp.HardwareControl.RGBLEDCalibrationGroup", name, 24, y, 1232, 86, "group", {"LABEL": title})
        for index, control in enumerate(controls):
            panel.add(C("Framework.Label", control, 8 + index * 101, 30, 96, 48, "rgbSelectLooks", {"LABEL": pretty(control)}))
        return panel

    def state(name, x, **texts):
        return label(name, x, 268, 200, None, looks="centredLabel", **texts)

    page = C("TestApp.Calibration.RGBLEDsCalibrationView", "rgbLEDCalibration", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        group("player1CalibrationGroup", "Deck 1", 16), group("player2CalibrationGroup", "Deck 2", 110),
        button("selectBrightnessButton", 24, 212, 200, "BRIGHTNESS"), button("selectRedButton", 236, 212, 200, "RED"),
        button("selectGreenButton", 448, 212, 200, "GREEN"), button("selectBlueButton", 660, 212, 200, "BLUE"),
        button("selectAdjustmentButton", 872, 212, 200, "STEP"),
        state("stateBrightnessLabel", 24, LABEL_BRIGHTNESS_25="25 %", LABEL_BRIGHTNESS_50="50 %",
              LABEL_BRIGHTNESS_75="75 %", LABEL_BRIGHTNESS_100="100 %"),
        state("stateRedLabel", 236), state("stateGreenLabel", 448), state("stateBlueLabel", 660),
        state("stateAdjustmentLabel", 872, LABEL_ADJUSTMENT_SIMPLE="Coarse steps", LABEL_ADJUSTMENT_FINE="Fine steps"),
        button("saveButton", 24, 336, 200, "SAVE"), button("clearButton", 236, 336, 200, "CLEAR"),
        label("errorLabel", 24, 408, 1200, "", looks="errorLabel"))


def routing_page():
    columns = ["Unit out 1", "Unit out 2", "Unit out 3", "Unit out 4", "Gadget out 1", "Gadget out 2"]
    rows = ["Sine generator", "Unit in 1", "Unit in 2", "Gadget in 1", "Gadget in 2"]
    inputs = C("TestApp.XQ31.AudioRoutingPanel.InputsHeader", "inputsHeader", 0, 48, 200, 5 * 64, "clear")
    for index, text in enumerate(rows):
        inputs.add(label("input%d" % (index + 1), 0, index * 64 + 10, 196, text))
    outputs = C("TestApp.XQ31.AudioRoutingPanel.OutputsHeader", "outputsHeader", 200, 0, 6 * 150, 48, "clear")
    for index, text in enumerate(columns):
        output = label("output%d" % (index + 1), index * 150, 10, 146, text, looks="centredLabel")
        output.placement["FontSize"] = "16"
        outputs.add(output)
    matrix = C("TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel", "routingPanel", 200, 48, 6 * 150, 5 * 64, "clear",
               params={"NUM_ROWS": "5", "NUM_COLS": "6"},
               children=[C("Framework.Button", "routingNodeTemplateButton", 0, 0, 140, 56, "routingNode", {"LABEL": ""})])
    panel = C("TestApp.XQ31.AudioRoutingPanel", "audioRoutingPanel", 24, 80, 1120, 5 * 64 + 56, "clear",
              children=[inputs, outputs, matrix])
    page = C("TestApp.Diagnostic.AudioRoutingTestView", "audioRoutingTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("sampleRateLabel", 24, 0, 200, "Sample rate"), combo_box("sampleRateComboBox", 24, 28, 200),
        label("sineWaveFrequencyLabel", 248, 0, 200, "Frequency"), combo_box("sineWaveFrequencyComboBox", 248, 28, 200),
        label("sineWaveLevelLabel", 472, 0, 200, "Level"), combo_box("sineWaveLevelComboBox", 472, 28, 200),
        panel, label("errorLabel", 24, PAGE_H - 40, 1200, "", looks="errorLabel"))


# ---------------------------------------------------------------- control-surface pages

def hardware(cls, name, x, y, w=110, h=56, text=None, arrow=None, **texts):
    # The control surface's names are long: a smaller face than the pages' texts.
    # Long names take two lines rather than being cut at the control's edges.
    control = C(cls, name, x, y, w, h, "hardwareLabel", dict(texts, LABEL=text or name), FontSize="14",
                TextOverflowXType="Wrap")
    if arrow:
        control.add(C(arrow, "directionArrowMultiLookLabel", 4, h - 22, w - 8, 18, "arrow", {"LABEL": ""}))
    return control


def surface_group(cls, name, title, x, y, w, h, children):
    return C(cls, name, x, y, w, h, "group", {"LABEL": title}, children=children)


def grid(cls, names, columns, w=150, h=56, gap=6, top=30, left=8, texts=None):
    placed = []
    for index, name in enumerate(names):
        col, row = index % columns, index // columns
        placed.append(hardware(cls, name, left + col * (w + gap), top + row * (h + gap), w, h, pretty(name),
                               **(texts or {})))
    return placed


def pretty(name):
    """"button12PlayPause" -> "Play Pause": the control's words without its kind and number."""
    import re
    words = re.sub(r"^(button|encoder|pot|switch|led|pad)\d*", "", name)
    if not words:
        return name
    # A word after an abbreviation starts at its capital followed by a small letter ("CDMode").
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", " ", words)


def monitor():
    return C("TestApp.MidiMonitor", "midiMonitor", PAGE_W - 340, 8, 332, PAGE_H - 16, "group",
             params={"MAX_NUM_OF_MESSAGES": "16", "AUTO_SET_LISTENING_ON_VISIBILITY_CHANGE": "1"},
             children=[label("midiStatusLabel", 8, 4, 316, "", LABEL_MIDI_CONNECTED="MIDI connected",
                             LABEL_MIDI_DISCONNECTED="MIDI not connected"),
                       list_box("listBox", 8, 40, 316, PAGE_H - 64, "Unit messages appear here")])


PLAYER_BUTTONS = ["encoder01AutoLoop", "button01LoopIn", "button02LoopOut", "button03VinylCDMode", "button04Sync",
                  "button05KeyLock", "button06Censor", "button07TrackBack", "button08TrackForward",
                  "button09BeatSkipBack", "button10BeatSkipForward", "button11Cue", "button12PlayPause",
                  "button13HotCue", "button14Loop", "button15Roll", "button16Slicer", "button17SlipMode",
                  "button18PitchDown", "button19PitchUp", "button20ParameterLeft", "button21ParameterRight",
                  "button22Shift"]
BUTTON = "TestApp.HardwareControl.Button.Button"


def switch_page():
    page = C("TestApp.UI.SwitchTestView", "switchTest", 0, 0, PAGE_W, PAGE_H, "page")
    w, h = 104, 40
    page.add(
        surface_group("TestApp.HardwareControl.TopLeftButtonGroup", "topLeftButtonGroup", "FX 1", 8, 8, 330, 124,
                      grid(BUTTON, ["button01Mic1On", "button02Mic2On", "button03Talkover", "button04FX1On",
                                    "encoder01FX1Select", "encoder02FX1Time"], 3, w, h)),
        surface_group("TestApp.HardwareControl.TopRightButtonGroup", "topRightButtonGroup", "FX 2", 346, 8, 330, 124,
                      grid(BUTTON, ["button01Cue", "button02FX2On", "button03Eject", "encoder01FX2Select",
                                    "encoder02FX2Time"], 3, w, h)),
        surface_group("TestApp.HardwareControl.MixerGlobalButtonGroup", "mixerGlobalButtonGroup", "Mixer", 8, 140,
                      668, 78, grid(BUTTON, ["encoder01Global", "button01Back", "button02Forward", "button03LoadA",
                                             "button04LoadB", "button05View", "button06CueSplit"], 7, 88, h)),
        surface_group("TestApp.HardwareControl.MixerChannelButtonGroup", "mixerChannel1ButtonGroup", "Ch 1", 684, 8,
                      120, 78, grid(BUTTON, ["button01Cue"], 1, w, h)),
        surface_group("TestApp.HardwareControl.MixerChannelButtonGroup", "mixerChannel2ButtonGroup", "Ch 2", 812, 8,
                      120, 78, grid(BUTTON, ["button01Cue"], 1, w, h)),
        surface_group("TestApp.HardwareControl.FrontPanelButtonGroup", "frontPanelButtonGroup", "Front panel", 684,
                      94, 248, 124, [hardware("TestApp.HardwareControl.Button.NoLED", "switch01Channel1Thru", 8, 30,
                                              232, 40, "Channel 1 thru"),
                                     hardware("TestApp.HardwareControl.Button.NoLED", "switch02Channel2Thru", 8, 76,
                                              232, 40, "Channel 2 thru")]),
        surface_group("TestApp.HardwareControl.PlayerButtonGroup", "player1ButtonGroup", "Deck 1", 8, 226, 460, 338,
                      grid(BUTTON, PLAYER_BUTTONS, 4, 108, h)),
        surface_group("TestApp.HardwareControl.PlayerButtonGroup", "player2ButtonGroup", "Deck 2", 476, 226, 460, 338,
                      grid(BUTTON, PLAYER_BUTTONS, 4, 108, h)),
        monitor())
    return page


def encoder_page():
    cls = "TestApp.HardwareControl.Encoder"
    page = C("TestApp.UI.EncoderView", "encoderTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        surface_group("TestApp.HardwareControl.MixerGlobalEncoderGroup", "mixerGlobalEncoderGroup", "Mixer", 8, 8,
                      300, 100, grid(cls, ["encoder01Global"], 1, 284, 56)),
        surface_group("TestApp.HardwareControl.TopLeftEncoderGroup", "topLeftEncoderGroup", "FX 1", 8, 116, 300, 100,
                      grid(cls, ["encoder01FX1Select", "encoder02FX1Time"], 2, 139, 56)),
        surface_group("TestApp.HardwareControl.TopRightEncoderGroup", "topRightEncoderGroup", "FX 2", 316, 116, 300,
                      100, grid(cls, ["encoder01FX2Select", "encoder02FX2Time"], 2, 139, 56)),
        surface_group("TestApp.HardwareControl.PlayerEncoderGroup", "player1EncoderGroup", "Deck 1", 8, 224, 300, 100,
                      grid(cls, ["encoder01AutoLoop"], 1, 284, 56)),
        surface_group("TestApp.HardwareControl.PlayerEncoderGroup", "player2EncoderGroup", "Deck 2", 316, 224, 300,
                      100, grid(cls, ["encoder01AutoLoop"], 1, 284, 56)),
        monitor())


def pot_page():
    cls = "TestApp.HardwareControl.Pot"
    channel = ["pot01Level", "pot02High", "pot03Mid", "pot04Low", "pot05Filter", "pot06Fader"]
    page = C("TestApp.UI.PotTestView", "potTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        surface_group("TestApp.HardwareControl.TopLeftPotGroup", "topLeftPotGroup", "FX 1", 8, 8, 200, 100,
                      grid(cls, ["pot06FX1WetDry"], 1, 184, 56)),
        surface_group("TestApp.HardwareControl.TopRightPotGroup", "topRightPotGroup", "FX 2", 216, 8, 200, 100,
                      grid(cls, ["pot04FX2WetDry"], 1, 184, 56)),
        surface_group("TestApp.HardwareControl.PlayerPotGroup", "player1PotGroup", "Deck 1", 8, 116, 300, 100,
                      grid(cls, ["pot01StopTime", "pot02PitchFader"], 2, 139, 56)),
        surface_group("TestApp.HardwareControl.PlayerPotGroup", "player2PotGroup", "Deck 2", 316, 116, 300, 100,
                      grid(cls, ["pot01StopTime", "pot02PitchFader"], 2, 139, 56)),
        surface_group("TestApp.HardwareControl.MixerChannelPotGroup", "mixerChannel1PotGroup", "Channel 1", 8, 224,
                      460, 162, grid(cls, channel, 3, 144, 56)),
        surface_group("TestApp.HardwareControl.MixerChannelPotGroup", "mixerChannel2PotGroup", "Channel 2", 476, 224,
                      460, 162, grid(cls, channel, 3, 144, 56)),
        hardware(cls, "pot01LeftRightFader", 8, 400, 300, 56, "Crossfader"),
        hardware(cls, "pot02XFaderContour", 316, 400, 300, 56, "Crossfader contour"),
        monitor())


def pad_page():
    cls = "TestApp.HardwareControl.Pad"
    pads = ["pad%02d" % i for i in range(1, 9)]
    page = C("TestApp.UI.PadTestView", "padTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        surface_group("TestApp.HardwareControl.PadGroup", "player1PadGroup", "Deck 1", 8, 8, 460, 200,
                      grid(cls, pads, 4, 108, 76)),
        surface_group("TestApp.HardwareControl.PadGroup", "player2PadGroup", "Deck 2", 476, 8, 460, 200,
                      grid(cls, pads, 4, 108, 76)),
        monitor())


def touch_page():
    cls = "TestApp.HardwareControl.Touch"
    page = C("TestApp.UI.TouchTestView", "touchTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        surface_group("TestApp.HardwareControl.TopLeftTouchGroup", "topLeftTouchGroup", "FX 1", 8, 8, 300, 100,
                      grid(cls, ["encoder01FX1Select", "encoder02FX1Time"], 2, 139, 56)),
        surface_group("TestApp.HardwareControl.TopRightTouchGroup", "topRightTouchGroup", "FX 2", 316, 8, 300, 100,
                      grid(cls, ["encoder01FX2Select", "encoder02FX2Time"], 2, 139, 56)),
        monitor())


def platter_page():
    arrow = "TestApp.MultiLookLabel.Arrow"
    page = C("TestApp.UI.PlatterTestView", "platterTest", 0, 0, PAGE_W, PAGE_H, "page")
    for index, x in ((1, 8), (2, 476)):
        deck = C("TestApp.Panel.TouchControlsPanel", "platter" + "AB"[index - 1], x, 8, 460, 200, "group",
                 {"LABEL": "Jog wheel %d" % index})
        platter = hardware("TestApp.HardwareControl.Platter", "pot", 8, 30, 444, 80, "Turn a full circle forwards",
                           arrow=arrow)
        platter.params["IS_CIRCULAR"] = "True"
        deck.add(platter,
                 hardware("TestApp.HardwareControl.Touch", "touch", 8, 118, 444, 56, "Touch and release the top"))
        page.add(deck)
    return page.add(monitor())


LED_GROUPS = [
    ("TestApp.HardwareControl.topLeftLEDGroup", "topLeftLEDGroup", "FX 1",
     ["button01Mic1On", "led01Mic1Peak", "button02Mic2On", "led02Mic2Peak", "button03Talkover", "button04FX1On"]),
    ("TestApp.HardwareControl.PlayerLEDGroup", "player1LEDGroup", "Deck 1", None),
    ("TestApp.HardwareControl.MixerChannelLEDGroup", "mixerChannel1LEDGroup", "Channel 1", ["led01Meter", "button01Cue"]),
    ("TestApp.HardwareControl.MixerGlobalLEDGroup", "mixerGlobalLEDGroup", "Mixer",
     ["button00PushEncoder", "button01Back", "button02Forward", "button03LoadA", "button04LoadB", "button05View",
      "led01LeftMeter", "led02RightMeter", "button06CueSplit"]),
    ("TestApp.HardwareControl.MixerChannelLEDGroup", "mixerChannel2LEDGroup", "Channel 2", ["led01Meter", "button01Cue"]),
    ("TestApp.HardwareControl.TopRightLEDGroup", "topRightLEDGroup", "FX 2",
     ["led03AUXPeak", "button01AUXCue", "button02FX2On", "led01SDStatus", "led02USB1Status", "button03Eject"]),
    ("TestApp.HardwareControl.PlayerLEDGroup", "player2LEDGroup", "Deck 2", None),
]
PLAYER_LEDS = ["button01LoopIn", "button02LoopOut", "button06Censor", "button07TrackBack", "button08TrackForward",
               "button09BeatSkipBack", "button10BeatSkipForward", "button11Cue", "button12PlayPause", "button13HotCue",
               "button14Loop", "button15Roll", "button16Slicer", "pad01", "pad02", "pad03", "pad04", "pad05", "pad06",
               "pad07", "pad08", "button03VinylCDMode", "button04Sync", "button05KeyLock", "led03PitchFaderCenter",
               "button17SlipMode", "button18PitchDown", "button19PitchUp", "button21ParameterRight",
               "button20ParameterLeft", "button22Shift"]


# Names too long for an LED's place.
LED_TEXTS = {"led03PitchFaderCenter": "Pitch centre"}


def led_page():
    page = C("TestApp.UI.LEDTest", "ledTest", 0, 0, PAGE_W, PAGE_H, "page")
    # The small groups in a row at the top, the two decks below them; names of two lines wrap.
    places = [(8, 8, 300, 3), (8, 170, 628, 6), (316, 8, 150, 1), (632, 8, 340, 3), (474, 8, 150, 1),
              (980, 8, 292, 3), (644, 170, 628, 6)]
    pitch = 40
    for (cls, name, title, leds), (x, y, w, cols) in zip(LED_GROUPS, places):
        leds = leds or PLAYER_LEDS
        cell = (w - 16) // cols - 4
        rows = (len(leds) + cols - 1) // cols
        page.add(surface_group(cls, name, title, x, y, w, 34 + rows * pitch,
                               [C("Framework.Label", led, 8 + (i % cols) * (cell + 4), 30 + (i // cols) * pitch, cell,
                                  pitch - 4, "meterLooks" if led.endswith("Meter") else "ledLooks",
                                  {"LABEL": LED_TEXTS.get(led, pretty(led))}, FontSize="13", TextOverflowXType="Wrap")
                                for i, led in enumerate(leds)]))
    page.add(label("midiStatusLabel", 316, 460, 600, "", DEVICE_CONNECTED_LABEL="Control surface connected",
                   DEVICE_DISCONNECTED_LABEL="Control surface not connected"))
    return page.add(verdict_panel(316, 500, "Did every LED light in its colour?", "led"))


# ---------------------------------------------------------------- pages of the later views

ENCODER_PARAMS = {"ENCODER_VALUE_DECREASED_MESSAGE": "BF057F", "ENCODER_VALUE_INCREASED_MESSAGE": "BF0501"}


def display_page():
    page = C("TestApp.UI.DisplayView", "displayTest", 0, 0, PAGE_W, PAGE_H, "page", params=dict(ENCODER_PARAMS))
    return page.add(
        label("titleLabel", 24, 16, 1200, "Display", h=36, looks="title"),
        label("instructionsLabel", 24, 68, 1200,
              "Turn the browse encoder to step through the test pictures; then answer below.", h=36),
        verdict_panel(24, 140, "Did every picture show evenly, without faults?", "display"))


def ctp_page():
    page = C("TestApp.UI.CTPTestView", "ctpTest", 0, 0, PAGE_W, PAGE_H, "page", params=dict(ENCODER_PARAMS))
    return page.add(
        label("titleLabel", 24, 16, 1200, "Touch screen", h=36, looks="title"),
        label("instructionsLabel", 24, 68, 1200,
              "Turn the browse encoder to start the finger tests: follow the fingers, then touch every target.", h=36))


def wheel_display_page():
    page = C("TestApp.UI.WheelDisplayTestView", "wheelDisplayTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("titleLabel", 24, 16, 1200, "Jog-wheel displays", h=36, looks="title"),
        label("waitingForDisplaysLabel", 24, 68, 1200, "Waiting for the jog-wheel displays to start...", h=36),
        verdict_panel(24, 140, "Did both displays show every picture?", "wheelDisplay"))


def serial_page():
    page = C("TestApp.System.SerialTestView", "serialTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("instructionsLabel", 24, 16, 1200, "The serial number can be entered once every other test has passed.",
              h=36, LABEL_READY_FOR_SERIAL_SCAN="Scan the serial number label now."),
        C("Framework.TextBox", "serialNumberInputTextBox", 24, 68, 480, 48, "textBox", TabStop="1"),
        button("programmSerialButton", 528, 68, 240, "PROGRAM"),
        C("TestApp.MultiStateLabel.TestLabel", "midiDeviceSerialTestStatusLabel", 24, 140, 760, 36, "statusLabel",
          {"LABEL": "Control surface serial number: %s", "LABEL_NA": "Control surface serial number: not set"}),
        C("TestApp.MultiStateLabel.TestLabel", "bootloaderSerialTestStatusLabel", 24, 192, 760, 36, "statusLabel",
          {"LABEL": "Board serial number: %s", "LABEL_NA": "Board serial number: not set"}))


def gpio_page():
    page = C("TestApp.Diagnostic.GPIOTestView", "gpioTest", 0, 0, PAGE_W, PAGE_H, "page")
    return page.add(
        label("titleLabel", 24, 16, 1200, "Audio input switches", h=36, looks="title"),
        button("togglePhantomPowerButton", 24, 68, 360, "PHANTOM POWER"),
        button("toggleXLRGroundLiftButton", 24, 132, 360, "XLR GROUND LIFT"),
        button("toggleTRSAttenuatorButton", 24, 196, 360, "TRS ATTENUATOR"))


def system_info_page():
    page = C("TestApp.Diagnostic.SystemInfoView", "systemInfo", 0, 0, PAGE_W, PAGE_H, "page")
    info = label("systemInfoLabel", 24, 76, 1232, "", h=PAGE_H - 100, looks="textBlock")
    info.placement["TextOverflowXType"] = "Wrap"
    return page.add(button("refreshButton", 24, 16, 240, "REFRESH"), info)


def version_info_page():
    page = C("TestApp.VersionInfoPanel.PEL3", "versionInfo", 0, 0, PAGE_W, PAGE_H, "page")
    for index, (name, text) in enumerate(VERSION_ROWS):
        page.add(status_label(name, 24, 16 + index * 44, 900, text))
    return page


def status_panel():
    panel = C("TestApp.SystemStatusPanel.VK20", "viewStatus", 0, DEVICE_H, SCREEN_W, STATUS_H, "holder",
              {"VALUE_FAILED_TO_READ": "n/a"})
    # Nine values in one row: a smaller face than the pages' so that each fits its place, whole at
    # its widest ("CPU1 1.6 GHz 100%", "RAM 528.000 MHz", "GPU 1000 MHz", "T1 100.0 C").
    items = [("cpu0InfoLabel", "CPU1 %s", 170), ("cpu1InfoLabel", "CPU2 %s", 170),
             ("cpu2InfoLabel", "CPU3 %s", 170), ("cpu3InfoLabel", "CPU4 %s", 170),
             ("memoryClockLabel", "RAM %s", 156), ("gpuClockLabel", "GPU %s", 126),
             ("tempThermalZone1Label", "T1 %s", 100), ("tempThermalZone2Label", "T2 %s", 100),
             ("activeTouchesLabel", "Touches %s", 100)]
    x = 4
    for name, text, width in items:
        item = label(name, x, 10, width - 4, text)
        item.placement["FontSize"] = "12"
        panel.add(item)
        x += width
    return panel


# The audio quality test: a configuration page per configuration of the engine's table, a set-up
# panel and the message box it creates. What each configuration measures comes from the table the
# engine measures from, through the description tools/ProgramSkin/audio_setup_table writes beside
# this file: the operator cables the bench from the set-up texts made of it.
AUDIO_SETUP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "audio_setup.json")


def audio_setup():
    with open(AUDIO_SETUP_FILE, encoding="utf-8") as handle:
        return json.load(handle)


def audio_setup_text(number, configuration):
    """The configuration's title (its routes as the subtest rows name them) and a line per
    connection to make, from the render device's output to the capture device's input."""
    routes = configuration["routes"]
    lines = ["Configuration %d: %s" % (number, ", ".join(route["name"] for route in routes))]
    for route in routes:
        lines.append("Connect %s's output %s to %s's input %s." % (configuration["render"], route["output"],
                                                                   configuration["capture"], route["input"]))
    return "\n".join(lines)


def audio_setup_texts(setup):
    """"LABEL_CONFIGURATION_<n>" of each configuration and, per alternative measurement device d,
    "LABEL_CONFIGURATION_<n>_DEVICE_<d + 2>"."""
    texts = {}
    for index, configuration in enumerate(setup["configurations"]):
        texts["LABEL_CONFIGURATION_%d" % (index + 1)] = audio_setup_text(index + 1, configuration)
    for device, configurations in enumerate(setup["alternativeDevices"]):
        for index, configuration in enumerate(configurations):
            texts["LABEL_CONFIGURATION_%d_DEVICE_%d" % (index + 1, device + 2)] = \
                audio_setup_text(index + 1, configuration)
    return texts


def subtest_row(name, y, header=False):
    looks = "label"
    row = C("TestApp.Device.AutomaticAudioQualitySubtestView", name, 0, y, 1232, 36, "clear")
    # The subtests' names are long: a smaller face and most of the row for them.
    small = {"FontSize": "16"}
    # The header's texts; the rows made from the template share its tables (same class and names)
    # and are filled by the view.
    texts = (("ID", "Subtest", "Minimum", "Maximum", "Measured") if header else (None,) * 5)
    row.add(
        label("idLabel", 0, 4, 56, texts[0], looks=looks), label("nameLabel", 60, 4, 640, texts[1], looks=looks),
        label("minValueToPassLabel", 704, 4, 150, texts[2], looks=looks),
        label("maxValueToPassLabel", 858, 4, 150, texts[3], looks=looks),
        C("TestApp.TestResultLabel", "measuredValueLabel", 1016, 2, 212, 32,
          "centredLabel" if header else "statusLabel", {"LABEL": texts[4]} if header else {}))
    for child in row.children[:4]:
        child.placement.update(small)
    return row


def audio_quality_page():
    setup_description = audio_setup()
    pages, titles = [], []
    for index in range(len(setup_description["configurations"])):
        panel = C("TestApp.Device.AutomaticAudioQualitySubTestPanel", "subtestPanel", 12, 8, 1232, PAGE_H - 140,
                  "clear", children=[subtest_row("header", 0, True), subtest_row("subtestTemplate", 40)])
        pages.append(C("TestApp.Device.AutomaticAudioQualityTestConfigurationView", "configuration%d" % (index + 1),
                       0, 0, PAGE_W, PAGE_H - 56 - 64, "page", children=[panel]))
        titles.append(str(index + 1))
    view = tab_view("TestApp.Device.AutomaticAudioQualityTestView", "audioQualityTest", PAGE_W, PAGE_H - 64, pages,
                    titles, holder_prefix="TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl",
                    tab_width=120)
    view.h = PAGE_H
    view.looks = "page"
    view.children[0].cls = "TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl"
    # Over the whole page holder, below the configuration tabs, which stay in reach while the
    # set-up is shown: the rows of the page behind it stay wholly covered.
    setup = C("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView", "hardwareSetup", 0, 56, PAGE_W,
              PAGE_H - 56 - 64, "verdictPanel", IsVisible="False", children=[
                  label("infoLabel", 24, 16, PAGE_W - 48, "", h=160, looks="textBlock",
                        **audio_setup_texts(setup_description)),
                  label("messageLabel", 24, 192, PAGE_W - 48, "", h=120, looks="textBlock"),
                  C("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView.ControlsLabel", "controlsLabel",
                    24, 328, PAGE_W - 48, 8, "controlsLooks", {"LABEL": ""})])
    setup.children[0].placement["TextOverflowXType"] = "Wrap"
    setup.children[1].placement["TextOverflowXType"] = "Wrap"
    view.add(setup,
             C("Framework.Button", "hardwareSetupButton", 24, PAGE_H - 56, 320, 48, "button",
               {"LABEL": "SHOW SET-UP", "LABEL_SHOW_HW_SETUP": "SHOW SET-UP", "LABEL_HIDE_HW_SETUP": "HIDE SET-UP"},
               TabStop="1"),
             button("startTestButton", 360, PAGE_H - 56, 240, "START"),
             label("configurationNotSetLabel", 620, PAGE_H - 46, 636, "Choose the external measuring device first.",
                   looks="errorLabel"))
    view.children[-1].placement["IsVisible"] = "False"
    return view


def audio_message_box():
    return C("TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView", "audioQualityTestMessageBox", 240, 200,
             800, 400, "verdictPanel", children=[
                 label("captionLabel", 24, 16, 752, "", h=40, looks="title"),
                 label("messageLabel", 24, 72, 752, "", h=220),
                 button("closeButton", 288, 320, 224, "CLOSE")])


# The touch-screen sub-tests, over the whole screen while they run.
def follow_finger():
    view = C("TestApp.FollowFingerTest", "followFingerTest", 0, 0, SCREEN_W, SCREEN_H, "background", IsVisible="False")
    view.add(label("instructionsLabel", 24, 16, 1232, "", h=40,
                   LABEL_PRESS_FINGERS="Put five fingers on the screen.",
                   LABEL_RELEASE_FINGERS="Now lift all fingers.",
                   LABEL_ASK_IF_PASSED="Did a marker follow every finger?"))
    for index in range(5):
        view.add(C("TestApp.Multitouch.FollowFinger", "marker%d" % (index + 1), 0, 0, 64, 64, "markerLooks",
                   {"LABEL": str(index + 1)}, IsVisible="False", XPlacementAnchor="0.5", YPlacementAnchor="0.5"))
    panel = verdict_panel(380, 600, "Did a marker follow every finger?", "followFinger")
    panel.placement["IsVisible"] = "False"
    return view.add(panel)


def match_finger():
    view = C("TestApp.MatchFingerTest", "matchFingerTest", 0, 0, SCREEN_W, SCREEN_H, "background", IsVisible="False")
    view.add(label("instructionsLabel", 340, 300, 600, "Touch every target once.", h=40, looks="centredLabel"))
    size = 96
    xs = [0, (SCREEN_W - size) // 2, SCREEN_W - size]
    ys = [0, (SCREEN_H - size) // 2, SCREEN_H - size]
    number = 0
    for y in ys:
        for x in xs:
            number += 1
            view.add(C("TestApp.UI.MultiTouchFinger1", "target%d" % number, x, y, size, size, "targetLooks",
                       {"LABEL": str(number)}))
    return view


# ---------------------------------------------------------------- groups and the main control

def ui_group():
    pages = [switch_page(), encoder_page(), pot_page(), pad_page(), touch_page(), led_page(), display_page(),
             ctp_page(), wheel_display_page(), platter_page()]
    titles = ["Buttons", "Encoders", "Faders", "Pads", "Touch", "LEDs", "Display", "Screen", "Jog LCDs", "Platters"]
    return tab_view("TestApp.UITestPage", "ui", SCREEN_W, GROUP_H, pages, titles, tab_width=122)


def device_group():
    return tab_view("TestApp.DeviceTestPage", "device", SCREEN_W, GROUP_H,
                    [io_page(), usbb_page(), media_page(), audio_quality_page()],
                    ["Network", "USB-B", "Storage", "Audio quality"])


def system_group():
    return tab_view("TestApp.SystemTestPage", "system", SCREEN_W, GROUP_H,
                    [memory_page(), rtc_page(), supercap_page(), fan_page(), version_page(), mac_page(), serial_page()],
                    ["Memory", "Clock", "Super-cap", "Fan", "Versions", "MAC address", "Serial number"], tab_width=176)


def diagnostic_group():
    view = tab_view("TestApp.DiagnosticPage", "diagnostic", SCREEN_W, GROUP_H,
                    [system_info_page(), routing_page(), gpio_page(), mux_page(), rgb_calibration_page(),
                     version_info_page()],
                    ["System", "Audio routing", "Input switches", "USB mux", "RGB LEDs", "Versions"], tab_width=200)
    return view


def main_control():
    device = C("TestApp.DeviceView", "viewDevice", 0, 0, SCREEN_W, DEVICE_H, "clear")
    tabs = tab_view("TestApp.DeviceView", "unused", SCREEN_W, DEVICE_H,
                    [ui_group(), device_group(), system_group(), diagnostic_group()],
                    ["UI", "Device", "System", "Diagnostics"], holder_prefix="TestApp.TabControl", tab_width=220)
    tab_control = tabs.children[0]
    tab_control.cls = "Framework.TabControl"
    # The diagnostic pages' tab stays hidden until the device view shows it.
    for tab in tab_control.children[0].children:
        if tab.name == "diagnostic":
            tab.placement["IsVisible"] = "False"
    device.add(tab_control, button("resetButton", SCREEN_W - 228, 4, 220, "RESET"))
    shutdown = C("TestApp.ShutdownPanel", "shutdownPanel", 0, 0, SCREEN_W, SCREEN_H, "shutdown", IsVisible="False")
    overlay = C("TestApp.DisplayTest", "displayTest", 0, 0, SCREEN_W, SCREEN_H, "displayPictures", {"LABEL": ""},
                IsVisible="False")
    main = C("TestApp.MainControl", "mainControl", 0, 0, SCREEN_W, SCREEN_H, "background",
             {"HARDWARE_CONFIG_ERROR_TITLE": "Hardware set-up error",
              "HARDWARE_CONFIG_ERROR_MESSAGE": "The unit under test does not match this test station. "
                                               "Check the cabling and the unit, then start the test application again."},
             XSizeToControl="Parent", YSizeToControl="Parent", XSizeRel="1", YSizeRel="1",
             XPositionToControl="Parent", YPositionToControl="Parent")
    main.add(device, status_panel(), shutdown, follow_finger(), match_finger(), overlay)
    return main


def tool_tip():
    # The frame makes a control's tool tip from this entry when it shows one.
    return C("Framework.ToolTip", "toolTip", 0, 0, 400, 40, "toolTip")


def top_levels():
    return [main_control(), audio_message_box(), tool_tip()]


# ---------------------------------------------------------------- writing

def hex_colour(value):
    return "0x%08X" % value


def resources_xml():
    colorizers, parts, looks, lists = [], [], [], []
    made = {}

    def part(colour):
        name = "fill." + colour
        if name not in made:
            made[name] = True
            colorizers.append('    <Colorizer Name="%s" ColorType="Solid" Color="%s"/>' % (colour, hex_colour(COLOURS[colour])))
            parts.append('    <Part Name="%s" Width="4" Height="4" ResizeType="Stretch" ColorizerName="%s"/>' % (name, colour))
        return name

    def picture(file_name, w, h):
        name = "picture." + file_name
        if name not in made:
            made[name] = True
            parts.append('    <Part Name="%s" Width="%d" Height="%d" ResizeType="Stretch" ImageFile="%s" '
                         'ImageLocX="0" ImageLocY="0"/>' % (name, w, h, file_name))
        return name

    look_names = {}

    def look(spec):
        key = spec.key()
        if key in look_names:
            return look_names[key]
        name = "look%d" % (len(look_names) + 1)
        look_names[key] = name
        body = ""
        non_client = []
        if spec.picture:
            file_name, w, h = spec.picture
            body += ('<ClientPart Name="%s" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>'
                     % picture(file_name, w, h))
        elif spec.frame:
            inset = spec.frame_width
            body += ('<ClientPart Name="%s" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>'
                     % part(spec.frame))
            if spec.fill:
                non_client.append('<NonClientPart Name="%s" OffsetLeft="%d" OffsetTop="%d" OffsetRight="-%d" '
                                  'OffsetBottom="-%d"/>' % (part(spec.fill), inset, inset, inset, inset))
        elif spec.fill:
            body += ('<ClientPart Name="%s" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>'
                     % part(spec.fill))
        text_right = TEXT_MARGIN
        if spec.mark:
            # Docked at the right edge only: the look centres it vertically; the text keeps clear of it.
            non_client.append('<NonClientPart Name="%s" OffsetRight="-%d" Width="%d" Height="%d"/>'
                              % (picture("mark-%s.png" % spec.mark, MARK_SIZE, MARK_SIZE), MARK_INSET, MARK_SIZE,
                                 MARK_SIZE))
            text_right = MARK_INSET + MARK_SIZE + 2
        # A centred text of a marked look (the control surface's narrow labels, the tabs) may come
        # closer to the left edge, for the room the mark takes at the right.
        text_left = 4 if spec.mark and spec.align != 0.0 else TEXT_MARGIN
        if non_client:
            body += "<NonClientParts>%s</NonClientParts>" % "".join(non_client)
        if spec.text:
            bottom = ('TextBottomRel="0" TextBottomAbs="28"' if spec.header else 'TextBottomRel="1" TextBottomAbs="0"')
            body += ('<TextProperties TextLeftRel="0" TextLeftAbs="%d" TextRightRel="1" TextRightAbs="-%d" '
                     'TextHAlign="%g" TextTopRel="0" TextTopAbs="0" %s '
                     'TextVAlign="%g" TextForegroundPart="%s"/>' % (text_left, text_right, spec.align, bottom,
                                                                     spec.valign, part(spec.text)))
        looks.append('    <Look Name="%s">%s</Look>' % (name, body))
        return name

    for list_name in sorted(LOOK_LISTS):
        entries = "".join('<Look Name="%s" Index="%d"/>' % (look(spec), index)
                          for index, spec in enumerate(LOOK_LISTS[list_name]))
        lists.append('    <LookList Name="%s" NumLooks="%d">%s</LookList>' % (list_name, len(LOOK_LISTS[list_name]), entries))
    return ("  <Colorizers>\n%s\n  </Colorizers>\n  <Parts>\n%s\n  </Parts>\n  <Looks>\n%s\n  </Looks>\n"
            "  <LookLists>\n%s\n  </LookLists>\n" % ("\n".join(colorizers), "\n".join(parts), "\n".join(looks),
                                                      "\n".join(lists)))


def control_xml(control, depth, out):
    attributes = dict(PLACEMENT_DEFAULTS)
    attributes.update({"XPositionAbs": str(control.x), "YPositionAbs": str(control.y),
                       "XSizeAbs": str(control.w), "YSizeAbs": str(control.h)})
    attributes.update(control.placement)
    pad = "  " * depth
    text = " ".join("%s=%s" % (key, quoteattr(value)) for key, value in attributes.items())
    out.append('%s<SubControl Class=%s Name=%s %s>' % (pad, quoteattr(control.cls), quoteattr(control.name), text))
    if control.looks:
        if control.looks not in LOOK_LISTS:
            raise SystemExit("unknown look list %s on %s" % (control.looks, control.name))
        out.append('%s  <Skin Name="Default" LookList="%s"/>' % (pad, control.looks))
    if control.params:
        out.append('%s  <CreateParamList>%s</CreateParamList>' % (pad, "".join(
            '<CreateParam ID=%s>%s</CreateParam>' % (quoteattr(k), escape(v)) for k, v in sorted(control.params.items()))))
    for child in control.children:
        control_xml(child, depth + 1, out)
    out.append('%s</SubControl>' % pad)


def skin_xml():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by tools/ProgramSkin/make_skin.py: do not edit. The program's screens for the",
           "     unit's 1280 x 800 touch panel. -->",
           "<Resources>",
           '  <Application Name="%s"/>' % APPLICATION,
           resources_xml().rstrip("\n"),
           "  <Skins>",
           '    <Skin Name="Default" FontName="%s" FontSize="%d" FontStyle="0">' % (FONT_NAME, FONT_SIZE)]
    for top in top_levels():
        control_xml(top, 3, out)
    out += ["    </Skin>", "  </Skins>", "</Resources>", ""]
    return "\n".join(out)


# The texts the frame itself shows, in its table "Framework".
FRAMEWORK_TEXTS = {
    "STARTUP_ERROR": "The test application could not start. Check the unit's connections and start it again.",
    "STARTUP_ERROR_CAPTION": "Start-up error",
}
# The application's own table: the instruction line of every log list without a text of its own.
APPLICATION_TEXTS = {
    "SHOW_TEST_LOG_INSTRUCTIONS_LABEL": "Tap a result to see its test log",
}


def string_tables_xml():
    tables = {"Framework": dict(FRAMEWORK_TEXTS), "|" + APPLICATION: dict(APPLICATION_TEXTS)}

    def walk(control, owner):
        # A control reads its creation parameters from its string table too.
        merged = dict(control.params)
        merged.update(control.texts)
        if merged:
            table = tables.setdefault(owner + "|" + control.name, {})
            for key, value in merged.items():
                # Controls of one class and name share a table: their texts must agree.
                if table.setdefault(key, value) != value:
                    raise SystemExit("make_skin.py: the table %s|%s gets two texts for %s: %r and %r"
                                     % (owner, control.name, key, table[key], value))
        for child in control.children:
            walk(child, control.cls)

    for top in top_levels():
        walk(top, APPLICATION)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by tools/ProgramSkin/make_skin.py: do not edit. Each control's texts are in the",
           "     table of its parent's class key and its name. -->",
           "<StringTables>"]
    for table_id in sorted(tables):
        out.append('  <StringTable ID=%s>' % quoteattr(table_id))
        for key in sorted(tables[table_id]):
            out.append('    <String ID=%s><Locale LCID="9">%s</Locale></String>'
                       % (quoteattr(key), escape(tables[table_id][key])))
        out.append("  </StringTable>")
    out += ["</StringTables>", ""]
    return "\n".join(out)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    folder = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                               "Panel", "Main", "Resources")
    outputs = {"Skins.xml": skin_xml(), "StringTables.xml": string_tables_xml()}
    stale = []
    for name, text in outputs.items():
        path = os.path.join(folder, name)
        current = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if current == text:
            continue
        if check:
            stale.append(path)
        else:
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
    if stale:
        print("program resources out of date (run tools/ProgramSkin/make_skin.py):\n  %s" % "\n  ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
