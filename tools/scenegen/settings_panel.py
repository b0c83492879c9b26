"""The settings panel and the gear button that opens it, for every screen that offers it (the
garage and the pause panels of the campaign, the arcade and the test drive).

    holder = settings_panel(ui, click=None, portrait=False)   # the hidden panel, on top
    gear_button(parent, holder, pos, size)                     # opens it

The panel is built from the interface's own parts: sliders (Slider) for the volumes, the
tilt response and the control size, choice rows (ChoiceGroup that stores its value) for the
rest, and a settings component (SettingsPanel) that opens and closes it, hides the tilt and
vibration rows where the device has neither, says what graphics "Auto" picked and centres
the tilt. Add it last under its canvas, so it lies over the screen that opened it and takes
the keys while shown (menu navigation: arrows move, Return presses, Escape closes).

Keys and ranges are the game's (settings/GameSettings.h).
"""

import ui_style as style
from scenelib import MIDDLE_LEFT, bind, button, choice, image, label, panel, rect

ROW_H = 56
CARD = style.PANEL[:7]  # the panel's colour, opaque: nothing of the screen below shows through
LABEL_W = 200


def _row(parent, name, y, x, width, text):
    row = parent.child(name)
    rect(row, (x, y), (width, ROW_H))
    label(row, "Label", text, pos=(-width / 2 + LABEL_W / 2, 0), size=(LABEL_W, ROW_H),
          font_size=style.SMALL, color=style.INK_DIM, align=MIDDLE_LEFT)
    return row


def _choices(row, width, key, options, click, default):
    """Option buttons after the row's label; the one stored under `key` is marked."""
    room = width - LABEL_W
    w = (room - style.XS * (len(options) - 1)) / len(options)
    buttons = []
    for i, (text, value) in enumerate(options):
        x = -width / 2 + LABEL_W + w / 2 + i * (w + style.XS)
        on_click = [bind(click, "Play", component="AudioSource")] if click else []
        buttons.append(button(row, "Option%d" % value, text, pos=(x, 0), size=(w, ROW_H - 8), on_click=on_click,
                              font_size=style.SMALL))
    row.add("ChoiceGroup", options=buttons, storeKey=key, values=[v for _, v in options], writesStore=True,
            chosen=[v for _, v in options].index(default))
    return buttons


def _slider(row, width, key, lo, hi, step, default, click):
    """- [bar] + and the value; the bar takes drags, the buttons one step."""
    room = width - LABEL_W
    x0 = -width / 2 + LABEL_W
    small = ROW_H - 8
    value_w = 90
    bar_w = room - 2 * small - value_w - 3 * style.XS
    bar = image(row, "Bar", pos=(x0 + small + style.XS + bar_w / 2, 0), size=(bar_w, 20), color=style.BAR_BACK)
    fill = bar.child("Fill")
    rect(fill, (0, 0), (bar_w, 20))
    fill.add("Image", color=style.GOLD, fillMethod=1, fillAmount=1.0, raycastTarget=False)
    value = label(row, "Value", "%d%%" % default, pos=(width / 2 - value_w / 2, 0), size=(value_w, ROW_H),
                  font_size=style.SMALL, color=style.INK)
    bar.add("Slider", storeKey=key, minValue=lo, maxValue=hi, step=step, defaultValue=default, fill=fill,
            valueLabel=value, suffix="%" if key != "TiltDeadZone" else "\u00b0")
    sound = [bind(click, "Play", component="AudioSource")] if click else []
    button(row, "Less", None, pos=(x0 + small / 2, 0), size=(small, small), glyph="left",
           on_click=[bind(bar, "Decrease", component="Slider")] + sound)
    button(row, "More", None, pos=(x0 + small + bar_w + 2 * style.XS + small / 2, 0), size=(small, small),
           glyph="right", on_click=[bind(bar, "Increase", component="Slider")] + sound)
    return bar


def settings_panel(ui, click=None, portrait=False, name="Settings"):
    """The settings panel under `ui` (a canvas); returns the object whose SettingsPanel opens it."""
    holder = ui.child(name)
    holder.add("UiRect", anchorMin=[0, 0], anchorMax=[1, 1], anchoredPosition=[0, 0], sizeDelta=[0, 0])
    shown = panel(holder, "Panel", color=style.SCRIM, active=False)
    if portrait:
        card = image(shown, "Card", pos=(0, 0), size=(680, 1180), color=CARD)
        columns = [(0, 600)]
        top = 470
    else:
        card = image(shown, "Card", pos=(0, -10), size=(1220, 660), color=CARD)
        columns = [(-300, 560), (300, 560)]
        top = 205
    label(card, "Title", "SETTINGS", pos=(0, (560 if portrait else 290)), size=(600, 70), font=style.TITLE_FONT,
          font_size=style.HEADING, color=style.GOLD)
    done = button(card, "Done", "DONE", pos=(0, -540 if portrait else -282), size=(240, 64), color=style.GREEN,
                  glyph="check", on_click=[bind(holder, "Close", component="SettingsPanel")] +
                  ([bind(click, "Play", component="AudioSource")] if click else []))

    rows = []

    def add(kind, key, text, *args):
        rows.append((kind, key, text, args))

    # Left column: sound, picture, camera, vibration; right: the driving controls. Rows that
    # a device may not have (vibration, tilt) come last in their column, so hiding them
    # leaves no hole.
    add("slider", "MusicVolume", "MUSIC", 0, 100, 10, 100)
    add("slider", "EffectsVolume", "SOUND", 0, 100, 10, 100)
    add("choice", "Graphics", "GRAPHICS", [("AUTO", 0), ("LOW", 1), ("MED", 2), ("HIGH", 3)], 0)
    add("note", None, "")
    add("choice", "CameraDistance", "CAMERA", [("NEAR", 0), ("NORMAL", 1), ("FAR", 2)], 1)
    add("choice", "Vibration", "VIBRATION", [("OFF", 0), ("ON", 1)], 1)
    add("gap", None, "")
    add("choice", "LeftHanded", "PEDALS ON", [("RIGHT", 0), ("LEFT", 1)], 0)
    add("slider", "ControlSize", "BUTTON SIZE", 75, 150, 5, 100)
    add("choice", "AutoAccelerate", "AUTO GAS", [("OFF", 0), ("ON", 1)], 0)
    add("choice", "TiltSteering", "TILT STEER", [("OFF", 0), ("ON", 1)], 0)
    add("slider", "TiltSensitivity", "TILT RESPONSE", 50, 200, 10, 100)
    add("slider", "TiltDeadZone", "DEAD ZONE", 0, 15, 1, 3)
    add("centre", None, "STRAIGHT AHEAD")

    per_column = len(rows) if portrait else 7
    pitch = ROW_H + style.XS + 8 if portrait else ROW_H + 6
    tilt_rows, vibration_rows = [], []
    note = None
    first = None
    if portrait:  # one column: the rows a device may lack at its end
        rows = [r for r in rows if r[0] != "gap" and r[1] != "Vibration"] + [r for r in rows if r[1] == "Vibration"]
    for i, (kind, key, text, args) in enumerate(rows):
        if kind == "gap":
            continue
        x, width = columns[min(i // per_column, len(columns) - 1)]
        y = top - (i % per_column) * pitch
        row = _row(card, "Row%d" % i if key is None else key, y, x, width, text)
        if kind == "slider":
            _slider(row, width, key, *args, click)
        elif kind == "choice":
            buttons = _choices(row, width, key, args[0], click, args[1])
            first = first or buttons[0]
        elif kind == "note":
            note = label(row, "Note", "", pos=(LABEL_W / 2, 0), size=(width - LABEL_W, ROW_H),
                         font_size=style.SMALL, color=style.GOLD)
        elif kind == "centre":
            button(row, "Centre", "CENTRE", pos=(LABEL_W / 2, 0), size=(width - LABEL_W, ROW_H - 8),
                   glyph="wheel", on_click=[bind(holder, "CentreTilt", component="SettingsPanel")] +
                   ([bind(click, "Play", component="AudioSource")] if click else []))
        if key and key.startswith("Tilt") or kind == "centre":
            tilt_rows.append(row)
        if key == "Vibration":
            vibration_rows.append(row)
    shown.add("MenuNavigation", firstSelected=first, defaultButton=done, cancelButton=done)
    holder.add("SettingsPanel", panel=shown, tiltRows=tilt_rows, vibrationRows=vibration_rows, graphicsNote=note)
    return holder


def gear_button(parent, holder, pos, size=(64, 64), color=style.GREY, click=None, **kw):
    """The gear icon that opens the settings panel held by `holder`. The panel stays the last
    thing under its canvas, drawn over the button and everything else."""
    on_click = [bind(holder, "Open", component="SettingsPanel")]
    if click:
        on_click.append(bind(click, "Play", component="AudioSource"))
    b = button(parent, "SettingsButton", None, pos=pos, size=size, color=color, glyph="settings",
               on_click=on_click, **kw)
    owner = holder.parent
    owner.children.remove(holder)
    owner.children.append(holder)
    return b


def place_by_hand_and_size(controls, steering_pair=None):
    """The on-screen driving controls follow the player's layout: mirrored for the left hand,
    and sized (MobileControlPlacement). `steering_pair` (left, right) moves across keeping
    the left button on the left."""
    for c in controls:
        c.add("MobileControlPlacement")
    if steering_pair:
        left, right = steering_pair
        left.add("MobileControlPlacement", swapWith=right)
        right.add("MobileControlPlacement", swapWith=left)
    return controls
