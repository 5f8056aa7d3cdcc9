"""The page in a real browser: switching, what it shows while an exchange
runs, live updates, old firmware, the token, the keyboard and a phone's
screen, against korvan-serve and simulated adapters."""

import json
import re
import os
import tempfile
import time

import pytest

from conftest import Service, SimulatedAdapter
from waiting import wait_for

TOKEN = "page-test-token-0123456789"
ALL_LINES = ["pin15", "kline", "pin1", "pin9", "ddl-tx", "ddl-clk"]
LABELS = {
    "pin1": "pin 1 to pins 4 and 5",
    "pin9": "pin 9 to pins 4 and 5",
    "pin15": "pin 15 to pins 4 and 5",
    "kline": "K-LINE TX to pin 15",
    "ddl-tx": "DDL-TX on pin 13",
    "ddl-clk": "DDL-CLK on pin 10",
}


def wait_until(browser, condition, message, seconds=10):
    wait_for(lambda: condition(browser), message, seconds)


def panel_of(adapter_id):
    return f'section[data-adapter="{adapter_id}"]'


def button(browser, adapter_id, line, action):
    selector = f'{panel_of(adapter_id)} button[data-line="{line}"][data-action="{action}"]'
    return browser.find_element("css selector", selector)


def picture_shown(browser, adapter_id, line):
    """The picture file the browser shows for a line ("pin9-closed@96"), or None while hidden."""
    return browser.execute_script(
        """const img = document.querySelector(arguments[0] + ' img[data-line="' + arguments[1] + '"]');
           if (!img || img.hidden || !img.complete || !img.currentSrc) return null;
           return img.currentSrc.split('/').pop().replace('.png', '');""",
        panel_of(adapter_id),
        line,
    )


def enabled_buttons(browser, adapter_id):
    return browser.execute_script(
        """return [...document.querySelectorAll(arguments[0] + ' button.switch')]
               .filter((b) => !b.disabled).map((b) => b.dataset.line + ':' + b.dataset.action);""",
        panel_of(adapter_id),
    )


def notice(browser, adapter_id):
    found = browser.find_elements("css selector", f"{panel_of(adapter_id)} .notice")
    return found[0].text if found else ""


def writes(adapter):
    return [frame for frame in adapter.frames() if frame.startswith("5e")]


def open_desk(browser, service, adapter_ids):
    """The page, once every served adapter's state is shown."""
    browser.get(service.url + "/")
    for adapter_id in adapter_ids:
        wait_until(
            browser,
            lambda b: None not in [picture_shown(b, adapter_id, line) for line in ALL_LINES],
            f"the page showed no state for {adapter_id}",
        )


def requested_urls(browser):
    """Every URL the browser asked for, from Chromium's performance log."""
    urls = []
    for entry in browser.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def save_screenshot(browser, name):
    """A look at the page for a person; where it cannot be written the test goes on."""
    folder = os.environ.get("KORVAN_SCREENSHOT_DIR", tempfile.gettempdir())
    try:
        browser.save_screenshot(os.path.join(folder, name))
    except OSError:
        pass


@pytest.mark.parametrize(
    "adapter_id, line, mask",
    [
        ("port-full", "pin9", "04"),
        ("port-full", "kline", "02"),
        ("port-full", "ddl-clk", "20"),
        ("port-old", "pin15", "01"),
    ],
)
def test_on_then_off_writes_one_frame_each_and_switches_the_picture(
    open_browser, service, adapters, adapter_id, line, mask
):
    browser = open_browser()
    open_desk(browser, service, ["port-full", "port-old"])
    adapter = adapters[adapter_id.removeprefix("port-")]
    assert picture_shown(browser, adapter_id, line) == f"{line}-open@96"

    for action, written, position in [("on", mask, "closed"), ("off", "00", "open")]:
        before = writes(adapter)
        button(browser, adapter_id, line, action).click()
        wait_until(browser, lambda b: picture_shown(b, adapter_id, line) == f"{line}-{position}@96",
                   f"{line} was not shown {position} after {action.upper()}")
        assert writes(adapter)[len(before):] == [f"5e 01 {written}"]
        assert notice(browser, adapter_id) == ""
    # The state shown says when it was read, and can be read again at any time.
    stamp = browser.find_element("css selector", f"{panel_of(adapter_id)} .stamp").text
    assert re.fullmatch(r"read \d\d:\d\d:\d\d", stamp), stamp
    assert browser.find_element("css selector", f"{panel_of(adapter_id)} .retry").is_displayed()


def test_panels_show_caption_offered_lines_and_names(open_browser, service):
    browser = open_browser()
    open_desk(browser, service, ["port-full", "port-old"])
    captions = [h.text for h in browser.find_elements("css selector", "section.panel h2")]
    assert captions == ["KORVAN v2.0 SWITCHDESK", "KORVAN v1.0-v1.4 SWITCHDESK"]
    assert sorted(enabled_buttons(browser, "port-full")) == sorted(f"{l}:{a}" for l in ALL_LINES for a in ("on", "off"))
    # The old firmware switches only pin 15; its other lines are shown, not offered.
    assert sorted(enabled_buttons(browser, "port-old")) == ["pin15:off", "pin15:on"]
    assert picture_shown(browser, "port-old", "pin9") == "pin9-open@96"

    on = button(browser, "port-full", "pin9", "on")
    assert (on.accessible_name, on.text) == ("pin 9 to pins 4 and 5: ON", "ON")
    assert button(browser, "port-full", "pin9", "off").accessible_name == "pin 9 to pins 4 and 5: OFF"
    picture = browser.find_element("css selector", f'{panel_of("port-full")} img[data-line="pin9"]')
    assert picture.get_attribute("alt") == "pin 9 to pins 4 and 5: open"
    on.click()
    wait_until(browser, lambda b: picture.get_attribute("alt") == "pin 9 to pins 4 and 5: connected",
               "the picture's text did not follow the line")
    # Nothing but the service's own files: the page works on a bench without the internet.
    urls = requested_urls(browser)
    network = [url for url in urls if url.split(":")[0] in ("http", "https", "ws", "wss")]
    assert network and [url for url in network if not url.startswith(service.url + "/")] == []


def test_every_button_of_the_adapter_is_disabled_while_an_exchange_runs(open_browser, tmp_path):
    slow = SimulatedAdapter(tmp_path, "slow", "--byte-delay-us", "40000")
    quick = SimulatedAdapter(tmp_path, "quick")
    service = Service("--adapter", slow.port, "--adapter", quick.port)
    try:
        browser = open_browser()
        open_desk(browser, service, ["port-slow", "port-quick"])
        button(browser, "port-slow", "pin1", "on").click()
        time.sleep(0.3)
        # Well inside the exchange: the write has not been answered yet.
        assert enabled_buttons(browser, "port-slow") == []
        assert picture_shown(browser, "port-slow", "pin1") == "pin1-open@96"
        assert len(enabled_buttons(browser, "port-quick")) == 12
        wait_until(browser, lambda b: len(enabled_buttons(b, "port-slow")) == 12,
                   "the buttons were not enabled again after the answer", seconds=20)
        assert picture_shown(browser, "port-slow", "pin1") == "pin1-closed@96"
        assert writes(slow) == ["5e 01 08"]
    finally:
        service.stop()
        slow.stop()
        quick.stop()


def test_another_clients_switch_and_lease_appear_live_and_a_refusal_is_told(open_browser, service, adapters):
    browser = open_browser()
    open_desk(browser, service, ["port-full", "port-old"])
    wait_until(browser, lambda b: "on" in b.find_element("id", "live").text, "the event stream did not start")

    service.request("POST", "/api/v1/adapters/port-full/lines", {"on": ["ddl-tx"]})
    wait_until(browser, lambda b: picture_shown(b, "port-full", "ddl-tx") == "ddl-tx-closed@96",
               "another client's switch did not appear", seconds=5)

    lease = {"holder": "bench-7", "seconds": 600}
    status, _, taken = service.request("POST", "/api/v1/adapters/port-full/lease", lease)
    assert status == 200
    lease_line = browser.find_element("css selector", f'{panel_of("port-full")} .lease')
    wait_until(browser, lambda b: lease_line.text == "Leased to bench-7", "the lease did not appear", seconds=5)

    written = writes(adapters["full"])
    button(browser, "port-full", "pin9", "on").click()
    wait_until(browser, lambda b: "leased to bench-7" in notice(b, "port-full"), "the refusal was not shown")
    wait_until(browser, lambda b: len(enabled_buttons(b, "port-full")) == 12, "the buttons stayed disabled")
    assert picture_shown(browser, "port-full", "pin9") == "pin9-open@96"
    assert writes(adapters["full"]) == written

    service.request("DELETE", "/api/v1/adapters/port-full/lease", headers={"Korvan-Lease": taken["lease"]})
    wait_until(browser, lambda b: not lease_line.is_displayed(), "the lease given back was still shown", seconds=5)
    wait_until(browser, lambda b: notice(b, "port-full") == "", "the refusal outlived the lease", seconds=5)


def test_an_adapter_without_an_answer_shows_the_reason_and_no_state(open_browser, tmp_path):
    silent = SimulatedAdapter(tmp_path, "silent", "--speeds", "none")
    service = Service("--adapter", silent.port, "--adapter", "serial:NO-SUCH-ADAPTER")
    try:
        browser = open_browser()
        browser.get(service.url + "/")
        for adapter_id, reason in [("port-silent", silent.port), ("serial-NO-SUCH-ADAPTER", "serial:NO-SUCH-ADAPTER")]:
            wait_until(browser, lambda b: reason in notice(b, adapter_id), f"{adapter_id}: no reason shown")
            assert enabled_buttons(browser, adapter_id) == []
            assert [picture_shown(browser, adapter_id, line) for line in ALL_LINES] == [None] * 6
        again = browser.find_element("css selector", f'{panel_of("port-silent")} .retry')
        assert again.is_displayed() and again.is_enabled()
    finally:
        service.stop()
        silent.stop()

def test_after_the_service_restarts_the_page_follows_again_and_catches_up(open_browser, adapters):
    service = Service("--adapter", adapters["full"].port)
    try:
        browser = open_browser()
        open_desk(browser, service, ["port-full"])
        live = browser.find_element("id", "live")
        wait_until(browser, lambda b: live.text == "Live updates: on", "the event stream did not start")
        service.stop()
        wait_until(browser, lambda b: "lost" in live.text, "the lost event stream was not told")

        # Switched while the page could not hear of it.
        elsewhere = Service("--adapter", adapters["full"].port)
        elsewhere.request("POST", "/api/v1/adapters/port-full/lines", {"on": ["pin9"]})
        elsewhere.stop()
        service = Service("--listen", f"127.0.0.1:{service.port}", "--adapter", adapters["full"].port)

        wait_until(browser, lambda b: live.text == "Live updates: on", "the event stream was not followed again",
                   seconds=20)
        wait_until(browser, lambda b: picture_shown(b, "port-full", "pin9") == "pin9-closed@96",
                   "the state switched meanwhile was not read again")
        service.request("POST", "/api/v1/adapters/port-full/lines", {"on": ["ddl-clk"]})
        wait_until(browser, lambda b: picture_shown(b, "port-full", "ddl-clk") == "ddl-clk-closed@96",
                   "a switch after the restart did not appear", seconds=5)
    finally:
        service.stop()

def test_asks_for_the_token_and_keeps_it_out_of_urls(open_browser, adapters, tmp_path):
    token_file = tmp_path / "token"
    token_file.write_text(TOKEN + "\n")
    token_file.chmod(0o600)
    service = Service("--adapter", adapters["full"].port, "--token-file", str(token_file))
    wrong = "not-the-token-at-all-42"
    try:
        browser = open_browser()
        browser.get(service.url + "/")
        form = browser.find_element("id", "token-form")
        wait_until(browser, lambda b: form.is_displayed(), "the page did not ask for the token")
        assert browser.find_elements("css selector", "section.panel") == []

        field = browser.find_element("id", "token-input")
        field.send_keys(wrong + "\n")
        wait_until(browser, lambda b: "refused" in b.find_element("id", "token-reason").text and form.is_displayed(),
                   "a wrong token was not refused")
        field.send_keys(TOKEN + "\n")
        wait_until(browser, lambda b: picture_shown(b, "port-full", "pin15") is not None,
                   "the page showed no state after the token was given")
        assert not form.is_displayed()

        button(browser, "port-full", "pin1", "on").click()
        wait_until(browser, lambda b: picture_shown(b, "port-full", "pin1") == "pin1-closed@96", "the switch failed")
        service.request("POST", "/api/v1/adapters/port-full/lines", {"on": ["pin9"]}, token=TOKEN)
        wait_until(browser, lambda b: picture_shown(b, "port-full", "pin9") == "pin9-closed@96",
                   "the event stream did not work with the token", seconds=5)

        urls = requested_urls(browser)
        assert any(url.endswith("/api/v1/events") for url in urls)
        assert not [url for url in urls if TOKEN in url or wrong in url]
        kept = browser.execute_script("return [localStorage.length, Object.values(sessionStorage)];")
        assert kept == [0, [TOKEN]]
    finally:
        service.stop()


def test_keyboard_tabs_through_the_panel_and_switches_with_enter_and_space(open_browser, service, adapters):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    browser = open_browser()
    open_desk(browser, service, ["port-full", "port-old"])

    def press(key):
        ActionChains(browser).send_keys(key).perform()

    def focused():
        return browser.execute_script("return document.activeElement.getAttribute('aria-label');")

    press(Keys.TAB)
    assert focused() == "pin 1 to pins 4 and 5: ON"
    outline = browser.execute_script(
        "const s = getComputedStyle(document.activeElement); return [s.outlineStyle, s.outlineWidth];"
    )
    assert outline == ["solid", "3px"]

    for key, written, position in [(Keys.ENTER, "08", "closed"), (Keys.SPACE, "00", "open")]:
        if key == Keys.SPACE:
            press(Keys.TAB)
            assert focused() == "pin 1 to pins 4 and 5: OFF"
        name = focused()
        press(key)
        wait_until(browser, lambda b: picture_shown(b, "port-full", "pin1") == f"pin1-{position}@96",
                   f"{key!r} did not switch pin 1")
        assert writes(adapters["full"])[-1] == f"5e 01 {written}"
        # The focus comes back to the pressed button once its buttons are enabled again.
        wait_until(browser, lambda b: focused() == name, "the focus did not return to the pressed button")

    order = [focused()]
    for _ in range(10):
        press(Keys.TAB)
        order.append(focused())
    assert order == [
        f"{LABELS[line]}: {action}"
        for line in ["pin1", "pin9", "pin15", "kline", "ddl-tx", "ddl-clk"]
        for action in ("ON", "OFF")
    ][1:]


@pytest.mark.parametrize(
    "screen, width, height, pixel_ratio, dpi",
    [
        ("korvan-page.png", 1000, 700, None, 96),
        ("korvan-page-phone.png", 360, 740, 3.0, 288),
        (None, 412, 915, 2.0, 192),
    ],
)
def test_the_panel_fits_the_screen_with_pictures_for_its_density(
    open_browser, service, screen, width, height, pixel_ratio, dpi
):
    browser = open_browser(width, height, pixel_ratio)
    open_desk(browser, service, ["port-full", "port-old"])
    fits = browser.execute_script(
        """const panel = document.querySelector('section.panel').getBoundingClientRect();
           return [document.documentElement.scrollWidth <= window.innerWidth,
                   panel.left >= 0 && panel.right <= window.innerWidth];"""
    )
    assert fits == [True, True]
    shown = {picture_shown(browser, "port-full", line) for line in ALL_LINES}
    assert shown == {f"{line}-open@{dpi}" for line in ALL_LINES}

    # Every control where the window puts it, scaled as a whole.
    _, _, layout = service.request("GET", "/layout.json")
    placed = browser.execute_script(
        """const desk = document.querySelector('section.panel .desk').getBoundingClientRect();
           const places = {};
           for (const control of document.querySelectorAll('section.panel:first-child .desk > *')) {
               const r = control.getBoundingClientRect();
               const name = control.dataset.line + ':' + (control.dataset.action || 'picture');
               places[name] = [r.left - desk.left, r.top - desk.top, r.width, r.height];
           }
           return [desk.width, places];"""
    )
    desk_width, places = placed
    scale = desk_width / layout["width"]
    assert scale == 1 if pixel_ratio is None else scale <= 1
    for cell in layout["cells"]:
        for part in ("on", "off", "picture"):
            rect = cell[part]
            expected = [rect[key] * scale for key in ("left", "top", "width", "height")]
            assert places[f'{cell["line"]}:{part}'] == pytest.approx(expected, abs=0.5), (cell["line"], part)
    if screen:
        save_screenshot(browser, screen)
