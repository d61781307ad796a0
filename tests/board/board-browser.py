#!/usr/bin/python3
"""velorun-board in a real browser: Debian's Chromium, headless, driven by
Selenium through chromium-driver, against a server this test starts on a free
loopback port with a fresh data folder. A registered player's run is
submitted, verified and shown at its rank; the run's page draws its path; a
course named with <script> shows the name as text and runs no script.

Usage: board-browser.py VELORUN_BOARD SOURCE_ROOT [SCREENSHOT_FOLDER]
Exits 77 (skipped) when Chromium, its driver or Selenium is not installed."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
SKIP = 77

board, root = sys.argv[1], sys.argv[2]
shots = sys.argv[3] if len(sys.argv) > 3 else None
if not (os.path.exists(CHROMIUM) and os.path.exists(DRIVER)):
    print("skipped: chromium and chromium-driver are not installed")
    sys.exit(SKIP)
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(SKIP)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def call(base, method, path, body=None, headers=None):
    request = urllib.request.Request(base + path, data=body, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, json.loads(answer.read() or b"null")
    except urllib.error.HTTPError as error:
        return error.code, json.loads(error.read() or b"null")


work = tempfile.mkdtemp()
server = None
driver = None
try:
    environment = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
    log = open(os.path.join(work, "log"), "w")
    server = subprocess.Popen([board, "serve", "--listen", "127.0.0.1:0", "--workers", "1"],
                              stdout=subprocess.PIPE, stderr=log, env=environment, text=True)
    first = server.stdout.readline()
    found = re.search(r"serving http://127\.0\.0\.1:(\d+)/", first)
    if not found:
        fail("the server did not say where it listens: " + first)
    base = "http://127.0.0.1:" + found.group(1)

    status, made = call(base, "POST", "/api/players", json.dumps({"name": "Ada_Lovelace"}).encode(),
                        {"Content-Type": "application/json"})
    if status != 201:
        fail("registration answered %d" % status)
    with open(os.path.join(root, "assets/runs/first-steps.vrun"), "rb") as run_file:
        status, sent = call(base, "POST", "/api/runs", run_file.read(),
                            {"Authorization": "Bearer " + made["token"], "Content-Type": "application/octet-stream"})
    if status != 202:
        fail("the submission answered %d: %s" % (status, sent))
    run = sent["id"]
    state = "pending"
    for _ in range(300):
        status, answer = call(base, "GET", "/api/runs/" + run)
        state = answer["state"]
        if state != "pending":
            break
        time.sleep(0.1)
    if state != "verified":
        fail("the run is %s" % state)
    level = answer["level"]
    # A course whose name is HTML, registered by the operator.
    course = os.path.join(work, "course")
    os.makedirs(course)
    for name in ("first-steps.obj", "first-steps.mtl"):
        shutil.copy(os.path.join(root, "assets/models", name), course)
    with open(os.path.join(course, "first-steps.obj"), "a") as model:
        model.write("# another level\n")
    subprocess.run([board, "add-level", os.path.join(course, "first-steps.obj"), "--name",
                    "<script>document.title='owned'</script>"], env=environment, check=True,
                   stdout=subprocess.DEVNULL)

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1100,1400",
                 "--user-data-dir=" + os.path.join(work, "chromium")):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
    driver = webdriver.Chrome(service=Service(executable_path=DRIVER), options=options)
    driver.set_page_load_timeout(20)

    # The course's board: the run at rank 1.
    driver.get(base + "/levels/" + level)
    rows = driver.find_elements(By.CSS_SELECTOR, "table.board tbody tr")
    if not rows:
        fail("the board shows no line")
    cells = [cell.text for cell in rows[0].find_elements(By.TAG_NAME, "td")]
    if cells[0] != "1" or cells[1] != "Ada_Lovelace":
        fail("the board's first line is %s" % cells)
    if shots:
        driver.save_screenshot(os.path.join(shots, "level.png"))

    # The run's page: both pictures drawn, the path with a size on the page.
    driver.get(base + "/runs/" + run)
    paths = driver.find_elements(By.CSS_SELECTOR, "svg.picture polyline.path")
    if not paths:
        fail("the run's page draws no path")
    drawn = max(p.size["width"] * p.size["height"] for p in paths)
    if drawn <= 0:
        fail("the path has no size on the page")
    if not driver.find_elements(By.CSS_SELECTOR, "svg.picture polyline.speed"):
        fail("the run's page draws no speed")
    if shots:
        driver.save_screenshot(os.path.join(shots, "run.png"))

    # The courses: the HTML name is text, and no script ran or exists.
    driver.get(base + "/")
    if "<script>document.title='owned'</script>" not in driver.find_element(By.TAG_NAME, "body").text:
        fail("the course's name is not shown as text")
    if driver.find_elements(By.TAG_NAME, "script") or driver.title == "owned":
        fail("a script came through")
    if shots:
        driver.save_screenshot(os.path.join(shots, "home.png"))
    print("board in a browser: ok")
finally:
    if driver:
        driver.quit()
    if server:
        server.terminate()
        server.wait(timeout=20)
    shutil.rmtree(work, ignore_errors=True)
