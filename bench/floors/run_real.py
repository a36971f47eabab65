#!/usr/bin/env python3
"""The figures on the path the board runs: the real binary in a real X
window (Xvfb and a window manager), with the program's theme and the
environment the packaged unit sets, each beside its floor in the same run.

  run_real.py BUILD [--runs N] [--doc FILE]

Start-up and peak memory: the program (with the unit's environment, and a
second time without its ELM_ACCEL, so that the program's own call chooses
the engine) against a bare window holding as many widgets as the program's
measured frame (floor_window widgets N), alternating, all under the
first-frame shim. Knob: knob_bench, the program's wiring against its
one-hop floor, alternating, in the real window. File page: file_list_bench
on a folder of 10,000 entries and on an empty one. Mount removal: CPU per
unit at 50 and 5,000 units, the simulated systemd in another process.
Error flood: the resident size after 100, 1,000 and 10,000 printer errors
over the first error page, beside bare pages. Idle: the program on its main
menu beside the bare window.
Prints the table: figure, goal, figure taken."""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import Bench, parse_kv  # noqa: E402


def unit_environment(path):
    """The variables the unit's environment file sets (DISPLAY aside,
    which is the bench's own X server's)."""
    env = {}
    for line in open(path):
        line = line.strip()
        if not line or line.startswith("#") or "=" not in line:
            continue
        k, v = line.split("=", 1)
        env[k] = v
    env.pop("DISPLAY", None)
    return env


class Real(Bench):
    def __init__(self, build, runs):
        super().__init__(build, runs, 5.0)
        # The program as the package lays it out, installed into a folder
        # of its own: it finds its data (theme, translations) by itself.
        self.prefix = os.path.join(self.tmp, "installed")
        subprocess.run(["cmake", "--install", self.build, "--prefix", self.prefix],
                       check=True, stdout=subprocess.DEVNULL)
        self.program = os.path.join(self.prefix, "bin", "orvane")
        self.unit = unit_environment(os.path.join(self.prefix, "etc", "default", "orvane"))
        self.figures = []   # (figure, goal, text)

    def start_x(self):
        """Xvfb on a display of its own and openbox on it."""
        for n in range(140, 200):
            if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
                break
        self.display = ":%d" % n
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % n):
                break
            time.sleep(0.05)
        self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)   # openbox has no ready signal; the first runs are warm-ups anyway
        # The board's environment: the X window, the unit's variables, the
        # program's data (theme) from the build; no buffer engine.
        self.env.pop("ELM_ENGINE", None)
        self.env.pop("ECORE_NO_SYSTEM_MODULES", None)
        self.env.update(self.unit)
        self.env["DISPLAY"] = self.display
        # The unit's Environment=: HOME and XDG_RUNTIME_DIR in the runtime
        # folder, XDG_CACHE_HOME in the cache folder.
        for var, sub in (("HOME", "run"), ("XDG_RUNTIME_DIR", "run"), ("XDG_CACHE_HOME", "cache")):
            path = os.path.join(self.tmp, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[var] = path
        # The in-process benchmarks read the installed theme; the program
        # finds it by itself.
        self.env["ORVANE_DATA_DIR"] = os.path.join(self.prefix, "share", "orvane")

    def program_env(self):
        """The bench's environment (its bus included) without the data
        folder: the installed program finds its own."""
        env = dict(self.env)
        env.pop("ORVANE_DATA_DIR", None)
        return env

    def stop_x(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            p.wait()

    def figure(self, name, goal, text):
        self.figures.append((name, goal, text))

    # -- start-up and memory -------------------------------------------

    def startup(self):
        shim = os.path.join(self.floors, "liborvane_first_frame_shim.so")
        program = self.program
        window = os.path.join(self.floors, "floor_window")
        env = dict(self.program_env(), LD_PRELOAD=shim, FIRST_FRAME_SHIM_WAIT="transition")
        accel = dict(env)
        accel.pop("ELM_ACCEL", None)
        # The program's frame: how many widgets the floor must hold.
        self.measure([program], env, tag="real-startup")
        m = re.search(r"widgets=(\d+) visible=(\d+)", self.last_err)
        if not m:
            raise RuntimeError("the shim counted no widgets: " + self.last_err[-300:])
        widgets = int(m.group(1))
        # The floor's argument counts the widgets it makes; the toolkit adds
        # some of its own (the naviframe's item layout, ...): it is set so
        # that the shim counts as many in both.
        arg = widgets
        self.measure([window, "widgets", str(arg)], env, tag="real-startup")
        got = re.search(r"widgets=(\d+)", self.last_err)
        if got:
            arg = max(4, widgets - (int(got.group(1)) - widgets))
        kinds = [("floor", [window, "widgets", str(arg)], env),
                 ("orvane", [program], env),
                 ("orvane, ELM_ACCEL unset", [program], accel)]
        for pin_name, pin in self.PINNINGS:
            walls = {k[0]: [] for k in kinds}
            mems = {k[0]: [] for k in kinds}
            for rnd in range(self.runs + 1):
                for name, argv, e in kinds:
                    run = ([shutil.which("taskset"), "-c", "0"] if pin else []) + argv
                    wall, rss, _ = self.measure(run, e, tag="real-startup")
                    if "first_frame\n" not in self.last_err:
                        raise RuntimeError("%s ended without a first frame: %s" % (name, self.last_err[-300:]))
                    got = re.search(r"widgets=(\d+)", self.last_err)
                    if name == "floor" and (not got or int(got.group(1)) != widgets):
                        raise RuntimeError("the floor held %s widgets, the program %d"
                                           % (got and got.group(1), widgets))
                    if rnd:
                        walls[name].append(wall)
                        mems[name].append(rss / 1024.0)
            for name in ("orvane", "orvane, ELM_ACCEL unset"):
                label = "" if name == "orvane" else " (ELM_ACCEL unset: the program's \"accel\")"
                self.figure("start-up to the first page in place%s, %s" % (label, pin_name), "<= 1.2x",
                            ratio_text(walls[name], walls["floor"], "ms"))
                self.figure("peak resident memory%s, %s" % (label, pin_name), "<= 1.2x",
                            ratio_text(mems[name], mems["floor"], "MiB"))
        self.notes.append("Start-up floor: a bare window of %d widgets (the program's frame: %s)."
                          % (widgets, m.group(0)))

    # -- knob ----------------------------------------------------------

    def knob(self, steps=200):
        exe = os.path.join(self.floors, "knob_bench")
        shim = os.path.join(self.floors, "liborvane_sendmsg_shim.so")
        services = os.path.join(self.floors, "bench_services")
        address, bus = self.private_bus()
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address, LD_PRELOAD=shim)
        svc_env = dict(env)
        svc_env.pop("LD_PRELOAD")
        figures = {"floor": {}, "program": {}}
        pid = None
        try:
            pid = self.spawn_services([services], svc_env, "real-knob-services")
            for _ in range(self.runs):
                for kind in ("floor", "program"):
                    _, _, text = self.measure([exe, kind, str(steps)], env, tag="real-knob")
                    kv = parse_kv(text)
                    if kv.get("steps") != steps:
                        raise RuntimeError("knob_bench %s timed %s of %d steps" % (kind, kv.get("steps"), steps))
                    for k in ("median_us", "p99_us"):
                        figures[kind].setdefault(k, []).append(kv[k] / 1000.0)
        finally:
            if pid:
                self.end(pid)
            os.kill(bus, signal.SIGTERM)
        for k, what in (("median_us", "median"), ("p99_us", "p99")):
            self.figure("knob detent to sendmsg, %s" % what, "<= 1.5x",
                        ratio_text(figures["program"][k], figures["floor"][k], "ms"))

    # -- file page -----------------------------------------------------

    def file_page(self, n=10000):
        exe = os.path.join(self.build, "bench", "file_list_bench")
        folder, _ = self.make_folder(n)
        empty = os.path.join(self.build, "bench-data", "empty")
        os.makedirs(empty, exist_ok=True)
        over = []
        for _ in range(self.runs):
            added = {}
            for name, d in (("empty", empty), ("full", folder)):
                _, _, text = self.measure([exe, "--dir", d], timeout=600, tag="real-filepage")
                kv = parse_kv(text)
                added[name] = (kv["peak_kib"] - kv["base_kib"]) / 1024.0
            over.append(added["full"] - added["empty"])
        self.figure("file page of %d entries: memory over the empty page" % n, "< 1 MiB", spread(over, "MiB"))

    # -- mount removal -------------------------------------------------

    def mounts(self, sizes=(50, 5000)):
        exe = os.path.join(self.floors, "scale_bench")
        per = {n: [] for n in sizes}
        admit = {n: [] for n in sizes}
        stray = {n: [] for n in sizes}
        taskset = [shutil.which("taskset"), "-c", "0"]
        for _ in range(self.runs):
            for n in sizes:
                address, bus = self.private_bus()
                env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
                try:
                    _, _, text = self.measure(taskset + [exe, "mounts", str(n)], env, timeout=600, tag="real-mounts")
                finally:
                    os.kill(bus, signal.SIGTERM)
                kv = parse_kv(text)
                if kv.get("removed") != n:
                    raise RuntimeError("scale_bench mounts %d removed %s" % (n, kv.get("removed")))
                per[n].append(kv["removal_cpu_us_per_unit"])
                admit[n].append(kv["cpu_us_per_unit"])
                stray[n].append(kv["stray_removal_cpu_us_per_unit"])
        a, b = sizes
        self.figure("mount removal per unit, %d -> %d (pinned)" % (a, b), "flat (<= 1.5x)",
                    ratio_text(per[b], per[a], "us"))
        self.figure("removal of a unit that never was a medium, %d -> %d media listed (pinned)" % (a, b),
                    "flat (<= 1.5x)", ratio_text(stray[b], stray[a], "us"))
        self.figure("mount admission per unit, %d -> %d (pinned)" % (a, b), "flat (<= 1.5x)",
                    ratio_text(admit[b], admit[a], "us"))

    # -- error flood ---------------------------------------------------

    def flood(self, sizes=(100, 1000, 10000)):
        """N printer errors with distinct codes (scale_bench errors): the
        resident size over the first error page once the last is drawn,
        beside the same pages made and dropped with bare calls."""
        exe = os.path.join(self.floors, "scale_bench")
        rss = {(k, n): [] for k in ("errors", "errors-floor") for n in sizes}
        for _ in range(max(1, self.runs // 3)):
            for n in sizes:
                for kind in ("errors-floor", "errors"):
                    address, bus = self.private_bus()
                    env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
                    try:
                        _, _, text = self.measure([exe, kind, str(n)], env, timeout=900, tag="real-flood")
                    finally:
                        os.kill(bus, signal.SIGTERM)
                    kv = parse_kv(text)
                    if kv.get("units") != n:
                        raise RuntimeError("scale_bench %s %d handled %s" % (kind, n, kv.get("units")))
                    rss[(kind, n)].append(kv["rss_over_first_page_kib"] / 1024.0)
        for n in sizes:
            self.figure("%d printer errors, distinct codes: resident memory over the first error page" % n,
                        "< 4 MiB, flat", "%s (bare pages: %s)" % (spread(rss[("errors", n)], "MiB"),
                                                                  spread(rss[("errors-floor", n)], "MiB")))

    # -- idle on the main menu -----------------------------------------

    def idle(self, seconds=5.0, settle=2.0):
        program = self.program
        window = os.path.join(self.floors, "floor_window")
        rows = {"floor": [], "orvane": []}
        for _ in range(self.runs):
            for name in ("floor", "orvane"):
                argv = [window, "naviframe", "--idle", str(settle + seconds + 5)] if name == "floor" else [program]
                pid, _, _ = self.spawn(argv, self.program_env(), tag="real-idle")
                self.children.append(pid)
                try:
                    time.sleep(settle)
                    if name == "orvane":
                        # Past the start-up wizard to the main menu: its
                        # first button ("Skip Wiz.") has the focus.
                        wid = subprocess.run(["xdotool", "search", "--sync", "--pid", str(pid), "--name", "orvane"],
                                             env=self.env, capture_output=True, text=True, timeout=10).stdout.split()
                        if not wid:
                            raise RuntimeError("no orvane window")
                        # As the end-to-end tests do: activation may not
                        # be confirmed by every window manager.
                        for cmd in (["windowactivate", wid[0]], ["windowfocus", wid[0]],
                                    ["key", "--window", wid[0], "Return"]):
                            try:
                                subprocess.run(["xdotool"] + cmd, env=self.env, timeout=5,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                            except subprocess.TimeoutExpired:
                                pass
                        time.sleep(settle)
                    s0, c0 = self.sample(pid)
                    time.sleep(seconds)
                    s1, c1 = self.sample(pid)
                    rows[name].append(((s1 - s0) / seconds, (c1 - c0) / 1e6 / seconds, c0 / 1e6))
                finally:
                    self.end(pid)
        for i, what, unit in ((0, "wakeups per second", "/s"), (1, "CPU per second", "ms/s"),
                              (2, "CPU before the idle span (start-up, settling)", "ms")):
            self.figure("idle on the main menu: %s" % what, "(none)",
                        "%s against %s" % (spread([r[i] for r in rows["orvane"]], unit),
                                           spread([r[i] for r in rows["floor"]], unit)))


def spread(values, unit):
    return "%s %s (%s-%s)" % (fmt(statistics.median(values)), unit, fmt(min(values)), fmt(max(values)))


def ratio_text(values, floors, unit):
    """Median per-run ratio (min-max), with the medians of both."""
    ratios = [v / f for v, f in zip(values, floors) if f]
    return "**%.2fx** (%.2f-%.2f): %s against %s %s" % (
        statistics.median(ratios), min(ratios), max(ratios), fmt(statistics.median(values)),
        fmt(statistics.median(floors)), unit)


def fmt(v):
    return "%.0f" % v if abs(v) >= 100 else "%.1f" % v if abs(v) >= 10 else "%.2f" % v


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--only", help="comma-separated: startup,knob,files,mounts,flood,idle")
    args = ap.parse_args()
    r = Real(args.build, args.runs)
    only = set(args.only.split(",")) if args.only else None
    steps = [("startup", r.startup), ("knob", r.knob), ("files", r.file_page), ("mounts", r.mounts),
             ("flood", r.flood), ("idle", r.idle)]
    try:
        r.start_x()
        r.start_bus()
        r.start_services()
        for name, step in steps:
            if only and name not in only:
                continue
            print("bench --real: %s ..." % name, file=sys.stderr, flush=True)
            try:
                step()
            except (RuntimeError, ValueError, KeyError, OSError, subprocess.SubprocessError) as e:
                r.notes.append("%s failed: %s" % (name, str(e).strip().replace("\n", " ")[:300]))
    finally:
        r.cleanup()
        r.stop_x()
    print("| Figure | Goal | Real binary, real window (median per-run ratio, min-max) |")
    print("|---|---|---|")
    for name, goal, text in r.figures:
        print("| %s | %s | %s |" % (name, goal, text))
    print()
    print("The installed-layout binary; environment: %s, X under Xvfb + openbox, %d runs, alternating with "
          "the floors." % (" ".join("%s=%s" % kv for kv in sorted(r.unit.items())), args.runs))
    for n in r.notes:
        print("note: " + n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
