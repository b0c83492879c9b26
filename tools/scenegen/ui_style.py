"""The interface's palette, type and spacing, in one place for every scene generator.

Colours are "#rrggbb" or "#rrggbbaa". Spacing is in canvas units of the 1280x720 (landscape)
or 720x1280 (portrait) reference canvas. The renderer's skin (platform/gl/ui_skin.h) rounds
panels and buttons, gives them shadows and states; this file says what they are made of.
"""

# Palette.
INK = "#ffffff"            # text on panels and buttons
INK_DIM = "#c8d0dc"        # secondary text
GOLD = "#ffd040"           # coins, titles, highlights
PANEL = "#18202ae8"        # panels over a screen
PANEL_SOFT = "#10161ec8"   # small backings behind HUD figures
SCRIM = "#05080cd8"        # modal dimmer under a dialog
BLUE = "#3a6fd8"           # ordinary buttons
GREEN = "#2fa85a"          # go on: drive, next, buy, start
RED = "#d04040"            # quit, brake
GREY = "#5c6470"           # back, links, secondary
PURPLE = "#9a48c8"         # the arcade
ORANGE = "#e08a20"         # warnings, the drift score
BAR_BACK = "#ffffff30"     # empty part of a bar
PEDAL = "#e8ecf2b0"        # on-screen driving controls

# Fonts (platform/gl/font.h): "" text, "bold", "title" display face, "icons" icon font.
TITLE_FONT = "title"
ICON_FONT = "icons"

# Type sizes.
TITLE = 88
HEADING = 56
LARGE = 40
BODY = 28
SMALL = 22

# Spacing scale.
XS, S, M, L, XL = 8, 16, 24, 40, 64
BUTTON_H = 72       # a standard button's height
SMALL_BUTTON = 64   # a square icon button
ROW = BUTTON_H + S  # pitch of a column of buttons
