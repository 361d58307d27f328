#!/usr/bin/python3
"""A clerk's journey through the real client as a screen reader sees it.

The runner starts a private X display (Xvfb), a private session bus and the
accessibility bus, the stand-in head office on a free port with a fresh demo
database, and the client with its own home folder. The journey then finds
every control by its accessible role and name only, through AT-SPI: from the
connection screen through the login to a registered contract, and back to the
contract list. On every screen it passes, each focusable control must have an
accessible name; the run fails when one has none.

    accessibility_journey.py --client PATH/kaden --server PATH/kaden-server

Everything started here is stopped again, also when the journey fails or
hangs (the whole run is bounded in time).
"""

import argparse
import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SITE = "velmaron"
MEMBER = ("sora", "sora")  # the demo member without contracts yet
RUN_LIMIT_S = 240          # the whole journey, however it goes
WAIT_LIMIT_S = 30          # one screen appearing


# ---------------------------------------------------------------- the runner

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, proc, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if proc.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def stop(proc, name):
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        print(f"runner: {name} did not stop, killing it", file=sys.stderr)
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def start(cmd, env, log, **kw):
    # Each helper in a process group of its own, so that whatever it spawns
    # (the bus launcher starts a bus and the registry) is stopped with it.
    return subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True, **kw)


def own_children():
    me = str(os.getpid())
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if fields[1] == me:
                    out.append(int(entry))
            except (OSError, IndexError):
                pass
    return out


def reap_orphans():
    """Stops and reaps what the helpers left behind (the buses fork their
    own processes, which come to this process when their parent ends)."""
    end = time.monotonic() + 10
    while time.monotonic() < end:
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            return
        left = own_children()
        if not left:
            return
        for pid in left:
            try:
                os.kill(pid, signal.SIGTERM if time.monotonic() < end - 5 else signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.2)


def run(args):
    # Orphans of the helpers come to this process, which stops and reaps them.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    for tool in ("Xvfb", "dbus-daemon"):
        if not shutil.which(tool):
            print(f"runner: {tool} is missing (scripts/install-deps installs it)", file=sys.stderr)
            return 2
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.access(launcher, os.X_OK):
        print(f"runner: {launcher} is missing (package at-spi2-core)", file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="kaden-a11y-")
    runtime = os.path.join(work, "runtime")
    home = os.path.join(work, "home")
    os.makedirs(runtime, mode=0o700)
    os.makedirs(home)
    # A clean environment: nothing of a desktop this might run in leaks in.
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                        "XAUTHORITY", "QT_QPA_PLATFORM", "SESSION_MANAGER")}
    env["XDG_RUNTIME_DIR"] = runtime
    env["HOME"] = home
    env["NO_AT_BRIDGE"] = "0"

    procs = []
    logs = {}

    def log(name):
        f = open(os.path.join(work, name + ".log"), "w+b")
        logs[name] = f
        return f

    status = 1
    try:
        # The display: Xvfb picks a free number and writes it to a pipe.
        rd, wr = os.pipe()
        xvfb = start(["Xvfb", "-displayfd", str(wr), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                      "-noreset"], env, log("xvfb"), pass_fds=(wr,))
        procs.append(("Xvfb", xvfb))
        os.close(wr)
        display = b""
        end = time.monotonic() + WAIT_LIMIT_S
        while not display.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(rd, 16)
            if not chunk:
                break
            display += chunk
        os.close(rd)
        if not display.strip():
            raise RuntimeError("Xvfb did not start")
        env["DISPLAY"] = ":" + display.decode().strip()

        # The session bus, then the accessibility bus and its registry on it.
        bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env, subprocess.PIPE)
        procs.append(("dbus-daemon", bus))
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        a11y = start([launcher, "--launch-immediately"], env, log("at-spi"))
        procs.append(("at-spi-bus-launcher", a11y))

        # The head office with a fresh demo site.
        port = free_port()
        server = start([args.server, "--port", str(port), "--db", os.path.join(work, "office.sqlite"),
                        "--seed-demo"], env, log("server"))
        procs.append(("kaden-server", server))
        if not wait_port(port, server, WAIT_LIMIT_S):
            raise RuntimeError("the stand-in server did not start")

        # The client, on the display, with accessibility on.
        cenv = dict(env)
        cenv.update({"QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        client = start([args.client, "--server", f"http://127.0.0.1:{port}/"], cenv, log("client"))
        procs.append(("kaden", client))

        # The journey in a process of its own: a fault inside the AT-SPI
        # library ends that process, not the clean-up here.
        denv = dict(env)
        denv["KADEN_A11Y_SERVER"] = f"http://127.0.0.1:{port}/"
        try:
            status = subprocess.run([sys.executable, os.path.abspath(__file__), "--drive"] + args.journey,
                                    env=denv, stdin=subprocess.DEVNULL, timeout=RUN_LIMIT_S).returncode
        except subprocess.TimeoutExpired:
            print(f"runner: the journey did not end within {RUN_LIMIT_S} s", file=sys.stderr)
            status = 1
        if client.poll() is not None:
            print(f"runner: the client ended by itself (status {client.returncode})", file=sys.stderr)
            status = status or 1
    except RuntimeError as e:
        print(f"runner: {e}", file=sys.stderr)
        status = 1
    finally:
        for name, p in reversed(procs):
            stop(p, name)
        reap_orphans()
        if status != 0:
            for name, f in logs.items():
                f.seek(0)
                text = f.read().decode(errors="replace").strip()
                if text:
                    print(f"---- {name} log (last lines) ----", file=sys.stderr)
                    print("\n".join(text.splitlines()[-40:]), file=sys.stderr)
        for f in logs.values():
            f.close()
        shutil.rmtree(work, ignore_errors=True)
    return status


# ---------------------------------------------------------------- the journey

class Journey:
    """The client as AT-SPI shows it: controls found by role and name only."""

    def __init__(self):
        import warnings
        import gi
        # get_action_name is the only name call that this version offers.
        warnings.simplefilter("ignore", DeprecationWarning)
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.Atspi = Atspi
        self.GLib = GLib
        self.S = Atspi.StateType
        self.app = None
        self.nameless = {}   # one entry per nameless control, with where it was met
        self.alerts_seen = 0  # notices met as alerts
        self.screen = "start"

    # -- reading the tree

    def find_app(self):
        end = time.monotonic() + WAIT_LIMIT_S
        while time.monotonic() < end:
            desk = self.Atspi.get_desktop(0)
            for i in range(desk.get_child_count()):
                a = desk.get_child_at_index(i)
                if a is not None and a.get_name() == "kaden":
                    self.app = a
                    return True
            time.sleep(0.2)
        return False

    def nodes(self):
        """Every showing node of the window, in tree order, with its path."""
        out = []

        def walk(node, path):
            try:
                states = node.get_state_set()
                if path and not states.contains(self.S.SHOWING):
                    return
                role = node.get_role_name()
                name = node.get_name() or ""
                out.append((node, role, name, states, path))
                for i in range(node.get_child_count()):
                    c = node.get_child_at_index(i)
                    if c is not None:
                        walk(c, path + [(role, name)])
            except self.GLib.Error:
                pass  # a node that went away while it was read

        walk(self.app, [])
        return out

    def dump(self):
        for node, role, name, states, path in self.nodes():
            flags = ("F" if states.contains(self.S.FOCUSABLE) else "") + \
                    ("*" if states.contains(self.S.FOCUSED) else "") + \
                    ("" if states.contains(self.S.ENABLED) else " disabled")
            extra = f" labelled {self.labels_of(node)}" if role == "combo box" else ""
            if role in ("text", "password text"):
                extra = f" = '{node.get_text(0, -1)}'"
            print("  " * len(path) + f"{role} '{name}' {flags}{extra}")


    # -- waiting and finding

    def wait(self, what, probe, limit=WAIT_LIMIT_S):
        """Polls probe() until it gives something, at most limit seconds."""
        end = time.monotonic() + limit
        while True:
            got = probe()
            if got:
                return got
            if time.monotonic() > end:
                raise JourneyError(f"{what}: not there after {limit} s")
            time.sleep(0.2)

    def matches(self, role, name):
        return [n for n, r, nm, st, p in self.nodes()
                if r == role and nm == name and st.contains(self.S.ENABLED)]

    def find(self, role, name):
        # A screen opens over its parent, which stays showing beneath it;
        # the screen on top comes last in the tree.
        found = self.wait(f"{role} '{name}'", lambda: self.matches(role, name))
        return found[-1]

    # -- acting as a user does

    def act(self, node, action):
        for i in range(node.get_n_actions()):
            if node.get_action_name(i) == action:
                return node.do_action(i)
        raise JourneyError(f"'{node.get_name()}' offers no {action}")

    def press(self, name):
        self.act(self.find("push button", name), "Press")

    def fill(self, name, text, role="text"):
        node = self.find(role, name)
        node.grab_focus()
        if not node.set_text_contents(text):
            raise JourneyError(f"text '{name}' refused its text")

    def labels_of(self, node):
        out = []
        for rel in node.get_relation_set():
            if rel.get_relation_type() == self.Atspi.RelationType.LABELLED_BY:
                for k in range(rel.get_n_targets()):
                    t = rel.get_target(k)
                    if t is not None and t.get_name():
                        out.append(t.get_name())
        return out

    def combo(self, label):
        # On this platform a list's name is the item it shows; its label is
        # the one that labels it.
        def probe():
            return [n for n, r, nm, st, p in self.nodes()
                    if r == "combo box" and st.contains(self.S.ENABLED) and label in self.labels_of(n)]
        return self.wait(f"list labelled '{label}'", probe)[-1]

    def items(self, combo):
        out = []
        for i in range(combo.get_child_count()):
            lst = combo.get_child_at_index(i)
            if lst is not None and lst.get_role_name() == "list":
                for k in range(lst.get_child_count()):
                    it = lst.get_child_at_index(k)
                    out.append(it.get_name() if it is not None else "")
        return out

    def states(self, node):
        node.clear_cache()
        return node.get_state_set()

    def key(self, keysym):
        self.Atspi.generate_keyboard_event(keysym, None, self.Atspi.KeySynthType.SYM)

    def choose(self, label, item):
        """Opens the list and steps down to the item with the keys, as a
        keyboard user does."""
        node = self.combo(label)
        items = self.wait(f"items of '{label}'", lambda: self.items(node))
        if item not in items:
            raise JourneyError(f"list '{label}' has no item '{item}' (has {items[:12]})")
        self.act(node, "Press")
        self.wait(f"list '{label}' open", lambda: self.popup_open(node))
        self.key(0xFF50)  # Home
        for _ in range(items.index(item)):
            self.key(0xFF54)  # Down
        self.key(0xFF0D)  # Return
        self.wait(f"list '{label}' showing '{item}'", lambda: node.get_name() == item)

    def popup_open(self, combo):
        for i in range(combo.get_child_count()):
            lst = combo.get_child_at_index(i)
            if lst is not None and lst.get_role_name() == "list" and self.states(lst).contains(self.S.SHOWING):
                return True
        return False


    # -- names

    def check_names(self, screen):
        """Every focusable control showing now must have a name: its own, or
        for a list (whose name on this platform is the item it shows) the
        label that labels it."""
        before = ""
        for node, role, name, states, path in self.nodes():
            if role == "label" and name.strip():
                before = name.strip()
            if not states.contains(self.S.FOCUSABLE):
                continue
            named = bool(self.labels_of(node)) if role == "combo box" else bool(name.strip() or self.labels_of(node))
            if named:
                continue
            ext = node.get_extents(self.Atspi.CoordType.WINDOW)
            where = " / ".join(n for r, n in path if n) or "window"
            key = (role, where, before, ext.x, ext.y)
            if key not in self.nameless:
                shows = ""
                if role in ("text", "password text", "label"):
                    count = node.get_character_count()
                    shows = f", shows '{node.get_text(0, min(count, 40))}'" if count else ""
                elif role == "combo box":
                    shows = f", shows '{name}'"
                self.nameless[key] = (f"{screen}: {role} without a name at ({ext.x},{ext.y}) "
                                      f"{ext.width}x{ext.height}, after the text '{before}'{shows}, in {where}")

    def at(self, screen, role, name):
        """Waits for the screen by one control of it, then checks its names."""
        self.screen = screen
        node = self.find(role, name)
        self.check_names(screen)
        return node

    def close_oks(self, limit=8):
        """Closes the notices and message panels on top, each with its OK,
        until none is left."""
        for _ in range(limit):
            end = time.monotonic() + 2
            while not self.matches("push button", "Ｏ　Ｋ") and time.monotonic() < end:
                time.sleep(0.2)
            if not self.matches("push button", "Ｏ　Ｋ"):
                return
            self.check_names(self.screen + " (notice)")
            self.check_alert()
            self.press("Ｏ　Ｋ")
        raise JourneyError("notices keep coming")

    def check_alert(self):
        """Counts a notice showing as an alert whose name is its text, so
        that a screen reader reads it out as it appears (a head office's
        message panel, closed with the same OK, is not one)."""
        for node, role, name, states, path in self.nodes():
            if role == "alert" and states.contains(self.S.SHOWING) and name.strip():
                self.alerts_seen += 1
                return

    def row_button(self, key, button):
        """The button of the list row that shows key. Its name says the row
        too ("確認 1 読上 花子"): the button's text, the row's number and the
        customer."""
        label = self.find("label", key)
        row = label.get_parent()
        number = ""
        for i in range(row.get_child_count()):
            c = row.get_child_at_index(i)
            if c is not None and c.get_role_name() == "label" and c.get_name().strip().isdigit():
                number = c.get_name().strip()
                break
        for i in range(row.get_child_count()):
            b = row.get_child_at_index(i)
            if b is None or b.get_role_name() != "push button":
                continue
            name = b.get_name()
            if name.split(" ")[0] == button:
                if not number or not name.startswith(f"{button} {number} "):
                    raise JourneyError(f"the row button '{name}' does not name its row {number or '?'}")
                return b
        raise JourneyError(f"the row of '{key}' has no button '{button}'")


class JourneyError(Exception):
    pass


NUMBER = "A11Y-0001"


def journey(j):
    j.at("connection", "push button", "接続")
    j.press("接続")

    j.at("login", "push button", "ログイン")
    j.fill("ログインID", MEMBER[0])
    j.fill("パスワード", MEMBER[1], role="password text")
    j.press("ログイン")

    # The head office's messages, then the menu's warning that the password
    # equals the login ID.
    j.screen = "menu"
    j.find("push button", "Ｏ　Ｋ")
    j.close_oks()
    j.at("menu", "push button", "契約登録")
    j.press("契約登録")

    j.at("registration", "push button", "登録する")
    j.fill("保証書番号", NUMBER)
    j.fill("お客様名", "読上 花子")
    j.fill("フリガナ", "ヨミアゲ ハナコ")
    j.fill("郵便番号", "100-0001")
    j.fill("住所", "東京都千代田区千代田1-1")
    j.fill("電話番号", "03-1234-5678")
    j.choose("商品一覧", j.items(j.combo("商品一覧"))[1])
    j.choose("メーカー一覧", j.items(j.combo("メーカー一覧"))[1])
    j.fill("型式", "AX-1")
    j.fill("製造番号", "SN-A11Y")
    j.fill("購入価格", "54800")
    # In the first days of a month (of a year) the form leaves the month
    # (the year) for the clerk to choose; this year's month is chosen always.
    j.choose("申込日 年", j.items(j.combo("申込日 年"))[1])
    j.choose("申込日 月", str(time.localtime().tm_mon))
    j.choose("申込日 日", "1")
    j.press("保証期間を選ぶ ▶")
    j.press("計算")
    j.close_oks()
    j.check_names("registration, filled in")
    j.press("登録する")

    j.at("registration done", "label", "契約申込みを登録しました")
    j.close_oks()
    j.press("終了")

    j.at("menu", "push button", "契約一覧・検索")
    j.press("契約一覧・検索")
    j.at("contract list search", "push button", "10年分全ての契約を一覧表示")
    j.press("10年分全ての契約を一覧表示")

    j.at("contract list", "label", NUMBER)
    j.act(j.row_button(NUMBER, "確認"), "Press")

    j.at("contract confirmation", "label", "契約内容の確認")
    shown = j.find("text", "保証書番号").get_text(0, -1)
    if shown != NUMBER:
        raise JourneyError(f"the confirmation shows warranty number '{shown}', not '{NUMBER}'")
    j.press("閉じる")

    j.wait("the confirmation closed", lambda: not j.matches("label", "契約内容の確認"))
    j.at("contract list again", "label", NUMBER)
    j.row_button(NUMBER, "確認")

    # The menu's other screens, each passed through for its names.
    j.press("トップへ")
    # Each has its own 「終了」 over the menu's (which ends the program): the
    # one on top comes last in the tree.
    ends = lambda: len(j.matches("push button", "終了"))
    for tile, screen in (("保証料計算", "calculator"), ("残高照会", "balance"), ("会員情報の変更", "member data")):
        j.at("menu", "push button", tile)
        base = ends()
        j.press(tile)
        j.screen = screen
        j.wait(f"the {screen} screen", lambda: ends() > base)
        j.close_oks()
        j.check_names(screen)
        j.press("終了")
        j.wait(f"the {screen} closed", lambda: ends() == base)


def drive(steps):
    j = Journey()
    if not j.find_app():
        print("journey: the client never appeared on the accessibility bus")
        return 1
    # A click into the window makes it the active one, as there is no
    # window manager to do that.
    win = j.wait("the window", lambda: j.app.get_child_at_index(0))
    ext = win.get_extents(j.Atspi.CoordType.SCREEN)
    j.Atspi.generate_mouse_event(ext.x + ext.width // 2, ext.y + 5, "b1c")
    try:
        journey(j)
    except JourneyError as e:
        print(f"journey: stopped on the {j.screen} screen: {e}")
        if os.environ.get("KADEN_A11Y_DUMP"):
            j.dump()
        return 1
    if j.alerts_seen == 0:
        print("journey: no notice on the way was an alert with its text")
        return 1
    for line in j.nameless.values():
        print("journey:", line)
    if j.nameless:
        print(f"journey: {len(j.nameless)} focusable control(s) without an accessible name")
        return 1
    print("journey: connection, login, menu, registration, contract list, confirmation, calculator, "
          f"balance and member data: every focusable control named, {j.alerts_seen} notice(s) met as alerts")
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--client")
    p.add_argument("--server")
    p.add_argument("--drive", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("journey", nargs="*", help=argparse.SUPPRESS)
    args = p.parse_args()
    if args.drive:
        return drive(args.journey)
    if not args.client or not args.server:
        p.error("--client and --server are needed")
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
