#!/usr/bin/env python3
"""Writes the box models of characters, creatures and hand items as JSON under assets/models.

    python3 tools/make_models.py [--out assets/models]

A model is named bones in a tree and coloured boxes fixed to them (the format the engine's
BoxModel reads). Humanoids use the bone names the game looks for ("Biped R Hand", "Biped Head");
the client's poser swings bones by name ("Thigh", "UpperArm", "Leg FL", "Tail", "Wing", "Jaw").
Hand items are named after their items ("Bow", "SwordCurved"), which is how the game finds the
model of an item in hand. The chest's lid is the bone "Lid", which the poser opens. Bright, readable colours: a model must read at a glance across the
island.
"""
import argparse
import json
import os


class Model:
    def __init__(self, name):
        self.name, self.bones, self.boxes = name, [], []

    def bone(self, name, parent=None, position=(0, 0, 0), rotation=(0, 0, 0)):
        entry = {"name": name, "position": list(position)}
        if parent:
            entry["parent"] = parent
        if any(rotation):
            entry["rotation"] = list(rotation)
        self.bones.append(entry)
        return name

    def box(self, bone, center, size, color, material=0):
        entry = {"center": [round(c, 3) for c in center], "size": [round(s, 3) for s in size],
                 "color": [round(c, 3) for c in color] + ([1] if len(color) == 3 else [])}
        if bone:
            entry["bone"] = bone
        if material:
            entry["material"] = material
        self.boxes.append(entry)

    def json(self):
        return {"name": self.name, "bones": self.bones, "boxes": self.boxes}


SKIN = (0.96, 0.78, 0.62)
DARK = (0.08, 0.08, 0.1)


def humanoid(name, skin, shirt, trousers, boots, limb=0.16, torso=(0.5, 0.6, 0.28)):
    m = Model(name)
    m.bone("Biped Pelvis", None, (0, 0.95, 0))
    m.bone("Biped Spine", "Biped Pelvis", (0, 0.1, 0))
    m.bone("Biped Spine1", "Biped Spine", (0, 0.2, 0))
    m.bone("Biped Head", "Biped Spine1", (0, 0.45, 0))
    m.bone("Biped L UpperArm", "Biped Spine1", (-0.33, 0.38, 0))
    m.bone("Biped R UpperArm", "Biped Spine1", (0.33, 0.38, 0))
    m.bone("Biped R Hand", "Biped R UpperArm", (0, -0.62, 0.06))
    m.bone("Biped L Thigh", "Biped Pelvis", (-0.13, 0, 0))
    m.bone("Biped R Thigh", "Biped Pelvis", (0.13, 0, 0))
    m.bone("Biped L Calf", "Biped L Thigh", (0, -0.47, 0))
    m.bone("Biped R Calf", "Biped R Thigh", (0, -0.47, 0))
    m.box("Biped Spine1", (0, 0.1, 0), torso, shirt)
    m.box("Biped Spine", (0, -0.08, 0), (torso[0] * 0.95, 0.14, torso[2] * 0.95), trousers)
    m.box("Biped Head", (0, 0.17, 0), (0.36, 0.36, 0.36), skin)
    for eye in (-0.08, 0.08):
        m.box("Biped Head", (eye, 0.2, 0.181), (0.06, 0.06, 0.02), DARK)
    for side in ("L", "R"):
        m.box(f"Biped {side} UpperArm", (0, -0.27, 0), (limb, 0.56, limb), shirt)
        m.box(f"Biped {side} UpperArm", (0, -0.6, 0), (limb * 0.9, 0.1, limb * 0.9), skin)
        m.box(f"Biped {side} Thigh", (0, -0.23, 0), (limb * 1.15, 0.47, limb * 1.15), trousers)
        m.box(f"Biped {side} Calf", (0, -0.22, 0.0), (limb * 1.1, 0.44, limb * 1.1), trousers)
        m.box(f"Biped {side} Calf", (0, -0.42, 0.03), (limb * 1.2, 0.1, limb * 1.5), boots)
    return m


def pirate():
    m = humanoid("Pirate", SKIN, (0.85, 0.12, 0.12), (0.3, 0.22, 0.14), DARK)
    m.box("Biped Head", (0, 0.37, 0), (0.62, 0.05, 0.44), DARK)           # tricorn brim
    m.box("Biped Head", (0, 0.45, 0), (0.38, 0.14, 0.36), DARK)           # crown
    m.box("Biped Head", (0, 0.45, 0.185), (0.12, 0.08, 0.02), (0.95, 0.95, 0.95))  # skull badge
    m.box("Biped Head", (0.08, 0.2, 0.19), (0.1, 0.08, 0.02), DARK)       # eye patch
    m.box("Biped Head", (0, 0.04, 0.16), (0.3, 0.1, 0.06), (0.3, 0.15, 0.05))  # beard
    m.box("Biped Spine", (0, -0.08, 0), (0.5, 0.06, 0.3), (0.9, 0.75, 0.2))  # gold buckle belt
    return m


def sailor():
    m = humanoid("NavySailor", SKIN, (0.95, 0.95, 0.97), (0.1, 0.16, 0.45), DARK)
    m.box("Biped Spine1", (0, 0.36, -0.1), (0.5, 0.14, 0.1), (0.12, 0.2, 0.6))  # collar
    m.box("Biped Head", (0, 0.38, 0), (0.4, 0.1, 0.4), (0.98, 0.98, 0.98))      # cap
    m.box("Biped Head", (0, 0.34, 0), (0.41, 0.04, 0.41), (0.12, 0.2, 0.6))     # cap band
    return m


def cannibal():
    skin = (0.55, 0.34, 0.2)
    m = humanoid("Cannibal", skin, skin, skin, skin)
    m.box("Biped Spine", (0, -0.1, 0), (0.54, 0.22, 0.32), (0.25, 0.6, 0.2))    # leaf skirt
    m.box("Biped Head", (0, 0.38, 0), (0.3, 0.12, 0.3), (0.1, 0.06, 0.04))      # hair
    m.box("Biped Head", (0, 0.46, 0), (0.5, 0.05, 0.05), (0.95, 0.92, 0.82))    # bone in the hair
    for x in (-0.1, 0.1):
        m.box("Biped Head", (x, 0.1, 0.182), (0.05, 0.12, 0.02), (0.9, 0.1, 0.1))  # war paint
    m.box("Biped Spine1", (0, 0.28, 0.145), (0.3, 0.05, 0.02), (0.95, 0.92, 0.82))  # necklace
    return m


def skeleton():
    bone = (0.93, 0.91, 0.83)
    m = humanoid("Skeleton", bone, bone, bone, bone, limb=0.08, torso=(0.36, 0.6, 0.16))
    for y in (0.0, 0.12, 0.24):
        m.box("Biped Spine1", (0, y, 0.09), (0.4, 0.05, 0.02), (0.8, 0.78, 0.7))  # ribs
    for eye in (-0.08, 0.08):
        m.box("Biped Head", (eye, 0.2, 0.182), (0.1, 0.1, 0.02), DARK)
    m.box("Biped Head", (0, 0.04, 0.182), (0.2, 0.04, 0.02), DARK)  # grin
    return m


# The crew a player picks from in the lobby's carousel (player.json "characters"): the navy
# first, then the pirates. All share the humanoid's bones, so any of them wears the player's rig.
def navy_officer():
    coat, gold = (0.08, 0.12, 0.38), (0.95, 0.78, 0.2)
    m = humanoid("NavyOfficer", SKIN, coat, (0.95, 0.95, 0.95), DARK)
    m.box("Biped Head", (0, 0.4, 0), (0.62, 0.14, 0.24), DARK)                    # bicorne
    m.box("Biped Head", (0, 0.49, 0), (0.3, 0.06, 0.22), DARK)
    m.box("Biped Head", (0.12, 0.42, 0.125), (0.08, 0.08, 0.02), gold)             # cockade
    for side in (-1, 1):
        m.box("Biped Spine1", (side * 0.27, 0.38, 0), (0.14, 0.04, 0.3), gold)    # epaulettes
    for y in (0.18, 0.06, -0.06):
        m.box("Biped Spine1", (0, y, 0.145), (0.05, 0.05, 0.02), gold)             # buttons
    return m


def pirate_captain():
    coat, gold = (0.55, 0.05, 0.1), (0.95, 0.78, 0.2)
    m = humanoid("PirateCaptain", SKIN, coat, DARK, DARK)
    m.box("Biped Spine", (0, -0.3, -0.05), (0.54, 0.4, 0.3), coat)                # long coat tails
    m.box("Biped Head", (0, 0.38, 0), (0.7, 0.05, 0.5), DARK)                      # wide brim
    m.box("Biped Head", (0, 0.47, 0), (0.4, 0.16, 0.38), DARK)
    m.box("Biped Head", (-0.18, 0.58, 0), (0.04, 0.22, 0.04), (0.95, 0.95, 0.95))  # feather
    m.box("Biped Head", (0, 0.04, 0.17), (0.34, 0.14, 0.06), DARK)                 # black beard
    m.box("Biped Spine1", (0, 0.28, 0.145), (0.12, 0.16, 0.02), gold)              # gold chain
    return m


def buccaneer():
    stripe = (0.95, 0.95, 0.9)
    m = humanoid("Buccaneer", (0.85, 0.64, 0.48), (0.15, 0.2, 0.45), (0.5, 0.42, 0.3), DARK)
    for y in (0.3, 0.14, -0.02):
        m.box("Biped Spine1", (0, y, 0), (0.51, 0.05, 0.29), stripe)              # striped shirt
    m.box("Biped Head", (0, 0.33, 0), (0.38, 0.1, 0.38), (0.8, 0.1, 0.1))          # bandana
    m.box("Biped Head", (0, 0.3, -0.22), (0.1, 0.1, 0.1), (0.8, 0.1, 0.1))         # its knot
    m.box("Biped Head", (0.19, 0.12, 0), (0.02, 0.06, 0.06), (0.95, 0.78, 0.2))    # earring
    return m


def corsair():
    m = humanoid("Corsair", (0.72, 0.5, 0.34), (0.1, 0.45, 0.25), (0.95, 0.92, 0.8), (0.45, 0.25, 0.1))
    m.box("Biped Head", (0, 0.38, 0), (0.42, 0.2, 0.42), (0.97, 0.95, 0.9))        # turban
    m.box("Biped Head", (0, 0.4, 0.215), (0.08, 0.08, 0.02), (0.2, 0.5, 0.9))      # its jewel
    m.box("Biped Spine", (0, -0.06, 0), (0.52, 0.1, 0.3), (0.85, 0.15, 0.15))      # sash
    m.box("Biped Head", (0, 0.07, 0.17), (0.2, 0.05, 0.04), DARK)                  # moustache
    return m


def quartermaster():
    vest = (0.45, 0.28, 0.12)
    m = humanoid("Quartermaster", SKIN, (0.9, 0.88, 0.8), (0.25, 0.25, 0.28), DARK)
    m.box("Biped Spine1", (0, 0.1, 0), (0.52, 0.5, 0.3), vest)                     # leather vest
    m.box("Biped Head", (0, 0.36, 0), (0.37, 0.06, 0.37), (0.7, 0.7, 0.72))        # grey hair
    m.box("Biped Head", (0, 0.02, 0.17), (0.3, 0.12, 0.05), (0.7, 0.7, 0.72))      # grey beard
    m.box("Biped Head", (-0.08, 0.2, 0.19), (0.1, 0.1, 0.02), (0.9, 0.8, 0.3))     # spectacles
    return m


def castaway():
    rags = (0.75, 0.68, 0.5)
    m = humanoid("Castaway", (0.88, 0.62, 0.42), rags, (0.4, 0.35, 0.3), (0.88, 0.62, 0.42))
    m.box("Biped Head", (0, 0.37, 0), (0.6, 0.04, 0.6), (0.9, 0.8, 0.45))          # straw hat brim
    m.box("Biped Head", (0, 0.43, 0), (0.34, 0.1, 0.34), (0.9, 0.8, 0.45))
    m.box("Biped Head", (0, 0.03, 0.17), (0.32, 0.12, 0.05), (0.55, 0.35, 0.15))   # long beard
    m.box("Biped Spine1", (0.12, -0.1, 0.145), (0.12, 0.12, 0.02), (0.88, 0.62, 0.42))  # a tear
    return m


def quadruped(name, body_color, body_size, height, leg, head_size, head_color=None, tail=0.0, jaw=False):
    m = Model(name)
    w, h, l = body_size
    m.bone("Body", None, (0, height, 0))
    m.bone("Head", "Body", (0, h * 0.2, l / 2))
    m.box("Body", (0, 0, 0), body_size, body_color)
    m.box("Head", (0, 0, head_size[2] / 2), head_size, head_color or body_color)
    if jaw:
        m.bone("Jaw", "Head", (0, -head_size[1] / 2, 0))
        m.box("Jaw", (0, -0.04, head_size[2] * 0.45), (head_size[0] * 0.95, 0.08, head_size[2] * 0.9), head_color or body_color)
    for eye in (-1, 1):
        m.box("Head", (eye * head_size[0] * 0.3, head_size[1] * 0.25, head_size[2] * 0.7), (0.05, 0.05, 0.05), (1, 0.85, 0.1) if name == "Panther" else DARK)
    for key, x, z in (("FL", -1, 1), ("FR", 1, 1), ("BL", -1, -1), ("BR", 1, -1)):
        bone = m.bone(f"Leg {key}", "Body", (x * (w / 2 - leg[0] / 2), -h / 2, z * (l / 2 - leg[2])))
        m.box(bone, (0, -leg[1] / 2, 0), leg, body_color)
    if tail:
        m.bone("Tail", "Body", (0, h * 0.2, -l / 2))
        m.box("Tail", (0, 0, -tail / 2), (min(w, h) * 0.3, min(w, h) * 0.3, tail), body_color)
    return m


def pig():
    m = quadruped("Pig", (0.97, 0.66, 0.72), (0.55, 0.5, 0.85), 0.5, (0.16, 0.28, 0.16), (0.42, 0.4, 0.35))
    m.box("Head", (0, -0.04, 0.38), (0.2, 0.14, 0.06), (0.9, 0.5, 0.58))  # snout
    return m


def panther():
    return quadruped("Panther", (0.13, 0.13, 0.16), (0.4, 0.42, 1.2), 0.65, (0.14, 0.45, 0.14), (0.34, 0.32, 0.38), tail=0.9)


def alligator():
    m = quadruped("Alligator", (0.28, 0.46, 0.2), (0.55, 0.3, 1.7), 0.3, (0.16, 0.18, 0.18), (0.42, 0.16, 0.7),
                  (0.32, 0.5, 0.22), tail=1.4, jaw=True)
    for z in (-0.6, -0.2, 0.2, 0.6):
        m.box("Body", (0, 0.17, z), (0.16, 0.06, 0.2), (0.2, 0.36, 0.14))  # back ridges
    return m


def crab():
    m = Model("Crab")
    shell = (0.92, 0.3, 0.15)
    m.bone("Body", None, (0, 0.25, 0))
    m.box("Body", (0, 0, 0), (0.55, 0.2, 0.4), shell)
    for eye in (-0.1, 0.1):
        m.box("Body", (eye, 0.16, 0.18), (0.05, 0.12, 0.05), DARK)
    for side, x in (("L", -1), ("R", 1)):
        m.bone(f"Claw {side}", "Body", (x * 0.32, 0.02, 0.22))
        m.box(f"Claw {side}", (x * 0.05, 0, 0.1), (0.16, 0.12, 0.22), shell)
        for i, z in enumerate((-0.12, 0.0, 0.12)):
            bone = m.bone(f"Leg {'F' if i else 'B'}{side}{i}", "Body", (x * 0.28, -0.05, z))
            m.box(bone, (x * 0.1, -0.08, 0), (0.2, 0.05, 0.05), shell)
    return m


def piranha():
    m = Model("Piranha")
    m.bone("Body", None, (0, 0, 0))
    m.box("Body", (0, 0, 0), (0.16, 0.3, 0.42), (0.55, 0.6, 0.68))
    m.box("Body", (0, -0.1, 0.04), (0.17, 0.12, 0.34), (0.9, 0.2, 0.15))  # red belly
    m.bone("Jaw", "Body", (0, -0.06, 0.2))
    m.box("Jaw", (0, -0.03, 0.04), (0.14, 0.08, 0.1), (0.9, 0.2, 0.15))
    m.box("Body", (0, 0, 0.22), (0.15, 0.03, 0.04), (1, 1, 1))  # teeth
    for eye in (-1, 1):
        m.box("Body", (eye * 0.08, 0.06, 0.14), (0.02, 0.05, 0.05), DARK)
    m.bone("Tail", "Body", (0, 0, -0.21))
    m.box("Tail", (0, 0, -0.1), (0.04, 0.28, 0.2), (0.5, 0.55, 0.62))
    return m


def parrot():
    m = Model("Parrot")
    m.bone("Body", None, (0, 0.3, 0))
    m.box("Body", (0, 0, 0), (0.2, 0.24, 0.34), (0.92, 0.12, 0.1))
    m.bone("Head", "Body", (0, 0.16, 0.14))
    m.box("Head", (0, 0.05, 0.03), (0.17, 0.17, 0.17), (0.92, 0.12, 0.1))
    m.box("Head", (0, 0.02, 0.14), (0.06, 0.08, 0.08), (0.95, 0.8, 0.2))  # beak
    for eye in (-1, 1):
        m.box("Head", (eye * 0.086, 0.08, 0.06), (0.02, 0.04, 0.04), DARK)
    for side, x in (("L", -1), ("R", 1)):
        m.bone(f"Wing {side}", "Body", (x * 0.1, 0.06, 0))
        m.box(f"Wing {side}", (x * 0.17, 0, 0), (0.34, 0.04, 0.26), (0.15, 0.35, 0.9))
        m.box(f"Wing {side}", (x * 0.3, 0, -0.02), (0.1, 0.045, 0.22), (0.98, 0.85, 0.15))
    m.bone("Tail", "Body", (0, -0.02, -0.17))
    m.box("Tail", (0, -0.05, -0.14), (0.08, 0.04, 0.3), (0.15, 0.35, 0.9))
    return m


def chest():
    """A treasure chest whose lid swings open about its back edge (the poser turns the bone "Lid")."""
    m = Model("Chest")
    wood, dark_wood, gold = (0.55, 0.34, 0.15), (0.36, 0.2, 0.08), (0.95, 0.78, 0.25)
    m.bone("Base", None, (0, 0, 0))
    m.box("Base", (0, 0.25, 0), (0.9, 0.5, 0.6), wood)
    for x in (-0.3, 0.3):
        m.box("Base", (x, 0.25, 0), (0.08, 0.52, 0.62), dark_wood)  # iron-bound bands
    m.box("Base", (0, 0.42, 0.305), (0.14, 0.12, 0.02), gold)  # lock plate
    m.bone("Lid", "Base", (0, 0.5, -0.3))
    m.box("Lid", (0, 0.09, 0.3), (0.92, 0.18, 0.62), wood)
    for x in (-0.3, 0.3):
        m.box("Lid", (x, 0.09, 0.3), (0.08, 0.2, 0.64), dark_wood)
    m.box("Lid", (0, 0.04, 0.615), (0.1, 0.08, 0.02), gold)  # clasp
    return m


STEEL, GOLD, WOOD, IRON = (0.8, 0.83, 0.88), (0.95, 0.78, 0.25), (0.5, 0.32, 0.16), (0.25, 0.26, 0.3)


def item(name, boxes):
    m = Model(name)
    for center, size, color in boxes:
        m.box(None, center, size, color)
    return m


ITEMS = [
    item("SwordStraight", [((0, 0, 0.45), (0.05, 0.02, 0.8), STEEL), ((0, 0, 0.04), (0.22, 0.04, 0.05), GOLD),
                           ((0, 0, -0.06), (0.05, 0.05, 0.16), WOOD)]),
    item("SwordCurved", [((0, 0.02, 0.3), (0.07, 0.02, 0.5), STEEL), ((0, 0.07, 0.62), (0.07, 0.02, 0.22), STEEL),
                         ((0, 0, 0.03), (0.18, 0.04, 0.04), GOLD), ((0, 0, -0.06), (0.05, 0.05, 0.14), WOOD)]),
    item("Pistol", [((0, 0.04, 0.12), (0.05, 0.05, 0.3), IRON), ((0, -0.04, -0.02), (0.05, 0.14, 0.07), WOOD),
                    ((0, 0.0, 0.05), (0.05, 0.06, 0.1), WOOD)]),
    item("Musket", [((0, 0.03, 0.45), (0.04, 0.04, 0.9), IRON), ((0, 0, 0.15), (0.06, 0.07, 0.7), WOOD),
                    ((0, -0.05, -0.2), (0.06, 0.14, 0.2), WOOD)]),
    item("MusketBlade", [((0, 0.03, 0.45), (0.04, 0.04, 0.9), IRON), ((0, 0, 0.15), (0.06, 0.07, 0.7), WOOD),
                         ((0, -0.05, -0.2), (0.06, 0.14, 0.2), WOOD), ((0, 0.03, 1.0), (0.02, 0.02, 0.25), STEEL)]),
    item("Bow", [((0, 0.3, 0.05), (0.04, 0.3, 0.04), WOOD), ((0, -0.3, 0.05), (0.04, 0.3, 0.04), WOOD),
                 ((0, 0, 0.08), (0.05, 0.12, 0.05), WOOD), ((0, 0, -0.02), (0.01, 0.85, 0.01), (0.95, 0.95, 0.9))]),
    item("Arrow", [((0, 0, 0.2), (0.02, 0.02, 0.6), WOOD), ((0, 0, 0.52), (0.04, 0.04, 0.06), STEEL),
                   ((0, 0, -0.08), (0.01, 0.06, 0.1), (0.95, 0.95, 0.95))]),
    item("Bone", [((0, 0, 0.15), (0.06, 0.06, 0.4), (0.93, 0.91, 0.83)), ((0, 0, 0.37), (0.1, 0.1, 0.08), (0.93, 0.91, 0.83))]),
    item("Fork", [((0, 0, 0.3), (0.04, 0.04, 0.7), WOOD), ((0, 0, 0.7), (0.2, 0.03, 0.04), IRON),
                  ((-0.08, 0, 0.8), (0.03, 0.03, 0.18), IRON), ((0, 0, 0.8), (0.03, 0.03, 0.18), IRON),
                  ((0.08, 0, 0.8), (0.03, 0.03, 0.18), IRON)]),
    item("Bomb", [((0, 0, 0), (0.22, 0.22, 0.22), (0.12, 0.12, 0.15)), ((0, 0.14, 0), (0.04, 0.08, 0.04), WOOD),
                  ((0, 0.19, 0), (0.03, 0.03, 0.03), (1, 0.7, 0.1))]),
    item("Potion", [((0, 0, 0), (0.14, 0.16, 0.14), (0.9, 0.15, 0.25, 0.85)), ((0, 0.11, 0), (0.06, 0.08, 0.06), (0.85, 0.92, 1, 0.7)),
                    ((0, 0.16, 0), (0.05, 0.03, 0.05), WOOD)]),
    item("Torch", [((0, 0, 0.1), (0.05, 0.05, 0.4), WOOD), ((0, 0, 0.32), (0.08, 0.08, 0.08), (1, 0.75, 0.15))]),
    item("HandVoxel", [((0, 0, 0.05), (0.1, 0.1, 0.16), SKIN)]),
    # A block in the hand: one box whose material (the block's texture) the game sets.
    item("BlockInHand", [((0, 0, 0.1), (0.22, 0.22, 0.22), (1, 1, 1))]),
]

CHARACTERS = [pirate, sailor, cannibal, skeleton, pig, panther, alligator, crab, piranha, parrot, chest,
              navy_officer, pirate_captain, buccaneer, corsair, quartermaster, castaway]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "models"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    models = [make() for make in CHARACTERS] + ITEMS
    for m in models:
        with open(os.path.join(args.out, m.name + ".json"), "w") as f:
            json.dump(m.json(), f, indent=1)
            f.write("\n")
    print(f"wrote {len(models)} models to {os.path.normpath(args.out)}")


if __name__ == "__main__":
    main()
