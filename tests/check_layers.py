#!/usr/bin/python3
"""Fails when an include of src/ runs against the layers.

Folders, bottom to top: core < ui, printer, network, storage (side by side,
none including another) < screens < app < main.cpp. The bus clients
(printer, network, storage) include no widget header either: they keep
records and report through listeners.

With --within, the same rule below folder level as well:
- Inside screens/, its parts are ordered, bottom to top:
    base            the top-level modules every page builds on (the screen
                    context, the list builder, message and error pages,
                    the button definitions' header, the wizards' tables)
    print, network  side by side, none including the other
    files, menus    side by side; files may include print, menus network
    root            what wires the pages together: the main menu
                    (main_menu.*)
  A part includes only parts below it. A new subfolder of screens/ must be
  given its place in SCREENS_RANK.
- No include loop anywhere in src/: no two modules (a header and the
  source file of the same name are one module) that include each other,
  and no longer loop (a includes b, b includes c, c includes a). Each pair
  is listed with the two lines that make it, then each loop that breaking
  the pairs would leave, with its lines.

  check_layers.py [--within] [SRC]
"""
import pathlib
import re
import sys

RANK = {"core": 0, "ui": 1, "printer": 1, "network": 1, "storage": 1,
        "screens": 2, "app": 3}
CLIENTS = {"printer", "network", "storage"}
WIDGET_HEADERS = {"Elementary.h", "Evas.h", "Edje.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

SCREENS_RANK = {"base": 0, "print": 1, "network": 1, "files": 2, "menus": 2,
                "root": 3}
# Top-level files of screens/ that belong to its root part; every other
# top-level file is base.
SCREENS_ROOT = {"main_menu.h", "main_menu.cpp"}


def folder_of(src, path):
    rel = path.relative_to(src)
    return rel.parts[0] if len(rel.parts) > 1 else rel.name


def screens_part(rel):
    """The part of screens/ that a path relative to src (as parts) lies in,
    or None outside screens/."""
    if len(rel) < 2 or rel[0] != "screens":
        return None
    if len(rel) == 2:
        return "root" if rel[1] in SCREENS_ROOT else "base"
    return rel[1]


def sources(src):
    return [p for p in sorted(src.rglob("*")) if p.suffix in (".cpp", ".h") and p.is_file()]


def includes(path):
    """(line number, kind, name) of every include of the file."""
    for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            yield n, m.group(1), m.group(2)


def check_folders(src):
    faults = []
    for path in sources(src):
        own = folder_of(src, path)
        own_rank = RANK.get(own, 4)   # main.cpp and anything at the top
        for n, kind, name in includes(path):
            where = f"{path.relative_to(src.parent)}:{n}"
            if kind == "<":
                if own in CLIENTS and name in WIDGET_HEADERS:
                    faults.append(f"{where}: bus client includes widget header {name}")
                continue
            target = name.split("/")[0] if "/" in name else None
            if target is None or target not in RANK:
                continue   # generated headers (orvane_config.h)
            if target == own:
                continue
            if RANK[target] >= own_rank:
                faults.append(f"{where}: {own} includes {name} ({target} is not below {own})")
    return faults


def check_screens(src):
    faults = []
    unknown = set()
    for path in sources(src):
        own = screens_part(path.relative_to(src).parts)
        if own is None:
            continue
        if own not in SCREENS_RANK:
            unknown.add(own)
            continue
        for n, kind, name in includes(path):
            if kind == "<":
                continue
            target = screens_part(tuple(name.split("/")))
            if target is None or target == own:
                continue
            where = f"{path.relative_to(src.parent)}:{n}"
            if target not in SCREENS_RANK:
                unknown.add(target)
                continue
            if SCREENS_RANK[target] >= SCREENS_RANK[own]:
                faults.append(f"{where}: screens/{own} includes {name} "
                              f"({target} is not below {own} inside screens/)")
    for part in sorted(unknown):
        faults.append(f"src/screens/{part}: a part of screens/ without a place in its order "
                      f"(give it one in SCREENS_RANK)")
    return faults


def module_of(rel_path):
    """The module a path relative to src names: the path without its
    suffix."""
    return str(pathlib.PurePosixPath(rel_path).with_suffix(""))


def include_graph(src):
    """Module -> {included module: first 'file:line' that includes it}.
    Only includes of files in src count; a module's own header does not."""
    present = {str(p.relative_to(src).as_posix()) for p in sources(src)}
    graph = {}
    for path in sources(src):
        rel = path.relative_to(src).as_posix()
        own = module_of(rel)
        edges = graph.setdefault(own, {})
        for n, kind, name in includes(path):
            if kind == "<" or name not in present:
                continue
            target = module_of(name)
            if target != own and target not in edges:
                edges[target] = f"{path.relative_to(src.parent).as_posix()}:{n}"
            graph.setdefault(target, {})
    return graph


def strong_components(graph):
    """Tarjan's strongly connected components, each a sorted list, in a
    stable order."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            out.append(sorted(comp))

    sys.setrecursionlimit(max(1000, 4 * len(graph) + 100))
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(out)


def shortest_loop(graph, comp, start):
    """The shortest loop from start back to it inside one component."""
    members = set(comp)
    prev = {start: None}
    queue = [start]
    for v in queue:
        for w in sorted(graph[v]):
            if w not in members:
                continue
            if w == start:
                path = [v]
                while prev[path[-1]] is not None:
                    path.append(prev[path[-1]])
                return list(reversed(path)) + [start]
            if w not in prev:
                prev[w] = v
                queue.append(w)
    return [start]


def check_loops(src):
    graph = include_graph(src)
    pairs, loops = [], []
    for comp in strong_components(graph):
        if len(comp) < 2:
            continue
        members = set(comp)
        # Every pair that includes each other; then, with the pairs'
        # includes left out, one loop for each tangle that remains (the
        # loops that breaking the pairs would not end).
        rest = {a: {b: w for b, w in graph[a].items() if b in members} for a in comp}
        for a in comp:
            for b in sorted(graph[a]):
                if b in members and a < b and a in graph[b]:
                    pairs.append(f"include pair: {a} <-> {b} "
                                 f"({graph[a][b]} and {graph[b][a]})")
                    del rest[a][b], rest[b][a]
        for part in strong_components(rest):
            if len(part) < 2:
                continue
            loop = shortest_loop(rest, part, part[0])
            steps = ", ".join(rest[a][b] for a, b in zip(loop, loop[1:]))
            loops.append(f"include loop: {' -> '.join(loop)} ({steps})")
    return pairs + loops


def check(src, within=False):
    faults = check_folders(src)
    if within:
        faults += check_screens(src) + check_loops(src)
    return faults


def main(argv):
    args = argv[1:]
    within = "--within" in args
    args = [a for a in args if a != "--within"]
    src = pathlib.Path(args[0] if args else "src").resolve()
    if not src.is_dir():
        print(f"no source folder {src}")
        return 2
    faults = check(src, within)
    for f in faults:
        print(f)
    print(f"{len(faults)} include(s) against the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
