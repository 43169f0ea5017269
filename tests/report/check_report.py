#!/usr/bin/env python3
"""The study report of the demo study, checked as a reader would meet it.

  check_report.py static  --bin BUILD/bin --work DIR
      every page and figure is parsed: nothing refers to a host, a file
      outside the report's output folder, or a file that is not there.
  check_report.py browser --bin BUILD/bin --work DIR [--chromium PATH] [--chromedriver PATH]
      every page is loaded into headless Chromium from a file URL with the
      network off: every image renders, the console shows no error, and no
      request goes anywhere but to files.
  check_report.py screenshots --bin BUILD/bin --work DIR --target DOCS_DIR [--atlas]
      the study page and a subject page as PNG screenshots.
  check_report.py example --bin BUILD/bin --work DIR [--atlas]
      only writes the demo study's report and prints the path of its index.html.
"""

import argparse
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ET


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def write_atlas(voi, atlas, size=116):
    """The demo's regions of 60 voxels or more, each cut into pieces of neighbouring voxels (as the
    end-to-end test's atlas), written as a regions file of `size` regions."""
    with open(voi) as f:
        lines = f.read().splitlines()
    header, regions, k = [], [], 0
    while k < len(lines) and not lines[k].startswith("region:"):
        header.append(lines[k])
        k += 1
    while k < len(lines):
        name = lines[k].split(":", 1)[1].strip()
        keys = []
        k += 1
        while not lines[k].startswith("voxels:"):
            keys.append(lines[k])
            k += 1
        count = int(lines[k].split(":", 1)[1])
        regions.append((name, keys, lines[k + 1:k + 1 + count]))
        k += 1 + count
    sources = [r for r in regions if len(r[2]) >= 60]
    pieces = []
    for r, (name, keys, voxels) in enumerate(sources):
        count = size // len(sources) + (1 if r < size % len(sources) else 0)
        per = len(voxels) // count
        pieces += [(f"{name} {p + 1}", keys, voxels[p * per:(p + 1) * per]) for p in range(count)]
    out = [line if not line.startswith("regions:") else f"regions: {len(pieces)}" for line in header]
    for name, keys, voxels in pieces:
        out += [f"region: {name}"] + keys + [f"voxels: {len(voxels)}"] + voxels
    with open(atlas, "w") as f:
        f.write("\n".join(out) + "\n")


def make_report(bin_dir, work, atlas=False, formats=("pdf", "png")):
    """The demo dataset, a study of two groups over it, and `weftmap-batch run`; with `atlas`, at 116 regions."""
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    data = os.path.join(work, "data")
    subprocess.run([os.path.join(bin_dir, "corvana"), "--make-demo", data], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    regions = "regions.voi"
    if atlas:
        regions = "atlas.voi"
        for folder in ["sub-01", "sub-02", "sub-03"]:
            write_atlas(os.path.join(data, folder, "regions.voi"), os.path.join(data, folder, regions))
    subjects = []
    for name, folder, group in [("sub-01", "sub-01", "first"), ("sub-02", "sub-02", "second"),
                                ("sub-03", "sub-03", "first"), ("sub-04", "sub-02", "second")]:
        entry = {"name": name, "vmr": f"data/{folder}/anat.vmr", "vtc": f"data/{folder}/func.vtc",
                 "voi": f"data/{folder}/{regions}", "prt": f"data/{folder}/task.prt", "group": group}
        subjects.append(entry)
    study = {"subjects": subjects, "use_protocol": True,
             "features": ["degree", "strength", "global_efficiency", "small_world"],
             "feature_parameters": {"randomisations": 5},
             "group": {"distance": "spectral_euclidean"},
             "group_statistics": {"permutations": 200, "threshold": 2}}
    if not atlas:
        study["seeds"] = ["L-M1", "R-M1", "L-V1", "R-V1", "PCC", "mPFC", "L-IPS", "R-IPS"]
    path = os.path.join(work, "study.json")
    with open(path, "w") as f:
        json.dump(study, f, indent=2)
    out = os.path.join(work, "out")
    command = [os.path.join(bin_dir, "weftmap-batch"), "run", path, out]
    if formats:
        command += ["--formats", ",".join(formats)]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        fail("weftmap-batch run failed:\n" + run.stderr)
    return out


def pages(report):
    found = []
    for root, _, files in os.walk(report):
        found += [os.path.join(root, f) for f in files if f.endswith(".html")]
    return sorted(found)


class References(html.parser.HTMLParser):
    """Every URL a page refers to: attributes that load or link, and CSS url()/@import."""

    ATTRIBUTES = {"src", "href", "srcset", "data", "poster", "action", "formaction", "background", "xlink:href"}

    def __init__(self):
        super().__init__()
        self.urls = []
        self.styles = []
        self.scripts = 0
        self.images = 0
        self._in_style = False

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        if tag == "img":
            self.images += 1
        if tag == "style":
            self._in_style = True
        for name, value in attrs:
            if value is None:
                continue
            if name in self.ATTRIBUTES:
                self.urls += [v.strip().split(" ")[0] for v in value.split(",")] if name == "srcset" else [value]
            if name == "style":
                self.styles.append(value)

    def handle_endtag(self, tag):
        if tag == "style":
            self._in_style = False

    def handle_data(self, data):
        if self._in_style:
            self.styles.append(data)


CSS_URL = re.compile(r"url\(\s*['\"]?([^'\")]+)|@import\s+['\"]([^'\"]+)")


def check_url(page, url, out, problems):
    parts = urllib.parse.urlsplit(url)
    if parts.scheme == "data":
        return
    if parts.scheme or parts.netloc or url.startswith("//"):
        problems.append(f"{os.path.relpath(page, out)}: refers to {url}, outside the report")
        return
    if not parts.path:  # an anchor on the page
        return
    target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))
    if not target.startswith(os.path.normpath(out) + os.sep):
        problems.append(f"{os.path.relpath(page, out)}: refers to {url}, outside the output folder")
    elif not os.path.isfile(target):
        problems.append(f"{os.path.relpath(page, out)}: refers to {url}, which is not there")


def check_static(out):
    report = os.path.join(out, "report")
    problems = []
    all_pages = pages(report)
    if len(all_pages) < 5:
        fail(f"expected the study page and four subject pages in {report}, found {len(all_pages)}")
    images = 0
    for page in all_pages:
        parser = References()
        with open(page, encoding="utf-8") as f:
            parser.feed(f.read())
        images += parser.images
        if parser.scripts:
            problems.append(f"{page}: holds a script")
        for url in parser.urls:
            check_url(page, url, out, problems)
        for style in parser.styles:
            for match in CSS_URL.finditer(style):
                check_url(page, match.group(1) or match.group(2), out, problems)
    svgs = 0
    for root, _, files in os.walk(report):
        for name in files:
            if not name.endswith(".svg"):
                continue
            svgs += 1
            path = os.path.join(root, name)
            for element in ET.parse(path).iter():
                for key, value in element.attrib.items():
                    if key.endswith("href"):
                        check_url(path, value, out, problems)
                    for match in CSS_URL.finditer(value):
                        check_url(path, match.group(1) or match.group(2), out, problems)
    if problems:
        fail("\n".join(problems))
    print(f"ok: {len(all_pages)} pages, {images} images, {svgs} SVG figures refer to nothing outside the report")


def find_program(given, names, what):
    if given:
        if os.path.isfile(given) and os.access(given, os.X_OK):
            return given
        fail(f"{what}: {given} is not an executable file")
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    fail(f"{what} is not installed ({' or '.join(names)} not found on the PATH): install Debian's chromium and "
         "chromium-driver (scripts/install-deps.sh does), or set WEFTMAP_CHROMIUM and WEFTMAP_CHROMEDRIVER in CMake")


def start_browser(chromium, chromedriver, width=1400, height=1000):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        fail("python3-selenium is not installed for " + sys.executable + ": install Debian's python3-selenium "
             "(scripts/install-deps.sh does)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    profile = tempfile.mkdtemp(prefix="weftmap-chromium-")
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}",
                 f"--window-size={width},{height}",
                 # No way out: every host name fails to resolve, and a proxy that is not there.
                 "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1", "--proxy-server=127.0.0.1:9"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(executable_path=chromedriver), options=options)
    except Exception as error:  # the driver's own message says what is wrong
        shutil.rmtree(profile, ignore_errors=True)
        fail(f"Chromium did not start through {chromedriver}: {error}")
    driver.set_network_conditions(offline=True, latency=0, download_throughput=0, upload_throughput=0)
    return driver, profile


def check_browser(out, chromium, chromedriver):
    report = os.path.join(out, "report")
    driver, profile = start_browser(chromium, chromedriver)
    problems = []
    checked_images = 0
    try:
        # What the browser loaded for its own start page is not the report's.
        driver.get("about:blank")
        driver.get_log("performance")
        driver.get_log("browser")
        for page in pages(report):
            url = "file://" + urllib.parse.quote(os.path.abspath(page))
            driver.get(url)
            driver.execute_script("return document.readyState")
            broken = driver.execute_script(
                "return Array.from(document.images).filter(i => !(i.complete && i.naturalWidth > 0))"
                ".map(i => i.getAttribute('src'));")
            count = driver.execute_script("return document.images.length;")
            checked_images += count
            name = os.path.relpath(page, out)
            if broken:
                problems.append(f"{name}: images that do not render: {', '.join(broken)}")
            for entry in driver.get_log("browser"):
                if entry.get("level") == "SEVERE":
                    problems.append(f"{name}: console error: {entry.get('message')}")
            for entry in driver.get_log("performance"):
                message = json.loads(entry["message"])["message"]
                if message.get("method") == "Network.requestWillBeSent":
                    requested = message["params"]["request"]["url"]
                    # The browser's own pages (chrome:, devtools:) are not the network.
                    if not requested.startswith(("file:", "data:", "chrome:", "chrome-untrusted:", "devtools:", "about:")):
                        problems.append(f"{name}: requested {requested}")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    if problems:
        fail("\n".join(problems))
    if checked_images < 20:
        fail(f"only {checked_images} images on the report's pages")
    print(f"ok: {len(pages(report))} pages and {checked_images} images rendered in {chromium}, offline, "
          "without a console error or a request off the machine")


def screenshots(out, chromium, chromedriver, target, subject="sub-01", section=""):
    """Whole-page screenshots of the study page and a subject's page; with a section, the
    study page from that section's heading on."""
    os.makedirs(target, exist_ok=True)
    driver, profile = start_browser(chromium, chromedriver, 1400, 1000)
    try:
        for page, name, most in [("report/index.html", "report-study.png", 3200),
                                 (f"report/subjects/{subject}.html", "report-subject.png", 3600)]:
            driver.get("file://" + os.path.abspath(os.path.join(out, page)))
            height = driver.execute_script("return document.documentElement.scrollHeight")
            top = 0
            if section and page.endswith("index.html"):
                top = driver.execute_script(
                    f"const s = document.getElementById('{section}'); return s ? s.offsetTop : 0;")
                height = driver.execute_script(
                    f"const s = document.getElementById('{section}'); return s ? s.offsetHeight + 160 : 0;") or height
            driver.set_window_size(1400, min(height, most))
            driver.execute_script(f"window.scrollTo(0, {top});")
            driver.save_screenshot(os.path.join(target, name))
            print("wrote " + os.path.join(target, name))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["static", "browser", "screenshots", "example"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", help="existing output folder to check instead of the demo study's")
    parser.add_argument("--chromium", default="")
    parser.add_argument("--chromedriver", default="")
    parser.add_argument("--target", default="", help="screenshots: the folder for the PNG files")
    parser.add_argument("--atlas", action="store_true", help="the demo's regions cut into 116 pieces")
    parser.add_argument("--subject", default="sub-01", help="screenshots: the subject page to take")
    parser.add_argument("--section", default="", help="screenshots: only this section of the study page")
    args = parser.parse_args()
    if args.check == "example":
        out = make_report(args.bin, args.work, args.atlas)
        print(os.path.join(out, "report", "index.html"))
        return
    if args.check not in ("static",):
        chromium = find_program(args.chromium or os.environ.get("WEFTMAP_CHROMIUM", ""),
                                ["chromium", "chromium-browser", "google-chrome"], "Chromium")
        chromedriver = find_program(args.chromedriver or os.environ.get("WEFTMAP_CHROMEDRIVER", ""),
                                    ["chromedriver"], "chromedriver")
    out = args.out or make_report(args.bin, args.work, args.atlas)
    if args.check == "static":
        check_static(out)
    elif args.check == "browser":
        check_browser(out, chromium, chromedriver)
    else:
        screenshots(out, chromium, chromedriver, args.target, args.subject, args.section)
    # The demo dataset takes some 120 MB; a check that passed leaves none of it.
    if not args.out and args.check != "screenshots":
        shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
