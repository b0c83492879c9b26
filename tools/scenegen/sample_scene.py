#!/usr/bin/env python3
"""Writes scenes/sample_scene.json: the campaign scene "SampleScene".

One scene holds every campaign level of both modes (each a root under "Levels" or
"LevelsM2", hidden until the controller shows the selected one), the six player vehicles
(in the garage's order), the on-foot character, the cutscenes, the interface and the sounds.
The levels come from their data files (tools/scenegen/levels/, built by campaign_levels.py);
this file puts them together with the vehicles, the character and the interface, and hands
the campaign controller and the demo driver what they need.

Run it from anywhere: python3 tools/scenegen/sample_scene.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import models  # noqa: E402
import ui_style as style  # noqa: E402
from campaign_levels import (CAR_Y, GM, Wiring, build_mode1, build_mode2, camera_rig, figure,  # noqa: E402
                             load_levels, walk_clips)
from level_data import LevelDataError  # noqa: E402
from settings_panel import gear_button, place_by_hand_and_size, settings_panel  # noqa: E402
from scenelib import (MIDDLE_LEFT, SCENES_DIR, Scene, bind, blob_shadow, button, canvas, choice, clip,  # noqa: E402
                      edge_anchor, edge_anchored, icon, image, label, material, no_raycast, panel, rect,
                      sound, title, track, tyre_templates)

VEHICLES = 6          # the garage lists the same six, in this order
SHELL_Y = 0.35        # the body model's origin above the vehicle's root

# Colours
WHITE, BLACK, GOLD = "#ffffff", "#000000", "#ffcc33"
BODY_COLOURS = ["#d03030", "#3060d0", "#30a040", "#e0a020", "#8040c0", "#f0f0f0"]


def shown_for(seconds):
    """A clip that keeps its object shown for a while, then hides it (notes and hints)."""
    return clip("campaign_note_%g" % seconds, seconds + 0.05,
                tracks=[track("", "active", [(0, 1), (seconds, 1), (seconds + 0.05, 0)])])



# --- Vehicles and the on-foot character ----------------------------------------------------

def build_vehicle(s, i):
    colour = BODY_COLOURS[i]
    car = s.root("Vehicle%d" % i, tag="Car", active=False, pos=(-200 - 10 * i, CAR_Y, -200))
    car.add("RigidBody", mass=1200 + 60 * i, centerOfMass=[0, -0.3, 0])
    car.add("BoxCollider", center=[0, 0.3, 0], size=[1.8, 0.6, 4.2])
    wheels = []
    corners = [("WheelFL", -0.8, 1.3, True), ("WheelFR", 0.8, 1.3, True),
               ("WheelRL", -0.8, -1.3, False), ("WheelRR", 0.8, -1.3, False)]
    # Children 0, 1, 2 are fixed by the campaign: the finish lights, the body, the speed flames.
    finished = car.child("FinishLights", active=False)
    for side, x in (("Left", -0.7), ("Right", 0.7)):
        lamp = finished.child("Hazard" + side, pos=(x, 0.9, -2.1), scale=(0.3, 0.2, 0.1))
        lamp.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material("#ff9000")])
    body = car.child("Body")
    path = models.vehicle_file(i)
    # The model's ground is VEHICLE_ORIGIN below its origin; the car's is where its wheels touch.
    shell = body.child("Shell", pos=(0, SHELL_Y, 0))
    shell.add("MeshHolder", mesh=models.mesh(path, "Body")).add("MeshRenderer", materials=[material(colour)])
    blob_shadow(body, (2.5, 5.2), y=SHELL_Y - models.VEHICLE_ORIGIN + 0.03)
    fast = car.child("SpeedFlames", active=False)
    fast.child("Exhaust", pos=(0.5, 0.35, -2.2)).add("ParticleEmitter", rate=24, lifetime=0.45, startSize=0.18,
                                                     startSpeed=0.5, startColor="#b4b4b480")
    fast.child("Streak", pos=(0, 0.6, -2.1)).add("Trail", time=0.3, width=0.3, color="#ffffff80")
    # The tyres are the model's, scaled to the physics wheel's radius.
    k = round(0.35 / models.wheel_radius(i), 3)
    for name, x, z, steer in corners:
        w = car.child(name, pos=(x, 0, z))
        w.add("PhysicsWheel", radius=0.35)
        tyre = w.child("Tyre", scale=(k, k, k))
        tyre.add("MeshHolder", mesh=models.mesh(path, name)).add("MeshRenderer")
        wheels.append({"wheel": w, "visual": tyre, "steer": steer, "drive": not steer})
    car.add("VehicleController", enabled=False, wheels=wheels, maxMotorTorque=900 + 50 * i,
            topSpeed=170 + 5 * i)
    # Smoke and dark marks from a tyre that slides past its grip (drifts, handbrake turns) or locks.
    car.add("TyreEffects", wheels=[w["wheel"] for w in wheels], smokeTemplate="Templates/TyreSmoke",
            skidTemplate="Templates/SkidMark")
    car.add("MainPlayer", gamee=GM)
    # Off the world, on its roof or stuck: back on the shown level's road, behind a fade.
    car.add("RoadRecovery", routeName="Route", fade="Canvas/RecoverFade")
    drift_scoring(car)
    sound(car, "engine_loop", 2.0, loop=True, volume=0.6, spatialBlend=1.0)
    # The engine in three layers (idle, under load, high revs), a tyre squeal and hits by strength.
    idle = sound(car.child("IdleLayer"), "engine_idle", 2.0, loop=True, volume=0, spatialBlend=1.0)
    high = sound(car.child("HighLayer"), "engine_high_revs", 2.0, loop=True, volume=0, spatialBlend=1.0)
    car.add("EngineNote", volume=0.6, idleLayer=idle, highLayer=high)
    car_sounds(car, [w["wheel"] for w in wheels])
    return car


def car_sounds(car, wheels, **fields):
    """A car's squeal and impact sounds (CarSounds), on a child source of its own."""
    squeal = sound(car.child("Squeal"), "tyre_squeal", 1.5, loop=True, volume=0, spatialBlend=1.0)
    car.add("CarSounds", wheels=wheels, squealSound=squeal, squealVolume=0.6,
            lightImpact={"name": "impact_thud", "length": 0.35}, heavyImpact={"name": "crash_heavy", "length": 0.7},
            **fields)
    return car


# The drift HUD (shown by the first intro's natural end) and the scoring behind it: every
# vehicle carries a DriftManager on these labels; only the chosen one is ever shown.
DRIFT_HUD = "Canvas/DriftHud"


def drift_hud(ui):
    dh = ui.child("DriftHud", active=False)
    # Below the level pill, and below the timer, clear of the top row.
    backing(dh, "TotalBack", (-500, 150), (260, 88))
    label(dh, "Total", "Total: 000", pos=(-500, 168), size=(240, 44), font_size=30, color="#ff80ff")
    label(dh, "Angle", "0\u00b0", pos=(-500, 126), size=(240, 36), font_size=24)
    now = image(dh, "Drift", pos=(0, 96), size=(320, 100), color="#f4f6fae0")
    no_raycast(now)
    label(now, "Title", "DRIFT", pos=(0, 30), size=(300, 30), font_size=24, color="#303030", font=style.TITLE_FONT)
    label(now, "Score", "000", pos=(-40, -14), size=(200, 56), font_size=40, color="#000000")
    label(now, "Factor", "1.0X", pos=(100, -14), size=(110, 56), font_size=30, color="#c03030")
    return dh


def drift_scoring(car):
    car.add("DriftManager", playerRB=car, totalScoreText=DRIFT_HUD + "/Total",
            currentScoreText=DRIFT_HUD + "/Drift/Score", factorText=DRIFT_HUD + "/Drift/Factor",
            driftAngleText=DRIFT_HUD + "/Angle", driftingObject=DRIFT_HUD + "/Drift",
            minimumSpeed=5, minimumAngle=12, driftingDelay=0.2,
            normalDriftColor="#202020", nearStopColor="#c06000", driftEndedColor="#208030")


def build_walker(s):
    # Tagged as the on-foot moment: the driving HUD holds its pedals and read-outs back while
    # the character is shown.
    walker = s.root("Walker", active=False, pos=(0, 0.05, 0), tag="OnFoot")
    walker.add("RigidBody", isKinematic=True, useGravity=False)
    walker.add("CapsuleCollider", height=1.8, radius=0.35, center=[0, 0.9, 0])
    walker.add("CharacterController", walkSpeed=2.5, walkParameter="walk")
    walker.add("MyThirdPerson", gameee=GM)
    walk, idle = walk_clips("campaign_walker")
    walker.add("AnimationPlayer", clips=[walk, idle], playAutomatically=False)
    walker.add("Animator", parameters=[{"name": "walk", "value": False}],
               bindings=[{"parameter": "walk", "whenTrue": walk["name"], "whenFalse": idle["name"]}],
               entryClip=idle["name"])
    figure(walker, "people/driver.glb")
    camera_rig(walker, "Camera", pos=(0, 3, -5), rot=(18, 0, 0))
    thumb_stick(walker)
    return walker


def thumb_stick(walker):
    """The walk's thumb stick: shown with the character. A press anywhere in the left part of
    the screen brings the stick under the thumb; it rests in the bottom-left corner. The area
    keeps below the top-left advert and left of the buttons in the middle (NEXT)."""
    ui = walker.child("Controls")
    ui.add("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0)
    zone = ui.child("ThumbZone")
    zone.add("UiRect", anchorMin=[0, 0], anchorMax=[0.42, 1], pivot=[0, 0], anchoredPosition=[0, 0],
             sizeDelta=[0, -110], safeArea=True)
    base = no_raycast(image(zone, "Base", size=(210, 210), color="#10161e70"))
    base.components[0]["fields"].update(anchorMin=[0, 0], anchorMax=[0, 0], anchoredPosition=[200, 190])
    base.components[-1]["fields"]["sprite"] = "circle"
    ring = no_raycast(image(base, "Ring", size=(190, 190), color="#ffffff38"))
    ring.components[-1]["fields"]["sprite"] = "circle"
    knob = no_raycast(image(base, "Knob", size=(96, 96), color="#e8ecf2e0"))
    knob.components[-1]["fields"]["sprite"] = "circle"
    icon(knob, "Icon", "walk", size=56, color="#1a2230")
    zone.add("TouchJoystick", base=base, knob=knob, radius=80)
    return zone


# --- Interface ----------------------------------------------------------------------------

def fade_clip():
    # Black by 0.3 s (the swap behind it happens at 0.5 s), clear again by 0.85 s.
    return clip("campaign_fade", 1.5, tracks=[track("", "Image.color.w", [(0, 0), (0.3, 1), (0.55, 1), (0.85, 0)])])


def fade(ui, name, ads=None):
    f = panel(ui, name, color=BLACK, active=False)
    f.components[-1]["fields"]["raycastTarget"] = False
    f.add("AnimationPlayer", clip=fade_clip())
    if ads:
        f.add(ads)
    return f


def note(parent, name, text, pos=(0, 150), size=(760, 90), seconds=6, active=False):
    n = image(parent, name, pos=pos, size=size, color=style.PANEL, active=active)
    n.components[-1]["fields"]["raycastTarget"] = False
    label(n, "Text", text, size=(size[0] - 40, size[1] - 20), font_size=28).add("AutoTypeText", letterPause=0.02)
    n.add("AnimationPlayer", clip=shown_for(seconds))
    return n


def over_overlays(panel_obj):
    """A panel drawn, and pressed, above the cutscene overlays (their canvases sort higher than
    the HUD's)."""
    panel_obj.add("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0, sortOrder=10)


def backing(parent, name, pos, size):
    return no_raycast(image(parent, name, pos=pos, size=size, color=style.PANEL_SOFT))


def pedal(parent, name, action, pos, size, caption, color):
    """An on-screen pedal: a ridged plate that sinks while held."""
    p = image(parent, name, pos=pos, size=size, color=color)
    p.add("VehicleTouchButton", action=action)
    w, h = size
    for i in range(3):
        no_raycast(image(p, "Ridge%d" % i, pos=(0, h * (0.22 - 0.16 * i)), size=(w * 0.62, 8), color="#00000040"))
    label(p, "Text", caption, pos=(0, -h / 2 + 22), size=(w - 8, 30), font_size=style.SMALL - 2, color="#1a2230")
    return p


def steering_pad(parent, name, action, pos, glyph):
    p = image(parent, name, pos=pos, size=(120, 120), color=style.PEDAL)
    p.add("VehicleTouchButton", action=action)
    icon(p, "Icon", glyph, size=96, color="#1a2230")
    return p


def driving_controls(hud, name, active=True):
    """Pedals, and the steering buttons or the steering wheel, whichever is the chosen layout."""
    c = hud.child(name, active=active)
    rect(c, size=(1280, 720))
    left = steering_pad(c, "Left", 2, (-560, -260), "left")
    right = steering_pad(c, "Right", 3, (-420, -260), "right")
    wheel = image(c, "SteeringWheel", pos=(-480, -200), size=(250, 250), color="#e8ecf2d0")
    wheel.components[-1]["fields"]["sprite"] = "wheel"
    wheel.add("VehicleSteeringWheel", maxAngle=200, returnSpeed=400)
    pedal(c, "Handbrake", 4, (210, -280), (100, 100), "HAND", "#f0c060d0")
    pedal(c, "Brake", 1, (360, -262), (120, 136), "BRAKE", "#f08080d8")
    pedal(c, "Gas", 0, (530, -238), (130, 184), "GAS", "#90e0a0d8")
    c.add("MobileControlLayout", touchButtons=[left, right], steeringWheel=wheel)
    place_by_hand_and_size([wheel] + [c.find(n) for n in ("Handbrake", "Brake", "Gas")], steering_pair=(left, right))
    return c


def reward_burst(card, counter, at, keep_clear_of):
    """The reward moment: coins and sparkles fly out of the coin figure once its count is done,
    with a chime. Drawn under the card's buttons, and never in a finger's way."""
    burst = card.child("Burst")
    rect(burst, pos=at, size=(40, 40))
    pieces = []
    for i in range(12):
        if i % 2 == 0:
            p = icon(burst, "Coin%d" % (i // 2), "coin", size=34 + 6 * (i % 3), color=GOLD)
        else:
            p = no_raycast(image(burst, "Sparkle%d" % (i // 2), size=(18 + 4 * (i % 3),) * 2,
                                 color="#fff6c8" if i % 4 == 1 else GOLD))
            p.components[-1]["fields"]["sprite"] = "circle"
        pieces.append(p)
    jingle = sound(burst, "reward_chime", 0.6, playOnStart=False, volume=0.4)
    burst.add("RewardBurst", counter=counter, pieces=pieces, jingle=jingle, keepClearOf=keep_clear_of,
              duration=0.9, reach=190, fall=70)
    return burst


def build_ui(s, story, wiring):
    ui = canvas(s, "Canvas")
    out = {}
    gm = GM
    hud = ui.child("Hud")
    out["hud"] = hud
    # Top row: level, timer and checkpoints, coins, pause. The middle of the top edge stays clear
    # for the checkpoint levels' adaptive banner, the top-left corner for the story levels'.
    backing(hud, "TimerBack", (0, 232), (170, 58))
    label(hud, "Timer", "00:00", pos=(0, 232), size=(160, 52), font_size=38)
    hud.children[-1].add("Timmmer", timer="Canvas/Hud/Timer", timmer=True)
    backing(hud, "LevelBack", (-530, 232), (190, 58))
    label(hud, "LevelTitle", "LEVEL", pos=(-555, 232), size=(110, 44), font_size=26)
    out["levelText"] = label(hud, "LevelNumber", "1", pos=(-478, 232), size=(56, 48), font_size=34, color=GOLD)
    backing(hud, "CoinBack", (520, 316), (220, 56))
    icon(hud, "CoinIcon", "coin", pos=(440, 316), size=42, color=GOLD)
    out["coinText"] = label(hud, "Coins", "0", pos=(528, 316), size=(120, 48), font_size=32, color=GOLD,
                            align=MIDDLE_LEFT)
    out["pauseButton"] = button(hud, "PauseButton", None, pos=(590, 232), size=(72, 72), glyph="pause",
                                on_click=[bind(gm, "PauseGmae", component="Gamemanager")])
    hud.add("MenuNavigation", arrows=False, cancelButton=out["pauseButton"])
    cps = hud.child("Checkpoints", active=False)
    rect(cps, (0, 172), (150, 48))
    cps.add("Image", color=style.PANEL_SOFT, raycastTarget=False)
    icon(cps, "Icon", "checkpoint", pos=(-46, 0), size=34, color=GOLD)
    count = label(cps, "Count", "0/0", pos=(16, 0), size=(96, 44), font_size=28)
    hud.add("TagCounter", tag="CheckPoint", label=count, hideWhenNone=cps)
    # The checkpoint levels' guide: a needle to the next gate, then to the finish spot (the
    # story levels' navigation panel is not shown there). With no gate or finish spot in the
    # level it hides.
    gates = hud.child("GateNeedle")
    rect(gates, pos=(560, 96), size=(150, 150))
    gate_content = gates.child("Content")
    rect(gate_content, size=(150, 150))
    no_raycast(image(gate_content, "Map", size=(150, 150), color="#10203090"))
    gate_content.children[-1].components[-1]["fields"]["sprite"] = "circle"
    gate_needle = icon(gate_content, "Needle", "navigation", size=96, color=GOLD)
    gates.add("NavigationArrow", tags=["CheckPoint", "FinishM2"], needle=gate_needle, content=gate_content,
              inTagOrder=True)
    speed = hud.child("Speedometer")
    rect(speed, (0, -292), (180, 96))
    speed.add("Image", color=style.PANEL_SOFT, raycastTarget=False)
    value = label(speed, "Speed", "0", pos=(0, 12), size=(170, 60), font_size=56, font=style.TITLE_FONT)
    label(speed, "Unit", "km/h", pos=(0, -30), size=(170, 28), font_size=20, color=style.INK_DIM)
    speed.add("SpeedReadout", label=value)

    race = driving_controls(hud, "RaceControls")
    drift = driving_controls(hud, "DriftControls", active=False)
    out["controlimg"] = [race, drift]

    nav = ui.child("Navigation", active=False)
    rect(nav, pos=(560, 96), size=(150, 150))
    content = nav.child("Content")
    rect(content, size=(150, 150))
    no_raycast(image(content, "Map", size=(150, 150), color="#10203090"))
    content.children[-1].components[-1]["fields"]["sprite"] = "circle"
    needle = icon(content, "Needle", "navigation", size=96, color=GOLD)
    nav.add("NavigationArrow", tags=["CheckPoint", "Finish", "FinishL2", "FinishM2"], needle=needle,
            content=content)
    out["nav"] = nav
    out["driftHud"] = drift_hud(ui)
    count = ui.child("Countdown", active=False)
    title(count, "Go", "GO!", pos=(0, 60), size=(400, 180), font_size=160, color=GOLD)
    count.add("AnimationPlayer", clip=shown_for(2))
    out["counting"] = count
    # The levels' notes (shown as a level begins) and the station's texts, from the level files.
    notes = ui.child("Insts")
    out["notes"] = [note(notes, "Level%dBrief" % (n + 1), level["note"]) for n, level in enumerate(story)
                    if level["note"]]
    if wiring.station:
        _, _, hint, done = wiring.station
        out["stationHint"] = note(notes, "StationHint", hint, pos=(0, 60))
        out["stationPanel"] = note(ui, "StationPanel", done, pos=(0, 0), size=(500, 90), seconds=4)
    out["chaseCanvas"] = ui.child("ChaseCanvas", active=False)

    out["fade"] = fade(ui, "Fade")
    out["fade0"] = fade(ui, "Fade0", ads="GameAds")
    out["fade1"] = fade(ui, "Fade1", ads="GameAdsM2")
    out["fade2"] = fade(ui, "Fade2")
    fade(ui, "RecoverFade")  # the road recovery's: black by 0.3 s, the car moved at 0.35 s

    # Level complete: the figures on a card in the middle, the way on below; narrow enough to
    # stay clear of the bottom-left advert rectangle that comes up with it.
    done = panel(ui, "LevelComplete", color=style.SCRIM, active=False)
    over_overlays(done)
    sound(done, "victory_jingle", 1.6, playOnStart=True, volume=0.5)
    card = image(done, "Card", pos=(0, -10), size=(660, 340), color=style.PANEL)
    no_raycast(card)
    title(done, "Title", "LEVEL COMPLETE", pos=(0, 112), size=(640, 90), font_size=style.HEADING + 16)
    rows = (("TimeLabel", "TIME", 40), ("RewardLabel", "COINS", -16), ("BonusLabel", "BONUS", -72))
    for name, text, y in rows:
        label(done, name, text, pos=(-220, y), size=(180, 48), font_size=style.BODY, color=style.INK_DIM,
              align=MIDDLE_LEFT)
    time = label(done, "Time", "00:00", pos=(0, 40), size=(170, 48), font_size=36, align=MIDDLE_LEFT)
    time.add("CopyText", source="Canvas/Hud/Timer")
    # Under the coin figure, which stays readable over it.
    reward_burst(done, "Canvas/LevelComplete/Reward", at=(-60, -16),
                 keep_clear_of=["Canvas/LevelComplete/" + n for n in ("RewardIcon", "Reward", "Time", "Bonus")])
    icon(done, "RewardIcon", "coin", pos=(-112, -16), size=40, color=GOLD)
    reward = label(done, "Reward", "0", pos=(0, -16), size=(170, 56), font_size=40, color=GOLD, align=MIDDLE_LEFT)
    # The count rings a coin every frame while it runs: quiet, so the rings do not pile up.
    sound(reward, "coin", 0.2, playOnStart=False, volume=0.2)
    reward.add("CountingScript", targetNumber=500, countSpeed=400)
    out["bonus"] = label(done, "Bonus", "", pos=(0, -72), size=(170, 52), font_size=36, color=GOLD,
                         align=MIDDLE_LEFT)
    # Only the first level pays a bonus: elsewhere its row is not there at all.
    done.add("HideWhenEmpty", source=out["bonus"], targets=[done.find("BonusLabel"), out["bonus"]])
    # The way on in a column at the card's right, clear of the advert at its bottom left.
    out["next"] = button(done, "Next", "NEXT", pos=(205, 38), size=(200, 64), color=style.GREEN, glyph="next",
                         on_click=[bind(gm, "next", component="Gamemanager")])
    button(done, "Restart", "RESTART", pos=(205, -40), size=(200, 64), glyph="restart",
           on_click=[bind(gm, "Restart", component="Gamemanager")])
    button(done, "Home", "HOME", pos=(205, -118), size=(200, 64), color=style.GREY, glyph="home",
           on_click=[bind(gm, "Homme", component="Gamemanager")])
    done.add("MenuNavigation", defaultButton=out["next"], firstSelected=out["next"])

    # Pause: two columns either side of the rectangle advert that the panel brings up at the top.
    pause = panel(ui, "Pause", color=style.PANEL, active=False)
    over_overlays(pause)
    pause.add("ADss")
    title(pause, "Title", "PAUSED", pos=(-400, 250), size=(300, 90), font_size=style.HEADING + 16)
    label(pause, "LevelTitle", "LEVEL", pos=(-430, 184), size=(120, 44), font_size=28, color=style.INK_DIM)
    out["pauseLevel"] = label(pause, "LevelNumber", "1", pos=(-350, 184), size=(60, 48), font_size=34, color=GOLD)
    resume = button(pause, "Resume", "RESUME", pos=(-400, 96), size=(260, 72), color=style.GREEN, glyph="play",
                    on_click=[bind(gm, "ResumeGmae", component="Gamemanager")])
    button(pause, "Restart", "RESTART", pos=(-400, 12), size=(260, 68), glyph="restart",
           on_click=[bind(gm, "Restart", component="Gamemanager")])
    button(pause, "Home", "HOME", pos=(-400, -68), size=(260, 68), color=style.GREY, glyph="home",
           on_click=[bind(gm, "Homme", component="Gamemanager")])
    button(pause, "Garage", "GARAGE", pos=(-400, -148), size=(260, 68), color=style.GREY, glyph="garage",
           on_click=[bind(gm, "GarageScene", component="Gamemanager")])
    label(pause, "DrivingTitle", "DRIVING", pos=(410, 196), size=(340, 40), font_size=24, color=style.INK_DIM)
    drift_b = button(pause, "Drift", "DRIFT", pos=(320, 144), size=(160, 60), glyph="drift", font_size=20,
                     on_click=[bind(gm, "DrifrMode", component="Gamemanager")])
    simple_b = button(pause, "Simple", "SIMPLE", pos=(500, 144), size=(160, 60), glyph="car", font_size=20,
                      on_click=[bind(gm, "SimpleMode", component="Gamemanager")])
    choice(drift_b, [drift_b, simple_b], store_key="ModeChange", values=[1, 2])
    label(pause, "ControlsTitle", "CONTROLS", pos=(410, 76), size=(340, 40), font_size=24, color=style.INK_DIM)
    wheel_b = button(pause, "SteeringWheel", "WHEEL", pos=(320, 24), size=(160, 60), glyph="wheel", font_size=20,
                     on_click=[bind(gm, "Steering", component="Gamemanager")])
    touch_b = button(pause, "Buttons", "BUTTONS", pos=(500, 24), size=(160, 60), glyph="touch", font_size=20,
                     on_click=[bind(gm, "Touch", component="Gamemanager")])
    wheel_b.add("MobileControlChoice", wheelButton=wheel_b, touchButton=touch_b)
    button(pause, "QuietMusic", "MUSIC 40%", pos=(410, -76), size=(340, 60), color=style.GREY, glyph="music",
           on_click=[bind(gm, "BgmVolume", component="Gamemanager")])
    pause.add("MenuNavigation", firstSelected=resume, defaultButton=resume, cancelButton=resume)
    gear_button(pause, settings_panel(pause), (590, 250), size=(72, 72))
    tip = image(ui, "PauseTip", pos=(0, -196), size=(720, 50), color=style.PANEL_SOFT, active=False)
    tip.components[-1]["fields"]["raycastTarget"] = False
    label(tip, "Text", "Drift or simple: pick how the car handles in the pause menu", size=(700, 40), font_size=22)
    out["panels"] = [done, pause, tip]
    out["moveOn"] = button(ui, "MoveOn", "NEXT", pos=(0, -150), size=(200, 72), color=style.GREEN, glyph="next",
                           active=False, on_click=[bind(gm, "next", component="Gamemanager")])
    out["moveOn"].add("MenuNavigation", defaultButton=out["moveOn"])
    click = sound(s.root("ClickSound"), "button_click", 0.12, playOnStart=False)
    ui.add("ButtonClickSound", source=click)
    # A film shows only its letterbox and SKIP; a walk shows the thumb stick, the goal and the
    # level's notes, not the pedals, the speed or the drift box.
    # Any screen shape: the HUD keeps to the edges of the screen's safe area.
    edge_anchored(hud)
    edge_anchored(out["driftHud"])
    edge_anchor(nav, safe=True)
    driving = [speed, race, drift, out["driftHud"]]
    # Once the game puts the driving HUD away (a finish), the needle and the drift box go too.
    ui.add("HudMoment", duringFilm=[hud, nav, out["driftHud"]], onFoot=driving, hud=hud,
           withHud=[nav, out["driftHud"]])
    return out


# --- The whole scene -----------------------------------------------------------------------

def build():
    s = Scene("SampleScene")
    manager = s.root(GM)
    s.root("Sun", rot=(50, -30, 0)).add("Light", type=0, color="#fff4e0", intensity=1.1)
    sky_day = material("#87b8e8", name="campaign_sky_day", shader="skybox")
    sky_night = material("#0a1020", name="campaign_sky_night", shader="skybox")
    s.root("Lighting").add("SceneLighting", skybox=sky_day, ambientLight="#8890a0",
                           fogDensity=0.0035)
    music = sound(s.root("Music"), "music_campaign", 96.0, loop=True, volume=0.5)
    sounds = s.root("Sounds")
    sound(sounds.child("Checkpoint"), "checkpoint", 0.6, playOnStart=False)
    sound(sounds.child("Coin"), "coin", 0.2, playOnStart=False)
    engine_start = sound(sounds.child("EngineStart"), "engine_start", 1.2, playOnStart=False)

    rig = s.root("ChaseCamera", active=False)
    rig.add("ChaseCamera", target="Vehicle0", distance=6, height=2.2, pitch=12)
    pivot = rig.child("Pivot")
    pivot.child("Camera").add("Camera", fieldOfView=60)

    story = load_levels("story")
    wiring = Wiring()
    levels = s.root("Levels")
    m1 = build_mode1(levels, story, wiring)
    levels_m2 = s.root("LevelsM2")
    m2 = build_mode2(levels_m2, load_levels("checkpoint"), wiring)
    slots = wiring.slots
    vehicles = [build_vehicle(s, i) for i in range(VEHICLES)]
    # Few, short-lived puffs and marks: a frame of drifting stays cheap to draw.
    tyre_templates(s, rate=14, lifetime=0.8, size=0.7, particles=12, mark_time=5, mark_width=0.24, mark_step=0.3,
                   smoke_colour="#d8d8d870")
    walker = build_walker(s)
    ui = build_ui(s, story, wiring)

    manager.add("Gamemanager",
                player=vehicles,
                levels=m1["levels"],
                levelsM2=m2["levels"],
                cutScene=slots["cutScene"],
                start_Position=m1["start"],
                start_Position1=m2["start"],
                choor=slots["choor"],
                finishscene=slots["finishscene"],
                panels=ui["panels"],
                insts=slots["insts"] + ui["notes"],
                start_cams=slots["start_cams"],
                move_btn=[ui["moveOn"]],
                arrow=slots["arrow"],
                m2_Cams=slots["m2_Cams"],
                finishPosM2=m2["finishPos"],
                controlimg=ui["controlimg"],
                chaseCam=rig,
                chaseCanvas=ui["chaseCanvas"],
                drift_Canvas=ui["driftHud"],
                ui=ui["hud"],
                fade_panel=ui["fade"],
                fade_panel0=ui["fade0"],
                fade_panel1=ui["fade1"],
                fade_panel2=ui["fade2"],
                navigationn=ui["nav"],
                third_person=walker,
                bgm=music,
                l4_building=wiring.one("l4_building"),
                counting=ui["counting"],
                l4skipbtn=wiring.one("l4skipbtn"),
                engine_Start=engine_start,
                skyboxx=[sky_day, sky_night],
                li8="Sun",
                TotalScoreBonus=1000,
                LerpSpeed=2,
                ScoreBonus=500,
                coins=ui["bonus"],
                totalCoins=ui["coinText"],
                chekpoint="Sounds/Checkpoint",
                coin_Sound="Sounds/Coin",
                LevelNO=[ui["levelText"], ui["pauseLevel"]])

    if wiring.station:
        station, prisoners, _, _ = wiring.station
        station.add("stationDoor", prisoners=prisoners, completePanel=ui["stationPanel"], inst=ui["stationHint"])

    # Plays the level by itself in demo mode: skips the intros, walks, drives, goes on.
    s.root("Demo").add("DemoDriver", game=GM,
                       buttons=wiring.demo_buttons,
                       nextButtons=[ui["next"], ui["moveOn"]])
    return s


if __name__ == "__main__":
    try:
        scene = build()
    except LevelDataError as e:  # a fault in a level file: say where, without a traceback
        sys.exit("sample_scene: %s" % e)
    print(os.path.relpath(scene.write(os.path.join(SCENES_DIR, "sample_scene.json"))))
