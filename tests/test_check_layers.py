#!/usr/bin/python3
"""The layer checker on small source trees made for each case."""
import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402


def tree(files):
    """A temporary src/ holding files ({path: text}); the caller cleans
    up the returned TemporaryDirectory."""
    tmp = tempfile.TemporaryDirectory()
    src = pathlib.Path(tmp.name) / "src"
    for path, text in files.items():
        p = src / path
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)
    return tmp, src


def inc(*names):
    return "".join(f'#include "{n}"\n' for n in names)


class Checker(unittest.TestCase):
    def faults(self, files, within=True):
        tmp, src = tree(files)
        with tmp:
            return check_layers.check(src, within)

    def test_cases(self):
        # name, files, the faults' beginnings expected (in order)
        rows = [
            ("a clean tree", {
                "core/log.h": "",
                "core/log.cpp": inc("core/log.h"),
                "ui/stack.h": inc("core/log.h"),
                "ui/stack.cpp": inc("ui/stack.h", "core/log.h"),
                "screens/screen_context.h": "",
                "screens/buttons.h": "",
                "screens/print/flow.cpp": inc("screens/screen_context.h", "ui/stack.h"),
                "screens/files/choice.cpp": inc("screens/buttons.h"),
                "screens/files/browser.cpp": inc("screens/print/flow.h", "screens/screen_context.h"),
                "screens/print/flow.h": "",
                "screens/menus/tables.cpp": inc("screens/network/rows.h"),
                "screens/network/rows.h": "",
                "screens/main_menu.cpp": inc("screens/files/browser.h", "screens/main_menu.h",
                                             "screens/menus/tables.h"),
                "screens/main_menu.h": "",
                "screens/files/browser.h": "",
                "screens/buttons.cpp": inc("screens/buttons.h", "screens/screen_context.h"),
                "screens/menus/tables.h": "",
                "app/setup.cpp": inc("screens/main_menu.h", "storage/mounts.h"),
                "storage/mounts.h": "#include <Eldbus.h>\n",
                "main.cpp": inc("app/setup.h", "orvane_config.h"),
                "app/setup.h": "",
            }, []),
            ("a folder that includes one above it", {
                "core/log.cpp": inc("ui/stack.h"),
                "ui/stack.h": "",
            }, ["src/core/log.cpp:1: core includes ui/stack.h (ui is not below core)"]),
            ("two folders side by side", {
                "printer/client.cpp": inc("network/client.h"),
                "network/client.h": "",
            }, ["src/printer/client.cpp:1: printer includes network/client.h"]),
            ("a bus client with a widget header", {
                "storage/mounts.cpp": "#include <Elementary.h>\n",
            }, ["src/storage/mounts.cpp:1: bus client includes widget header Elementary.h"]),
            ("a module's own header is no loop", {
                "ui/stack.h": "",
                "ui/stack.cpp": inc("ui/stack.h"),
            }, []),
            ("two modules that include each other", {
                "ui/stack.h": "", "ui/knob.h": "",
                "ui/stack.cpp": inc("ui/stack.h", "ui/knob.h"),
                "ui/knob.cpp": "\n" + inc("ui/knob.h", "ui/stack.h"),
            }, ["include pair: ui/knob <-> ui/stack (src/ui/knob.cpp:3 and src/ui/stack.cpp:2)"]),
            ("a pair through headers alone", {
                "core/a.h": inc("core/b.h"),
                "core/b.h": inc("core/a.h"),
            }, ["include pair: core/a <-> core/b (src/core/a.h:1 and src/core/b.h:1)"]),
            ("a longer loop", {
                "screens/print/a.cpp": inc("screens/print/b.h"),
                "screens/print/b.cpp": inc("screens/print/c.h"),
                "screens/print/c.cpp": inc("screens/print/a.h"),
                "screens/print/a.h": "", "screens/print/b.h": "", "screens/print/c.h": "",
            }, ["include loop: screens/print/a -> screens/print/b -> screens/print/c -> screens/print/a "
                "(src/screens/print/a.cpp:1, src/screens/print/b.cpp:1, src/screens/print/c.cpp:1)"]),
            ("print includes files", {
                "screens/print/again.cpp": inc("screens/files/browser.h"),
                "screens/files/browser.h": "",
            }, ["src/screens/print/again.cpp:1: screens/print includes screens/files/browser.h "
                "(files is not below print inside screens/)"]),
            ("network and print side by side", {
                "screens/network/rows.cpp": inc("screens/print/flow.h"),
                "screens/print/flow.h": "",
            }, ["src/screens/network/rows.cpp:1: screens/network includes screens/print/flow.h"]),
            ("files and menus side by side", {
                "screens/menus/tables.cpp": inc("screens/files/browser.h"),
                "screens/files/browser.h": "",
            }, ["src/screens/menus/tables.cpp:1: screens/menus includes screens/files/browser.h"]),
            ("the base includes a page's folder", {
                "screens/menu_list.cpp": inc("screens/network/rows.h"),
                "screens/network/rows.h": "",
            }, ["src/screens/menu_list.cpp:1: screens/base includes screens/network/rows.h "
                "(network is not below base inside screens/)"]),
            ("a page's folder includes the main menu", {
                "screens/files/choice.cpp": inc("screens/main_menu.h"),
                "screens/main_menu.h": "",
            }, ["src/screens/files/choice.cpp:1: screens/files includes screens/main_menu.h "
                "(root is not below files inside screens/)"]),
            ("the button definitions include the main menu", {
                "screens/buttons.cpp": inc("screens/main_menu.h"),
                "screens/main_menu.h": "",
            }, ["src/screens/buttons.cpp:1: screens/base includes screens/main_menu.h "
                "(root is not below base inside screens/)"]),
            ("a subfolder without a place", {
                "screens/extras/page.cpp": inc("screens/buttons.h"),
                "screens/buttons.h": "",
            }, ["src/screens/extras: a part of screens/ without a place in its order"]),
        ]
        for name, files, want in rows:
            with self.subTest(name):
                got = self.faults(files)
                self.assertEqual(len(got), len(want), f"{name}: {got}")
                for g, w in zip(got, want):
                    self.assertTrue(g.startswith(w), f"{name}: {g!r} does not begin with {w!r}")

    def test_pairs_and_loop_in_one_tangle(self):
        # a <-> b, and b -> c -> d -> e -> b besides: the pair is named, and
        # the loop that breaking it would leave.
        files = {
            "core/a.h": inc("core/b.h"), "core/b.h": inc("core/a.h", "core/c.h"),
            "core/c.h": inc("core/d.h"), "core/d.h": inc("core/e.h"), "core/e.h": inc("core/b.h"),
        }
        got = self.faults(files)
        self.assertEqual(got[0], "include pair: core/a <-> core/b (src/core/a.h:1 and src/core/b.h:1)")
        self.assertEqual(len(got), 2, got)
        self.assertEqual(got[1], "include loop: core/b -> core/c -> core/d -> core/e -> core/b "
                                 "(src/core/b.h:2, src/core/c.h:1, src/core/d.h:1, src/core/e.h:1)")

    def test_loop_made_of_pairs_alone(self):
        # a <-> b and b <-> c: two pairs, and no loop besides them.
        files = {"ui/a.h": inc("ui/b.h"), "ui/b.h": inc("ui/a.h", "ui/c.h"), "ui/c.h": inc("ui/b.h")}
        got = self.faults(files)
        self.assertEqual([g.split(" (")[0] for g in got],
                         ["include pair: ui/a <-> ui/b", "include pair: ui/b <-> ui/c"])

    def test_within_is_asked_for(self):
        # The folders' rule alone does not look inside the folders.
        files = {"ui/a.h": inc("ui/b.h"), "ui/b.h": inc("ui/a.h"),
                 "screens/print/x.cpp": inc("screens/files/y.h"), "screens/files/y.h": ""}
        self.assertEqual(self.faults(files, within=False), [])
        self.assertEqual(len(self.faults(files, within=True)), 2)

    def test_command_line(self):
        cases = [
            ("clean", {"core/a.h": "", "ui/b.cpp": inc("core/a.h")}, [], 0, "0 include(s)"),
            ("a pair, folders only", {"ui/a.h": inc("ui/b.h"), "ui/b.h": inc("ui/a.h")}, [], 0,
             "0 include(s)"),
            ("a pair, within", {"ui/a.h": inc("ui/b.h"), "ui/b.h": inc("ui/a.h")}, ["--within"], 1,
             "include pair: ui/a <-> ui/b"),
        ]
        for name, files, flags, rc, text in cases:
            with self.subTest(name):
                tmp, src = tree(files)
                with tmp:
                    out = io.StringIO()
                    with contextlib.redirect_stdout(out):
                        got = check_layers.main(["check_layers.py", *flags, str(src)])
                self.assertEqual(got, rc, out.getvalue())
                self.assertIn(text, out.getvalue())


if __name__ == "__main__":
    unittest.main()
