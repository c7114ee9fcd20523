#!/usr/bin/env python3
"""Draws the image strips of the station tool bars of the main window.

Writes, below res/bitmaps/, one strip of 24 x 24 cells per tool bar and a disabled-look strip beside it:
  IDR_PM_TB_TASKS_24_32.svg, IDR_PM_TB_TASKS_24_32_GRAY.svg    task tool bar (IDR_PM_TB_TASKS_24)
  IDB_PM_SETUP_TOOLBAR.svg, IDB_PM_SETUP_TOOLBAR_GRAY.svg      set-up tool bar
  IDB_PM_TB_VERIFICATION_GROUP_ACTION_24.svg, ..._24_32_GRAY.svg   group verification actions
  IDB_PM_TB_VERIFICATION_FIELD_ACTION_24.svg, ..._24_32_GRAY.svg   field verification actions

Each cell is a 22-pixel drawing of Debian's breeze-icon-theme (LGPL-3+, see README.breeze-icon-theme.copyright
beside the images), centred in its cell like the images of the main tool bars; the disabled look turns every
colour into a light grey. The build does not run this script: its output is kept in res/. Run it again after
changing a cell:
    python3 scripts/make-toolbar-strips.py
Only the Python standard library is used.
"""

import importlib.util
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, '..', 'res')
CELL = 24

_spec = importlib.util.spec_from_file_location('tree_images', os.path.join(HERE, 'make-tree-images.py'))
tree_images = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(tree_images)

# Cells in the order of the buttons of the tool-bar resources (res/menus/<key>.xml).
STRIPS = {
    'IDR_PM_TB_TASKS_24_32': [
        'mail-receive',        # 40970 get a task
        'edit-undo',           # 40969 give the task back
        'dialog-cancel',       # 40977 cancel the task
        'view-refresh',        # 2280 receive tasks automatically
        'flag-red',            # 40993 send the task to exceptions
    ],
    'IDB_PM_SETUP_TOOLBAR': [
        'view-form',           # 40734 document definitions
        'view-list-details',   # 40960 batch types
        'document-import',     # 40214 import profiles
        'configure',           # 40483 project properties
    ],
    'IDB_PM_TB_VERIFICATION_GROUP_ACTION_24': [
        'dialog-ok-apply',     # 40149 confirm the group
        'checkbox',            # 40635 toggle the marked images
    ],
    'IDB_PM_TB_VERIFICATION_FIELD_ACTION_24': [
        'dialog-ok-apply',     # 40538 confirm or skip the field
        'dialog-cancel',       # 40324 reject the field
    ],
}

# Disabled-look strips whose key is not the strip's key with "_GRAY" appended.
GRAY_KEYS = {
    'IDB_PM_TB_VERIFICATION_GROUP_ACTION_24': 'IDB_PM_TB_VERIFICATION_GROUP_ACTION_24_32_GRAY',
    'IDB_PM_TB_VERIFICATION_FIELD_ACTION_24': 'IDB_PM_TB_VERIFICATION_FIELD_ACTION_24_32_GRAY',
}


def disabled(body):
    """Every colour as a light grey of about its lightness, so the shapes stay readable but recede."""
    def grey(match):
        value = match.group(1)
        r, g, b = (int(value[i:i + 2], 16) for i in (0, 2, 4))
        level = 160 + int((0.299 * r + 0.587 * g + 0.114 * b) * 80 / 255)
        return '#%02x%02x%02x' % (level, level, level)
    return re.sub(r'#([0-9a-fA-F]{6})\b', grey, body)


def strip(names, grey):
    width = CELL * len(names)
    cells = []
    for i, name in enumerate(names):
        body = tree_images.breeze(name, size=22)
        if grey:
            body = disabled(body)
        cells.append('<g transform="translate(%d,1)">%s</g>' % (CELL * i + 1, body))
    return ('<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="%d" height="%d" '
            'viewBox="0 0 %d %d">%s</svg>\n' % (width, CELL, width, CELL, ''.join(cells)))


def main():
    for key, names in STRIPS.items():
        for name, grey in ((key, False), (GRAY_KEYS.get(key, key + '_GRAY'), True)):
            path = os.path.join(RES, 'bitmaps', name + '.svg')
            with open(path, 'w', encoding='utf-8') as out:
                out.write(strip(names, grey))
            print('wrote res/bitmaps/%s.svg' % name)


if __name__ == '__main__':
    main()
