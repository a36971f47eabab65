#!/usr/bin/python3
"""Fails when a folder of src/ includes a folder above it.

Bottom to top: core < ui, printer, network, storage (side by side, none
including another) < screens < app < main.cpp. The bus clients (printer,
network, storage) include no widget header either: they keep records and
report through listeners.
"""
import pathlib
import re
import sys

RANK = {"core": 0, "ui": 1, "printer": 1, "network": 1, "storage": 1,
        "screens": 2, "app": 3}
CLIENTS = {"printer", "network", "storage"}
WIDGET_HEADERS = {"Elementary.h", "Evas.h", "Edje.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(src, path):
    rel = path.relative_to(src)
    return rel.parts[0] if len(rel.parts) > 1 else rel.name


def check(src):
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        own = folder_of(src, path)
        own_rank = RANK.get(own, 4)   # main.cpp and anything at the top
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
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


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src").resolve()
    if not src.is_dir():
        print(f"no source folder {src}")
        return 2
    faults = check(src)
    for f in faults:
        print(f)
    print(f"{len(faults)} include(s) against the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
