"""The layer check on small trees of its own: what it lets through and what it refuses."""
import os
import tempfile
import unittest

import check_layers

TABLE = """\
1  base   lib/base lib/math
2  core   lib/core lib/core/linux
3  text   lib/text
3  audio  lib/audio
4  app    lib/app lib/app/low
fence  EGL/  lib/core/linux
"""


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_check(files, allowed=""):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, dict(files, **{"table.txt": TABLE, "allowed.txt": allowed}))
        layers, fences = check_layers.read_table(os.path.join(root, "table.txt"))
        return check_layers.check(root, layers, fences,
                                  check_layers.read_allowed(os.path.join(root, "allowed.txt")))


class LayerCheckTest(unittest.TestCase):
    def test_includes_are_judged_by_the_layer_order(self):
        cases = [
            # (what, file, its text, fault expected (substring) or None)
            ("down one rank", "lib/core/A.cpp", '#include "lib/base/B.h"\n', None),
            ("down several ranks", "lib/app/A.cpp", '#include "lib/math/V.h"\n', None),
            ("inside one layer, across its folders", "lib/base/A.h", '#include "lib/math/V.h"\n', None),
            ("a nested folder of the same layer", "lib/core/A.cpp", '#include "lib/core/linux/W.h"\n', None),
            ("angle brackets are read too", "lib/core/A.cpp", "#include <lib/text/L.h>\n",
             'includes "lib/text/L.h" of a higher layer, text (rank 3)'),
            ("upward", "lib/base/A.cpp", '  #  include "lib/core/D.h"\n',
             'base (rank 1) includes "lib/core/D.h" of a higher layer, core (rank 2)'),
            ("upward from a header", "lib/core/D.h", '#include "lib/app/Game.h"\n', "of a higher layer, app (rank 4)"),
            ("to a peer", "lib/text/L.cpp", '#include "lib/audio/S.h"\n', "of a peer, audio (rank 3)"),
            ("a nested folder of a lower layer", "lib/app/A.cpp", '#include "lib/app/low/X.h"\n', None),
            ("a folder outside every layer", "lib/misc/M.cpp", '#include "lib/base/B.h"\n', "in no layer"),
            ("to a file outside every layer", "lib/core/A.cpp", '#include "lib/misc/M.h"\n', "which is in no layer"),
            ("a fenced header from outside its fence", "lib/core/A.cpp", "#include <EGL/egl.h>\n",
             "includes <EGL/egl.h>, which only lib/core/linux may include"),
            ("a fenced header inside its fence", "lib/core/linux/W.cpp", "#include <EGL/egl.h>\n", None),
            ("a header reaching into a linux/ folder", "lib/core/D.h", '#include "lib/core/linux/W.h"\n',
             'a header outside a linux/ folder includes "lib/core/linux/W.h"'),
            ("a source reaching into a linux/ folder", "lib/core/D.cpp", '#include "lib/core/linux/W.h"\n', None),
            ("outside the layered folders anything goes", "tests/T.cpp", '#include "lib/app/Game.h"\n', None),
        ]
        for what, path, text, expected in cases:
            with self.subTest(what):
                faults = run_check({path: text})
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(path, faults[0])
                    self.assertIn(expected, faults[0])

    def test_the_allow_list_excuses_listed_includes_and_only_shrinks(self):
        upward = {"lib/base/A.cpp": '#include "lib/core/D.h"\n'}
        self.assertEqual(run_check(upward, allowed="lib/base/A.cpp lib/core/D.h\n"), [])

        stale = run_check({"lib/base/A.cpp": "\n"}, allowed="# note\nlib/base/A.cpp lib/core/D.h\n")
        self.assertEqual(len(stale), 1, stale)
        self.assertIn("allowed.txt:2", stale[0])
        self.assertIn("no longer found", stale[0])

    def test_the_command_fails_on_an_upward_include_and_passes_once_it_is_gone(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"table.txt": TABLE, "lib/base/A.cpp": '#include "lib/core/D.h"\n'})
            arguments = ["--root", root, "--table", os.path.join(root, "table.txt"),
                         "--allowed", os.path.join(root, "none.txt")]
            self.assertEqual(check_layers.main(arguments), 1)
            make_tree(root, {"lib/base/A.cpp": '#include "lib/base/B.h"\n'})
            self.assertEqual(check_layers.main(arguments), 0)


if __name__ == "__main__":
    unittest.main()
