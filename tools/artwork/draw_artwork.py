#!/usr/bin/env python3
"""Draws the themes' and the brand's pictures as small SVG files under assets/.

The app compiles them in as Qt resources; each keeps the name its theme gives it, with ".svg" for
the raster suffix. Run from the repository root after changing a drawing:
    python3 tools/artwork/draw_artwork.py
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def svg(width, height, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">' + (f"<defs>{defs}</defs>" if defs else "") + body + "</svg>\n")


def write(path, text):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def gradient(gid, stops, x2="0", y2="1"):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">{s}</linearGradient>'


def zzz(x, y, color):
    return "".join(
        f'<path d="M{x + dx} {y - dy} h{s} l-{s} {s} h{s}" fill="none" stroke="{color}" '
        f'stroke-width="{1.6 + s / 8:.1f}" stroke-linecap="round" stroke-linejoin="round"/>'
        for dx, dy, s in ((0, 0, 6), (8, 9, 8), (18, 20, 10)))


# The gazelle, side on, facing right, in a 120 x 120 box; poses move the body, head and legs.
GAZELLE = dict(coat="#E0A96D", shade="#C98B4E", light="#FFF3E0", dark="#3B2A20", horn="#4A3526")


def gazelle(pose, palette=GAZELLE):
    c = palette
    body_y, head, legs, tilt, shift, asleep = 64, (88, 34), [], 0, (0, 0), False
    straight = [((72, 72), (73, 92)), ((77, 71), (79, 92)), ((42, 72), (40, 92)), ((47, 73), (46, 92))]
    if pose == "alert":
        legs = straight
    elif pose == "resting":
        body_y, head, asleep = 80, (86, 62), True
        legs = [((66, 88), (82, 90)), ((44, 88), (58, 90))]
    elif pose == "ready":
        body_y, head = 68, (92, 44)
        legs = [((72, 76), (80, 84), (82, 92)), ((77, 75), (86, 92)),
                ((42, 76), (34, 84), (38, 92)), ((47, 77), (44, 92))]
    elif pose == "running":
        body_y, head = 60, (92, 36)
        legs = [((72, 68), (90, 80)), ((76, 68), (96, 74)), ((42, 68), (22, 80)), ((46, 69), (28, 86))]
    elif pose == "leap":
        body_y, head, tilt, shift = 58, (90, 32), -14, (0, -6)
        legs = [((72, 66), (82, 72), (80, 80)), ((76, 66), (88, 70), (86, 78)),
                ((42, 66), (32, 72), (36, 80)), ((46, 67), (36, 74), (42, 82))]
    elif pose == "landing":
        body_y, head, tilt = 62, (90, 38), 10
        legs = [((72, 70), (80, 92)), ((77, 70), (86, 90)), ((42, 68), (28, 64)), ((46, 69), (30, 72))]
    hx, hy = head
    parts = []
    for leg in legs:
        points = " ".join(f"{x},{y}" for x, y in leg)
        parts.append(f'<polyline points="{points}" fill="none" stroke="{c["shade"]}" stroke-width="4.5" '
                     'stroke-linecap="round" stroke-linejoin="round"/>')
        if not asleep:
            x, y = leg[-1]
            parts.append(f'<circle cx="{x}" cy="{y}" r="2.4" fill="{c["dark"]}"/>')
    parts.append(f'<path d="M36 {body_y - 6} q-8 -4 -10 4" fill="none" stroke="{c["dark"]}" stroke-width="3" '
                 'stroke-linecap="round"/>')
    parts.append(f'<ellipse cx="58" cy="{body_y}" rx="25" ry="13" fill="{c["coat"]}"/>')
    parts.append(f'<ellipse cx="60" cy="{body_y + 6}" rx="17" ry="5.5" fill="{c["light"]}"/>')
    parts.append(f'<path d="M36 {body_y - 2} h44" stroke="{c["shade"]}" stroke-width="2" opacity=".5"/>')
    parts.append(f'<path d="M70 {body_y - 6} Q{(70 + hx) / 2} {(body_y + hy) / 2 - 4} {hx - 6} {hy + 2} '
                 f'L{hx + 2} {hy + 6} Q{(80 + hx) / 2 + 2} {(body_y + hy) / 2 + 4} {80} {body_y - 2} Z" '
                 f'fill="{c["coat"]}"/>')
    parts.append(f'<path d="M{hx - 3} {hy - 5} Q{hx - 9} {hy - 20} {hx - 17} {hy - 25}" fill="none" '
                 f'stroke="{c["horn"]}" stroke-width="3" stroke-linecap="round"/>')
    parts.append(f'<path d="M{hx + 1} {hy - 5} Q{hx - 3} {hy - 21} {hx - 10} {hy - 27}" fill="none" '
                 f'stroke="{c["horn"]}" stroke-width="3" stroke-linecap="round"/>')
    parts.append(f'<ellipse cx="{hx - 7}" cy="{hy - 4}" rx="2.6" ry="6" fill="{c["shade"]}" '
                 f'transform="rotate(-35 {hx - 7} {hy - 4})"/>')
    parts.append(f'<ellipse cx="{hx}" cy="{hy}" rx="9.5" ry="7" fill="{c["coat"]}" '
                 f'transform="rotate(18 {hx} {hy})"/>')
    parts.append(f'<ellipse cx="{hx + 7}" cy="{hy + 4}" rx="4.2" ry="3.2" fill="{c["light"]}"/>')
    parts.append(f'<circle cx="{hx + 10}" cy="{hy + 3}" r="1.1" fill="{c["dark"]}"/>')
    if asleep:
        parts.append(f'<path d="M{hx - 1} {hy - 1} q2.5 2 5 0" fill="none" stroke="{c["dark"]}" '
                     'stroke-width="1.6" stroke-linecap="round"/>')
    else:
        parts.append(f'<circle cx="{hx + 1.5}" cy="{hy - 1.5}" r="1.8" fill="{c["dark"]}"/>')
        parts.append(f'<circle cx="{hx + 2.1}" cy="{hy - 2.1}" r=".6" fill="#fff"/>')
    group = "".join(parts)
    transform = f'translate({shift[0]} {shift[1]}) rotate({tilt} 60 64)'
    extra = zzz(92, 40, "#DBEAFE") if asleep else ""
    if pose == "running":
        extra = "".join(f'<path d="M{x} {y} h-{w}" stroke="#DBEAFE" stroke-width="2.4" stroke-linecap="round" '
                        'opacity=".7"/>' for x, y, w in ((20, 52, 10), (16, 62, 8), (22, 72, 9)))
    return f'<g transform="{transform}">{group}</g>{extra}'


# The panda, facing the viewer, in a 120 x 120 box.
PANDA = dict(fur="#FAFAF7", ink="#1F2328", blush="#F4A6A6", leaf="#5AA77C", stalk="#8BC34A", line="#D9DDD6")


def panda(pose, palette=PANDA):
    c = palette
    tilt = {"sleeping": 14, "step": -6, "step_alt": 6}.get(pose, 0)
    left_leg, right_leg = (44, 97), (76, 97)
    if pose == "step":
        left_leg, right_leg = (44, 99), (78, 91)
    elif pose == "step_alt":
        left_leg, right_leg = (42, 91), (76, 99)
    right_arm = (84, 74, 0)
    if pose == "waking":
        right_arm = (86, 50, -40)
    elif pose in ("eating", "satisfied"):
        right_arm = (74, 76, 40)
    left_arm = (36, 74, 0) if pose not in ("eating", "satisfied") else (46, 76, -40)
    p = []
    p.append(f'<ellipse cx="60" cy="78" rx="27" ry="23" fill="{c["fur"]}" stroke="{c["line"]}" stroke-width="1"/>')
    for x, y in (left_leg, right_leg):
        p.append(f'<ellipse cx="{x}" cy="{y}" rx="10" ry="7" fill="{c["ink"]}"/>')
    for x, y, r in (left_arm, right_arm):
        p.append(f'<ellipse cx="{x}" cy="{y}" rx="8" ry="13" fill="{c["ink"]}" transform="rotate({r} {x} {y})"/>')
    if pose == "eating":
        p.append(f'<path d="M40 86 L82 40" stroke="{c["stalk"]}" stroke-width="5" stroke-linecap="round"/>')
        p.append(f'<path d="M52 72 l4 -4 M64 58 l4 -4" stroke="#6E9F3A" stroke-width="2"/>')
        p.append(f'<path d="M80 42 q12 -10 20 -6 q-10 8 -20 6 Z" fill="{c["leaf"]}"/>')
        p.append(f'<path d="M78 44 q2 -14 12 -18 q-2 12 -12 18 Z" fill="{c["leaf"]}"/>')
    head = []
    head.append(f'<circle cx="42" cy="28" r="8.5" fill="{c["ink"]}"/><circle cx="78" cy="28" r="8.5" fill="{c["ink"]}"/>')
    head.append(f'<circle cx="60" cy="46" r="23" fill="{c["fur"]}" stroke="{c["line"]}" stroke-width="1"/>')
    head.append(f'<ellipse cx="50" cy="46" rx="6.5" ry="8.5" fill="{c["ink"]}" transform="rotate(28 50 46)"/>')
    head.append(f'<ellipse cx="70" cy="46" rx="6.5" ry="8.5" fill="{c["ink"]}" transform="rotate(-28 70 46)"/>')

    def open_eye(x):
        return f'<circle cx="{x}" cy="45" r="2.6" fill="#fff"/><circle cx="{x + .6}" cy="45.4" r="1.3" fill="{c["ink"]}"/>'

    def closed_eye(x, happy=False):
        d = f"M{x - 3} 46 q3 -3 6 0" if happy else f"M{x - 3} 45 q3 3 6 0"
        return f'<path d="{d}" fill="none" stroke="#fff" stroke-width="1.8" stroke-linecap="round"/>'

    if pose in ("sleeping",):
        head.append(closed_eye(51) + closed_eye(69))
    elif pose == "waking":
        head.append(closed_eye(51) + open_eye(69))
    elif pose == "satisfied":
        head.append(closed_eye(51, True) + closed_eye(69, True))
        head.append(f'<circle cx="44" cy="56" r="3.5" fill="{c["blush"]}" opacity=".8"/>'
                    f'<circle cx="76" cy="56" r="3.5" fill="{c["blush"]}" opacity=".8"/>')
    else:
        head.append(open_eye(51) + open_eye(69))
    head.append(f'<ellipse cx="60" cy="55" rx="3.4" ry="2.4" fill="{c["ink"]}"/>')
    if pose == "waking":
        head.append(f'<ellipse cx="60" cy="61.5" rx="3" ry="3.6" fill="#C0504D"/>')
    elif pose != "eating":
        head.append(f'<path d="M56 59 q2 2 4 0 q2 2 4 0" fill="none" stroke="{c["ink"]}" stroke-width="1.4" '
                    'stroke-linecap="round"/>')
    body = "".join(p)
    face = "".join(head)
    extra = zzz(88, 24, "#E2F2E8") if pose == "sleeping" else ""
    if pose == "eating":
        # The stalk passes in front of the mouth.
        face += f'<path d="M52 66 L70 46" stroke="{c["stalk"]}" stroke-width="5" stroke-linecap="round"/>'
    return f'<g transform="rotate({tilt} 60 70)">{body}{face}</g>{extra}'


def pet_badge(figure, stops, gid):
    disc = f'<circle cx="60" cy="60" r="58" fill="url(#{gid})"/>'
    shine = '<ellipse cx="42" cy="30" rx="26" ry="14" fill="#fff" opacity=".12"/>'
    return svg(120, 120, disc + shine + f'<g transform="translate(0 2)">{figure}</g>', gradient(gid, stops))


BLUE_DISC = [(0, "#3B82F6"), (1, "#1E3A8A")]
GREEN_DISC = [(0, "#79C69A"), (1, "#2F7657")]


def brand_mark():
    defs = gradient("tile", [(0, "#4A93F7"), (1, "#2563EB")], "1", "1")
    tile = '<rect x="4" y="4" width="120" height="120" rx="28" fill="url(#tile)"/>'
    corners = "".join(f'<path d="{d}" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round" '
                      'stroke-linejoin="round" opacity=".55"/>'
                      for d in ("M24 44 V24 H44", "M84 24 H104 V44", "M104 84 V104 H84", "M44 104 H24 V84"))
    # Lyre-shaped horns, ringed, over small ears laid out to the sides.
    horns = ('<path d="M58 62 C46 50 38 38 46 18" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round"/>'
             '<path d="M70 62 C82 50 90 38 82 18" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round"/>'
             '<path d="M45 42 h7 M41 31 h7 M76 42 h7 M80 31 h7" stroke="#2563EB" stroke-width="2.5" opacity=".45"/>'
             '<ellipse cx="42" cy="68" rx="10" ry="4.5" fill="#fff" transform="rotate(-25 42 68)"/>'
             '<ellipse cx="86" cy="68" rx="10" ry="4.5" fill="#fff" transform="rotate(25 86 68)"/>')
    head = ('<path d="M64 58 C80 58 86 70 80 84 C76 94 70 100 64 100 C58 100 52 94 48 84 C42 70 48 58 64 58 Z" '
            'fill="#fff"/><circle cx="56" cy="76" r="3.5" fill="#2563EB"/><circle cx="72" cy="76" r="3.5" '
            'fill="#2563EB"/>')
    return svg(128, 128, tile + corners + horns + head, defs)


def stars(seed, count, width, height, color):
    out, x = [], seed
    for _ in range(count):
        x = (x * 1103515245 + 12345) % 2**31
        sx, sy, r = x % width, (x // width) % int(height * 0.6), 0.6 + (x % 7) / 6
        out.append(f'<circle cx="{sx}" cy="{sy}" r="{r:.1f}" fill="{color}" opacity="{0.4 + (x % 5) / 8:.2f}"/>')
    return "".join(out)


def deep_space_cover():
    defs = gradient("sky", [(0, "#0B1A3A"), (0.6, "#1E3A8A"), (1, "#2563EB")])
    body = '<rect width="320" height="200" fill="url(#sky)"/>' + stars(7, 40, 320, 200, "#DBEAFE")
    body += ('<circle cx="236" cy="58" r="26" fill="#93C5FD" opacity=".9"/>'
             '<ellipse cx="236" cy="58" rx="44" ry="9" fill="none" stroke="#DBEAFE" stroke-width="3" '
             'opacity=".7" transform="rotate(-18 236 58)"/>')
    body += ('<path d="M0 150 Q80 118 160 138 T320 128 V200 H0 Z" fill="#172554"/>'
             '<path d="M0 172 Q100 150 200 166 T320 160 V200 H0 Z" fill="#0B1A3A"/>')
    body += f'<g transform="translate(40 74) scale(.55)">{gazelle("alert")}</g>'
    return svg(320, 200, body, defs)


def bamboo(x, top, bottom, width, color, joint):
    parts = [f'<rect x="{x}" y="{top}" width="{width}" height="{bottom - top}" rx="{width / 2}" fill="{color}"/>']
    y = top + 24
    while y < bottom - 8:
        parts.append(f'<rect x="{x - 1}" y="{y}" width="{width + 2}" height="3" rx="1.5" fill="{joint}"/>')
        y += 30
    return "".join(parts)


def leaves(x, y, color, flip=1):
    return "".join(f'<path d="M{x} {y} q{18 * flip} {-10 + i * 8} {36 * flip} {-4 + i * 10} '
                   f'q{-18 * flip} {6} {-36 * flip} {4 - i * 10} Z" fill="{color}" opacity=".9"/>'
                   for i in range(3))


def morning_pine_cover():
    defs = gradient("mist", [(0, "#EEF7F0"), (1, "#B7DCC4")])
    body = '<rect width="320" height="200" fill="url(#mist)"/><circle cx="250" cy="52" r="24" fill="#FFF7E0"/>'
    body += ('<path d="M0 132 Q90 96 180 122 T320 110 V200 H0 Z" fill="#9CCBAE"/>'
             '<path d="M0 160 Q110 134 220 154 T320 148 V200 H0 Z" fill="#5AA77C"/>')
    body += bamboo(26, 10, 200, 10, "#4B956C", "#2F7657") + bamboo(50, 40, 200, 8, "#5EAE80", "#3B8B62")
    body += leaves(34, 40, "#2F7657") + leaves(56, 74, "#3B8B62") + leaves(30, 110, "#4B956C")
    body += f'<g transform="translate(204 60) scale(.55)">{panda("awake")}</g>'
    return svg(320, 200, body, defs)


def account_art(figure, dark, stops):
    defs = gradient("glow", stops, "1", "1")
    ring = f'<circle cx="100" cy="100" r="92" fill="url(#glow)" opacity="{0.9 if dark else 1}"/>'
    return svg(200, 200, ring + f'<g transform="translate(16 16) scale(1.4)">{figure}</g>', defs)


DARK_GAZELLE = dict(GAZELLE, coat="#D39A5C", shade="#B27840", light="#F5E6CF")


def main():
    write("branding/tolvane-gazelle-logo-white-rounded-128.svg", brand_mark())
    write("themes/deep_space_blue/theme_cover.svg", deep_space_cover())
    write("themes/morning_pine/theme_cover.svg", morning_pine_cover())
    for name, pose in (("resting", "resting"), ("alert", "alert"), ("ready", "ready"), ("running", "running"),
                       ("leap", "leap"), ("landing", "landing")):
        write(f"themes/deep_space_blue/bubble/gazelle_{name}.svg", pet_badge(gazelle(pose), BLUE_DISC, "disc"))
    for pose in ("sleeping", "awake", "waking", "eating", "satisfied", "step", "step_alt"):
        write(f"themes/morning_pine/panda_{pose}.svg", pet_badge(panda(pose), GREEN_DISC, "disc"))
    light_blue, dark_blue = [(0, "#EEFAFF"), (1, "#B6E0F1")], [(0, "#1E4258"), (1, "#131F2E")]
    light_green, dark_green = [(0, "#F1F8F2"), (1, "#C9DCCB")], [(0, "#2B4A3A"), (1, "#15241C")]
    for kind, pose in (("guest", "resting"), ("normal", "alert")):
        write(f"themes/deep_space_blue/account/gazelle_{kind}_light.svg",
              account_art(gazelle(pose), False, light_blue))
        write(f"themes/deep_space_blue/account/gazelle_{kind}_dark.svg",
              account_art(gazelle(pose, DARK_GAZELLE), True, dark_blue))
    for kind, pose in (("guest", "sleeping"), ("normal", "awake")):
        write(f"themes/morning_pine/account/panda_{kind}_light.svg", account_art(panda(pose), False, light_green))
        write(f"themes/morning_pine/account/panda_{kind}_dark.svg", account_art(panda(pose), True, dark_green))
    write("themes/morning_pine/login_awake.svg",
          svg(200, 200, f'<g transform="translate(10 14) scale(1.5)">{panda("awake")}</g>'))
    write("themes/morning_pine/login_bamboo_foliage.svg",
          svg(240, 160, bamboo(30, 0, 160, 12, "#4B956C", "#2F7657") + bamboo(190, 20, 160, 10, "#5EAE80", "#3B8B62")
              + leaves(40, 30, "#2F7657") + leaves(40, 90, "#3B8B62") + leaves(190, 50, "#2F7657", -1)
              + leaves(190, 110, "#4B956C", -1)))
    write("themes/morning_pine/tool_peeking.svg",
          svg(420, 158, leaves(250, 120, "#3B8B62") + leaves(250, 140, "#2F7657")
              + f'<g transform="translate(300 60) scale(1.1)">{panda("awake")}</g>'))


if __name__ == "__main__":
    main()
