#!/usr/bin/env python3
"""Generates the windowed program's logos: resources/logos/<icon name>.png for every icon name of
the program catalogue, and resources/logos/vantrel.png, the program's own icon.

Each logo is a monogram drawn as SVG: the initials of the program's display name (of the first
catalogue row that uses the icon name), in white, on a rounded square whose colour follows from
the icon name. They are our own drawings and carry no mark of the programs they stand for. The SVG
is rendered by the engine's own tovik-render at 128 x 128 pixels; the PNGs are committed and the
build never runs this script.

Usage: tools/gen-logos.py <path of tovik-render> [output folder]
The default output folder is resources/logos next to this script's folder.
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "core", "Core.Browsers.Table.cpp")
SIZE = 128

# Words that name a maker or the kind of program rather than the program itself.
LEAVE_OUT = {"Mozilla", "Google", "Browser", "Comodo"}


def catalogue_icons(path):
    """The icon names of the catalogue in first-use order, each with its first display name."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    icons = {}
    for _key, icon, name in re.findall(r'\{"([^"]+)",\s*"([^"]+)",\s*"([^"]+)",', text):
        icons.setdefault(icon, name)
    return icons


def initials(name):
    """Up to two letters: the first letters of the name's words, or of its capitalised parts."""
    words = [w for w in name.split() if w not in LEAVE_OUT] or name.split()
    if len(words) == 1:
        capitals = re.findall(r"[A-Z]", words[0])
        return "".join(capitals[:2]) if len(capitals) > 1 else words[0][0].upper()
    return "".join(w[0].upper() for w in words[:2])


def hsl_hex(hue, saturation, lightness):
    """An sRGB colour from the CSS HSL model, as #rrggbb."""
    c = (1 - abs(2 * lightness - 1)) * saturation
    x = c * (1 - abs((hue / 60) % 2 - 1))
    m = lightness - c / 2
    sector = int(hue // 60) % 6
    r, g, b = [(c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x)][sector]
    return "#" + "".join(f"{round((v + m) * 255):02x}" for v in (r, g, b))


def colour_of(icon):
    """A stable colour for the name: the hue from its digest, dark enough for white letters."""
    digest = hashlib.sha256(icon.encode("utf-8")).digest()
    hue = int.from_bytes(digest[:2], "big") % 360
    return hsl_hex(hue, 0.55, 0.38)


def monogram_svg(letters, colour):
    font_size = 64 if len(letters) == 1 else 52
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">'
        f'<rect x="4" y="4" width="120" height="120" rx="24" fill="{colour}"/>'
        f'<text x="64" y="64" dy="0.35em" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
        f'font-size="{font_size}" fill="#ffffff">{letters}</text></svg>\n'
    )


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    renderer = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) == 3 else os.path.join(ROOT, "resources", "logos")
    os.makedirs(out, exist_ok=True)
    logos = {icon: initials(name) for icon, name in catalogue_icons(TABLE).items()}
    logos["vantrel"] = "V"
    with tempfile.TemporaryDirectory() as work:
        for icon, letters in logos.items():
            colour = "#2f6db5" if icon == "vantrel" else colour_of(icon)
            svg = os.path.join(work, icon + ".svg")
            with open(svg, "w", encoding="utf-8") as f:
                f.write(monogram_svg(letters, colour))
            png = os.path.join(out, icon + ".png")
            subprocess.run([renderer, svg, png, "--width", str(SIZE), "--height", str(SIZE)], check=True)
            print(f"{icon}: {letters} {colour}")


if __name__ == "__main__":
    main()
