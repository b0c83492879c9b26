#!/usr/bin/env python3
"""Writes the front-end scenes: the boot screen, the garage, the main menu with its two
level-selection screens, the "Loading 1" screen, the vehicle-selection screen and the
"Mainmanu" menu it leads to.

    python3 tools/scenegen/frontend_scenes.py        # rewrites the six files in scenes/

Scene names and files:
    Boot              scenes/boot.json              first scene: Splash, then "Garage"
    Garage            scenes/garage.json
    MainMenu          scenes/mainmenu.json
    Loading 1         scenes/loading_1.json         leads on to "Garage"
    Mainmanu          scenes/mainmanu.json
    VehicleSelection  scenes/vehicle_selection.json leads to "Mainmanu"

Layout is on a 1280x720 canvas, positions measured from the screen's centre.

Things the components cannot do on their own are done with data:
- Showing and hiding panels (the menu's level screens, the garage's purchase messages) is an
  animation clip with an "active" track, played by a button.
- "Loading 1" is a clip whose end event calls Splash.DelayScene on a switched-off Splash
  (messages reach switched-off components; its own boot sequence never starts).
- Scene buttons without a screen component of their own (the menus' "Vehicles" and "Garage")
  use the arcade loader's scene button, LaneLoadLevel.
Clip names are process-wide, so every clip here carries its scene's name.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

import models  # noqa: E402
import ui_style as style  # noqa: E402
from settings_panel import gear_button, settings_panel  # noqa: E402
from scenelib import (MIDDLE_LEFT, MIDDLE_RIGHT, Scene, blob_shadow, bind, block, button, canvas, choice,  # noqa: E402
                      coin_amount, icon, image, label, material, no_raycast, panel, rect, title)

HORIZONTAL_FILL = 1  # Image.fillMethod

# The campaign's vehicles, in the order of its player list (the garage's index i is the
# campaign's vehicle i), in the campaign's body colours. Sizes in metres: body (width, height,
# length), cabin (width, height, length, offset along the car), wheel radius.
VEHICLES = [
    dict(name="Hatch", color="#d03030", body=(1.70, 0.55, 3.70), cabin=(1.50, 0.50, 1.90, -0.35),
         wheel=0.32, price=0, stats=(45, 70, 55, 60)),
    dict(name="Sedan", color="#3060d0", body=(1.80, 0.55, 4.50), cabin=(1.60, 0.48, 2.20, -0.10),
         wheel=0.34, price=1000, stats=(55, 60, 60, 55)),
    dict(name="Pickup", color="#30a040", body=(1.95, 0.70, 5.10), cabin=(1.80, 0.60, 1.60, 0.90),
         wheel=0.42, price=2500, stats=(60, 45, 50, 70)),
    dict(name="Coupe", color="#e0a020", body=(1.85, 0.45, 4.30), cabin=(1.50, 0.38, 1.70, -0.30),
         wheel=0.34, price=4000, stats=(80, 75, 70, 65), spoiler=True),
    dict(name="Offroader", color="#8040c0", body=(2.00, 0.85, 4.70), cabin=(1.85, 0.65, 2.60, -0.40),
         wheel=0.45, price=6000, stats=(65, 55, 65, 80)),
    dict(name="Racer", color="#f0f0f0", body=(1.95, 0.40, 4.60), cabin=(1.20, 0.30, 1.30, -0.60),
         wheel=0.36, price=9000, stats=(95, 85, 85, 80), spoiler=True),
]
# Every showroom vehicle's root sits at this height above the stand, so that the garage can put
# any of them back on the showroom spot.
BODY_CENTRE = models.VEHICLE_ORIGIN

LEVELS_MODE1 = 5
LEVELS_MODE2 = 3

LINKS = {
    "developerPageUrl": "https://gearshift.example/games",
    "privacyPolicyUrl": "https://gearshift.example/privacy",
    "gamePageUrl": "https://gearshift.example/gearshift",
    "otherGameUrl": "https://gearshift.example/games/lane-runner",
}

WHITE = style.INK
GOLD = style.GOLD
DIM = style.SCRIM
BLUE = style.BLUE
GREEN = style.GREEN
RED = style.RED
GREY = style.GREY


def darker(color, k=0.6):
    r, g, b = (int(color[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02x%02x%02x" % (int(r * k), int(g * k), int(b * k))


def step_curve(value, length):
    return [[0, value, 0, 0], [length, value, 0, 0]]


def linear_curve(v0, v1, length):
    slope = (v1 - v0) / length
    return [[0, v0, slope, slope], [length, v1, slope, slope]]


def clip(name, length, tracks=(), events=()):
    c = {"name": name, "length": length, "loop": False}
    if tracks:
        c["tracks"] = [{"path": p, "property": prop, "curve": curve} for p, prop, curve in tracks]
    if events:
        c["events"] = list(events)
    return c


def mesh_box(size):
    return {"primitive": "box", "size": list(size)}


# --- Shared pieces ---------------------------------------------------------------------------

def camera(scene, pos=(0, 1.7, -7.5), rot=(8, 0, 0), color="#202830"):
    return scene.root("Main Camera", tag="MainCamera", pos=pos, rot=rot).add(
        "Camera", fieldOfView=50, backgroundColor=color)


def lights(scene, ambient="#9aa2b4"):
    """The showroom's light: a key light from the front left, above the camera, and a bright
    ceiling (the hemisphere's sky) with a darker floor bounce."""
    scene.root("Sun", rot=(40, 35, 0)).add("Light", type=0, color="#fff4e0", intensity=0.9, shadows=True)
    scene.root("Lighting").add("SceneLighting", ambientLight=ambient, groundLight="#4a4e58")


def showroom(scene, floor_color="#3a3f47", wall_color="#2a2e35"):
    """The showroom model: floor, walls with their light strips, and the turntable."""
    room = scene.root("Showroom")
    floor = room.child("Floor", pos=(0, -0.05, 0))
    floor.add("MeshHolder", mesh=models.mesh("garage/showroom.glb", "Floor")).add("MeshRenderer")
    floor.add("BoxCollider", center=[0, -0.05, 0], size=[30, 0.1, 30])
    for part in ("Walls", "Lights"):
        room.child(part).add("MeshHolder", mesh=models.mesh("garage/showroom.glb", part)).add("MeshRenderer")
    room.child("Spotlight", pos=(0, 5, -1), rot=(70, 0, 0)).add(
        "Light", type=2, color="#ffffff", intensity=2.0, range=12, spotAngle=55)
    stand = room.child("Turntable", pos=(0, 0, 0))
    stand.add("MeshHolder", mesh=models.mesh("garage/showroom.glb", "Turntable")).add("MeshRenderer")
    return room, stand


def vehicle_model(parent, index, v, active):
    """A showroom model: the body is the root's own renderer, so a material swap tints its
    paint (the model's first part); glass, lamps and trim keep the model's own materials."""
    car = parent.child("Vehicle%d" % index, active=active, pos=(0, BODY_CENTRE, 0), rot=(0, 145, 0))
    car.add("MeshHolder", mesh=models.mesh(models.vehicle_file(index), "Body")) \
       .add("MeshRenderer", materials=[material(v["color"])])
    for wname, pos in models.wheel_positions(index):
        wheel = car.child(wname, pos=pos)
        wheel.add("MeshHolder", mesh=models.mesh(models.vehicle_file(index), wname)).add("MeshRenderer")
    blob_shadow(car, (2.6, 5.4), y=0.012 - BODY_CENTRE)
    return car


def stat_bars(parent, pos):
    """Four labelled bars; returns their fill objects in the order speed, handling, brake, grip."""
    box = parent.child("Stats")
    rect(box, pos, (340, 250))
    box.add("Image", color=style.PANEL, raycastTarget=False)
    fills = []
    for i, (name, color) in enumerate((("Speed", "#e04848"), ("Handling", "#40a0e0"),
                                       ("Brake", "#e0a040"), ("Grip", "#60c060"))):
        y = 84 - 56 * i
        label(box, name + "Label", name.upper(), pos=(-85, y), size=(140, 40), font_size=style.SMALL,
              align=MIDDLE_LEFT)
        bg = image(box, name + "Bar", pos=(70, y), size=(170, 18), color=style.BAR_BACK)
        fill = bg.child("Fill")
        rect(fill, (0, 0), (170, 18))
        fill.add("Image", color=color, fillMethod=HORIZONTAL_FILL, fillAmount=0)
        fills.append(fill)
    return fills


def stat_lists(fields):
    fields["speed"] = [float(v["stats"][0]) for v in VEHICLES]
    fields["handling"] = [float(v["stats"][1]) for v in VEHICLES]
    fields["brake"] = [float(v["stats"][2]) for v in VEHICLES]
    fields["grip"] = [float(v["stats"][3]) for v in VEHICLES]


def coin_box(parent, name, pos):
    return coin_amount(parent, name, pos)


def scene_button(parent, name, text, pos, scene_name, size=(260, 70), color=BLUE, sound=None, glyph=None):
    """A button that loads a scene through the arcade loader's scene button."""
    b = button(parent, name, text, pos=pos, size=size, color=color, glyph=glyph)
    fields = {"levelName": scene_name, "loadDelay": 0.25}
    if sound:
        fields.update(soundLoad="menu_click", soundSource=sound)
    b.add("LaneLoadLevel", **fields)
    wired = next(c for c in b.components if c["type"] == "Button")
    wired["fields"]["onClick"] = [bind(b, "LoadLevel", component="LaneLoadLevel")]
    return b


TEST_DRIVE_SCENE = "FreeDrive"


def test_drive_button(parent, pos, size=(260, 70), sound=None):
    """The way into the test drive with the game's own car."""
    return scene_button(parent, "TestDrive", "TEST DRIVE", pos, TEST_DRIVE_SCENE, size=size,
                        color=style.ORANGE, sound=sound, glyph="speed")


# --- 1. Boot ---------------------------------------------------------------------------------

def boot_scene():
    s = Scene("Boot")
    camera(s, pos=(0, 0, -10), rot=(0, 0, 0), color="#101418")
    s.root("Splash").add("Splash")
    s.root("Music").add("AudioSource", clip={"name": "boot_theme", "length": 8.0}, loop=True, playOnStart=True,
                        volume=0.5)
    ui = canvas(s)
    icon(ui, "Badge", "car", pos=(0, 150), size=96, color=GOLD)
    title(ui, "Logo", "GEARSHIFT", pos=(0, 40), size=(900, 150), font_size=140)
    label(ui, "Tagline", "START YOUR ENGINES", pos=(0, -60), size=(700, 50), font_size=style.BODY,
          color=style.INK_DIM)
    bar = image(ui, "Bar", pos=(0, -150), size=(600, 16), color=style.BAR_BACK)
    fill = bar.child("Fill")
    rect(fill, (0, 0), (600, 16))
    fill.add("Image", color=GOLD, fillMethod=HORIZONTAL_FILL, fillAmount=0)
    # Cosmetic: the bar fills over the 5.5 s before the garage loads.
    ui.add("AnimationPlayer", playAutomatically=True,
           clip=clip("BootProgress", 5.5, tracks=[("Bar/Fill", "Image.fillAmount", linear_curve(0, 1, 5.5))]))
    return s


# --- 2. Garage -------------------------------------------------------------------------------

def garage_scene():
    s = Scene("Garage")
    camera(s)
    lights(s)
    _, stand = showroom(s)
    # Dragging anywhere turns the stand with the vehicle on it.
    stand.add("DragRotate")
    spot = stand.child("Spot", pos=(0, BODY_CENTRE, 0))
    vehicles = [vehicle_model(stand, i, v, active=(i == 0)) for i, v in enumerate(VEHICLES)]

    music = s.root("Music").add("AudioSource", clip={"name": "garage_music", "length": 8.0},
                                loop=True, playOnStart=True, volume=0.6)
    click = s.root("ClickSound").add("AudioSource", clip={"name": "button_click", "length": 0.12},
                                     playOnStart=False)
    garage = s.root("Garage")

    def gbutton(parent, name, text, pos, op, arg=None, size=(200, 64), color=BLUE, **kw):
        return button(parent, name, text, pos=pos, size=size, color=color,
                      on_click=[bind(garage, op, arg, component="Garage"),
                                bind(click, "Play", component="AudioSource")], **kw)

    ui = canvas(s)
    title(ui, "Title", "GARAGE", pos=(-500, 312), size=(260, 80), font_size=style.HEADING + 16)
    coins = coin_box(ui, "Coins", (510, 316))
    fills = stat_bars(ui, (-450, 70))

    gbutton(ui, "BtnLeft", None, (-200, 40), "Left", size=(80, 120), glyph="left")
    gbutton(ui, "BtnRight", None, (200, 40), "Right", size=(80, 120), glyph="right")
    # Shown while the vehicle is not owned: a padlock over the car, and the coin before the price.
    lock = image(ui, "Lock", pos=(0, 70), size=(150, 150), color="#0a0e14b0")
    no_raycast(lock)
    icon(lock, "Icon", "lock", pos=(0, 14), size=80, color=GOLD)
    label(lock, "Text", "LOCKED", pos=(0, -48), size=(140, 36), font_size=style.SMALL)
    icon(lock, "PriceCoin", "coin", pos=(-110, -252), size=44, color=GOLD)
    price = label(ui, "Price", "Owned", pos=(0, -182), size=(180, 56), font_size=style.LARGE, color=GOLD)
    buy = gbutton(ui, "BuyButton", "BUY", (0, -270), "Buy", size=(260, 80), color=GREEN, active=False,
                  glyph="cart")
    select = gbutton(ui, "SelectButton", "DRIVE", (0, -270), "SelectVehicle", size=(260, 80), color=GREEN,
                     glyph="play")

    side = ui.child("Options")
    rect(side, (510, 10), (240, 500))
    label(side, "ModeLabel", "MODE", pos=(0, 222), size=(220, 32), font_size=style.SMALL, color=style.INK_DIM)
    m1 = gbutton(side, "Mode1", "STORY", (0, 176), "MOdess", 0, size=(220, 56), glyph="flag")
    m2 = gbutton(side, "Mode2", "CHECKPOINTS", (0, 112), "MOdess", 1, size=(220, 56), glyph="checkpoint")
    label(side, "ControlLabel", "CONTROLS", pos=(0, 62), size=(220, 32), font_size=style.SMALL, color=style.INK_DIM)
    wheel = gbutton(side, "SteeringWheel", "WHEEL", (0, 16), "Steering", size=(220, 56), glyph="wheel")
    touch = gbutton(side, "TouchButtons", "BUTTONS", (0, -48), "Touch", size=(220, 56), glyph="touch")
    gbutton(side, "Levels", "LEVELS", (0, -130), "Back", size=(220, 64), color=GREEN, glyph="level")
    gbutton(side, "Arcade", "ARCADE", (0, -206), "NewMode", size=(220, 64), color=style.PURPLE, glyph="gamepad")
    choice(m1, [m1, m2], store_key="SelectMode", values=[0, 1])
    wheel.add("MobileControlChoice", wheelButton=wheel, touchButton=touch)

    audio = ui.child("AudioSwitches")
    rect(audio, (-450, -216), (340, 130))
    audio.add("Image", color=style.PANEL, raycastTarget=False)
    icon(audio, "MusicLabel", "music", pos=(-120, 30), size=40, color=style.INK_DIM)
    on = gbutton(audio, "MusicOn", "ON", (-10, 30), "MusicOnn", size=(100, 48))
    off = gbutton(audio, "MusicOff", "OFF", (100, 30), "MusicOff", size=(100, 48))
    choice(on, [on, off], shown_by=music)
    icon(audio, "SoundLabel", "sound", pos=(-120, -32), size=40, color=style.INK_DIM)
    on = gbutton(audio, "SoundOn", "ON", (-10, -32), "SoundOnn", size=(100, 48))
    off = gbutton(audio, "SoundOff", "OFF", (100, -32), "SoundOff", size=(100, 48))
    choice(on, [on, off])

    gbutton(ui, "Quit", None, (-600, -322), "QuitGame", size=(64, 56), color=RED, glyph="quit")
    test_drive_button(ui, (510, -316), size=(220, 56))
    ui.add("MenuNavigation", firstSelected=select, defaultButton=select)

    # Purchase messages: modal panels, each closed by its own OK button (the garage never
    # hides them), through a clip on their always-shown parent.
    feedback = ui.child("Feedback")
    feedback.add("AnimationPlayer", playAutomatically=False, clips=[
        clip("GarageCloseFeedback", 0.1, tracks=[("NotEnoughCoins", "active", step_curve(0, 0.1)),
                                                 ("Purchased", "active", step_curve(0, 0.1))])])
    panels = []
    for name, text, glyph in (("NotEnoughCoins", "NOT ENOUGH COINS", "coin"),
                              ("Purchased", "VEHICLE UNLOCKED!", "lock_open")):
        p = panel(feedback, name, color=DIM, active=False)
        card = image(p, "Card", pos=(0, -20), size=(640, 300), color=style.PANEL)
        icon(card, "Icon", glyph, pos=(0, 90), size=64, color=GOLD)
        label(p, "Message", text, pos=(0, 10), size=(600, 70), font_size=style.LARGE + 4, color=GOLD)
        if name == "NotEnoughCoins":  # how many more the shown vehicle needs (ShopTag)
            label(p, "Short", "", pos=(0, -44), size=(600, 40), font_size=style.BODY, color=style.INK_DIM)
        ok = button(p, "Ok", "OK", pos=(0, -110), size=(200, 70), color=GREEN,
                    on_click=[bind(feedback, "Play", "GarageCloseFeedback", component="AnimationPlayer"),
                              bind(click, "Play", component="AudioSource")])
        p.add("MenuNavigation", defaultButton=ok, cancelButton=ok)
        panels.append(p)

    arcade_loading = panel(ui, "ArcadeLoading", color="#05080cf8", active=False)
    title(arcade_loading, "Text", "LOADING THE ARCADE ROAD...", pos=(0, -60), size=(900, 90),
          font_size=style.HEADING + 8)
    settings = settings_panel(ui, click=click)
    gear_button(ui, settings, (-590, 240), size=(64, 56), click=click)

    fields = dict(
        Panel=panels, Vehicle=vehicles, VehiclePrice=[v["price"] for v in VEHICLES],
        buyButton=buy, selectButton=select, BtnLeft=ui.find("BtnLeft"), BtnRight=ui.find("BtnRight"),
        lockimage=lock, poss=spot, bgm=music, clicksound=click, loading00=arcade_loading,
        totalCoins=coins, price=price,
        # While not owned a vehicle shows a darker coat of its own colour (it keeps it once
        # bought, until the garage is entered again).
        vehicleMaterials=[material(darker(v["color"])) for v in VEHICLES],
        Speedfill=fills[0], handlingfill=fills[1], Brakefill=fills[2], Gripfill=fills[3], Bar_speed=4.0)
    stat_lists(fields)
    garage.add("Garage", **fields)
    # The car the garage shows is the one that will be driven: owned, it also reads SELECTED.
    selected = ui.child("Selected", active=False)
    rect(selected, (190, -182), (170, 44))
    selected.add("Image", color=GOLD, raycastTarget=False)
    icon(selected, "Icon", "check", pos=(-60, 0), size=32, color="#1a2230")
    label(selected, "Text", "SELECTED", pos=(18, 0), size=(120, 36), font_size=style.SMALL, color="#1a2230")
    ui.add("ShopTag", prices=[v["price"] for v in VEHICLES], shortLabel=panels[0].find("Short"), ownedTag=selected)
    return s


# --- 3. MainMenu -----------------------------------------------------------------------------

def level_screen(ui, name, title_text, component, count, player, click):
    """A level-selection screen as a hidden panel. The first level's button is open from the
    start and stays out of the list; list element i is the button of level i + 1, which the
    screen opens once level i is finished."""
    # Opaque: the main menu's title and buttons must not show through (even a few per cent of
    # alpha shows as a ghost once blended in linear light).
    screen = panel(ui, name, color="#141c26ff", active=False)
    title(screen, "Title", title_text, pos=(0, 200), size=(700, 90), font_size=style.HEADING + 16)
    coins = [coin_box(screen, "Coins", (510, 316))]
    levels = screen.child("Levels")
    rect(levels, (0, -20), (1200, 240))
    listed = []
    spacing = 230 if count > 3 else 280
    key = "Level" if component == "LevelSelection" else "LevelM2"
    for i in range(count):
        x = (i - (count - 1) / 2) * spacing
        b = levels.child("Level%d" % (i + 1))
        rect(b, (x, 0), (200, 200))
        opened = i == 0
        b.add("Image", enabled=opened, color=BLUE)
        b.add("Button", interactable=opened,
              onClick=[bind(screen, "selectlevel", i, component=component)])
        label(b, "Number", str(i + 1), pos=(0, 10), size=(180, 120), font_size=96, font=style.TITLE_FONT)
        lock = image(b, "Lock", pos=(0, 0), size=(200, 200), color="#0a0e14d8", active=not opened)
        icon(lock, "Icon", "lock", pos=(0, 16), size=72, color=style.INK_DIM)
        label(lock, "Text", "LOCKED", pos=(0, -62), size=(180, 36), font_size=style.SMALL, color=style.INK_DIM)
        # A finished level wears a gold check in its corner.
        done = b.child("Done", active=False)
        rect(done, (70, 70), (56, 56))
        done.add("Image", color=GOLD, raycastTarget=False)
        icon(done, "Icon", "check", size=44, color="#1a2230")
        b.add("StoreFlag", key="%s%d" % (key, i), value=1, target=done)
        if i > 0:
            listed.append(b)
    back = button(screen, "Back", "BACK", pos=(-530, 316), size=(170, 60), color=GREY, glyph="arrow_left",
                  on_click=[bind(screen, "levelback", component=component)])
    screen.add("MenuNavigation", firstSelected=levels.find("Level1"), cancelButton=back)
    screen.add("ButtonClickSound", source=click)
    loading = panel(screen, "Loading", color="#05080cff", active=False)
    title(loading, "Text", "LOADING...", pos=(0, 40), size=(600, 90), font_size=style.HEADING + 16)
    coins.append(coin_box(loading, "Coins", (510, 316)))
    bar = image(loading, "Bar", pos=(0, -60), size=(600, 16), color=style.BAR_BACK)
    fill = bar.child("Fill")
    rect(fill, (0, 0), (600, 16))
    fill.add("Image", color=GOLD, fillMethod=HORIZONTAL_FILL, fillAmount=0)
    # The bar fills over the 6 s between the choice and the level's load.
    loading.add("AnimationPlayer", playAutomatically=True,
                clip=clip(player + "Loading", 6.0,
                          tracks=[("Bar/Fill", "Image.fillAmount", linear_curve(0, 1, 6.0))]))
    screen.add(component, LevelButton=listed, Loading=loading)
    return screen, coins


def open_clip(name, target, length=0.25):
    return clip(name, length, tracks=[(target, "active", step_curve(1, length)),
                                      (target, "UiRect.anchoredPosition.y", [[0, -720, 0, 0], [length, 0, 0, 0]])])


def main_menu_scene():
    s = Scene("MainMenu")
    camera(s, pos=(0, 0, -10), rot=(0, 0, 0), color="#182028")
    click = s.root("ClickSound").add("AudioSource", clip={"name": "menu_click", "length": 0.12}, playOnStart=False)
    menu = s.root("MainMenu")
    ui = canvas(s)
    ui.add("AnimationPlayer", playAutomatically=False, clips=[
        open_clip("MainMenuOpenStory", "StoryLevels"), open_clip("MainMenuOpenCheckpoints", "CheckpointLevels")])
    title(ui, "Title", "GEARSHIFT", pos=(0, 196), size=(800, 130), font_size=128)
    tagline = label(ui, "Tagline", "Pick a road and drive.", pos=(0, 118), size=(800, 44), font_size=style.BODY,
                    color=style.INK_DIM)
    tagline.add("AudioSource", playOnStart=False, volume=0.4)
    tagline.add("AutoTypeText", letterPause=0.05, sound={"name": "type_tap", "length": 0.03})
    coins = [coin_box(ui, "Coins", (510, 316))]

    def play(clip_name):
        return [bind(ui, "Play", clip_name, component="AnimationPlayer"),
                bind(click, "Play", component="AudioSource")]

    story = button(ui, "Story", "STORY LEVELS", pos=(0, 40), size=(380, 68), on_click=play("MainMenuOpenStory"),
                   glyph="flag")
    button(ui, "Checkpoints", "CHECKPOINT LEVELS", pos=(0, -40), size=(380, 68),
           on_click=play("MainMenuOpenCheckpoints"), glyph="checkpoint")
    scene_button(ui, "Vehicles", "VEHICLES", (0, -120), "VehicleSelection", size=(380, 68), color=GREEN, sound=click,
                 glyph="car")
    scene_button(ui, "Garage", "GARAGE", (0, -200), "Garage", size=(380, 68), color=GREY, sound=click,
                 glyph="garage")

    links = ui.child("Links")
    rect(links, (0, -304), (1200, 70))
    for i, (name, text, op, glyph) in enumerate((("MoreGames", "MORE GAMES", "MG", "apps"),
                                                 ("Privacy", "PRIVACY", "PP", "privacy"),
                                                 ("RateUs", "RATE US", "RU", "rate"),
                                                 ("OtherGame", "ALSO TRY", "OGL", "link"))):
        button(links, name, text, pos=(-450 + 300 * i, 0), size=(250, 56), color=GREY, glyph=glyph,
               on_click=[bind(menu, op, component="MainMenu"), bind(click, "Play", component="AudioSource")])
    ui.add("MenuNavigation", firstSelected=story)
    s.root("Music").add("AudioSource", clip={"name": "menu_music", "length": 8.0}, loop=True, playOnStart=True,
                        volume=0.5)

    _, story_coins = level_screen(ui, "StoryLevels", "STORY", "LevelSelection", LEVELS_MODE1, "MainMenuStory",
                                  click)
    _, cp_coins = level_screen(ui, "CheckpointLevels", "CHECKPOINTS", "LevelSelectionM2", LEVELS_MODE2,
                               "MainMenuCheckpoints", click)
    # Five coin labels: the menu's own, and on each level screen its header and its loading screen.
    menu.add("MainMenu", totalCoins=coins + story_coins + cp_coins, **LINKS)
    return s


# --- 5. Loading 1 ----------------------------------------------------------------------------

# The counter below steps once per 0.05 s wait, which frames round up: at 64 frames a second it
# shows 100 after 6.25 s.
LOADING_SECONDS = 6.5


def loading_scene():
    s = Scene("Loading 1")
    camera(s, pos=(0, 0, -10), rot=(0, 0, 0), color="#101418")
    ui = canvas(s)
    title(ui, "Title", "BACK TO THE GARAGE", pos=(0, 120), size=(900, 100), font_size=96)
    count = label(ui, "CountText", "0", pos=(-50, 0), size=(160, 90), font_size=80, font=style.TITLE_FONT,
                  align=MIDDLE_RIGHT)
    count.add("NumberCounter")
    label(ui, "Percent", "%", pos=(66, 0), size=(60, 90), font_size=80, font=style.TITLE_FONT, align=MIDDLE_LEFT)
    bar = image(ui, "Bar", pos=(0, -120), size=(600, 16), color="#ffffff30")
    fill = bar.child("Fill")
    rect(fill, (0, 0), (600, 16))
    fill.add("Image", color=GOLD, fillMethod=HORIZONTAL_FILL, fillAmount=0)
    # The bar shows what the percentage says, whatever the frame rate makes of its steps.
    ui.add("FillFromCount", count=count, fill=fill)
    # The clip's end event loads the garage through the switched-off Splash beside it.
    ui.add("Splash", enabled=False)
    ui.add("AnimationPlayer", playAutomatically=True, clip=clip(
        "Loading1Progress", LOADING_SECONDS, events=[{"time": LOADING_SECONDS, "function": "DelayScene"}]))
    return s


# --- 7. VehicleSelection and Mainmanu --------------------------------------------------------

def vehicle_selection_scene():
    s = Scene("VehicleSelection")
    camera(s)
    lights(s)
    _, stand = showroom(s, floor_color="#45403a", wall_color="#302b26")
    vehicles = [vehicle_model(stand, i, v, active=(i == 0)) for i, v in enumerate(VEHICLES)]
    click = s.root("ClickSound").add("AudioSource", clip={"name": "menu_click", "length": 0.12}, playOnStart=False)
    sel = s.root("VehicleSelection")

    def vbutton(parent, name, text, pos, op, size=(200, 64), color=BLUE, **kw):
        return button(parent, name, text, pos=pos, size=size, color=color,
                      on_click=[bind(sel, op, component="VehicleSelectionN"),
                                bind(click, "Play", component="AudioSource")], **kw)

    ui = canvas(s)
    title(ui, "Title", "VEHICLES", pos=(-470, 312), size=(320, 80), font_size=style.HEADING + 16)
    fills = stat_bars(ui, (-450, 70))
    vbutton(ui, "Prev", None, (-200, 40), "Left", size=(80, 120), glyph="left")
    vbutton(ui, "Next", None, (200, 40), "Right", size=(80, 120), glyph="right")
    # End-of-list hints, shown when paging runs into an end.
    first = label(ui, "FirstHint", "FIRST VEHICLE", pos=(-200, 132), size=(200, 40), font_size=20, active=False)
    last = label(ui, "LastHint", "LAST VEHICLE", pos=(200, 132), size=(200, 40), font_size=20, active=False)
    price = label(ui, "Price", "0", pos=(0, -182), size=(200, 56), font_size=style.LARGE, color=GOLD)
    buy = vbutton(ui, "BuyButton", "BUY", (0, -270), "Buy", size=(260, 80), color=GREEN, active=False, glyph="cart")
    select = vbutton(ui, "SelectButton", "CHOOSE", (0, -270), "SelectVehicle", size=(260, 80), color=GREEN,
                     glyph="check")
    back = vbutton(ui, "Back", "BACK", (-530, -310), "Back", size=(170, 60), color=GREY, glyph="arrow_left")
    ui.add("MenuNavigation", firstSelected=select, defaultButton=select, cancelButton=back)
    panels = []
    for name, text in (("NotEnoughCoins", "NOT ENOUGH COINS"), ("Purchased", "VEHICLE UNLOCKED!")):
        p = panel(ui, name, color=DIM, active=False)
        label(p, "Message", text, pos=(0, 60), size=(700, 80), font_size=48, color=GOLD)
        if name == "NotEnoughCoins":  # how many more the shown vehicle needs (ShopTag)
            label(p, "Short", "", pos=(0, 4), size=(700, 44), font_size=style.BODY, color=style.INK)
        vbutton(p, "Ok", "OK", (0, -80), "Ok", size=(200, 70))
        panels.append(p)
    fields = dict(Panel=panels, Vehicle=vehicles, VehiclePrice=[v["price"] for v in VEHICLES],
                  buyButton=buy, selectButton=select, Left_B=first, Right_B=last, price=price,
                  Speedfill=fills[0], handlingfill=fills[1], Brakefill=fills[2], Gripfill=fills[3], Bar_speed=4.0)
    stat_lists(fields)
    sel.add("VehicleSelectionN", **fields)
    # An owned vehicle reads OWNED where its screen writes a price of 0.
    owned = label(ui, "Owned", "OWNED", pos=(0, -182), size=(240, 56), font_size=style.LARGE, color="#5fd88a",
                  active=False)
    ui.add("ShopTag", selectionScreen=True, prices=[v["price"] for v in VEHICLES], price=price, ownedTag=owned,
           shortLabel=panels[0].find("Short"))
    return s


def mainmanu_scene():
    s = Scene("Mainmanu")
    camera(s, pos=(0, 1.6, -7), rot=(6, 0, 0), color="#1c1820")
    lights(s)
    _, stand = showroom(s, floor_color="#3c3640", wall_color="#28242c")
    stand.add("DragRotate")
    vehicle_model(stand, 5, VEHICLES[5], active=True).name = "Display"
    click = s.root("ClickSound").add("AudioSource", clip={"name": "menu_click", "length": 0.12}, playOnStart=False)
    ui = canvas(s)
    title(ui, "Title", "GEARSHIFT", pos=(0, 270), size=(800, 130), font_size=120)
    tagline = label(ui, "Tagline", "Drag to turn the car.", pos=(0, 200), size=(800, 50), font_size=28)
    tagline.add("AudioSource", playOnStart=False, volume=0.4)
    tagline.add("AutoTypeText", letterPause=0.05, sound={"name": "type_tap", "length": 0.03})
    scene_button(ui, "Vehicles", "VEHICLES", (-400, -280), "VehicleSelection", color=GREEN, sound=click,
                 glyph="car")
    main = scene_button(ui, "MainMenu", "MAIN MENU", (0, -280), "MainMenu", sound=click, glyph="home")
    scene_button(ui, "Garage", "GARAGE", (400, -280), "Garage", color=GREY, sound=click, glyph="garage")
    ui.add("MenuNavigation", firstSelected=main)
    test_drive_button(ui, (0, -190), sound=click)
    return s


SCENES = [
    (boot_scene, "boot.json"),
    (garage_scene, "garage.json"),
    (main_menu_scene, "mainmenu.json"),
    (loading_scene, "loading_1.json"),
    (mainmanu_scene, "mainmanu.json"),
    (vehicle_selection_scene, "vehicle_selection.json"),
]


def main():
    from scenelib import SCENES_DIR
    for make, file_name in SCENES:
        path = make().write(os.path.join(SCENES_DIR, file_name))
        print(os.path.relpath(path))


if __name__ == "__main__":
    main()
