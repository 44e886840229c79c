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


def judge(test, cases, check):
    """Runs check(path, text) for each case: no fault expected, or exactly one
    naming the file and holding the expected text."""
    for what, path, text, expected in cases:
        with test.subTest(what):
            faults = check(path, text)
            if expected is None:
                test.assertEqual(faults, [])
            else:
                test.assertEqual(len(faults), 1, faults)
                test.assertIn(path, faults[0])
                test.assertIn(expected, faults[0])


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
        judge(self, cases, lambda path, text: run_check({path: text}))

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


LOOKUP_TABLE = TABLE + """\
lookup  lib/core  lib
hook    lib/base/Hooked.h  App
"""


def run_full_check(files, allowed=""):
    """The check with the table's lookup and hook rows."""
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, dict(files, **{"table.txt": LOOKUP_TABLE, "allowed.txt": allowed}))
        lookups, hooks = [], {}
        layers, fences = check_layers.read_table(os.path.join(root, "table.txt"), lookups, hooks)
        return check_layers.check(root, layers, fences,
                                  check_layers.read_allowed(os.path.join(root, "allowed.txt")), lookups, hooks)


# Keeps the hook row of LOOKUP_TABLE in use, so that only the case's own fault shows.
HOOKED = {"lib/base/Hooked.h": "class App;\n", "lib/app/App.h": "class App {\n};\n"}


class DirectorLookupTest(unittest.TestCase):
    def test_rows_above_the_director_may_not_ask_it_for_services(self):
        cases = [
            # (what, file, its text, fault expected (substring) or None)
            ("above the director's row", "lib/text/L.cpp", "float s = Director::getInstance()->scale();\n",
             "text (rank 3) calls Director::getInstance, above the director's row core"),
            ("the non-creating form too", "lib/app/A.h", "auto* d = engine::Director::getInstanceIfExists();\n",
             "app (rank 4) calls Director::getInstanceIfExists"),
            ("the director's own row", "lib/core/linux/W.cpp", "Director::getInstance()->end();\n", None),
            ("a lower row", "lib/base/B.cpp", "Director::getInstanceIfExists();\n", None),
            ("in a comment", "lib/text/L.cpp", "// once: Director::getInstance()\n", None),
            ("another class's accessor", "lib/text/L.cpp", "MyDirector::getInstanceOf();\n", None),
        ]
        judge(self, cases, lambda path, text: run_full_check(dict(HOOKED, **{path: text})))

    def test_the_allow_list_excuses_a_file_and_only_shrinks(self):
        asking = dict(HOOKED, **{"lib/text/L.cpp": "Director::getInstance();\n"})
        self.assertEqual(run_full_check(asking, allowed="lib/text/L.cpp Director::getInstance\n"), [])
        stale = run_full_check(HOOKED, allowed="lib/text/L.cpp Director::getInstance\n")
        self.assertEqual(len(stale), 1, stale)
        self.assertIn("no longer found", stale[0])


    def test_a_second_lookup_row_watches_the_game_and_leaves_the_programs_free(self):
        # The game's rows sit in a top folder of their own; the programs that
        # start the director sit outside every row.
        table = LOOKUP_TABLE + "5  game  game/screens game/levels\nlookup  lib/core  game\n"
        cases = [
            ("a screen", "game/screens/S.cpp", "Director::getInstance()->pushScene(s);\n",
             "game (rank 5) calls Director::getInstance, above the director's row core"),
            ("a level", "game/levels/L.cpp", "if (Director::getInstanceIfExists()) {}\n",
             "game (rank 5) calls Director::getInstanceIfExists"),
            ("a screen handed its services", "game/screens/S.cpp", "services().pushScene(s);\n", None),
            ("the start-up", "prog/main.cpp", "Director* d = Director::getInstance();\n", None),
        ]

        def check(path, text):
            with tempfile.TemporaryDirectory() as root:
                make_tree(root, dict(HOOKED, **{"table.txt": table, path: text}))
                lookups, hooks = [], {}
                layers, fences = check_layers.read_table(os.path.join(root, "table.txt"), lookups, hooks)
                return check_layers.check(root, layers, fences, {}, lookups, hooks)

        judge(self, cases, check)


class HigherClassDeclarationTest(unittest.TestCase):
    def test_a_header_may_not_declare_a_class_built_above_it(self):
        defined = {"lib/core/Node.h": "class Node : public Ref {\n};\n",
                   "lib/audio/Sound.h": "struct Sound {\n};\n",
                   "lib/base/Ref.h": "class Ref {\n};\n"}
        cases = [
            ("a higher row's class", "lib/base/Event.h", "namespace e {\nclass Node;\n}\n",
             "base (rank 1) declares class Node of a higher layer, core (rank 2)"),
            ("a peer's class", "lib/text/Label.h", "struct Sound;\n", "declares class Sound of a peer, audio (rank 3)"),
            ("a lower row's class", "lib/text/Label.h", "class Node;\nclass Ref;\n", None),
            ("a class nobody defines", "lib/base/Event.h", "class Elsewhere;\n", None),
            ("a source file may", "lib/base/Event.cpp", "class Node;\n", None),
            ("a friend is no declaration", "lib/base/Event.h", "class E {\n    friend class Node;\n};\n", None),
        ]
        judge(self, cases, lambda path, text: run_full_check(dict(HOOKED, **defined, **{path: text})))

    def test_a_class_is_known_however_its_head_is_dressed(self):
        declaring = {"lib/base/Event.h": "class Node;\n"}
        cases = [
            # (what, the higher row's definition, fault expected (substring) or None)
            ("plain", "class Node {\n};\n", "declares class Node of a higher layer, core (rank 2)"),
            ("aligned", "class alignas(64) Node : public Ref {\n};\n", "declares class Node"),
            ("a standard attribute", "struct [[nodiscard]] Node {\n};\n", "declares class Node"),
            ("a compiler attribute", "class __attribute__((visibility(\"default\"))) Node final {\n};\n",
             "declares class Node"),
            ("an export macro", "class ENGINE_DLL Node : public Ref\n{\n};\n", "declares class Node"),
            ("an attribute and an export macro", "class alignas(16) ENGINE_DLL Node {\n};\n", "declares class Node"),
            ("a class named in capitals", "class NODE {\n};\n", None),
        ]
        for what, definition, expected in cases:
            with self.subTest(what):
                faults = run_full_check(dict(HOOKED, **declaring, **{"lib/core/Node.h": definition}))
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn("lib/base/Event.h", faults[0])
                    self.assertIn(expected, faults[0])

    def test_a_hook_row_lets_one_declaration_through_and_only_shrinks(self):
        self.assertEqual(run_full_check(HOOKED), [])
        unhooked = run_full_check(dict(HOOKED, **{"lib/base/Other.h": "class App;\n"}))
        self.assertEqual(len(unhooked), 1, unhooked)
        self.assertIn("lib/base/Other.h", unhooked[0])
        stale = run_full_check({"lib/base/Hooked.h": "\n", "lib/app/App.h": "class App {\n};\n"})
        self.assertEqual(len(stale), 1, stale)
        self.assertIn("hook no longer needed", stale[0])


if __name__ == "__main__":
    unittest.main()
