#!/usr/bin/python3
"""The real window under Xvfb, read and driven through the accessibility tree (AT-SPI):
a first start with nothing set, the offline box when a service is set, and the settings dialog
with a manual proxy. Run inside its own session bus (dbus-run-session).

Usage: first_start_atspi.py TUNELARK TUNELARK_STANDIN"""
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

SKIP = 77
STAND_IN_PORT = 18480

try:
    import pyatspi
except ImportError:
    print("no pyatspi: skipped")
    sys.exit(SKIP)


def wait_for(check, limit=20.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            value = check()
        except Exception:  # the tree changes under us while a window opens or closes
            value = None
        if value:
            return value
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def find(role, name=None, under=None, test=None):
    roots = [under] if under is not None else list(walk_apps())
    for root in roots:
        for node in walk(root):
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if test is not None and not test(node):
                continue
            return node
    return None


def walk_apps():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "tunelark":
            yield app


def press(button):
    button.queryAction().doAction(0)


def type_into(field, text):
    field.queryEditableText().setTextContents(text)


def choose(combo, index, display):
    """Opens the drop-down and clicks its item, as a user does (its list takes no selection)."""
    combo.queryAction().doAction(0)
    item = wait_for(lambda: combo.getChildAtIndex(0).getChildAtIndex(index), 5)
    time.sleep(0.5)  # the pop-up is placed once it shows
    box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"],
                   env=dict(os.environ, DISPLAY=display), check=False)


def rows(table):
    return table.queryTable().nRows


def port_in_use(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class RecordingProxy(http.server.ThreadingHTTPServer):
    """A forward proxy for plain http that notes every request line."""

    def __init__(self):
        self.lines = []
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                proxy.lines.append("GET " + self.path)
                headers = {k: v for k, v in self.headers.items()
                           if k.lower() in ("user-agent", "referer")}
                direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
                try:
                    with direct.open(urllib.request.Request(self.path, headers=headers),
                                     timeout=10) as reply:
                        status, body = reply.status, reply.read()
                        kind = reply.headers.get("Content-Type", "text/plain")
                except urllib.error.HTTPError as error:
                    status, body, kind = error.code, error.read(), "text/plain"
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def address(self):
        return "http://127.0.0.1:%d" % self.server_address[1]


class Desktop:
    """Xvfb, the accessibility bus, and one folder of settings per program started."""

    def __init__(self, app, standin):
        self.app = app
        self.standin = standin
        self.folder = tempfile.mkdtemp(prefix="tunelark-atspi-")
        self.processes = []
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "1024x768x24", "-nolisten", "tcp"], pass_fds=[write],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as display:
            self.display = ":" + display.readline().strip()
        # Its own bus daemon goes with it on SIGTERM (not on SIGKILL); neither may hold the
        # test's output open.
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher",
                                     "--launch-immediately"],
                                    env=dict(os.environ, DISPLAY=self.display),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def environment(self, name):
        home = os.path.join(self.folder, name)
        os.makedirs(os.path.join(home, "config", "tunelark"), exist_ok=True)
        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith("TUNELARK_")}
        environment.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=home,
                           XDG_CONFIG_HOME=os.path.join(home, "config"),
                           XDG_STATE_HOME=os.path.join(home, "state"),
                           TUNELARK_DRIVE_ROOT=os.path.join(home, "music"))
        return environment, os.path.join(home, "config", "tunelark", "tunelark.conf")

    def start(self, program, environment, *arguments):
        # What it says on stderr is kept for a failure's report.
        log = open(os.path.join(self.folder, "%d.log" % len(self.processes)), "w+")
        process = subprocess.Popen([program, *arguments], env=environment,
                                   stdout=subprocess.PIPE, stderr=log, text=True)
        process.log = log
        self.processes.append(process)
        return process

    def report(self, process):
        """Whether the program still runs, and what it said."""
        status = process.poll()
        process.log.seek(0)
        said = process.log.read()[-2000:]
        print("  %s; it said:\n%s" % ("still running" if status is None else
                                       "ended with status %d" % status, said or "  (nothing)"))

    def stop(self, process):
        if process.poll() is None:
            process.kill()
        process.wait()

    def close(self):
        for process in self.processes:
            self.stop(process)
            process.log.close()
        self.bus.terminate()
        try:
            self.bus.wait(10)
        except subprocess.TimeoutExpired:
            self.stop(self.bus)
        self.stop(self.xvfb)
        shutil.rmtree(self.folder, ignore_errors=True)


failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
    print(("ok: " if condition else "FAILED: ") + what.splitlines()[0], flush=True)
    return condition


# What a screen reader must be able to name: the controls that take input.
NAMED_ROLES = {"push button", "check box", "combo box", "text", "password text", "spin button",
               "tree", "tree table", "table", "list", "page tab", "page tab list"}


def nameless(root):
    """The controls under root that a screen reader would call by their role alone."""
    found = []
    for node in walk(root):
        parent = node.parent
        # A drop-down's own list and text are read as part of it.
        if parent is not None and parent.getRoleName() == "combo box":
            continue
        if node.getRoleName() in NAMED_ROLES and not (node.name or "").strip():
            found.append(node.getRoleName())
    return found


def main_window():
    return find("filler", test=lambda node: node.name.startswith("TunelarkV1.0.0"))


def search(keyword):
    window = main_window()
    type_into(find("text", "歌曲/MV", under=window), keyword)
    press(find("push button", "搜索", under=window))
    table = find("tree", under=window)
    return wait_for(lambda: rows(table) > 0, 15)


def first_start_with_nothing_set(desktop):
    # The test runs alone (RUN_SERIAL): a taken port is something else on this machine.
    if not expect(not port_in_use(STAND_IN_PORT),
                  "port %d, the built-in services' port, is free" % STAND_IN_PORT):
        return
    environment, _ = desktop.environment("first")
    app = desktop.start(desktop.app, environment)
    question = wait_for(lambda: find("alert", "尚未设置服务"))
    if not expect(question, "a first start with nothing set asks for the services"):
        return desktop.stop(app)
    expect(find("alert", "信息：") is None, "no offline box on a first start")
    for choice in ("设置", "演示模式", "退出"):
        expect(find("push button", choice, under=question), "the question offers " + choice)
    expect(not nameless(question), "every control of the question has a name")
    press(find("push button", "演示模式", under=question))
    window = wait_for(main_window, 30)
    if not expect(window, "演示模式 brings up the window"):
        desktop.report(app)
    else:
        expect(window.name.endswith("演示模式"), "the title says 演示模式: " + window.name)
        missing = nameless(window)
        expect(not missing, "every control of the window has a name: %s" % missing)
        expect(search("凉凉"), "a search in 演示模式 fills the list")
        # The demonstration points the services at the stand-in through the environment.
        press(find("push button", "设置", under=window))
        dialog = wait_for(lambda: find("dialog", "设置"))
        if expect(dialog, "设置 opens the settings dialog"):
            missing = nameless(dialog)
            expect(not missing, "every control of the settings has a name: %s" % missing)
            expect(find("label", "由环境变量 TUNELARK_MUSIC_BASE 设定", under=dialog),
                   "an overridden setting names its variable")
            music = find("text", "音乐搜索服务", under=dialog)
            expect(not music.getState().contains(pyatspi.STATE_ENABLED),
                   "an overridden setting cannot be changed")
            press(find("push button", "取消", under=dialog))
    desktop.stop(app)


def offline_box_when_a_service_is_set(desktop):
    environment, config = desktop.environment("offline")
    with open(config, "w") as file:
        file.write("[services]\nmusic = http://127.0.0.1:%d\n" % closed_port())
    app = desktop.start(desktop.app, environment)
    box = wait_for(lambda: find("alert", "信息："))
    if not expect(box, "a set service that does not answer shows the offline box"):
        return desktop.stop(app)
    expect(find("label", "软件当前未与互联网连接，请查看电脑能否上网，再重新打开软件！",
                under=box), "the offline box's text")
    expect(find("alert", "尚未设置服务") is None, "no first-start question when a service is set")
    press(find("push button", under=box))
    try:
        status = app.wait(15)
    except subprocess.TimeoutExpired:
        status = None
    expect(status == 1, "the program ends after the offline box (status %s)" % status)


def settings_with_a_manual_proxy(desktop):
    environment, config = desktop.environment("settings")
    standin = desktop.start(desktop.standin, environment, "--port", "0")
    line = standin.stdout.readline().strip()
    if not expect(line.startswith("listening on "), "the stand-in starts: " + line):
        return
    base = line[len("listening on "):]
    comments = "# 我的设置\n[services]\n# 检测页面\nprobe = %s/probe\nupdate = %s\nmv = %s\n" % (
        base, base, base)
    with open(config, "w") as file:
        file.write(comments)
    proxy = RecordingProxy()
    app = desktop.start(desktop.app, environment)
    window = wait_for(main_window, 30)
    if not expect(window, "the window starts when its services answer"):
        return desktop.stop(app)
    press(find("push button", "设置", under=window))
    dialog = wait_for(lambda: find("dialog", "设置"))
    if not expect(dialog, "设置 opens the settings dialog"):
        return desktop.stop(app)
    music = find("text", "音乐搜索服务", under=dialog)
    type_into(music, "ftp://music.example")
    expect(wait_for(lambda: find("label", "须为 http:// 或 https:// 开头的地址", under=dialog), 5),
           "a bad address is refused as it is typed")
    save = find("push button", "保存", under=dialog)
    expect(not save.getState().contains(pyatspi.STATE_ENABLED), "保存 is off while a value is bad")
    type_into(music, base)
    modes = find("combo box", under=dialog, test=lambda node: node.name == "不使用代理")
    choose(modes, 2, desktop.display)
    expect(wait_for(lambda: modes.name == "手动设置", 5), "the proxy is set to 手动设置")
    proxy_port = proxy.server_address[1]
    type_into(find("text", "代理主机", under=dialog), "127.0.0.1")
    type_into(find("text", "代理端口", under=dialog), str(proxy_port))
    expect(wait_for(lambda: save.getState().contains(pyatspi.STATE_ENABLED), 5),
           "保存 is on once every value is good")
    press(save)
    expect(wait_for(lambda: find("dialog", "设置") is None, 10), "保存 closes the dialog")
    with open(config) as file:
        saved = file.read()
    for line in ("# 我的设置", "# 检测页面", "music = " + base, "[proxy]", "mode = manual",
                 "address = http://127.0.0.1:%d" % proxy_port):
        expect(line in saved.splitlines(), "the settings file holds %r:\n%s" % (line, saved))
    expect(search("凉凉"), "the next search fills the list")
    expect(any(line.startswith("GET %s/r.s?all=" % base) for line in proxy.lines),
           "the next search goes through the proxy: %s" % proxy.lines)
    desktop.stop(app)
    proxy.shutdown()


def main():
    if len(sys.argv) != 3 or shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        print("no Xvfb or xdotool: skipped")
        return SKIP
    desktop = Desktop(sys.argv[1], sys.argv[2])
    try:
        first_start_with_nothing_set(desktop)
        offline_box_when_a_service_is_set(desktop)
        settings_with_a_manual_proxy(desktop)
    finally:
        desktop.close()
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
