#!/usr/bin/python3
"""Runs the benchmarks of a release build and prints one table.

Every figure is measured several times in the same run as its floor (what
the bare toolkit or the bare bus costs for the same thing), and shown with
min / median / max and the ratio of its median to the floor's median.

    run_bench.py BUILD_DIR [--runs N] [--idle-seconds S] [--doc FILE]

Everything runs headless (buffer engine, Ecore's system modules off) on a
private dbus-daemon that is also the system bus of the programs started; the
simulated services run in one process (bench_services) when it was built.
Every process started here is ended by its pid.
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


class Bench:
    def __init__(self, build, runs, idle_seconds):
        self.build = os.path.abspath(build)
        self.floors = os.path.join(self.build, "bench", "floors")
        self.runs = runs
        self.idle_seconds = idle_seconds
        self.rows = []          # dicts: name, unit, values, floor, note
        self.notes = []
        self.children = []      # pids to end on exit
        self.tmp = tempfile.mkdtemp(prefix="orvane-bench-")
        self.home = os.path.join(self.build, "bench-home")
        os.makedirs(self.home, exist_ok=True)
        self.env = dict(os.environ)
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD"):
            self.env.pop(var, None)
        self.env.update({
            "ELM_ENGINE": "buffer",
            "ECORE_NO_SYSTEM_MODULES": "1",
            "EINA_LOG_BACKTRACE": "0",
            "HOME": self.home,
            "ORVANE_DATA_DIR": os.path.join(self.build, "share", "orvane"),
        })

    # -- processes ---------------------------------------------------------

    def path(self, *parts):
        p = os.path.join(self.build, *parts)
        return p if os.path.exists(p) else None

    def spawn(self, argv, env=None, tag="run"):
        """Starts argv with stdout and stderr in files; returns (pid, out, err)."""
        out = os.path.join(self.tmp, tag + ".out")
        err = os.path.join(self.tmp, tag + ".err")
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
            (os.POSIX_SPAWN_OPEN, 2, err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        ]
        pid = os.posix_spawn(argv[0], argv, env or self.env, file_actions=actions)
        return pid, out, err

    def measure(self, argv, env=None, timeout=120, tag="run"):
        """Runs argv to its end. Returns (wall ms, peak RSS KiB, stdout) or
        raises RuntimeError when it fails; self.last_err holds its stderr."""
        start = time.monotonic_ns()
        pid, out, err = self.spawn(argv, env, tag)
        timer = threading.Timer(timeout, lambda: os.kill(pid, signal.SIGKILL))
        timer.start()
        _, status, usage = os.wait4(pid, 0)
        wall = (time.monotonic_ns() - start) / 1e6
        timer.cancel()
        text = open(out, errors="replace").read()
        self.last_err = open(err, errors="replace").read()
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            tail = open(err, errors="replace").read()[-600:]
            raise RuntimeError("%s: status %d\n%s" % (" ".join(argv), status, tail))
        return wall, usage.ru_maxrss, text

    def end(self, pid, sig=signal.SIGTERM):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
        for _ in range(50):
            done, _ = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            time.sleep(0.1)
        else:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        if pid in self.children:
            self.children.remove(pid)

    def spawn_services(self, argv, env, tag):
        """Starts bench_services (argv) and waits until it owns its names;
        returns its pid (ended with self.end) or raises RuntimeError."""
        pid, out, err = self.spawn(argv, env, tag=tag)
        self.children.append(pid)
        for _ in range(50):
            if "ready" in open(out).read():
                return pid
            time.sleep(0.1)
        self.end(pid)
        raise RuntimeError("bench_services did not become ready:\n" + open(err).read()[-600:])

    @staticmethod
    def private_bus():
        """A dbus-daemon of its own: (address, pid). It forks, so its pid is
        not a child of ours: it is ended with kill."""
        p = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile",
                            "--print-address=1", "--print-pid=1"],
                           capture_output=True, text=True, check=True)
        address, pid = p.stdout.split()[:2]
        return address, int(pid)

    def start_bus(self):
        address, self.bus_pid = self.private_bus()
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def stop_bus(self):
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.bus_pid = None

    def start_services(self):
        exe = self.path("bench", "floors", "bench_services")
        if not exe:
            self.notes.append("The simulated services were not built: the program ran "
                              "on a bare private bus, with no services.")
            return
        self.services_pid = self.spawn_services([exe], None, "services")

    def cleanup(self):
        for pid in list(self.children):
            self.end(pid)
        self.stop_bus()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- table -------------------------------------------------------------

    def add(self, name, unit, values, floor=None, note=None):
        row = {"name": name, "unit": unit, "values": values, "floor": floor, "note": note}
        self.rows.append(row)
        return row

    def row(self, name):
        for r in self.rows:
            if r["name"] == name:
                return r
        return None

    def table(self):
        lines = ["| Figure | Unit | Min | Median | Max | Floor | Ratio |",
                 "|---|---|---:|---:|---:|---|---:|"]
        for r in self.rows:
            v = r["values"]
            if not v:
                lines.append("| %s | %s | – | – | – | %s | %s |" % (
                    r["name"], r["unit"], r["floor"] or "", r["note"] or "failed"))
                continue
            med = statistics.median(v)
            ratio = ""
            floor = self.row(r["floor"]) if r["floor"] else None
            if floor and floor["values"]:
                fmed = statistics.median(floor["values"])
                ratio = "%.2f" % (med / fmed) if fmed else "n/a (floor 0)"
            lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (
                r["name"], r["unit"], fmt(min(v)), fmt(med), fmt(max(v)),
                r["floor"] or "", ratio))
        return "\n".join(lines)

    # -- benchmarks --------------------------------------------------------

    PINNINGS = (("unpinned", []), ("pinned to CPU 0", ["taskset", "-c", "0"]))

    def add_ratios(self, name, values, floors):
        """A row of per-run ratios: each run's figure over the floor's of the
        same run (same round, same pinning)."""
        ratios = [v / f for v, f in zip(values, floors) if f]
        return self.add(name, "x floor", ratios)

    def bench_startup(self, build=None, label=""):
        """Exec to the first frame with every page in place, the program and
        its floors all timed by the same preloaded shim (first_frame_shim),
        unpinned and pinned to one CPU."""
        root = build or self.build
        window = os.path.join(self.build, "bench", "floors", "floor_window")
        shim = os.path.join(self.build, "bench", "floors", "liborvane_first_frame_shim.so")
        program = os.path.join(root, "orvane")
        if not (os.path.exists(program) and os.path.exists(shim)):
            self.notes.append("orvane or the first-frame shim was not built: no start-up figure.")
            return
        env = dict(self.env, LD_PRELOAD=shim, FIRST_FRAME_SHIM_WAIT="transition")
        if build:
            env["ORVANE_DATA_DIR"] = os.path.join(build, "share", "orvane")
        kinds = [("bare window + button", [window, "button"]),
                 ("naviframe page of three buttons", [window, "naviframe"]),
                 ("orvane, first page in place", [program])]
        floor = "bare window + button"
        for pin_name, pin in self.PINNINGS:
            walls = {k[0]: [] for k in kinds}
            mems = {k[0]: [] for k in kinds}
            failed = {}
            # Round 0 warms efreetd's caches and the page cache and is
            # dropped; the kinds alternate so that drift hits them alike.
            for rnd in range(self.runs + 1):
                for name, argv in kinds:
                    if name in failed:
                        continue
                    try:
                        run = ([shutil.which("taskset"), "-c", "0"] if pin else []) + argv
                        wall, rss, _ = self.measure(run, env, tag="startup")
                    except RuntimeError as e:
                        failed[name] = str(e)
                        continue
                    if "first_frame\n" not in self.last_err:
                        failed[name] = "ended without a first frame: " + self.last_err[-300:]
                        continue
                    if rnd:
                        walls[name].append(wall)
                        mems[name].append(rss / 1024.0)
            prefix = "start-up (%s)%s: " % (pin_name, label)
            for name, _ in kinds:
                note = "failed: " + failed[name].splitlines()[0] if name in failed else None
                is_floor = name == floor
                self.add(prefix + name, "ms", walls[name], None if is_floor else prefix + floor, note)
                if not is_floor and name not in failed and floor not in failed:
                    self.add_ratios(prefix + name + ", per-run ratio", walls[name], walls[floor])
            for name, _ in kinds:
                is_floor = name == floor
                mprefix = "peak memory (%s)%s: " % (pin_name, label)
                self.add(mprefix + name, "MiB", mems[name], None if is_floor else mprefix + floor)
            for name, text in failed.items():
                self.notes.append("%s failed: %s" % (name, text.strip().replace("\n", " ")[:300]))
        if not build:
            # What the measured frame held, as evidence of what was timed.
            self.measure([program], dict(env, FIRST_FRAME_SHIM_DUMP="1"), tag="startup-dump")
            texts = []
            for line in self.last_err.splitlines():
                if line.startswith("first_frame_shim:") and '"' in line:
                    texts.append(line.split('"', 1)[1].rstrip('"'))
            self.notes.append("The frame of \"orvane, first page in place\" held these texts: "
                              + "; ".join("\"%s\"" % t for t in texts))

    def bench_knob(self, steps=200, build=None, label=""):
        """Knob detent to the sendmsg() of its request (knob_bench under the
        sendmsg shim), the program against the one-hop floor (a bare Eldbus
        send from a wheel callback), with the services in another process on
        a bus of their own; unpinned, and everything pinned to CPU 0."""
        exe = os.path.join(build or self.build, "bench", "floors", "knob_bench")
        floor_exe = os.path.join(self.build, "bench", "floors", "knob_bench")
        shim = os.path.join(self.build, "bench", "floors", "liborvane_sendmsg_shim.so")
        services = self.path("bench", "floors", "bench_services")
        if not (os.path.exists(exe) and os.path.exists(shim) and services):
            self.notes.append("knob_bench, its shim or bench_services was not built: no knob figure.")
            return
        for pin_name, pin in self.PINNINGS:
            taskset = [shutil.which("taskset"), "-c", "0"] if pin else []
            p = subprocess.run(taskset + ["dbus-daemon", "--session", "--fork", "--nopidfile",
                                          "--print-address=1", "--print-pid=1"],
                               capture_output=True, text=True, check=True)
            address, bus = p.stdout.split()[:2]
            env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address,
                       LD_PRELOAD=shim)
            if build:
                env["ORVANE_DATA_DIR"] = os.path.join(build, "share", "orvane")
            svc_env = dict(env)
            svc_env.pop("LD_PRELOAD")
            figures = {"floor": {}, "program": {}}
            pid = None
            try:
                pid = self.spawn_services(taskset + [services], svc_env, "knob-services")
                for _ in range(self.runs):
                    for kind, binary in (("floor", floor_exe), ("program", exe)):
                        _, _, text = self.measure(taskset + [binary, kind, str(steps)], env,
                                                  timeout=120, tag="knob")
                        kv = parse_kv(text)
                        if kv.get("steps") != steps:
                            raise RuntimeError("knob_bench %s timed %s of %d steps"
                                               % (kind, kv.get("steps"), steps))
                        for k in ("median_us", "p99_us"):
                            figures[kind].setdefault(k, []).append(kv[k] / 1000.0)
            finally:
                if pid:
                    self.end(pid)
                os.kill(int(bus), signal.SIGTERM)
            for stat, what in (("median_us", "median"), ("p99_us", "p99")):
                prefix = "knob to sendmsg (%s)%s: " % (pin_name, label)
                fname = prefix + "one-hop floor, %s of %d steps" % (what, steps)
                self.add(fname, "ms", figures["floor"][stat])
                pname = prefix + "orvane dial, %s of %d steps" % (what, steps)
                self.add(pname, "ms", figures["program"][stat], fname)
                self.add_ratios(pname + ", per-run ratio", figures["program"][stat],
                                figures["floor"][stat])

    @staticmethod
    def sample(pid):
        """Voluntary context switches (each one a sleep that ended: a
        wakeup) and CPU time in ns, summed over all threads of pid."""
        switches = 0
        cpu = 0
        task_dir = "/proc/%d/task" % pid
        for tid in os.listdir(task_dir):
            try:
                with open(os.path.join(task_dir, tid, "status")) as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            switches += int(line.split()[1])
                with open(os.path.join(task_dir, tid, "schedstat")) as f:
                    cpu += int(f.read().split()[0])
            except FileNotFoundError:
                pass   # a thread that ended meanwhile
        return switches, cpu

    def bench_idle(self, settle=2.0):
        window = self.path("bench", "floors", "floor_window")
        program = self.path("orvane")
        kinds = [("bare window", [window, "--idle", str(self.idle_seconds + settle + 30)])]
        if program:
            kinds.append(("orvane start page", [program]))
        wake = {k[0]: [] for k in kinds}
        cpu = {k[0]: [] for k in kinds}
        for _ in range(self.runs):
            pids = {}
            for name, argv in kinds:
                pid, _, _ = self.spawn(argv, tag="idle-" + name.replace(" ", "_"))
                self.children.append(pid)
                pids[name] = pid
            time.sleep(settle)
            before = {n: self.sample(p) for n, p in pids.items()}
            time.sleep(self.idle_seconds)
            after = {n: self.sample(p) for n, p in pids.items()}
            for name, pid in pids.items():
                alive = os.waitpid(pid, os.WNOHANG)[0] == 0
                self.end(pid)
                if not alive:
                    self.notes.append("%s ended before the idle sample was taken" % name)
                    continue
                wake[name].append((after[name][0] - before[name][0]) / self.idle_seconds)
                cpu[name].append((after[name][1] - before[name][1]) / 1e6)
        secs = "%g s" % self.idle_seconds
        for name, _ in kinds:
            floor = None if name == "bare window" else "idle wakeups: bare window"
            self.add("idle wakeups: " + name, "per s", wake[name], floor)
        for name, _ in kinds:
            floor = None if name == "bare window" else "idle CPU: bare window"
            self.add("idle CPU: " + name, "ms in " + secs, cpu[name], floor)

    def bench_roundtrip(self, calls=2000):
        exe = self.path("bench", "floors", "dbus_roundtrip")
        med, p99 = [], []
        for _ in range(self.runs):
            _, _, text = self.measure([exe, str(calls)], tag="roundtrip")
            kv = parse_kv(text)
            med.append(kv["median_us"] / 1000.0)
            p99.append(kv["p99_us"] / 1000.0)
        self.add("D-Bus round trip, median of %d calls" % calls, "ms", med)
        self.add("D-Bus round trip, p99 of %d calls" % calls, "ms", p99)

    def bench_roundtrip_instructions(self, calls=1000, samples=3):
        """Instructions of one round trip, by difference: the client and
        service process and a dbus-daemon of its own, each under callgrind,
        once with no calls and once with calls."""
        if not shutil.which("valgrind"):
            self.notes.append("valgrind is missing: no instruction counts.")
            return
        exe = self.path("bench", "floors", "dbus_roundtrip")
        proc, daemon = [], []
        for s in range(samples):
            totals = {}
            for n in (0, calls):
                out_d = os.path.join(self.tmp, "cg-daemon.%d" % n)
                out_p = os.path.join(self.tmp, "cg-proc.%d" % n)
                addr_file = os.path.join(self.tmp, "cg-addr")
                pid, addr_out, _ = self.spawn(
                    ["/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_d,
                     shutil.which("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                     "--print-address=1"], tag="cg-daemon")
                self.children.append(pid)
                address = ""
                for _ in range(300):
                    address = open(addr_out).read().strip()
                    if address:
                        break
                    time.sleep(0.05)
                env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address)
                self.measure(["/usr/bin/valgrind", "--tool=callgrind",
                              "--callgrind-out-file=" + out_p, exe, str(n)], env,
                             timeout=600, tag="cg-proc")
                self.end(pid)
                totals[n] = (callgrind_total(out_p), callgrind_total(out_d))
            proc.append((totals[calls][0] - totals[0][0]) / calls / 1000.0)
            daemon.append((totals[calls][1] - totals[0][1]) / calls / 1000.0)
        self.add("D-Bus round trip: client + service instructions", "k instr", proc)
        self.add("D-Bus round trip: dbus-daemon instructions", "k instr", daemon)
        self.add("D-Bus round trip: all instructions", "k instr",
                 [a + b for a, b in zip(proc, daemon)])

    def bench_dial(self, steps=200):
        """The refresh rates of the program's pages, in process
        (dial_bench)."""
        exe = self.path("bench", "floors", "dial_bench")
        if not exe:
            self.notes.append("dial_bench was not built: no refresh figures.")
            return
        figures = {}
        # Its services run inside it: a bus where bench_services holds no
        # names.
        address, pid = self.private_bus()
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
        try:
            texts = [self.measure([exe, str(steps), "%g" % self.idle_seconds], env,
                                  timeout=120 + 4 * self.idle_seconds, tag="dial")[2]
                     for _ in range(self.runs)]
        finally:
            os.kill(pid, signal.SIGTERM)
        for text in texts:
            kv = parse_kv(text)
            for k, v in kv.items():
                figures.setdefault(k, []).append(v)
        secs = "%g s" % self.idle_seconds
        for page in ("start_page", "dial_page", "progress_page"):
            label = page.replace("_", " ")
            self.add("%s: metadata requests (%s)" % (label, secs), "per s",
                     figures[page + "_requests_per_s"])
        for page in ("start_page", "dial_page", "progress_page"):
            label = page.replace("_", " ")
            self.add("%s: wakeups, program + services in one process" % label, "per s",
                     figures[page + "_wakeups_per_s"])

    def callgrind_parallel(self, jobs, timeout=900):
        """Runs each job (tag, argv, extra valgrind options) under callgrind
        at the same time, each on a dbus-daemon of its own (the in-process
        services take fixed names). Returns {tag: (instructions, stdout)}."""
        running, reaped = [], set()
        try:
            for tag, argv, options in jobs:
                address, bus = self.private_bus()
                out = os.path.join(self.tmp, "cg-%s" % tag)
                env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
                pid, stdout, _ = self.spawn(["/usr/bin/valgrind", "--tool=callgrind",
                                             "--callgrind-out-file=" + out] + options + argv,
                                            env, tag="cg-" + tag)
                running.append((tag, pid, bus, out, stdout))
            results = {}
            deadline = time.monotonic() + timeout
            for tag, pid, bus, out, stdout in running:
                while True:
                    done, status = os.waitpid(pid, os.WNOHANG)
                    if done:
                        reaped.add(pid)
                        break
                    if time.monotonic() > deadline:
                        raise RuntimeError("%s under callgrind did not end" % tag)
                    time.sleep(0.2)
                if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
                    raise RuntimeError("%s under callgrind: status %d" % (tag, status))
                results[tag] = (callgrind_total(out), open(stdout, errors="replace").read())
            return results
        finally:
            for _, pid, bus, _, _ in running:
                if pid not in reaped:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                try:
                    os.kill(bus, signal.SIGTERM)
                except ProcessLookupError:
                    pass

    def bench_storm(self, signals=10000, services=50, samples=3, cg_signals=200):
        """Storms of "networkServiceInfoChanged" against the program's own
        wiring with the network service holding 50 services, in process
        (network_storm_bench): CPU time per signal, the heap before and
        after, and under callgrind the instructions per signal, by the
        difference of a run with cg_signals and one with twice as many."""
        exe = self.path("bench", "floors", "network_storm_bench")
        if not exe:
            self.notes.append("network_storm_bench was not built: no network storm figures.")
            return
        address, pid = self.private_bus()
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
        cpu, wall, before, after, growth, per_signal = [], [], [], [], [], []
        try:
            for _ in range(self.runs):
                _, _, text = self.measure([exe, str(signals), str(services)], env, timeout=900, tag="storm")
                kv = parse_kv(text)
                if kv.get("storm_signals") != signals:
                    raise RuntimeError("network_storm_bench answered %s signals" % kv.get("storm_signals"))
                cpu.append(kv["storm_cpu_us_per_signal"] / 1000.0)
                wall.append(kv["storm_wall_us_per_signal"] / 1000.0)
                before.append(kv["heap_before_kib"] / 1024.0)
                after.append(kv["heap_after_kib"] / 1024.0)
                growth.append(kv["heap_after_kib"] - kv["heap_before_kib"])
                per_signal.append(kv["requests"] / signals)
        finally:
            os.kill(pid, signal.SIGTERM)
        tag = "network storm, %d services" % services
        self.add("%s: CPU per signal, program + service in one process" % tag, "CPU ms", cpu)
        self.add("%s: wall time per signal (signal, request, reply)" % tag, "ms", wall)
        self.add("%s: list requests per signal" % tag, "calls", per_signal)
        self.add("%s: heap in use after 100 signals" % tag, "MiB", before)
        self.add("%s: heap in use after %d more" % (tag, signals), "MiB", after)
        self.add("%s: heap growth over %d signals" % (tag, signals), "KiB", growth)
        if not shutil.which("valgrind"):
            self.notes.append("valgrind is missing: no instruction counts.")
            return
        own = ["--toggle-collect=orvane::on_signal_network_info_changed_ret*",
               "--toggle-collect=orvane::on_method_get_network_info_ret*"]
        every, program = [], []
        for _ in range(samples):
            jobs = []
            for n in (cg_signals, 2 * cg_signals):
                jobs.append(("storm-all-%d" % n, [exe, str(n), str(services)], []))
                jobs.append(("storm-own-%d" % n, [exe, str(n), str(services)], own))
            r = self.callgrind_parallel(jobs)
            n1, n2 = cg_signals, 2 * cg_signals
            every.append((r["storm-all-%d" % n2][0] - r["storm-all-%d" % n1][0]) / (n2 - n1) / 1000.0)
            program.append((r["storm-own-%d" % n2][0] - r["storm-own-%d" % n1][0]) / (n2 - n1) / 1000.0)
        self.add("%s: instructions per signal, program + service" % tag, "k instr", every)
        self.add("%s: instructions per signal, the program's handlers" % tag, "k instr", program)

    def bench_ticks(self, seconds=5.0, samples=3):
        """One refresh tick of the dial page and of the print progress page
        (tick_bench): CPU time per tick, and under callgrind the
        instructions per tick: of the whole process in the measured window
        over its ticks, and of the program's own refresh callbacks (the
        page's timer and the metadata reply handler) by the difference of a
        run of seconds and one of twice as long over the difference of their
        ticks."""
        exe = self.path("bench", "floors", "tick_bench")
        if not exe:
            self.notes.append("tick_bench was not built: no refresh tick figures.")
            return
        pages = (("dial", "dial page", "*_timer_dial_units_update*"),
                 ("progress", "progress page", "*_timer_progress_data_update_cb*"))
        address, pid = self.private_bus()
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
        try:
            for page, label, _ in pages:
                cpu = []
                for _ in range(self.runs):
                    _, _, text = self.measure([exe, page, "%g" % self.idle_seconds], env,
                                              timeout=120 + 2 * self.idle_seconds, tag="ticks")
                    kv = parse_kv(text)
                    if not kv.get("ticks"):
                        raise RuntimeError("tick_bench %s counted no ticks" % page)
                    cpu.append(kv["cpu_ms"] / kv["ticks"])
                self.add("%s: CPU per refresh tick, program + services in one process" % label,
                         "CPU ms", cpu)
        finally:
            os.kill(pid, signal.SIGTERM)
        if not shutil.which("valgrind"):
            return
        for page, label, timer in pages:
            own = ["--toggle-collect=" + timer,
                   "--toggle-collect=*on_method_get_procedure_metadata_ret*"]
            every, program = [], []
            for _ in range(samples):
                jobs = [("tick-all", [exe, page, "%g" % (2 * seconds)],
                         ["--toggle-collect=tick_bench_window"])]
                for secs in (seconds, 2 * seconds):
                    jobs.append(("tick-own-%g" % secs, [exe, page, "%g" % secs], own))
                r = self.callgrind_parallel(jobs)
                instr, text = r["tick-all"]
                ticks = parse_kv(text)["ticks"]
                if ticks <= 0:
                    raise RuntimeError("tick_bench %s counted no ticks under callgrind" % page)
                every.append(instr / ticks / 1000.0)
                i1, t1 = r["tick-own-%g" % seconds]
                i2, t2 = r["tick-own-%g" % (2 * seconds)]
                ticks = parse_kv(t2)["ticks"] - parse_kv(t1)["ticks"]
                if ticks <= 0:
                    raise RuntimeError("tick_bench %s: no more ticks in the longer run" % page)
                program.append((i2 - i1) / ticks / 1000.0)
            self.add("%s: instructions per refresh tick, program + services" % label, "k instr", every)
            self.add("%s: instructions per refresh tick, the program's callbacks" % label, "k instr",
                     program)

    def bench_menus(self):
        """Build and show of each menu page against a naviframe page of three
        bare buttons, in one process (menu_bench): the repetitions run inside
        it, because every page waits out the naviframe's transitions."""
        exe = self.path("bench", "floors", "menu_bench")
        if not exe:
            self.notes.append("menu_bench was not built: no menu figures.")
            return
        address, pid = self.private_bus()
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
        try:
            _, _, text = self.measure([exe, str(self.runs)], env, timeout=900, tag="menus")
        finally:
            os.kill(pid, signal.SIGTERM)
        floor = "page: floor three buttons"
        for line in text.splitlines():
            if not line.startswith("page_") or "=" not in line:
                continue
            key, values = line.split("=", 1)
            name = "page: " + key[len("page_"):-len("_cpu_ms")].replace("_", " ")
            self.add(name, "CPU ms", [float(v) for v in values.split()],
                     None if name == floor else floor)
        for line in self.last_err.splitlines():
            if line.startswith("menu_bench:"):
                self.notes.append(line)

    def count_syscalls(self, argv, env=None, trace="%%stat"):
        """Calls per system call of argv and its threads, counted by strace."""
        out = os.path.join(self.tmp, "strace.out")
        self.measure(["/usr/bin/strace", "-f", "-qq", "-c", "-o", out, "-e", "trace=" + trace]
                     + argv, env, tag="strace")
        calls = {}
        for line in open(out):
            cols = line.split()
            if len(cols) >= 5 and cols[0][0].isdigit() and cols[-1] != "total":
                calls[cols[-1]] = int(cols[3])
        return calls

    def stat_calls(self, argv):
        return sum(self.count_syscalls(argv).values())

    def make_folder(self, n):
        """A folder of n entries: a tenth directories, half G-code files,
        the rest other files. Returns its path and how many of its entries
        a file page shows (the directories and the G-code files)."""
        path = os.path.join(self.build, "bench-data", "folder-%d" % n)
        shown = sum(1 for i in range(n) if i % 10 == 0 or i % 2 == 1)
        if os.path.isdir(path) and len(os.listdir(path)) == n:
            return path, shown
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        for i in range(n):
            if i % 10 == 0:
                os.mkdir(os.path.join(path, "dir-%05d" % i))
            elif i % 2 == 1:
                open(os.path.join(path, "part-%05d.gcode" % i), "w").close()
            else:
                open(os.path.join(path, "notes-%05d.txt" % i), "w").close()
        return path, shown

    def bench_lists(self, sizes=(100, 1000, 10000)):
        exe = self.path("bench", "floors", "genlist_floor")
        for n in sizes:
            ms, mem = [], []
            for _ in range(self.runs):
                _, _, text = self.measure([exe, "--rows", str(n)], tag="genlist")
                kv = parse_kv(text)
                ms.append(kv["genlist_ms"])
                mem.append(kv["peak_kib"] / 1024.0)
            self.add("genlist of %d rows, fill to first frame" % n, "ms", ms)
            self.add("genlist of %d rows, peak memory" % n, "MiB", mem)
        self.bench_file_page(sizes)

    def bench_file_page(self, sizes):
        """The program's file page (bench/file_list_bench) on a folder of N
        entries, against the same-work floor of the same run
        (genlist_floor --page: the same listing without stat, the same
        filter and sort, the same pooled rows pushed the same way), unpinned
        and pinned to CPU 0, alternating."""
        exe = self.path("bench", "file_list_bench")
        floor_exe = self.path("bench", "floors", "genlist_floor")
        if not exe or not floor_exe:
            self.notes.append("bench/file_list_bench or genlist_floor was not built: no file page figures.")
            return
        strace = os.path.exists("/usr/bin/strace")
        empty = os.path.join(self.build, "bench-data", "empty")
        os.makedirs(empty, exist_ok=True)
        empty_stats = self.stat_calls([exe, "--dir", empty]) if strace else None
        for n in sizes:
            folder, shown = self.make_folder(n)
            for pin_name, pin in self.PINNINGS:
                taskset = [shutil.which("taskset"), "-c", "0"] if pin else []
                f_ms, f_added, p_ms, p_mem, f_mem, p_added, settled, settled_cpu = [], [], [], [], [], [], [], []
                for _ in range(self.runs):
                    _, _, text = self.measure(taskset + [floor_exe, "--page", folder], tag="pagefloor")
                    kv = parse_kv(text)
                    if kv["rows"] != shown + 1:
                        raise RuntimeError("page floor showed %d rows of %d" % (kv["rows"], shown + 1))
                    floor_shown = kv.get("shown")
                    f_ms.append(kv["total_ms"])
                    f_mem.append(kv["peak_kib"] / 1024.0)
                    f_added.append((kv["peak_kib"] - kv["base_kib"]) / 1024.0)
                    _, _, text = self.measure(taskset + [exe, "--dir", folder], timeout=600, tag="filepage")
                    kv = parse_kv(text)
                    # "Return", the entries and the sort row.
                    if kv.get("entries") != n or kv.get("rows") != shown + 2:
                        raise RuntimeError("file_list_bench read %s entries (%s rows) of %d"
                                           % (kv.get("entries"), kv.get("rows"), n))
                    if kv.get("shown") != floor_shown:
                        raise RuntimeError("the page showed %s rows, its floor %s"
                                           % (kv.get("shown"), floor_shown))
                    p_ms.append(kv["build_ms"])
                    p_mem.append(kv["peak_kib"] / 1024.0)
                    p_added.append((kv["peak_kib"] - kv["base_kib"]) / 1024.0)
                    settled.append(kv["settled_ms"])
                    settled_cpu.append(kv["settled_cpu_ms"])
                pre = "file page, %d entries (%d rows, %s): " % (n, shown + 2, pin_name)
                fl = "same-work floor, %d entries (%s): " % (n, pin_name)
                self.add(fl + "open to first frame", "ms", f_ms)
                self.add(pre + "open to first frame", "ms", p_ms, fl + "open to first frame")
                self.add_ratios(pre + "open to first frame, per-run ratio", p_ms, f_ms)
                self.add(fl + "peak memory", "MiB", f_mem)
                self.add(pre + "peak memory", "MiB", p_mem, fl + "peak memory")
                self.add(fl + "memory the page added", "MiB", f_added)
                self.add(pre + "memory the page added", "MiB", p_added, fl + "memory the page added")
                self.add(pre + "open until every row is placed", "ms", settled)
                self.add(pre + "CPU until every row is placed", "CPU ms", settled_cpu)
            if empty_stats is not None:
                calls = self.stat_calls([exe, "--dir", folder]) - empty_stats
                self.add("file page, %d entries: stat calls per entry" % n, "calls", [calls / n])

    def bench_scale(self):
        """CPU per unit at sizes a hundred times apart (scale_bench): error
        reports, network list entries, mount units; the smallest size is the
        floor of each, and the 10x and 100x sizes are set against it run by
        run, unpinned and pinned to CPU 0."""
        exe = self.path("bench", "floors", "scale_bench")
        if not exe:
            self.notes.append("scale_bench was not built: no scaling figures.")
            return
        kinds = [("errors", "error report (page pushed, rendered)", [(10, 1), (100, 1), (1000, 1)],
                  ["cpu_us_per_unit"]),
                 ("networks", "network list entry (signal, request, reply)", [(50, 20), (500, 4), (5000, 1)],
                  ["cpu_us_per_unit"]),
                 ("mounts", "mount unit", [(50, 1), (500, 1), (5000, 1)],
                  ["cpu_us_per_unit", "removal_cpu_us_per_unit"])]
        for pin_name, pin in self.PINNINGS:
            taskset = [shutil.which("taskset"), "-c", "0"] if pin else []
            for kind, label, sizes, keys in kinds:
                values = {}
                for _ in range(self.runs):
                    for n, rounds in sizes:
                        address, bus = self.private_bus()
                        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
                        try:
                            _, _, text = self.measure(taskset + [exe, kind, str(n), str(rounds)], env,
                                                      timeout=600, tag="scale")
                        finally:
                            os.kill(bus, signal.SIGTERM)
                        kv = parse_kv(text)
                        if kv.get("units") != n:
                            raise RuntimeError("scale_bench %s %d handled %s" % (kind, n, kv.get("units")))
                        for k in keys:
                            values.setdefault((k, n), []).append(kv[k])
                for k in keys:
                    what = label + (", removal" if k.startswith("removal") else "")
                    base = sizes[0][0]
                    for n, _ in sizes:
                        self.add("CPU per %s (%s), %d" % (what, pin_name, n), "CPU us", values[(k, n)])
                    for n, _ in sizes[1:]:
                        self.add_ratios("CPU per %s (%s), %d over %d" % (what, pin_name, n, base),
                                        values[(k, n)], values[(k, base)])
                    # The goal's span: from 10x to 100x the base size.
                    ten, hundred = sizes[1][0], sizes[2][0]
                    self.add_ratios("CPU per %s (%s), %d over %d" % (what, pin_name, hundred, ten),
                                    values[(k, hundred)], values[(k, ten)])

    def bench_wifi(self, sizes=(50, 500, 5000)):
        """The Wi-Fi list page opened with the list request it shows
        (wifi_list_bench program), against the same-work floor of the same
        run (wifi_list_bench floor: the same request over the same bus, the
        records kept, the page's widgets built bare for the rows a screen
        shows), with bench_services --networks N in another process on a
        bus of its own; unpinned and pinned to CPU 0, alternating."""
        exe = self.path("bench", "floors", "wifi_list_bench")
        services = self.path("bench", "floors", "bench_services")
        if not exe or not services:
            self.notes.append("wifi_list_bench or bench_services was not built: no Wi-Fi list figures.")
            return
        for pin_name, pin in self.PINNINGS:
            taskset = [shutil.which("taskset"), "-c", "0"] if pin else []
            cpu = {}
            for n in sizes:
                address, bus = self.private_bus()
                env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
                figures = {"floor": {}, "program": {}}
                pid = None
                try:
                    pid = self.spawn_services(taskset + [services, "--networks", str(n)], env, "wifi-services")
                    for rnd in range(self.runs):
                        for kind in ("floor", "program"):
                            _, _, text = self.measure(taskset + [exe, kind, str(n)], env, timeout=300,
                                                      tag="wifi")
                            kv = parse_kv(text)
                            if kv.get("entries") != n:
                                raise RuntimeError("wifi_list_bench %s read %s of %d networks"
                                                   % (kind, kv.get("entries"), n))
                            for k in ("total_ms", "reply_ms", "page_ms", "cpu_ms", "added_kib"):
                                figures[kind].setdefault(k, []).append(kv[k])
                finally:
                    if pid:
                        self.end(pid)
                    os.kill(bus, signal.SIGTERM)
                ran = bool(figures["program"])
                fl = "Wi-Fi list floor, %d networks (%s): " % (n, pin_name)
                pr = "Wi-Fi list, %d networks (%s): " % (n, pin_name)
                f, p = figures["floor"], figures["program"]
                rows = [("request to page in place", "ms", "total_ms", 1.0),
                        ("request to reply applied", "ms", "reply_ms", 1.0),
                        ("memory added", "MiB", "added_kib", 1 / 1024.0)]
                for what, unit, key, scale in rows:
                    self.add(fl + what, unit, [v * scale for v in f[key]])
                    if ran:
                        self.add(pr + what, unit, [v * scale for v in p[key]], fl + what)
                    if ran and key == "total_ms":
                        self.add_ratios(pr + what + ", per-run ratio", p[key], f[key][:len(p[key])])
                for kind, label in (("floor", fl), ("program", pr)):
                    per = [c * 1000.0 / n for c in figures[kind].get("cpu_ms", [])]
                    cpu[(kind, n)] = per
                    if per:
                        self.add(label + "CPU per network", "CPU us", per)
            # Flat means within 1.5 from 10x to 100x the smallest size.
            for kind, name in (("floor", "Wi-Fi list floor"), ("program", "Wi-Fi list")):
                ten, hundred = sizes[1], sizes[2]
                if not cpu[(kind, hundred)] or not cpu[(kind, ten)]:
                    continue
                a, b = statistics.median(cpu[(kind, hundred)]), statistics.median(cpu[(kind, ten)])
                self.add("%s (%s): CPU per network, %d over %d" % (name, pin_name, hundred, ten),
                         "x floor", [a / b])

    def bench_google(self):
        """Every Google Benchmark program under bench/: repetitions, and
        each figure next to the floor its name points at."""
        for exe in sorted(google_benchmarks(os.path.join(self.build, "bench"))):
            name = os.path.basename(exe)
            _, _, text = self.measure(
                [exe, "--benchmark_format=json", "--benchmark_repetitions=%d" % self.runs,
                 "--benchmark_report_aggregates_only=false"], timeout=1800, tag=name)
            try:
                data = json.loads(text)
            except ValueError:
                self.notes.append("%s printed no Google Benchmark JSON: left out" % name)
                continue
            series = {}
            for b in data.get("benchmarks", []):
                if b.get("run_type") == "aggregate":
                    continue
                key = b.get("run_name") or b["name"]
                unit = b.get("time_unit", "ns")
                series.setdefault(key, {"unit": unit, "real": [], "counters": {}})
                series[key]["real"].append(b["real_time"])
                for c, v in b.items():
                    if c in COUNTER_SKIP or not isinstance(v, (int, float)):
                        continue
                    series[key]["counters"].setdefault(c, []).append(v)
            for key, s in series.items():
                row_name = "%s: %s" % (name, key)
                self.add(row_name, s["unit"], s["real"], google_floor(self, key))
                for c, v in s["counters"].items():
                    self.add("%s: %s [%s]" % (name, key, c), "", v)


COUNTER_SKIP = {"real_time", "cpu_time", "iterations", "repetitions", "repetition_index",
                "threads", "family_index", "per_family_instance_index"}


def google_floor(bench, key):
    """The floor of a file-list benchmark of N entries is the same-work floor
    of the same N, measured above in this run."""
    for n in (10000, 1000, 100):
        if "/%d" % n in key or key.endswith("_%d" % n):
            name = "same-work floor, %d entries (unpinned): open to first frame" % n
            return name if bench.row(name) else None
    return None


def google_benchmarks(folder):
    """Programs under folder built with Google Benchmark (they know its
    --benchmark_format flag); the others are run by their own steps."""
    if not os.path.isdir(folder):
        return []
    found = []
    for entry in os.listdir(folder):
        p = os.path.join(folder, entry)
        if not (os.path.isfile(p) and os.access(p, os.X_OK) and entry.endswith("_bench")):
            continue
        with open(p, "rb") as f:
            if b"benchmark_format" in f.read():
                found.append(p)
    return found


def parse_kv(text):
    """Every key=value word of text (one or several on a line)."""
    kv = {}
    for word in text.split():
        if "=" not in word:
            continue
        k, v = word.split("=", 1)
        try:
            kv[k] = float(v) if "." in v else int(v)
        except ValueError:
            kv[k] = v
    return kv


def callgrind_total(path):
    with open(path) as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise RuntimeError("no totals in " + path)


def fmt(v):
    if v == 0:
        return "0"
    if abs(v) >= 100:
        return "%.0f" % v
    if abs(v) >= 10:
        return "%.1f" % v
    if abs(v) >= 1:
        return "%.2f" % v
    return "%.3f" % v


def efl_version():
    try:
        return subprocess.run(["pkg-config", "--modversion", "elementary"],
                              capture_output=True, text=True).stdout.strip()
    except OSError:
        return "?"


def write_doc(doc, command, table, notes, runs, idle_seconds):
    begin, end = "<!-- bench:begin -->", "<!-- bench:end -->"
    text = open(doc).read() if os.path.exists(doc) else "# Performance\n\n%s\n%s\n" % (begin, end)
    if begin not in text or end not in text:
        text += "\n%s\n%s\n" % (begin, end)
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    body = ["",
            "Produced by `%s` on %s (%s, %d CPUs, EFL %s), %d runs per figure "
            "(idle: %g s per run)." % (command, datetime.date.today().isoformat(),
                                       platform.machine(), os.cpu_count(), efl_version(),
                                       runs, idle_seconds),
            "",
            table,
            ""]
    if notes:
        body += ["Notes of this run:", ""] + ["- " + n for n in notes] + [""]
    with open(doc, "w") as f:
        f.write(head + begin + "\n" + "\n".join(body) + end + tail)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--doc", help="write the table into this Markdown file")
    ap.add_argument("--command", default=" ".join(sys.argv),
                    help="the command named in the document")
    ap.add_argument("--before", help="a build of the previous program (orvane and knob_bench): "
                    "its start-up and knob figures are taken in the same run, marked \"before\"")
    ap.add_argument("--only", help="comma-separated: startup,knob,idle,roundtrip,instructions,dial,"
                    "ticks,storm,menus,lists,wifi,scale,google")
    args = ap.parse_args()
    if args.runs < 1:
        ap.error("--runs must be at least 1")

    b = Bench(args.build, args.runs, args.idle_seconds)
    only = set(args.only.split(",")) if args.only else None
    before = os.path.abspath(args.before) if args.before else None
    steps = [("startup", b.bench_startup), ("knob", b.bench_knob), ("idle", b.bench_idle),
             ("roundtrip", b.bench_roundtrip), ("instructions", b.bench_roundtrip_instructions),
             ("dial", b.bench_dial), ("ticks", b.bench_ticks), ("storm", b.bench_storm),
             ("menus", b.bench_menus),
             ("lists", b.bench_lists), ("wifi", b.bench_wifi), ("scale", b.bench_scale),
             ("google", b.bench_google)]
    try:
        b.start_bus()
        b.start_services()
        for name, step in steps:
            if only and name not in only:
                continue
            print("bench: %s ..." % name, file=sys.stderr, flush=True)
            try:
                step()
                if before and name in ("startup", "knob"):
                    step(build=before, label=" before")
            except (RuntimeError, ValueError, KeyError, OSError) as e:
                b.notes.append("%s failed: %s" % (name, str(e).strip().replace("\n", " ")[:300]))
    finally:
        b.cleanup()

    table = b.table()
    print(table)
    for n in b.notes:
        print("note: " + n)
    if args.doc:
        write_doc(args.doc, args.command, table, b.notes, args.runs, args.idle_seconds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
