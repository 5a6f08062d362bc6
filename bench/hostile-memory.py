#!/usr/bin/env python3
"""What hostile content costs the program in memory and time, measured from outside.

Usage: bench/hostile-memory.py BUILD_DIR [SCENARIO...]

BUILD_DIR holds app/vellmark and tools/vellmark-tool. Each scenario brands a copy of the program
in a temporary folder, runs it headless (QT_QPA_PLATFORM=offscreen) for a few seconds under
/usr/bin/time and prints its peak memory (max RSS) and CPU time:

  plain    a small welcome page: the reference
  html     a 2.5 MB welcome page carrying 30 data: PNGs of 4000 x 4000 pixels
  icon     main.ico of twenty 5000 x 5000 PNG pictures
  gif      a banner GIF of four small frames on a 5000 x 5000 screen
  gifloop  a banner GIF of four small frames on a 3999 x 3999 screen (each frame within the frame
           bound, together past the animation bound: shown still) and one of two frames on
           2828 x 2828 (within it: animated, each frame decoded once); CPU time is the figure to watch
  pngtext  a 1 x 1 PNG of 390 KB whose 50 zTXt chunks unpack to 8 MB each: as a data: picture in
           the welcome page, as main.ico's picture, and through vellmark-tool icon-png
  news     vellmark-tool news ... list and last against a loopback news service answering just
           under 64 MiB (the largest reply taken) of 0xAF bytes or of carets
  balloon  the program's own poll, answered with a newest message whose title is just under
           64 MiB: what the balloon costs. Runs only with a build whose update server is on
           loopback (the update check follows the poll), such as make's demo build
  tags     a welcome page of just under 4 MiB (the largest a settings file holds) of "<p>x"
  pictures a welcome page of 64 KiB of "<img src=a>": Qt's layout time grows faster than their
           number
  newswindow  the program under Xvfb: News is clicked (xdotool) and the window lists a news reply
           of just under 64 MiB that is one record of carets; needs Xvfb and xdotool

Every other brand has a welcome page, so the program's poll (and its update check) never starts:
nothing leaves the machine. The news service listens on 127.0.0.1, answers one request and stops.
"""
import http.server
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

RUN_SECONDS = 15


def png(width, height, seed):
    """An RGB PNG: black with a few random pixels, so it compresses well but decodes in full."""
    rng = random.Random(seed)
    row = bytearray(1 + 3 * width)
    rows = []
    compressor = zlib.compressobj(9)
    chunks = []
    for y in range(height):
        if y % 500 == 0:
            line = bytearray(row)
            for _ in range(16):
                line[1 + rng.randrange(3 * width)] = rng.randrange(256)
            chunks.append(compressor.compress(bytes(line)))
        else:
            chunks.append(compressor.compress(bytes(row)))
    chunks.append(compressor.flush())
    data = b"".join(chunks)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))


def text_bomb_png(chunks=50, text_bytes=7_999_000):
    """A 1 x 1 grey PNG whose zTXt chunks unpack to text_bytes each (libpng's own limit for one chunk is 8 MB)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    packed = zlib.compress(b"A" * text_bytes, 9)
    texts = b"".join(chunk(b"zTXt", b"k%d\x00\x00" % i + packed) for i in range(chunks))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) + texts +
            chunk(b"IDAT", zlib.compress(b"\x00\x00")) + chunk(b"IEND", b""))


def icon(pictures):
    head = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    entries = b""
    for picture in pictures:
        entries += struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(picture), offset)
        offset += len(picture)
    return head + entries + b"".join(pictures)


def gif_on_screen(width, height, frames):
    """Small 2 x 2 frames on a large logical screen."""
    out = b"GIF89a" + struct.pack("<HH", width, height) + b"\x80\x00\x00" + b"\x00\x00\x00\xff\xff\xff"
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for i in range(frames):
        out += b"\x21\xf9\x04\x00\x0a\x00\x00\x00"
        out += b"\x2c" + struct.pack("<HHHH", i, i, 2, 2) + b"\x00"
        out += b"\x02\x02\x44\x01\x00"
    return out + b";"


def tag(name, value):
    return b"<%%" + name + b"%%>" + value + b"<%%/" + name + b"%%>\r\n"


def brand(build, folder, settings, files):
    shutil.copy(os.path.join(build, "app", "vellmark"), folder)
    plain = os.path.join(folder, "settings.txt")
    with open(plain, "wb") as out:
        out.write(settings)
    subprocess.run([os.path.join(build, "tools", "vellmark-tool"), "encrypt", plain,
                    os.path.join(folder, "dbsettings.dat")], check=True, stdout=subprocess.DEVNULL)
    os.remove(plain)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def measured(command, env=None):
    """Peak memory in MiB and CPU seconds of command (and whatever it started)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S"] + command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    rss, user, system = result.stderr.strip().splitlines()[-1].split()
    return int(rss) / 1024, float(user) + float(system)


def run_program(folder):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return measured(["timeout", "-s", "TERM", str(RUN_SECONDS), os.path.join(folder, "vellmark")], env)


def scenario_plain(build, folder):
    brand(build, folder, tag(b"Welcome1", b"<p>Welcome</p>"), {})
    return run_program(folder)


def scenario_html(build, folder):
    picture = png(4000, 4000, 1)
    page = b"<html><body>"
    for i in range(30):
        # The same pixels, told apart by bytes after the end: thirty pictures to the page.
        page += b'<img src="data:image/png;base64,' + __import__("base64").b64encode(picture + b"%d" % i) + b'">'
    page += b"</body></html>"
    page += b"<!--" + b"x" * max(0, 2_500_000 - len(page)) + b"-->"
    brand(build, folder, tag(b"Welcome1", page), {})
    return run_program(folder)


def scenario_tags(build, folder):
    page = b"<p>x" * ((4_000_000 - 200) // 4)
    brand(build, folder, tag(b"Welcome1", page), {})
    return run_program(folder)


def scenario_pictures(build, folder):
    page = b"<img src=a>" * (65536 // 11)
    brand(build, folder, tag(b"Welcome1", page), {})
    return run_program(folder)


def scenario_icon(build, folder):
    pictures = [png(5000, 5000, seed) for seed in range(20)]
    brand(build, folder, tag(b"Welcome1", b"<p>Welcome</p>"), {"main.ico": icon(pictures)})
    return run_program(folder)


def scenario_gif(build, folder):
    brand(build, folder, tag(b"Welcome1", b"<p>Welcome</p>") + tag(b"Banner1", b"ad.gif^http://x/"),
          {"banner1.dat": gif_on_screen(5000, 5000, 4)})
    return run_program(folder)


def scenario_gifloop(build, folder):
    results = []
    for label, side, frames in (("gifloop 4 x 3999^2", 3999, 4), ("gifloop 2 x 2828^2", 2828, 2)):
        copy = os.path.join(folder, str(side))
        os.mkdir(copy)
        brand(build, copy, tag(b"Welcome1", b"<p>Welcome</p>") + tag(b"Banner1", b"ad.gif^http://x/"),
              {"banner1.dat": gif_on_screen(side, side, frames)})
        results.append((label, run_program(copy)))
    return results


def scenario_pngtext(build, folder):
    picture = text_bomb_png()
    page = b'<html><body><img src="data:image/png;base64,' + __import__("base64").b64encode(picture) + b'"></body></html>'
    results = []
    page_folder = os.path.join(folder, "page")
    os.mkdir(page_folder)
    brand(build, page_folder, tag(b"Welcome1", page), {})
    results.append(("pngtext page", run_program(page_folder)))
    icon_folder = os.path.join(folder, "icon")
    os.mkdir(icon_folder)
    brand(build, icon_folder, tag(b"Welcome1", b"<p>Welcome</p>"), {"main.ico": icon([picture])})
    results.append(("pngtext icon", run_program(icon_folder)))
    results.append(("pngtext icon-png", measured([os.path.join(build, "tools", "vellmark-tool"), "icon-png",
                                                  os.path.join(icon_folder, "main.ico"), "48",
                                                  os.path.join(folder, "out.png")])))
    return results


class OneReply(http.server.BaseHTTPRequestHandler):
    body = b""

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send_response(200)
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *args):
        pass


def scenario_news(build, folder):
    results = []
    size = (64 << 20) - 3  # the largest reply the client takes
    for what, body in (("separators", b"OK" + b"\xaf" * (size - 2)), ("carets", b"^" * (size - 3) + b"\xafOK")):
        for request in ("list", "last"):
            OneReply.body = body
            server = http.server.HTTPServer(("127.0.0.1", 0), OneReply)
            server.timeout = 60
            thread = threading.Thread(target=server.handle_request)
            thread.start()
            settings = (tag(b"BranderType", b"Master") +
                        tag(b"MasterNewsBaseURL", b"http://127.0.0.1:%d/" % server.server_address[1]) +
                        tag(b"MasterPublID", b"pub"))
            plain = os.path.join(folder, "news.txt")
            with open(plain, "wb") as out:
                out.write(settings)
            container = os.path.join(folder, "news.dat")
            subprocess.run([os.path.join(build, "tools", "vellmark-tool"), "encrypt", plain, container],
                           check=True, stdout=subprocess.DEVNULL)
            results.append(("news %s %s" % (request, what),
                            measured([os.path.join(build, "tools", "vellmark-tool"), "news", container, request])))
            thread.join(70)
            server.server_close()
    return results


def news_settings(port):
    return (tag(b"BranderType", b"Master") + tag(b"MasterNewsBaseURL", b"http://127.0.0.1:%d/" % port) +
            tag(b"MasterPublID", b"pub"))


def update_server_is_loopback(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("VELLMARK_UPDATE_BASE_URL:"):
                url = line.split("=", 1)[1].strip()
                return url.startswith(("http://127.0.0.1:", "http://127.0.0.1/", "http://localhost"))
    return False


def scenario_balloon(build, folder):
    if not update_server_is_loopback(build):
        print("balloon: skipped, the build's update server is not on loopback (try build/demo-build)")
        return []
    size = (64 << 20) - 3
    OneReply.body = b"7^" + b"w" * (size - 8) + b"^d\xafOK"
    server = http.server.HTTPServer(("127.0.0.1", 0), OneReply)
    server.timeout = 60
    thread = threading.Thread(target=server.handle_request)
    thread.start()
    # No welcome page: the poll runs two seconds after the start.
    brand(build, folder, news_settings(server.server_address[1]), {})
    outcome = run_program(folder)
    thread.join(70)
    server.server_close()
    return [("balloon 64 MiB title", outcome)]


def scenario_newswindow(build, folder):
    OneReply.body = b"OK\xaf" + b"^" * ((64 << 20) - 3)
    server = http.server.HTTPServer(("127.0.0.1", 0), OneReply)
    server.timeout = 60
    thread = threading.Thread(target=server.handle_request)
    thread.start()
    brand(build, folder, tag(b"Welcome1", b"<p>Welcome</p>") + news_settings(server.server_address[1]), {})
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        display = ":" + xvfb.stdout.readline().strip()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        outcome = []
        runner = threading.Thread(target=lambda: outcome.append(measured(
            ["timeout", "-s", "TERM", "40", os.path.join(folder, "vellmark")], env)))
        runner.start()
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vellmark v"], env=env,
                               stdout=subprocess.PIPE, text=True, timeout=30).stdout.split()
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], env=env,
                                  stdout=subprocess.PIPE, text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        # News is the third button from the right of the top band, 22 pixels below the window's top.
        x = int(values["X"]) + int(values["WIDTH"]) - 118
        y = int(values["Y"]) + 22
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)
        runner.join(60)
    finally:
        xvfb.terminate()
        xvfb.wait()
        thread.join(70)
        server.server_close()
    return outcome[0]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    chosen = sys.argv[2:] or ["plain", "html", "tags", "pictures", "icon", "gif", "gifloop", "pngtext", "news",
                              "balloon"]
    for name in chosen:
        with tempfile.TemporaryDirectory(prefix="vellmark-hostile-") as folder:
            outcome = globals()["scenario_" + name](build, folder)
            for label, (rss, cpu) in outcome if isinstance(outcome, list) else [(name, outcome)]:
                print("%-22s max RSS %7.0f MiB   CPU %6.1f s" % (label, rss, cpu), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
