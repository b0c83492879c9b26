"""Writes the endless-road arcade mode's two scenes, played in portrait (canvas 720x1280):

  CS_StartMenu  (scenes/cs_startmenu.json)  intro fly-in that a tap skips, the start prompt,
                the car shop, times of day that change at every start, the music that plays
                on across the mode's scenes, the sound toggle, and the way back to the garage
                (landscape again).
  CS_Road       (scenes/cs_road.json)       the run: three cars in shop order, road templates
                with kerbs that end the run when the car leaves the road, pick-ups, roadside
                details, the in-run, pause, game-over and victory interfaces.

The road is square pieces of ROAD units. Every piece has kerbs (trigger volumes that call the
car's Die) on the sides the car must not cross: both sides of a straight, the far and outer
side of a corner. The corner template is laid out for the corner from heading 0 to heading 90
(enter from -z, leave towards +x); the controller turns it by 180 for the corner back to 0,
which puts its kerbs on the far and outer side of that corner too.

Run: python3 tools/scenegen/arcade_scenes.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

import models  # noqa: E402
import ui_style as style  # noqa: E402
from settings_panel import gear_button, settings_panel  # noqa: E402
from scenelib import (MIDDLE_LEFT, Scene, bind, blob_shadow, button, edge_anchored, icon, image, label,  # noqa: E402
                      material, no_raycast, rect, title)

START_MENU = "CS_StartMenu"
ROAD_SCENE = "CS_Road"
LANDSCAPE_SCENE = "Garage"
PORTRAIT = (720, 1280)
PORTRAIT_ORIENTATION = 0  # the screen orientation's value for portrait

ROAD = 3             # length and width of one road piece (the controller's defaultRoadSize)
KERB = 0.2           # kerb thickness
CAR_SPEED_START = 1  # creeping speed of the first 3 s (the car then drives at 4)
START_PIECES = 6     # straight pieces laid in the scene before the generated road
CAR_START_Z = 0.0

# The cars, in shop order: (name, body colour, body size, price, store key). The first is
# owned from the start.
CARS = [
    ("VAN", "#2f6fd6", (0.8, 0.6, 1.3), 0, "Car0Unlock"),
    ("COUPE", "#d63a2f", (0.8, 0.4, 1.4), 1000, "Car1Unlock"),
    ("PICKUP", "#e0b020", (0.85, 0.5, 1.4), 3000, "Car2Unlock"),
]

# Sounds are made from their names by the sound module; lengths in seconds.
def clip(name, length):
    return {"name": name, "length": length}


MUSIC = clip("arcade_music_theme", 8)
CLICK = clip("arcade_click", 0.15)
WHOOSH = clip("arcade_whoosh", 0.4)
CASH_GREEN = "#6ee08e"  # the arcade's money, apart from the campaign's gold coins
COIN = clip("arcade_coin", 0.3)
CASH = clip("arcade_cash_coin", 0.5)
TURN = clip("arcade_turn_swipe", 0.25)
LEVEL_UP = clip("arcade_levelup", 0.8)
GAME_OVER = clip("arcade_gameover", 1.2)
VICTORY = clip("arcade_victory", 1.5)
CRASH = clip("arcade_crash", 0.8)


# --- Small building blocks ---------------------------------------------------------------------

def stretch(obj, margin_top=0, margin_bottom=0):
    """A rect that fills its parent, less the given margins (canvas units)."""
    return obj.add("UiRect", anchorMin=[0, 0], anchorMax=[1, 1],
                   anchoredPosition=[0, (margin_bottom - margin_top) / 2],
                   sizeDelta=[0, -(margin_top + margin_bottom)])


def ui_root(scene, name, sort_order=0, active=True):
    return scene.root(name, active=active).add(
        "Canvas", referenceResolution=list(PORTRAIT), matchWidthOrHeight=1, sortOrder=sort_order)


def text(parent, name, value, pos, size, font_size=40, color="#ffffff", **kw):
    return label(parent, name, value, pos=pos, size=size, font_size=font_size, color=color, **kw)


def clicky(parent, name, caption, pos, size, calls=(), color=style.BLUE, font_size=40, glyph=None):
    """A button with a caption and an optional icon; `calls` is its onClick list (see on_click)."""
    return button(parent, name, caption, pos=pos, size=size, on_click=calls, color=color, glyph=glyph,
                  font_size=font_size)


def sound_toggle(parent, pos, tag):
    """The round sound switch: its image dims while the sound is off."""
    toggle = parent.child("SoundToggle")
    rect(toggle, pos, (110, 110))
    toggle.add("Image", color="#ffffff", sprite="circle")
    toggle.add("Button", onClick=[bind(toggle, "ToggleSound", component="LaneToggleSound")])
    toggle.add("LaneToggleSound", soundObjectTag=tag, soundStoreKey="SoundVolume")
    icon(toggle, "Icon", "sound", size=72, color="#202838")
    return toggle


def fields_of(obj, type_name):
    return next(c for c in obj.components if c["type"] == type_name)["fields"]


def car_picture(parent, name, pos, color):
    """A side view of a little car: body, cabin with a window, two wheels (no raycasts)."""
    car = parent.child(name)
    rect(car, pos, (170, 110))
    no_raycast(image(car, "Body", pos=(0, -6), size=(160, 46), color=color))
    no_raycast(image(car, "Cabin", pos=(-6, 28), size=(96, 40), color=color))
    no_raycast(image(car, "Window", pos=(-6, 30), size=(78, 26), color="#a8d0f0"))
    for wname, x in (("WheelBack", -48), ("WheelFront", 48)):
        w = no_raycast(image(car, wname, pos=(x, -32), size=(40, 40), color="#202020"))
        w.components[-1]["fields"]["sprite"] = "circle"
        no_raycast(image(w, "Hub", size=(16, 16), color="#c0c0c8")).components[-1]["fields"]["sprite"] = "circle"
    return car


def on_click(button_obj, calls):
    """Replaces a button's onClick list (for calls on components added after the button)."""
    comp = next(c for c in button_obj.components if c["type"] == "Button")
    comp.setdefault("fields", {})["onClick"] = list(calls)
    return button_obj


def anim_clip(name, length, tracks, loop=False):
    """An inline clip; clip names are shared by every scene, so ours start with "Arcade"."""
    return {"name": name, "length": length, "loop": loop,
            "tracks": [{"path": p, "property": prop, "curve": curve} for p, prop, curve in tracks]}


def mesh_obj(parent, name, mesh, color, pos=(0, 0, 0), rot=None, texture=None, tex_scale=None,
             **kw):
    o = parent.child(name, pos=pos, rot=rot, **kw)
    m = material(color)
    if texture:
        m["texture"] = texture
    if tex_scale:
        m["scale"] = list(tex_scale)
    o.add("MeshHolder", mesh=mesh).add("MeshRenderer", materials=[m])
    return o


def box(size):
    return {"primitive": "box", "size": list(size)}


def kill_block(obj):
    """Touching this volume ends the run: the car's Die, by message to the object tagged Player."""
    return obj.add("LaneBlock", touchTargetTag="Player",
                   touchFunctions=[{"functionName": "Die", "targetTag": "Player", "functionParameter": 0}])


def kerb(parent, name, pos, size):
    o = mesh_obj(parent, name, box(size), "#e8e8e8", pos=pos, texture="stripes")
    o.add("BoxCollider", isTrigger=True, size=list(size))
    kill_block(o)
    return o


def road_piece(parent, name, corner=False, pos=None):
    """A road piece with its kerbs; `parent` is a scene, or an Obj for pieces laid in the scene."""
    o = parent.child(name, pos=pos) if not isinstance(parent, Scene) else parent.template(name)
    o.add("MeshHolder", mesh=box((ROAD, 0.1, ROAD)))
    o.add("MeshRenderer", materials=[material("#5a5a60", texture="asphalt" if corner else "road")])
    o.add("LaneRemoveAfterDistance", distance=15)
    half = ROAD / 2 + KERB / 2
    long = ROAD + 2 * KERB
    if corner:
        kerb(o, "KerbFar", (0, 0.25, half), (long, 0.4, KERB))
        kerb(o, "KerbOuter", (-half, 0.25, 0), (KERB, 0.4, long))
    else:
        kerb(o, "KerbLeft", (-half, 0.25, 0), (KERB, 0.4, long))
        kerb(o, "KerbRight", (half, 0.25, 0), (KERB, 0.4, long))
    return o


def pickup(parent, name, points, sound, color, mesh, mesh_rot, spin_clip, pos=None, glint=False):
    """A pick-up worth `points`, gone at its first touch with a sparkle. A glinting one (the
    coins) sends a tiny spark or two up off its rim now and then, never over its face."""
    o = parent.child(name, pos=pos) if not isinstance(parent, Scene) else parent.template(name)
    o.add("BoxCollider", isTrigger=True, size=[0.9, 0.8, 0.9], center=[0, 0.45, 0])
    o.add("LaneBlock", touchTargetTag="Player", removeAfterTouches=1, soundHit=sound,
          soundSourceTag="GameController", deathEffect="Templates/Sparkle",
          touchFunctions=[{"functionName": "ChangeScore", "targetTag": "GameController",
                           "functionParameter": points}])
    o.add("AnimationPlayer", clip=spin_clip)
    o.add("LaneRemoveAfterDistance", distance=15)
    mesh_obj(o, "Shape", mesh, color, pos=(0, 0.5, 0), rot=mesh_rot)
    if glint:
        o.child("Glint", pos=(0, 0.86, 0)).add(
            "ParticleEmitter", playOnStart=True, loop=True, rate=4, lifetime=0.5, startSpeed=0.5,
            startSize=0.2, startColor="#fffef0ff", maxParticles=3)
    return o


# The shop's cars are the garage's models at toy scale: (model index, scale).
CAR_MODELS = {"VAN": (4, 0.3), "COUPE": (3, 0.3), "PICKUP": (2, 0.27)}


def car_model(o, color, size, wheel_names=("FrontL", "FrontR", "RearL", "RearR"), kind="VAN"):
    """Body (under a "Chassis" that the victory hop lifts) and four wheels under `o`, from a
    vehicle model; returns the wheel objects."""
    index, k = CAR_MODELS[kind]
    path = models.vehicle_file(index)
    lift = round(models.VEHICLE_ORIGIN * k, 3)
    chassis = o.child("Chassis")
    body = chassis.child("Body", pos=(0, lift, 0), scale=(k, k, k))
    body.add("MeshHolder", mesh=models.mesh(path, "Body")).add("MeshRenderer", materials=[material(color)])
    wheels = []
    for name, (node, (x, y, z)) in zip(wheel_names, models.wheel_positions(index)):
        w = o.child(name, pos=(round(x * k, 3), round(lift + y * k, 3), round(z * k, 3)), scale=(k, k, k))
        w.add("MeshHolder", mesh=models.mesh(path, node)).add("MeshRenderer")
        wheels.append(w)
    blob_shadow(o, (size[0] * 1.5, size[2] * 1.4), y=0.02)
    return wheels


def exhaust_puffs(car, length):
    """Puffs from the tail pipe. They leave along the emitter's up axis, which must stay the
    world's up however the car turns and hops: the emitter keeps its world rotation."""
    puffs = car.child("Exhaust", pos=(0.25, 0.25, -length / 2 - 0.05))
    puffs.add("ParticleEmitter", playOnStart=True, loop=True, rate=12, lifetime=0.6, startSpeed=0.6,
              startSize=0.12, startColor="#c8c8c880", maxParticles=12)
    puffs.add("LaneLockRotation")
    return puffs


# Where the dead car's body and wheels go: "Tumble" turns about the body's middle (its height
# above the road), flips the car over its side as it carries on a little, and leaves it on its
# roof, rocking to rest. The first keys are the template's own pose, so the parts start where
# the car was.
TUMBLE_PIVOT = 0.22
TUMBLE_AHEAD = [[0, 0], [0.35, 0.9], [0.8, 1.5], [1.6, 1.7]]


def wreck_template(scene):
    w = scene.template("Wreck")
    p = TUMBLE_PIVOT
    w.add("AnimationPlayer", clip=anim_clip("ArcadeCarTumble", 1.6, [
        ("Tumble", "position.z", TUMBLE_AHEAD),
        ("Shadow", "position.z", TUMBLE_AHEAD),
        ("Tumble", "position.y", [[0, p], [0.3, p + 0.75], [0.62, p + 0.05], [0.85, p + 0.25], [1.1, p]]),
        ("Tumble", "rotation.z", [[0, 0], [0.62, 215], [0.85, 170], [1.1, 186], [1.6, 180]]),
        ("Tumble", "rotation.y", [[0, 0], [0.62, 28], [1.6, 36]]),
        ("Tumble", "rotation.x", [[0, 0], [0.3, -18], [0.62, 6], [1.1, 0]])]))
    w.child("Tumble", pos=(0, p, 0))
    blob_shadow(w, (1.2, 1.8), y=0.02)  # slides along under the wreck, as "Tumble" carries on
    return w


def transition_template(scene):
    """The screen fade placed when a scene change is asked for; it plays in real time."""
    t = scene.template("Transition")
    t.add("Canvas", referenceResolution=list(PORTRAIT), sortOrder=50)
    fade = t.child("Fade")
    stretch(fade)
    fade.add("Image", color="#00000000")
    fade.add("AnimationPlayer", clip=anim_clip("ArcadeFadeOut", 0.6, [
        ("", "Image.color.w", [[0, 0], [0.6, 1]])]))
    fade.add("LaneAnimateUI", introAnimation="ArcadeFadeOut")
    return t


def panel_in_clip():
    return anim_clip("ArcadePanelIn", 0.3, [
        ("", "scale.x", [[0, 0.8], [0.3, 1]]),
        ("", "scale.y", [[0, 0.8], [0.3, 1]])])


def animated_panel(parent, name, size, color="#101828e8"):
    """A panel base that pops in in real time, also while the game stands at time scale 0."""
    base = parent.child(name)
    rect(base, (0, 0), size)
    base.add("Image", color=color, sprite="rounded")
    base.add("AnimationPlayer", clip=panel_in_clip(), playAutomatically=False)
    base.add("LaneAnimateUI", introAnimation="ArcadePanelIn")
    return base


# --- CS_StartMenu ------------------------------------------------------------------------------

def portrait(s):
    """The arcade is played in portrait, however its scenes are reached."""
    s.root("Screen").add("SceneOrientation", orientation=PORTRAIT_ORIENTATION)


def start_menu():
    s = Scene(START_MENU)
    portrait(s)

    # The intro: the camera flies down onto the showroom. LaneSkipIntro ends it (and the menu's
    # entry) at the first touch.
    cam = s.root("Main Camera", tag="MainCamera", pos=(0, 3, -7), rot=(14, 0, 0))
    cam.add("Camera", fieldOfView=60)
    cam.add("AnimationPlayer", clip=anim_clip("ArcadeIntroFly", 3, [
        ("", "position.y", [[0, 18], [3, 3]]),
        ("", "position.z", [[0, -28], [3, -7]]),
        ("", "rotation.x", [[0, 32], [3, 14]]),
        ("", "rotation.y", [[0, -40], [3, 0]])]))

    # Times of day: one variant per start, in turn.
    env = s.root("Environment")
    variants = []
    for name, sky, ambient, sun, intensity in (
            ("Day", "#8cc8ff", "#b0b8c8", "#fff4e0", 1.0),
            ("Sunset", "#ff9a60", "#a07060", "#ffb070", 0.8),
            ("Night", "#101838", "#303850", "#8090c0", 0.4)):
        v = env.child(name, active=False)
        v.add("SceneLighting", ambientLight=ambient,
              skybox={"name": "ArcadeSky" + name, "color": sky})
        v.child("Sun", rot=(50, -30, 0)).add("Light", type=0, color=sun, intensity=intensity)
        variants.append(v)
    env.add("LaneSwitchObjects", switchObjects=variants, storeKeyName="TimesOfDay")

    # The showroom: ground, a strip of road and the mode's first car on a turntable.
    world = s.root("Showroom")
    mesh_obj(world, "Ground", {"primitive": "plane", "width": 80, "depth": 80}, "#5aa040",
             pos=(0, -0.05, 0), texture="grass", tex_scale=(20, 20))
    mesh_obj(world, "Road", box((ROAD, 0.1, 60)), "#5a5a60", pos=(0, 0, 10), texture="road",
             tex_scale=(1, 20))
    table = world.child("Turntable", pos=(0, 0.05, 0))
    mesh_obj(table, "Disc", {"primitive": "cylinder", "radius": 2.2, "height": 0.1}, "#c0c0c8")
    car = table.child("DisplayCar")
    car_model(car, CARS[0][1], CARS[0][2], kind=CARS[0][0])
    table.add("AnimationPlayer", clip=anim_clip("ArcadeTurntable", 12, [
        ("", "rotation.y", [[0, 0, 30, 30], [12, 360, 30, 30]])], loop=True))

    intro = s.root("Intro")
    intro.add("LaneSkipIntro", introAnimation=cam, skipButton="Fire1", menuAnimation="Canvas/Menu")

    # One music object for the whole mode; a second one (in the road scene) removes itself.
    music = s.root("Music", tag="Music")
    music.add("AudioSource", clip=MUSIC, loop=True, playOnStart=True, volume=0.6)
    music.add("LaneGlobalMusic", musicTag="Music")

    # Interface sounds; the sound toggle switches this source.
    sound = s.root("Sound", tag="Sound")
    sound.add("AudioSource", playOnStart=False)
    sound.add("LanePlaySound", audioList=[CLICK, WHOOSH], audioSourceTag="Sound", playOnStart=False)
    click = bind(sound, "PlaySound", 0, component="LanePlaySound")

    ui = ui_root(s, "Canvas")
    ui.add("AnimationPlayer", playAutomatically=False, clips=[
        # The menu's title goes while the shop covers it, so it never shows round the shop as
        # it pops in.
        anim_clip("ArcadeShopOpen", 0.1, [("Shop", "active", [[0, 1]]), ("Menu/Title", "active", [[0, 0]])]),
        anim_clip("ArcadeShopClose", 0.1, [("Shop", "active", [[0, 0]]), ("Menu/Title", "active", [[0, 1]])])])

    # The menu waits below the screen during the intro and slides up at its end.
    menu = ui.child("Menu")
    stretch(menu)
    menu.add("AnimationPlayer", clip=anim_clip("ArcadeMenuIn", 3.4, [
        ("", "UiRect.anchoredPosition.y", [[0, -1400], [2.8, -1400], [3.4, 0]])]))
    menu.add("LanePlaySound", audioList=[WHOOSH], audioSourceTag="Sound", playOnStart=True)

    top = menu.child("TopBar")
    rect(top, (0, 570), (720, 140))
    money_back = top.child("MoneyBack")
    rect(money_back, (-170, 0), (320, 96))
    money_back.add("Image", color=style.PANEL_SOFT, raycastTarget=False)
    # The arcade's money is cash, not the campaign's coins: its own icon and colour.
    icon(top, "MoneyIcon", "cash", pos=(-280, 0), size=64, color=CASH_GREEN)
    money = text(top, "Money", "0$", (-130, 0), (200, 90), font_size=52, color=CASH_GREEN, align=MIDDLE_LEFT)
    toggle = sound_toggle(top, (280, 0), "Sound")

    title(menu, "Title", "ENDLESS ROAD", pos=(0, 360), size=(680, 140), font_size=128, color="#ffffff")
    text(menu, "Subtitle", "tap to turn at every corner", (0, 270), (680, 60), font_size=34,
         color="#d0d8e8")

    loader_fields = dict(loadDelay=1, soundLoad=CLICK, soundSourceTag="Sound",
                         transition="Templates/Transition")

    # Tapping the middle of the screen starts a run.
    start = menu.child("TapToStart")
    rect(start, (0, -60), (720, 620))
    start.add("Image", color="#00000000")
    start.add("LaneLoadLevel", levelName=ROAD_SCENE, **loader_fields)
    start.add("Button", onClick=[bind(start, "LoadLevel", component="LaneLoadLevel")])
    prompt = text(start, "Prompt", "TAP TO START", (0, -180), (680, 90), font_size=56)
    prompt.add("LaneTextByPlatform")
    prompt.add("AnimationPlayer", clip=anim_clip("ArcadePromptBlink", 1.2, [
        ("", "TextLabel.color.w", [[0, 1], [0.6, 0.25], [1.2, 1]])], loop=True))

    # Above the bottom banner's slot.
    clicky(menu, "ShopButton", "SHOP", (-175, -450), (300, 110), [
        click, bind(ui, "Play", "ArcadeShopOpen", component="AnimationPlayer")], glyph="cart")
    # Back to the landscape game: turn the screen, then load the garage after the delay.
    back = clicky(menu, "GarageButton", "GARAGE", (175, -450), (300, 110), color=style.GREY, glyph="garage")
    back.add("LaneLoadLevel", levelName=LANDSCAPE_SCENE, **loader_fields)
    on_click(back, [bind(back, "ScreenChange00", component="LaneLoadLevel"),
                    bind(back, "LoadLevel", component="LaneLoadLevel")])

    # The car shop, below the top bar so the money stays in view.
    shop_panel = ui.child("Shop", active=False)
    stretch(shop_panel, margin_top=140)
    shop_panel.add("Image", color="#101828ff")
    shop_panel.add("AnimationPlayer", clip=panel_in_clip(), playAutomatically=False)
    shop_panel.add("LaneAnimateUI", introAnimation="ArcadePanelIn")
    title(shop_panel, "Title", "CAR SHOP", pos=(0, 440), size=(600, 110), font_size=96, color=style.GOLD)
    items = shop_panel.child("Items")
    rect(items, (0, 40), (600, 700))
    shop_items = []
    shop = s.root("ShopKeeper")
    for i, (name, color, _size, price, key) in enumerate(CARS):
        item = items.child("Car%d" % i)
        rect(item, (0, 220 - 220 * i), (580, 190))
        item.add("Image", color="#f4f6fa", sprite="rounded")
        item.add("Button", onClick=[click, bind(shop, "BuyItem", i, component="LaneShop")])
        car_picture(item, "Swatch", (-170, -6), color)
        text(item, "Name", name, (90, 35), (320, 70), font_size=44, color="#101010", align=MIDDLE_LEFT)
        icon(item, "PriceIcon", "cash", pos=(-50, -40), size=44, color="#208048")
        text(item, "TextPrice", "%d$" % price, (110, -40), (280, 60), font_size=38, color="#186838",
             align=MIDDLE_LEFT)
        shop_items.append({"itemButton": item, "lockState": 1 if price == 0 else 0,
                           "costToUnlock": price, "storeKeyName": key})
    shop.add("LaneShop", moneyText=money, moneyTextSuffix="$", moneyStoreKey="Money",
             shopItems=shop_items, currentItem=0, storeKeyName="CurrentPlayer")
    clicky(shop_panel, "Close", "BACK", (0, -360), (300, 110), [
        click, bind(ui, "Play", "ArcadeShopClose", component="AnimationPlayer")], color=style.GREY,
        glyph="arrow_left")
    shop_panel.add("LaneSelectButton", selectedButton=items.find("Car0"))

    transition_template(s)
    return s


# --- CS_Road -----------------------------------------------------------------------------------

def road_scene():
    s = Scene(ROAD_SCENE)
    portrait(s)

    gc = s.root("GameController", tag="GameController")
    gc.add("AudioSource", playOnStart=False)

    # The road the car starts on; the generated road continues from its last piece.
    start_road = s.root("StartRoad")
    first = [road_piece(start_road, "Piece%d" % i, pos=(0, -0.05, ROAD * (i - 1)))
             for i in range(START_PIECES)]
    coin_spin = anim_clip("ArcadeCoinSpin", 1, [
        ("Shape", "rotation.y", [[0, 0, 360, 360], [1, 360, 360, 360]])], loop=True)
    cash_bob = anim_clip("ArcadeCashBob", 1.6, [
        ("Shape", "position.y", [[0, 0.45], [0.8, 0.65], [1.6, 0.45]])], loop=True)
    # A few coins on the way in, so the first corner comes with a score.
    for i in range(1, 4):
        pickup(start_road, "Coin%d" % i, 100, COIN, "#ffffff", models.mesh("props/coin.glb"), None, coin_spin,
               pos=(0, -0.05, ROAD * i), glint=True)

    cam = s.root("CameraRig", tag="MainCamera", pos=(0, 0, CAR_START_Z))
    cam.child("OpeningCam", pos=(-3.5, 5, -3.5), rot=(40, 45, 0)).add("Camera", fieldOfView=60)
    cam.child("RunningCam", active=False, pos=(-5.5, 8.5, -5.5), rot=(47, 45, 0)).add(
        "Camera", fieldOfView=60)
    opening, running = cam.children

    # The ground plane follows the camera; the controller scrolls its texture.
    ground = s.root("Ground", pos=(0, -0.15, 0))
    ground.add("MeshHolder", mesh={"primitive": "plane", "width": 80, "depth": 80})
    ground.add("MeshRenderer", materials=[material("#5aa040", texture="grass", scale=[20, 20])])

    sun = s.root("Sun", rot=(50, -30, 0))
    sun.add("Light", type=0, color="#fff4e0", intensity=1.0)
    s.root("Lighting").add("SceneLighting", ambientLight="#b0b8c8",
                           skybox={"name": "ArcadeRoadSky", "color": "#8cc8ff"})

    music = s.root("Music", tag="Music")
    music.add("AudioSource", clip=MUSIC, loop=True, playOnStart=True, volume=0.6)
    music.add("LaneGlobalMusic", musicTag="Music")

    # The cars, in shop order; the controller shows the chosen one. The victory animation
    # keeps the name the car component plays by default.
    victory_hop = anim_clip("PlayerVictory", 1.2, [
        ("Chassis", "position.y", [[0, 0], [0.3, 0.6], [0.6, 0], [0.9, 0.3], [1.2, 0]])])
    cars = []
    for i, (name, color, size, _price, _key) in enumerate(CARS):
        car = s.root("Car%d" % i, tag="Player", active=(i == 0), pos=(0, 0, CAR_START_Z))
        car.add("RigidBody", isKinematic=True, useGravity=False, mass=800)
        car.add("BoxCollider", size=[size[0], 0.6, size[2]], center=[0, 0.3, 0])
        wheels = car_model(car, color, size, kind=name)
        exhaust_puffs(car, size[2])
        car.add("AnimationPlayer", playAutomatically=False, clips=[victory_hop])
        car.add("LanePlayer", speed=CAR_SPEED_START, turnSpeed=100, wheels=wheels[:2],
                deathEffect="Templates/Crash", animationVictory="PlayerVictory",
                soundTurn=[TURN], soundSourceTag="GameController", camss=[opening, running],
                wreckEffect="Templates/Wreck", wreckParts=[car.find("Chassis")] + wheels)
        cars.append(car)

    # Templates the controller copies.
    road_piece(s, "Straight")
    road_piece(s, "Corner", corner=True)
    coin = pickup(s, "Coin", 100, COIN, "#ffffff", models.mesh("props/coin.glb"), None, "ArcadeCoinSpin",
                  glint=True)
    cash = pickup(s, "Cash", 250, CASH, "#30c060", box((0.55, 0.3, 0.35)), None, cash_bob)

    tree = s.template("Tree")
    tree.add("LaneRemoveAfterDistance", distance=15)
    mesh_obj(tree, "Crown", models.mesh("nature/tree_round.glb"), "#ffffff", scale=(0.42, 0.42, 0.42)).add(
        "LaneRandomizeTransform", rotationRangeX=[0, 0], rotationRangeY=[0, 360], rotationRangeZ=[0, 0],
        scaleRangeX=[0.35, 0.55], uniformScale=True,
        colorList=["#ffffff", "#e8f4d8", "#f4ffe8", "#d8ecc0"])
    rock = s.template("Rock")
    rock.add("MeshHolder", mesh={"primitive": "sphere", "radius": 0.5})
    rock.add("MeshRenderer", materials=[material("#8a8a8a")])
    rock.add("LaneRandomizeTransform", scaleRangeX=[0.5, 1.2], uniformScale=True,
             colorList=["#7a7a7a", "#8a8580", "#9a9a9a"])
    rock.add("LaneRemoveAfterDistance", distance=15)
    house = s.template("House")
    house.add("LaneRemoveAfterDistance", distance=15)
    mesh_obj(house, "Walls", models.mesh("town/building0.glb"), "#ffffff", scale=(0.22, 0.22, 0.22)).add(
        "LaneRandomizeTransform", rotationRangeX=[0, 0], rotationRangeY=[0, 0], rotationRangeZ=[0, 0],
        scaleRangeX=[0.2, 0.26], uniformScale=True,
        colorList=["#ffffff", "#fff0f0", "#f0f4ff", "#fffff0"])

    sparkle = s.template("Sparkle")
    sparkle.add("ParticleEmitter", playOnStart=True, loop=False, duration=0.2, rate=60,
                lifetime=0.5, startSpeed=2.5, startSize=0.12, startColor="#fff080", maxParticles=30)
    sparkle.add("LaneRemoveAfterTime", removeAfter=1)
    crash = s.template("Crash")
    crash.add("ParticleEmitter", playOnStart=True, loop=False, duration=0.4, rate=80,
              lifetime=1.2, startSpeed=3, startSize=0.35, startColor="#606060", maxParticles=60)
    crash.add("AudioSource", clip=CRASH, playOnStart=True)
    crash.add("LaneRemoveAfterTime", removeAfter=3)
    wreck_template(s)
    transition_template(s)

    # The level-up message, shown over the run.
    message = ui_root(s, "Message", sort_order=5)
    message.add("AnimationPlayer", playAutomatically=False, clip=anim_clip("ArcadeMessagePop", 1.6, [
        ("Base/Text", "TextLabel.color.w", [[0, 0], [0.2, 1], [1.2, 1], [1.6, 0]]),
        ("Base", "scale.x", [[0, 0.6], [0.2, 1.1], [0.35, 1]]),
        ("Base", "scale.y", [[0, 0.6], [0.2, 1.1], [0.35, 1]])]))
    msg_base = message.child("Base")
    rect(msg_base, (0, 250), (680, 140))
    text(msg_base, "Text", "", (0, 0), (680, 140), font_size=72, color="#ffe040ff")

    ui = ui_root(s, "Canvas")
    game = ui.child("Game")
    stretch(game)
    # The whole screen turns the car at the touch (on the way down, not on release).
    touch = game.child("TouchArea")
    stretch(touch)
    touch.add("Image", color="#00000000")
    touch.add("Button", onClick=[], onPointerDown=[bind(gc, "TurnPlayer", component="LaneGameController")])
    # The score is points (the money it pays in is shown in the menu and the shop).
    score = text(game, "Score", "0 PTS", (0, 560), (520, 110), font_size=72, color="#ffffff")
    score.add("AnimationPlayer", playAutomatically=False, clip=anim_clip("ArcadeScoreBump", 0.25, [
        ("", "scale.x", [[0, 1.25], [0.25, 1]]), ("", "scale.y", [[0, 1.25], [0.25, 1]])]))
    hint = text(game, "Hint", "TAP TO TURN", (0, -440), (600, 80), font_size=44)
    hint.add("AnimationPlayer", clip=anim_clip("ArcadeHintFade", 5, [
        ("", "TextLabel.color.w", [[0, 1], [4, 1], [5, 0]])]))
    pause_button = clicky(game, "PauseButton", None, (290, 560), (110, 110),
                          [bind(gc, "Pause", component="LaneGameController")], color=style.BLUE, glyph="pause")
    edge_anchored(game, ref=(720, 1280))  # any screen shape: score and pause keep to the top

    # Shown with the pause interface; its advert routine asks for an interstitial and a banner.
    ads = ui.child("AdsPanel", active=False)
    stretch(ads)
    ads.add("ADss")

    loader_fields = dict(loadDelay=1, soundLoad=CLICK, soundSourceTag="GameController",
                         transition="Templates/Transition")

    def menu_button(parent, pos):
        b = clicky(parent, "Menu", "MENU", pos, (360, 110), color="#4a4a58")
        b.add("LaneLoadLevel", levelName=START_MENU, **loader_fields)
        return on_click(b, [bind(b, "LoadLevel", component="LaneLoadLevel")])

    def retry_button(parent, name, caption, pos, with_ads):
        b = clicky(parent, name, caption, pos, (360, 110))
        b.add("LaneLoadLevel", **loader_fields)
        calls = [bind(b, "RestartLevel", component="LaneLoadLevel")]
        if with_ads:  # the restart that follows a finished run shows an advert on the way
            calls.append(bind(gc, "DelayAds", component="LaneGameController"))
        return on_click(b, calls)

    pause = ui.child("Pause", active=False)
    stretch(pause)
    pause.add("Image", color="#05080cc8")
    # The panel's advert rectangle comes up at the top middle: the panel keeps below it.
    pbase = animated_panel(pause, "Base", (560, 700))
    fields_of(pbase, "Image")["color"] = style.PANEL
    fields_of(pbase, "UiRect")["anchoredPosition"] = [0, -120]
    title(pbase, "Title", "PAUSED", pos=(0, 250), size=(500, 110), font_size=96, color=style.GOLD)
    resume = clicky(pbase, "Resume", "RESUME", (0, 110), (360, 100),
                    [bind(gc, "Unpause", component="LaneGameController")], color=style.GREEN, glyph="play")
    retry_button(pbase, "Restart", "RESTART", (0, -6), with_ads=False)
    menu_button(pbase, (0, -122))
    sound_toggle(pbase, (0, -248), "GameController")
    pause.add("LaneSelectButton", selectedButton=resume)
    gear_button(pause, settings_panel(pause, portrait=True), (-290, 480), size=(100, 90))

    ends = {}
    for name, title_text, color in (("GameOver", "GAME OVER", "#ff6050"), ("Victory", "YOU WIN!", "#60ff80")):
        end = ui.child(name, active=False)
        stretch(end)
        end.add("Image", color="#05080cc8")
        base = animated_panel(end, "Base", (600, 820))
        fields_of(base, "Image")["color"] = style.PANEL
        title(base, "Title", title_text, pos=(0, 300), size=(560, 130), font_size=112, color=color)
        text(base, "TextScore", "SCORE 0", (0, 170), (560, 80), font_size=52)
        text(base, "TextHighScore", "HIGH SCORE 0", (0, 90), (560, 70), font_size=40, color="#ffd84a")
        retry = retry_button(base, "Retry", "PLAY AGAIN", (0, -80), with_ads=True)
        menu_button(base, (0, -220))
        end.add("LaneSelectButton", selectedButton=retry)
        ends[name] = end

    gc.add("LaneGameController",
           cameraObject=cam, adsspanel=ads, playerObjects=cars, currentPlayer=0,
           turnButton="Submit", groundObject=ground,
           groundDetails=[tree, rock, house], detailsOffset=4,
           nextRoadSection=first[-1], defaultRoadSize=ROAD,
           roadStraight="Templates/Straight", roadTurn="Templates/Corner",
           roadSectionLength=[1, 5], precreateRoads=20,
           itemDrops=[{"droppedObject": coin, "dropChance": 4}, {"droppedObject": cash, "dropChance": 1}],
           itemDropOffset=0.5, scoreText=score, scoreTextSuffix=" PTS", scoreToWin=0,
           moneyStoreKey="Money", gameSpeed=1, levelUpEveryScore=500, levelUpSpeedIncrease=0.1,
           levelUpMessages=["FASTER!", "SPEED UP!", "KEEP GOING!", "NICE DRIVING!"],
           messageObject=message, gameCanvas=game, pauseCanvas=pause,
           gameOverCanvas=ends["GameOver"], victoryCanvas=ends["Victory"],
           mainMenuLevelName=START_MENU, soundLevelUp=LEVEL_UP, soundGameOver=GAME_OVER,
           soundVictory=VICTORY, soundSourceTag="GameController", confirmButton="Submit",
           pauseButton="Cancel", pausebtn=pause_button)
    return s


def main():
    for scene in (start_menu(), road_scene()):
        print(os.path.relpath(scene.write()))


if __name__ == "__main__":
    main()
