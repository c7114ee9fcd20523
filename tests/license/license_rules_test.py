#!/usr/bin/env python3
"""The rule of scripts/license-check on the licenses Debian's copyright files give: which ones bar a library from a
program that is not free software, and which do not."""
import importlib.machinery
import os
import sys
import tempfile
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The script has no .py ending: it is loaded by its path into a module of its own.
loader = importlib.machinery.SourceFileLoader("license_check", os.path.join(HERE, "..", "..", "scripts", "license-check"))
check = types.ModuleType(loader.name)
check.__file__ = loader.path
loader.exec_module(check)

EXPRESSIONS = [
    # (license of a "Files: *" stanza or an SPDX line, GPL-only: True, False, or None when it does not read)
    ("GPL-2 or GPL-3", True),  # Poppler
    ("GPL-2+", True),
    ("GPL-3+", True),
    ("GPL-2.0-or-later", True),
    ("GPLv2+", True),
    ("AGPL-3+", True),
    ("LGPL-3 or GPL-2", False),  # Qt
    ("LGPL-2.1+", False),
    ("Apache-2.0", False),
    ("BSD-3-clause or GPL-2", False),
    ("LGPL-2+ and LGPL-2.1+ and FSFULLR and CC0-1.0", False),
    ("GPL-2 and Expat", True),  # both hold: the GPL binds
    # Exceptions that let any program link the library.
    ("GPL-2+ with sane exception", False),  # SANE: backends may be linked by any program
    ("GPL-3+ with GCC-exception-3.1", False),
    ("GPL-3.0-or-later WITH GCC-exception-3.1", False),
    ("GPL with Classpath exception", False),
    # Exceptions that grant a program that is not free software nothing: the GPL binds.
    ("GPL-3 with Qt-1.0 exception", True),  # a larger work may hold a tool's output, a plug-in may be combined
    ("GPL-2+ with OpenSSL exception", True),  # a GPL program may link OpenSSL
    ("GPL-2+ with Autoconf exception", True),  # what configure scripts carry
    ("GPL-3+-autoconf-exception", True),  # the same, written as one name
    ("GPL-2+ with Font exception", True),  # documents that embed the font
    ("GPL-3+ with Bison exception", True),
    ("GPL-2 with Linux-syscall-note exception", True),
    ("LGPL-2.1+ with staticLink exception and abandoned and mention and sun", False),  # the LGPL grants it anyway
    # A choice counts by its most permissive member, a combination by its least.
    ("GPL-2+ or AFL-2.1, and Expat and Tcl-BSDish", False),  # D-Bus: the AFL is there to choose
    ("GPL-3 with Qt-1.0 exception or LGPL-3", False),
    ("LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only", False),  # Qt's headers (SPDX)
    ("(GPL-2.0-only WITH Classpath-exception-2.0) AND MIT", False),
    ("GPL-2 and (MIT or LGPL-2)", True),
    ("GPL-2, or MIT", False),
    # Not to be read: nothing is taken on trust.
    ("(GPL-2 or MIT", None),
    ("GPL-2 with", None),
    ("", None),
]

FREE_TEXTS = [
    ("This library is free software; you can redistribute it under the terms of the GNU Lesser General Public "
     "License as published by the Free Software Foundation.", False),
    ("GCC is licensed under the GNU General Public License, with the GCC RUNTIME LIBRARY EXCEPTION for its "
     "libraries.", False),
    ("This program is free software; you can redistribute it under the terms of the GNU General Public License "
     "version 2.", True),
    ("Permission is hereby granted, free of charge, to any person obtaining a copy of this software.", False),
    ("Copyright the authors. All rights reserved.", None),
]


def main():
    failures = []
    for expression, expected in EXPRESSIONS:
        if check.gpl_only(expression) != expected:
            failures.append(f"{expression!r}: expected {expected}, got {check.gpl_only(expression)}")
    for text, expected in FREE_TEXTS:
        if check.free_text_gpl_only(text) != expected:
            failures.append(f"free text {text[:40]!r}...: expected {expected}")
    # Whole files: the stanza "Files: *" decides, or the one named for a package whose library lies elsewhere.
    with tempfile.TemporaryDirectory() as folder:
        def write(name, text):
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
            return path
        head = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: x\n\n"
        cases = [
            ("libpoppler-qt6-3", head + "Files: *\nCopyright: someone\nLicense: GPL-2 or GPL-3\n\n"
             "Files: cpp/tests/pdf_fuzzer.cc\nCopyright: someone\nLicense: Apache-2.0\n", True),
            ("libkeyutils1", head + "Files: *\nCopyright: someone\nLicense: GPL-2+\n\n"
             "Files: keyutils.*\nCopyright: someone\nLicense: LGPL-2+\n", False),
            ("libparts1", head + "Files: src/a.c\nCopyright: someone\nLicense: BSD-2\n\n"
             "Files: src/b.c\nCopyright: someone\nLicense: GPL-2+\n", False),
            ("libgplparts1", head + "Files: src/a.c\nCopyright: someone\nLicense: GPL-2+\n\n"
             "Files: debian/*\nCopyright: someone\nLicense: GPL-2\n", True),
            ("libkeyutils1", head + "Files: *\nCopyright: someone\nLicense: GPL-2+\n", None),
            # Debian's file for qttools gives every file the license of its tools; the GPL with Qt's exception 1.0
            # alone would bar the library.
            ("libqt6tools6", head + "Files: *\nCopyright: someone\nLicense: GPL-3 with Qt-1.0 exception\n", True),
        ]
        for package, text, expected in cases:
            license, verdict = check.decide(package, write(package, text))
            if verdict != expected:
                failures.append(f"{package}: {license} gave {verdict}, expected {expected}")
        # The UiTools library passes by its own header's LGPL choice, not by that exception; without the header it
        # cannot be told.
        qttools = write("libqt6uitools6", head + "Files: *\nCopyright: someone\nLicense: GPL-3 with Qt-1.0 exception\n")
        check.INCLUDE = os.path.join(folder, "include")
        license, verdict = check.decide("libqt6uitools6", qttools)
        if verdict is not None:
            failures.append(f"libqt6uitools6 without its header: {license} gave {verdict}, expected None")
        header = os.path.join(check.INCLUDE, "x86_64-linux-gnu", "qt6", "QtUiTools", "quiloader.h")
        os.makedirs(os.path.dirname(header))
        with open(header, "w", encoding="utf-8") as handle:
            handle.write("// Copyright (C) 2020 The Qt Company Ltd.\n// SPDX-License-Identifier: "
                         "LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only\n")
        license, verdict = check.decide("libqt6uitools6", qttools)
        if verdict is not False or "LGPL-3.0-only" not in license:
            failures.append(f"libqt6uitools6 with its header: {license} gave {verdict}, expected its LGPL choice")
        with open(header, "w", encoding="utf-8") as handle:
            handle.write("// SPDX-License-Identifier: GPL-3.0-only WITH Qt-GPL-exception-1.0\n")
        license, verdict = check.decide("libqt6uitools6", qttools)
        if verdict is not True:
            failures.append(f"libqt6uitools6 with a GPL-only header: {license} gave {verdict}, expected GPL-only")
        license, verdict = check.decide("libmissing", os.path.join(folder, "none"))
        if verdict is not None:
            failures.append("a missing copyright file was decided")
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(EXPRESSIONS) + len(FREE_TEXTS) + len(cases) + 4 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
