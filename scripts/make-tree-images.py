#!/usr/bin/env python3
"""Draws the small tree images and status icons of the resource library.

Writes, below res/:
  bitmaps/IDB_PM_TEMPLATE_NODES_TREE_32.svg  definition node kinds, 17 cells of 16 x 15
  bitmaps/IDB_PM_PROJECT_TREE_32.svg         project tree items, 18 cells of 16 x 15
  icons/IDI_PM_STATUS_GEOMETRY.svg           16 x 15
  icons/IDI_PM_STATUS_SIZE.svg               16 x 16
  icons/IDI_PM_STATUS_COORD.svg              16 x 16

Some cells reuse drawings of Debian's breeze-icon-theme (LGPL-3+, see README.breeze-icon-theme.copyright
beside the images); they are read from the installed theme and inlined with their colour-scheme classes
resolved, so that the results need nothing but an SVG renderer. The rest is drawn here.
The build does not run this script: its output is kept in res/. Run it again after changing a drawing:
    python3 scripts/make-tree-images.py
Only the Python standard library is used.
"""

import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

BREEZE = '/usr/share/icons/breeze'
SVG_NS = '{http://www.w3.org/2000/svg}'
RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res')

BLUE = '#3daee9'
DARK_BLUE = '#2980b9'
GREEN = '#27ae60'
ORANGE = '#f67400'
RED = '#da4453'
GREY = '#7f8c8d'
LIGHT_GREY = '#bdc3c7'
INK = '#232629'
PAPER = '#fcfcfc'


def breeze(name, recolour=None, size=16):
    """The drawing elements of a breeze icon of the given size, with currentColor replaced by its class colour."""
    files = glob.glob(os.path.join(BREEZE, '*', str(size), name + '.svg'))
    if not files:
        sys.exit('breeze-icon-theme lacks %s (apt-get install breeze-icon-theme)' % name)
    root = ET.parse(files[0]).getroot()
    css = ''.join(e.text or '' for e in root.iter(SVG_NS + 'style'))
    colours = dict(re.findall(r'\.([\w-]+)\s*\{\s*color:\s*(#[0-9a-fA-F]+)', css))
    recolour = {k.lower(): v for k, v in (recolour or {}).items()}

    def resolve(element, inherited):
        current = colours.get(element.get('class'), inherited)
        current = recolour.get(current.lower(), current)
        for attribute in ('class', 'id'):
            element.attrib.pop(attribute, None)
        if element.get('style'):
            element.set('style', element.get('style').replace('currentColor', current))
        for attribute in ('fill', 'stroke'):
            value = element.get(attribute)
            if value == 'currentColor':
                element.set(attribute, current)
            elif value and value.lower() in recolour:
                element.set(attribute, recolour[value.lower()])
        for child in element:
            resolve(child, current)

    parts = []
    for child in root:
        if child.tag in (SVG_NS + 'defs', SVG_NS + 'style', SVG_NS + 'metadata'):
            continue
        resolve(child, colours.get('ColorScheme-Text', INK))
        text = ET.tostring(child, encoding='unicode')
        parts.append(re.sub(r'ns0:|:ns0| xmlns="[^"]*"', '', text))
    return ''.join(parts)


def badge(name, recolour=None):
    """A breeze emblem at half size in the lower right corner of a 16 x 15 cell."""
    return '<g transform="translate(8,6) scale(0.5)">%s</g>' % breeze(name, recolour)


# ---- own drawings (pixel grid: 1-pixel strokes sit on .5 coordinates)

def page(x=3, y=1, w=10, h=13, stroke=GREY, fill=PAPER, fold=3):
    right, bottom = x + w, y + h
    return ('<path d="M%s %sH%sL%s %sV%sH%sZ" fill="%s" stroke="%s"/>'
            '<path d="M%s %sV%sH%s" fill="none" stroke="%s"/>'
            % (x + .5, y + .5, right - fold + .5, right + .5, y + fold + .5, bottom + .5, x + .5, fill, stroke,
               right - fold + .5, y + .5, y + fold + .5, right + .5, stroke))


def text_lines(x, y, widths, colour, step=2):
    return ''.join('<rect x="%s" y="%s" width="%s" height="1" fill="%s"/>' % (x, y + i * step, w, colour)
                   for i, w in enumerate(widths))


def document(stroke, lines=None):
    """Two stacked sheets: a document of pages."""
    front = page(x=4, y=2, w=9, h=12, stroke=stroke)
    back = '<rect x="1.5" y="0.5" width="9" height="12" fill="#eff0f1" stroke="%s"/>' % stroke
    body = text_lines(6, 7, (5, 5, 3), lines) if lines else ''
    return back + front + body


def folder(colour, tab):
    return ('<path d="M1.5 2.5H6.5L8.5 4.5H14.5V12.5H1.5Z" fill="%s" stroke="%s"/>'
            '<path d="M1.5 5.5H14.5" stroke="%s"/>' % (colour, tab, tab))


def section(colour, dashed=False, annex=False):
    """A section of a definition: a framed area with a title band."""
    out = ''
    if annex:
        out += '<rect x="4.5" y="1.5" width="11" height="10" fill="%s" stroke="%s"/>' % (PAPER, colour)
    dash = ' stroke-dasharray="2 1"' if dashed else ''
    x = 0.5 if annex else 1.5
    y = 3.5 if annex else 1.5
    out += '<rect x="%s" y="%s" width="11" height="10" fill="%s" stroke="%s"%s/>' % (x, y, PAPER, colour, dash)
    out += '<rect x="%s" y="%s" width="10" height="3" fill="%s"/>' % (x + .5, y + .5, colour)
    out += text_lines(x + 2.5, y + 5.5, (6, 4), LIGHT_GREY)
    return out


def checkbox(x, y, size, tick):
    box = '<rect x="%s" y="%s" width="%s" height="%s" fill="%s" stroke="%s"/>' % (
        x + .5, y + .5, size - 1, size - 1, PAPER, GREY)
    return box + ('<path d="M%s %sL%s %sL%s %s" fill="none" stroke="%s" stroke-width="1.6" '
                  'stroke-linecap="round" stroke-linejoin="round"/>'
                  % (x + size * .25, y + size * .5, x + size * .45, y + size * .72, x + size * .78, y + size * .28, tick))


def table():
    out = '<rect x="1.5" y="2.5" width="13" height="10" fill="%s" stroke="%s"/>' % (PAPER, DARK_BLUE)
    out += '<rect x="2" y="3" width="12" height="2" fill="%s"/>' % BLUE
    out += '<path d="M1.5 7.5H14.5M1.5 10H14.5M6 5V12.5M10.5 5V12.5" stroke="%s"/>' % DARK_BLUE
    return out


def group():
    out = '<rect x="1.5" y="1.5" width="13" height="12" rx="1.5" fill="none" stroke="%s" stroke-dasharray="2 1"/>' % GREY
    out += '<rect x="4" y="4" width="4" height="3" fill="%s"/><rect x="8" y="8" width="4" height="3" fill="%s"/>' % (
        BLUE, DARK_BLUE)
    return out


def text_field():
    return ('<rect x="1.5" y="3.5" width="13" height="8" fill="%s" stroke="%s"/>'
            '<path d="M4.5 5.5V9.5" stroke="%s"/>' % (PAPER, DARK_BLUE, INK))


def separator():
    return ('<path d="M1 4.5H15M1 10.5H15" stroke="%s" stroke-dasharray="1 1"/>'
            '<rect x="1" y="7" width="14" height="1" fill="%s"/>' % (LIGHT_GREY, INK))


def definition():
    out = page(x=2, y=0, w=11, h=14, stroke=DARK_BLUE)
    out += '<rect x="3" y="1" width="7" height="2" fill="%s"/>' % BLUE
    out += ''.join('<rect x="4.5" y="%s" width="7" height="2" fill="none" stroke="%s"/>' % (y, GREY)
                   for y in (5.5, 9.5))
    return out


def strip(cells, height):
    width = 16 * len(cells)
    body = ''.join('<g transform="translate(%d,0)">%s</g>' % (16 * i, cell) for i, cell in enumerate(cells) if cell)
    return ('<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="%d" height="%d" '
            'viewBox="0 0 %d %d">%s</svg>\n' % (width, height, width, height, body))


def template_nodes():
    # Cell meanings are fixed by the users of the strip.
    return [
        section(BLUE),                                      # 0 section
        section(GREEN),                                     # 1 section of the other kind
        section(ORANGE, annex=True),                        # 2 annex pages, enabled
        group(),                                            # 3 group
        checkbox(1, 1, 8, GREEN) + checkbox(6, 6, 8, GREEN),  # 4 checkmark group
        text_field(),                                       # 5 text field
        breeze('draw-text', {INK: GREY}),                   # 6 static text
        table(),                                            # 7 table
        checkbox(2, 1, 12, GREEN),                          # 8 checkmark
        breeze('view-barcode'),                             # 9 barcode
        separator(),                                        # 10 separator
        breeze('anchor', {INK: DARK_BLUE}),                 # 11 anchor
        breeze('image-x-generic'),                          # 12 picture
        section(BLUE, dashed=True),                         # 13 section, alternative image
        section(GREEN, dashed=True),                        # 14 section of the other kind, alternative image
        section(LIGHT_GREY, annex=True),                    # 15 annex pages, disabled
        definition(),                                       # 16 definition
    ]


def project_tree():
    error = badge('emblem-error')
    important = badge('emblem-important', {ORANGE: RED})
    warning = badge('emblem-warning')
    success = badge('emblem-success')
    matched = page(stroke=DARK_BLUE) + text_lines(5, 6, (6, 6, 4), BLUE)
    defined = document(DARK_BLUE, BLUE)
    return [
        page(),                                             # 0 page outside every section
        page() + error,                                     # 1 the same with an error message
        matched,                                            # 2 page of a section
        matched + success,                                  # 3 the same with recognition results
        '', '', '', '',                                     # 4-7 not used
        document(GREY),                                     # 8 document without definition
        defined,                                            # 9 document with definition; a definition
        '',                                                 # 10 not used
        defined + important,                                # 11 document with assembling errors
        '',                                                 # 12 not used
        defined + error,                                    # 13 document with rule errors
        defined + warning,                                  # 14 document with rule warnings or format errors
        '',                                                 # 15 not used
        folder('#a2d5f2', DARK_BLUE),                       # 16 batch
        folder('#fcd9a8', ORANGE),                          # 17 batch of the other collection kind
    ]


def icon(body, height):
    return strip([body], height)


def main():
    outputs = {
        'bitmaps/IDB_PM_TEMPLATE_NODES_TREE_32.svg': strip(template_nodes(), 15),
        'bitmaps/IDB_PM_PROJECT_TREE_32.svg': strip(project_tree(), 15),
        'icons/IDI_PM_STATUS_GEOMETRY.svg': icon(breeze('select-rectangular', {INK: DARK_BLUE}), 15),
        'icons/IDI_PM_STATUS_SIZE.svg': icon(breeze('measure'), 16),
        'icons/IDI_PM_STATUS_COORD.svg': icon(breeze('crosshairs'), 16),
    }
    for path, text in outputs.items():
        with open(os.path.join(RES, path), 'w', encoding='utf-8') as out:
            out.write(text)
        print('wrote res/' + path)


if __name__ == '__main__':
    main()
