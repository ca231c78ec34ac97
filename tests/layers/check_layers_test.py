#!/usr/bin/env python3
"""The layer check on tiny trees: each case adds one file to an otherwise
sound tree and names the offence the check must print (or none)."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")
MODULES = "common;platform;pickle;tk;inistore;clients;prefs;prefeditor;tool;apps"

# A sound tree: one file per module, each including what it may.
SOUND = {
    "src/common/text.h": "#include <string>\n",
    "src/platform/file_system.cc": '#include "common/text.h"\n#include <unistd.h>\n',
    "src/pickle/reader.cc": '#include "platform/file_system.h"\n',
    "src/tk/interp.cc": '#include <tcl.h>\n#include <tk.h>\n#include "common/text.h"\n',
    "src/inistore/reader.cc": '#include "inistore/internal/lines.h"\n',
    "src/clients/store.cc": '#include "inistore/ini.h"\n#include "pickle/pickle.h"\n',
    "src/clients/gui/chooser.cc": '#include "tk/widget.h"\n#include "clients/gui/internal/choice.h"\n',
    "src/prefs/schema.cc": '#include "pickle/pickle.h"\n',
    "src/prefeditor/page_rows.cc": '#include "prefs/schema.h"\n',
    "src/prefeditor/prefs_note.cc": '#include "tk/notebook.h"\n#include "prefeditor/page_rows.h"\n',
    "src/tool/environment.cc": '#include "clients/store.h"\n#include "prefs/schema.h"\n',
    "src/tool/gui/grid_editor.cc": '#include "tk/widget.h"\n',
    "src/apps/lastset/main.cc": '#include "tool/gui/grid_editor.h"\n#include "apps/start/gui_start.h"\n',
    "src/apps/data/main.cc": '#include "tool/environment.h"\n#include "apps/data/cli.h"\n',
    "fuzz/entries.cc": '#include "prefeditor/page_rows.h"\n#include "clients/store.h"\n',
    "bench/tasks.cc": '#include <sys/stat.h>\n#include "tool/environment.h"\n',
}

# (file added, its text, what the check must print: None for nothing)
CASES = [
    ("src/common/value.cc", '#include "platform/paths.h"\n',
     'src/common/value.cc:1: includes "platform/paths.h": common may include only nothing of ours'),
    ("src/clients/masking.cc", '#include <string>\n#include "prefs/errors.h"\n',
     'src/clients/masking.cc:2: includes "prefs/errors.h": clients may include only common, platform'),
    ("src/inistore/writer.cc", '#include "pickle/pickle.h"\n', 'src/inistore/writer.cc:1: includes "pickle/pickle.h"'),
    ("src/tk/widget.cc", '#include "clients/store.h"\n', 'src/tk/widget.cc:1: includes "clients/store.h"'),
    ("src/tool/stages.cc", '#include "apps/data/cli.h"\n', 'src/tool/stages.cc:1: includes "apps/data/cli.h"'),
    ("src/clients/scan.cc", '  #  include "clients/gui/busy_box.h"\n',
     'src/clients/scan.cc:1: includes "clients/gui/busy_box.h": GUI code'),
    ("src/prefs/errors.cc", '#include "tk/message_box.h"\n', 'src/prefs/errors.cc:1: includes "tk/message_box.h": GUI code'),
    ("src/prefeditor/font_button_look.cc", '#include "tk/font.h"\n',
     'src/prefeditor/font_button_look.cc:1: includes "tk/font.h": GUI code'),
    ("src/tool/setting_lists.cc", '#include "tk/counter.h"\n', 'src/tool/setting_lists.cc:1: includes "tk/counter.h": GUI'),
    ("src/apps/data/demo.cc", '#include "apps/start/gui_start.h"\n', 'src/apps/data/demo.cc:1: includes "apps/start/gui_start.h": GUI'),
    ("fuzz/more.cc", '#include "prefeditor/prefs_note.h"\n', 'fuzz/more.cc:1: includes "prefeditor/prefs_note.h": GUI'),
    ("src/platform/system.cc", '#include <tcl.h>\n', "src/platform/system.cc:1: includes <tcl.h>: Tcl and Tk"),
    ("src/clients/gui/box.cc", '#include <tkPlatDecls.h>\n', "src/clients/gui/box.cc:1: includes <tkPlatDecls.h>: Tcl"),
    ("src/prefs/registry_storage.cc", '#include <windows.h>\n', "src/prefs/registry_storage.cc:1: includes <windows.h>: system"),
    ("src/clients/layouts.cc", '#include "inistore/internal/lines.h"\n',
     'src/clients/layouts.cc:1: includes "inistore/internal/lines.h": the internal headers of inistore'),
    ("src/clients/guid.cc", '#include "../prefs/errors.h"\n', 'src/clients/guid.cc:1: includes "../prefs/errors.h"'),
    # What may be included, beside the file or from outside the project.
    ("src/tool/stages.cc", '#include "stages.h"\n#include <zip.h>\n#include "gtest/gtest.h"\n', None),
    ("src/clients/gui/internal/choice.cc", '#include "clients/gui/internal/choice.h"\n#include "tk/dialog.h"\n', None),
    # A commented-out include is no include.
    ("src/common/text.cc", '// #include "tk/widget.h"\n', None),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


def run_check(root, modules=MODULES):
    return subprocess.run([sys.executable, SCRIPT, "--modules", modules, root],
                          capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, SOUND)
            run = run_check(root)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(run.stdout, f"check-layers: {len(SOUND)} files include only downwards\n")

    def test_each_offence_is_named_with_its_file_and_line(self):
        for path, text, expected in CASES:
            with self.subTest(path=path, text=text), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**SOUND, path: text})
                run = run_check(root)
                if expected is None:
                    self.assertEqual(run.returncode, 0, run.stdout)
                else:
                    self.assertEqual(run.returncode, 1, run.stdout)
                    lines = run.stdout.splitlines()
                    self.assertEqual(len(lines), 1, run.stdout)
                    self.assertTrue(lines[0].startswith(expected), lines[0])

    def test_module_list_must_match_the_layers(self):
        cases = [
            ("common;platform;pickle;tk;inistore;clients;prefs;prefeditor;tool", [], "module apps of the layers is not built"),
            (MODULES + ";extra", [], "module extra is in no layer"),
            ("platform;common;pickle;tk;inistore;clients;prefs;prefeditor;tool;apps", [],
             "module common is listed after platform"),
            (MODULES, ["src/extra/x.cc"], "src/extra: a folder that is no module"),
        ]
        for modules, extra_files, expected in cases:
            with self.subTest(modules=modules, extra=extra_files), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**SOUND, **{p: '#include "tk/widget.h"\n' for p in extra_files}})
                run = run_check(root, modules)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(len(run.stdout.splitlines()), 1, run.stdout)
                self.assertIn(expected, run.stdout)


if __name__ == "__main__":
    unittest.main()
